#include "link/channel/queuelocks.h"

#include <QFileInfo>

namespace vorlink {

QString QueueLocks::hold(const QStringList& folders)
{
    std::map<QString, std::unique_ptr<platform::SingleInstance>> kept;
    for (const QString& folder : folders) {
        // The same folder however named, through a link to it included.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        const QString key = canonical.isEmpty() ? folder : canonical;
        if (kept.count(key) != 0)
            continue;
        if (auto held = m_held.find(key); held != m_held.end()) {
            kept[key] = std::move(held->second);
            continue;
        }
        auto lock = std::make_unique<platform::SingleInstance>(key, kLockFileName);
        if (!lock->isFirst()) {
            // What was held stays held: the folders in use go on as they were.
            for (auto& [name, other] : kept)
                m_held[name] = std::move(other);
            if (lock->heldByAnother())
                return QStringLiteral("ПАПКА ") + folder + QStringLiteral(" ЗАНЯТА ДРУГОЙ ЗАПУЩЕННОЙ КОПИЕЙ ПРОГРАММЫ")
                    + lock->holderSuffix();
            return QStringLiteral("НЕ УДАЛОСЬ ВЗЯТЬ БЛОКИРОВКУ ") + lock->path() + QStringLiteral(" (")
                + lock->refusal().russianText() + u')';
        }
        kept[key] = std::move(lock);
    }
    m_held = std::move(kept);
    return {};
}

} // namespace vorlink
