#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <vector>

namespace platform {
class UiService;
}

namespace workstation {

class ProgramControl;

// Starts programs for the update: WaitExec over the platform's process layer.
class ProgramRunner {
public:
    // A failed start is told through ui.
    explicit ProgramRunner(platform::UiService& ui)
        : m_ui(ui)
    {
    }
    virtual ~ProgramRunner() = default;
    // Starts the program by its path with the arguments (no shell). On a failed
    // start shows "Проблема запуска " and the command line and returns -1;
    // without `wait` returns 0 at once, else the program's exit code.
    virtual int WaitExec(const QString& path, const QStringList& arguments, bool wait);

private:
    platform::UiService& m_ui;
};

// The running processes the stop list looks at, and how one is stopped.
class ProcessTable {
public:
    // The old wait for the windows to close plus the further wait.
    static constexpr std::chrono::milliseconds kStopGrace{20000};
    explicit ProcessTable(std::chrono::milliseconds grace = kStopGrace)
        : m_grace(grace)
    {
    }
    struct Process {
        pid_t pid;
        QString executableName;
    };
    virtual ~ProcessTable() = default;
    // This user's processes, this one left out.
    virtual std::vector<Process> List();
    // SIGTERM, then SIGKILL after the grace time; true only when it has ended.
    virtual bool Stop(pid_t pid);

private:
    std::chrono::milliseconds m_grace;
};

// A program of the stop list: the executable names it goes by and the status
// text shown while it is stopped.
struct StopEntry {
    QStringList names;
    QString status;
};
const std::vector<StopEntry>& ProgramStopList();
// The executable name, ".exe" dropped, equals one of the entry's names, ignoring case.
bool MatchesStopEntry(const QString& executableName, const StopEntry& entry);

// The updater's path: "AutoUpdate" in the configured folder ('\' read as '/'),
// a relative folder taken below the executable's folder.
QString UpdaterPath(const QString& updaterDir, const QString& executableFolder);

// The program update: the check at the configured minute, the update on demand,
// and the stop of the listed programs before the updater runs.
class ProgramUpdate {
public:
    struct Hooks {
        ProgramRunner& runner;
        ProcessTable& processes;
        std::vector<StopEntry> stopList = ProgramStopList();
        std::function<void(int ms)> sleep; // default: the thread sleeps
        std::function<QTime()> now;        // the program's time of day
    };

    ProgramUpdate(ProgramControl& program, platform::UiService& ui, QString updaterPath, int updateHour, int updateMinute,
                  Hooks hooks);

    // One second of the update timer.
    void CheckUpdateTimerTimer();
    // "Обновление программы".
    void NUpdateProgramClick();
    // Stops the programs of the stop list, in its order.
    void CloseProgramms();

    bool CheckedThisMinute() const { return m_checkedThisMinute; }

private:
    int runCheck();
    void startUpdater();
    QString notFoundText() const;

    ProgramControl& m_program;
    platform::UiService& m_ui;
    QString m_updaterPath;
    int m_updateHour;
    int m_updateMinute;
    Hooks m_hooks;
    bool m_checkedThisMinute = false;
};

} // namespace workstation
