#include "link/shell/editor/queuelist.h"

#include "link/channel/exchangejournal.h"
#include "platform/files.h"

#include <QFile>

namespace vorlink {

QStringList QueueFileNames(const QString& outgoingFolder)
{
    QStringList names;
    for (const QString& name : platform::listFolder(outgoingFolder, QStringLiteral("*.?*"), platform::EntryKind::Files)) {
        if (!name.isEmpty() && name.front().isDigit() && name.front().unicode() < 128)
            names << name;
    }
    return names;
}

bool QueueEntryActionable(const QString& name)
{
    return name.contains(u'.');
}

void DeleteQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name)
{
    journal.AddText(QStringLiteral("УДАЛЕНИЕ ОПЕРАТОРОМ: ") + outgoingFolder + name, kJournalInfo);
    QFile::remove(outgoingFolder + name);
}

bool RetryQueueFile(TProtocol& journal, const QString& outgoingFolder, const QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return false;
    const QString shown = name.left(dot + 1);
    journal.AddText(QStringLiteral("ПЕРЕИМЕНОВАНИЕ ОПЕРАТОРОМ: ") + outgoingFolder + name + QStringLiteral(" -> ")
                        + outgoingFolder + shown,
                    kJournalInfo);
    const QString target = outgoingFolder + name.left(dot);
    if (platform::renameNoReplace(outgoingFolder + name, target))
        return true;
    journal.AddText(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + outgoingFolder + name + QStringLiteral(" -> ") + target,
                    kJournalError);
    return false;
}

} // namespace vorlink
