/*
 * Checks for and installs program updates through an external updater, stopping a fixed list of
 * programs first. ProgramRunner starts a program and can poll until it exits; ProcessTable lists
 * the other processes and closes one within a grace period. ProgramUpdate reaches both through its
 * hooks. A timer tick runs the check once in the configured minute and asks the operator; the
 * update action checks at once and asks nothing. When the check returns a positive code and the
 * update goes ahead, modules are shut down, matching processes are closed and the updater is
 * started without waiting.
 */
#include "workstation/maintenance/programupdate.h"

#include "platform/process.h"
#include "platform/uiservice.h"
#include "workstation/core/services/programcontrol.h"

#include <QCoreApplication>
#include <QDir>

#include <chrono>
#include <thread>
#include <unistd.h>

namespace workstation {

namespace {

constexpr char kUpdaterName[] = "AutoUpdate";
constexpr char kCheckArgument[] = "check";
// Length of each exit wait while waiting for a started program.
constexpr int kPollMs = 100;
// Pause after status steps and after each stopped process.
constexpr int kPauseMs = 500;

void simpleMessage(platform::UiService& ui, const QString& text)
{
    ui.messageBox(QCoreApplication::applicationName(), text, platform::MsgIcon::None);
}

} // namespace

int ProgramRunner::WaitExec(const QString& path, const QStringList& arguments, bool wait)
{
    const std::optional<pid_t> pid = platform::startProgramAt(path, arguments);
    // A failed start shows the command line joined by spaces and returns -1, the code callers
    // treat as the updater not being found.
    if (!pid) {
        simpleMessage(m_ui, QStringLiteral("Проблема запуска ") + (QStringList{path} + arguments).join(QLatin1Char(' ')));
        return -1;
    }
    if (!wait)
        return 0;
    // Returns only once the child has exited, with each wait lasting up to kPollMs.
    for (;;) {
        if (const std::optional<int> code = platform::waitForExit(*pid, std::chrono::milliseconds(kPollMs)))
            return *code;
    }
}

std::vector<ProcessTable::Process> ProcessTable::List()
{
    std::vector<Process> processes;
    const pid_t self = ::getpid();
    for (const platform::ProcessInfo& info : platform::listProcesses()) {
        // The program's own pid is left out, so it never stops itself.
        if (info.pid != self)
            processes.push_back({info.pid, info.executableName});
    }
    return processes;
}

bool ProcessTable::Stop(pid_t pid)
{
    return platform::closeProcess(pid, m_grace);
}

const std::vector<StopEntry>& ProgramStopList()
{
    // Built once. Each entry pairs executable names, given without .exe and compared ignoring
    // case, with the status line shown as that program is stopped; one entry has two names.
    static const std::vector<StopEntry> list{
        {{QStringLiteral("kelvard")}, QStringLiteral("Останов Kelvard")},
        {{QStringLiteral("tursel")}, QStringLiteral("Останов Tursel")},
        {{QStringLiteral("ombrin")}, QStringLiteral("Останов Ombrin")},
        {{QStringLiteral("quasor")}, QStringLiteral("Останов Quasor")},
        {{QStringLiteral("velmo")}, QStringLiteral("Останов Velmo")},
        {{QStringLiteral("mysqld"), QStringLiteral("mariadbd")}, QStringLiteral("Останов MySQL")},
        {{QStringLiteral("vorlink_com")}, QStringLiteral("Останов VorLink")},
    };
    return list;
}

bool MatchesStopEntry(const QString& executableName, const StopEntry& entry)
{
    QString name = executableName;
    // A trailing .exe in any case is dropped first, so "Foo.EXE" matches the name "foo".
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    for (const QString& candidate : entry.names) {
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString UpdaterPath(const QString& updaterDir, const QString& executableFolder)
{
    QString folder = updaterDir;
    // Backslashes become slashes, and a relative folder is taken under the executable's folder.
    // "upd\bin" with "/opt/ws" gives "/opt/ws/upd/bin/AutoUpdate".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(folder))
        folder = QDir(executableFolder).filePath(folder);
    return QDir::cleanPath(QDir(folder).filePath(QLatin1String(kUpdaterName)));
}

ProgramUpdate::ProgramUpdate(ProgramControl& program, platform::UiService& ui, QString updaterPath, int updateHour,
                             int updateMinute, Hooks hooks)
    : m_program(program)
    , m_ui(ui)
    , m_updaterPath(std::move(updaterPath))
    , m_updateHour(updateHour)
    , m_updateMinute(updateMinute)
    , m_hooks(std::move(hooks))
{
    // Without a sleep hook, the pauses block the calling thread.
    if (!m_hooks.sleep)
        m_hooks.sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

QString ProgramUpdate::notFoundText() const
{
    return QStringLiteral("Файл ") + m_updaterPath + QStringLiteral(" не найден");
}

int ProgramUpdate::runCheck()
{
    return m_hooks.runner.WaitExec(m_updaterPath, {QLatin1String(kCheckArgument)}, true);
}

void ProgramUpdate::startUpdater()
{
    m_hooks.runner.WaitExec(m_updaterPath, {}, false);
}

void ProgramUpdate::CheckUpdateTimerTimer()
{
    // Until first activation is done, nothing happens and the timer is left as it is.
    if (m_program.FirstActivationPending())
        return;
    // Off during the check so no tick fires meanwhile. It is turned back on at the end of every
    // path except the not-found one.
    m_program.SetUpdateTimerEnabled(false);
    const QTime now = m_hooks.now();
    // m_checkedThisMinute limits the check to one run per matching minute. With update time 03:15,
    // the first tick at 03:15 checks, later ticks that minute skip, and any tick outside that
    // minute clears the flag.
    if (now.hour() != m_updateHour || now.minute() != m_updateMinute) {
        m_checkedThisMinute = false;
    } else if (!m_checkedThisMinute) {
        m_checkedThisMinute = true;
        m_program.ShowStatus(QStringLiteral("Проверка на наличие файлов обновления программы"));
        const int result = runCheck();
        if (result == -1) {
            simpleMessage(m_ui, notFoundText());
            return; // the timer stays off for the rest of the run
        }
        // 0 or any negative code other than -1 means there is nothing to install.
        if (result <= 0) {
            m_hooks.sleep(kPauseMs);
            m_program.ShowStatus(QStringLiteral("Файлов обновления не найдено"));
        } else if (m_ui.messageBox(QString(), QStringLiteral("Найдена новая версия программы.\r\nПроизвести обновление?"),
                                   platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgYes)
                   == platform::MsgYes) {
            // On this path TerminateForUpdate runs before the processes are closed and the updater
            // is started; the update action calls it last.
            m_program.ShowStatus(QStringLiteral("Останов программы"));
            m_program.ShutdownModules();
            m_program.TerminateForUpdate();
            CloseProgramms();
            startUpdater();
        } else {
            m_program.ShowStatus(QString());
        }
    }
    m_program.SetUpdateTimerEnabled(true);
}

void ProgramUpdate::NUpdateProgramClick()
{
    // No question is asked here: a positive code installs at once.
    const int result = runCheck();
    if (result == -1) {
        simpleMessage(m_ui, notFoundText());
        return;
    }
    if (result <= 0) {
        simpleMessage(m_ui, QStringLiteral("Файлов обновления не найдено"));
        return;
    }
    m_program.ShowStatus(QStringLiteral("Обновление программы найдено"));
    m_hooks.sleep(kPauseMs);
    m_program.ShowStatus(QStringLiteral("Останов программы"));
    m_program.ShutdownModules();
    CloseProgramms();
    startUpdater();
    m_program.TerminateForUpdate();
}

void ProgramUpdate::CloseProgramms()
{
    // The process list is read anew for each entry, so a process stopped under an earlier entry is
    // not met again. Each match gets the entry's status line, with an error suffix when the stop
    // fails, then a kPauseMs pause.
    for (const StopEntry& entry : m_hooks.stopList) {
        for (const ProcessTable::Process& process : m_hooks.processes.List()) {
            if (!MatchesStopEntry(process.executableName, entry))
                continue;
            const bool stopped = m_hooks.processes.Stop(process.pid);
            m_program.ShowStatus(stopped ? entry.status : entry.status + QStringLiteral("-ОШИБКА"));
            m_hooks.sleep(kPauseMs);
        }
    }
}

} // namespace workstation
