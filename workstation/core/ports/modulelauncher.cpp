#include "workstation/core/ports/modulelauncher.h"

#include "platform/process.h"

#include <algorithm>
#include <chrono>

namespace workstation {

namespace {
const QString kOldSuffix = QStringLiteral(".exe");
}

std::optional<QString> ModuleProgramName(const QString& fileName)
{
    QString name = fileName;
    if (name.endsWith(kOldSuffix, Qt::CaseInsensitive))
        name.chop(kOldSuffix.size());
    if (name.isEmpty() || name == QStringLiteral(".") || name.contains(QStringLiteral("..")))
        return std::nullopt;
    // A blank would have meant arguments to the old shell start; a separator, a path.
    const bool bare = std::none_of(name.begin(), name.end(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c == u'/' || c == u'\\';
    });
    if (!bare)
        return std::nullopt;
    return name;
}

bool ProcessModuleLauncher::Start(const QString& program)
{
    const auto pid = platform::startProgram(program);
    if (!pid)
        return false;
    m_started.push_back(*pid);
    return true;
}

void ProcessModuleLauncher::Reap()
{
    // Modules outlive nothing of ours; an ended one is only collected.
    std::erase_if(m_started, [](pid_t pid) { return platform::waitForExit(pid, std::chrono::milliseconds(0)).has_value(); });
}

} // namespace workstation
