/*
 * Tests ProgramUpdate, which runs an external AutoUpdate program with "check", asks the user when
 * an update is found, shuts the program down, stops listed processes and starts the updater. A
 * fake updater copied into a temporary folder appends each run to the log named by
 * FAKE_UPDATER_LOG and exits with FAKE_UPDATER_EXIT, so the tests choose its answer.
 * RecordingProgram keeps every ProgramControl call in order. StartedProcesses limits the process
 * table to processes the test started. Injected sleep and clock hooks replace real waiting and
 * time.
 */
#include "workstation/maintenance/programupdate.h"

#include "platform/process.h"
#include "workstation/core/services/programcontrol.h"

#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

using namespace workstation;

namespace {

// The program side of the update, recorded as text in call order so the tests compare whole
// sequences.
struct RecordingProgram : ProgramControl {
    void SaveJournals() override { calls << "save"; }
    bool FirstActivationPending() const override { return pending; }
    void SetUpdateTimerEnabled(bool enabled) override
    {
        timerOn = enabled;
        calls << (enabled ? "timer on" : "timer off");
    }
    void ShowStatus(const QString& text) override { calls << "status " + text; }
    void ShutdownModules() override { calls << "shutdown"; }
    void TerminateForUpdate() override { calls << "terminate"; }
    QStringList statuses() const { return calls.filter(QRegularExpression("^status ")); }

    bool pending = false;
    // It starts as true, so a test that expects the updater to switch the timer off sees a change.
    bool timerOn = true;
    QStringList calls;
};

// Only the processes this test started, so nothing else is ever stopped.
class StartedProcesses : public ProcessTable {
public:
    using ProcessTable::ProcessTable;
    // Filters the real process list down to the pids this table started, so stop-list matching in
    // a test can only reach its own children.
    std::vector<Process> List() override
    {
        std::vector<Process> own;
        for (const Process& process : ProcessTable::List()) {
            if (m_started.count(process.pid))
                own.push_back(process);
        }
        return own;
    }
    pid_t start(const QString& path, const QStringList& arguments = {})
    {
        const std::optional<pid_t> pid = platform::startProgramAt(path, arguments);
        EXPECT_TRUE(pid.has_value());
        m_started.insert(*pid);
        return *pid;
    }
    // A process counts as alive while its /proc entry exists.
    bool alive(pid_t pid) const { return QFile::exists(QString("/proc/%1").arg(pid)); }
    // Each started process is closed with a 100 ms wait, so survivors do not outlive the test.
    ~StartedProcesses() override
    {
        for (pid_t pid : m_started)
            platform::closeProcess(pid, std::chrono::milliseconds(100));
    }

private:
    std::set<pid_t> m_started;
};

// A process table whose stops fail.
class FailingStops : public ProcessTable {
public:
    // The single fake process is named so that it matches a "velmo" entry once case and ".exe" are
    // ignored.
    std::vector<Process> List() override { return {{4242, "Velmo.exe"}}; }
    bool Stop(pid_t) override { return false; }
};

class ProgramUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_log = m_dir.filePath("updater.log");
        qputenv("FAKE_UPDATER_LOG", m_log.toUtf8());
        // Exit code 0 makes the check report that no update files were found, as the first timer
        // test shows.
        setExit(0);
    }
    void TearDown() override
    {
        qunsetenv("FAKE_UPDATER_LOG");
        qunsetenv("FAKE_UPDATER_EXIT");
    }

    void installUpdater()
    {
        // The copy must be named AutoUpdate because UpdaterPath appends that name to the folder.
        ASSERT_TRUE(QFile::copy(FAKE_AUTOUPDATE, m_dir.filePath("AutoUpdate")));
        QFile(m_dir.filePath("AutoUpdate")).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
    }
    void setExit(int code) { qputenv("FAKE_UPDATER_EXIT", QByteArray::number(code)); }
    // One line per updater run; a missing log yields an empty list, meaning the updater was never
    // started.
    QStringList updaterRuns() const
    {
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Copies the stoppable helper under the given name, so the running process carries that name
    // for stop-list matching.
    QString program(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QFile::copy(FAKE_STOPPABLE, path));
        QFile(path).setPermissions(QFile::ExeOwner | QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }
    ProgramUpdate makeUpdate(ProcessTable& processes, std::vector<StopEntry> stopList = {})
    {
        // The absolute folder makes the second UpdaterPath argument irrelevant. The hour and
        // minute 23:59 match the starting clock, so timer ticks fall in the check minute. The
        // sleep hook only adds up milliseconds, and the clock hook returns m_now.
        return ProgramUpdate(m_program, m_ui, UpdaterPath(m_dir.path(), "/unused"), 23, 59,
                             ProgramUpdate::Hooks{m_runner, processes, std::move(stopList), [this](int ms) { m_slept += ms; },
                                                  [this] { return m_now; }});
    }

    testsupport::ScriptedUi m_ui;
    QTemporaryDir m_dir;
    QString m_log;
    RecordingProgram m_program;
    // The runner is built from m_ui, which must be declared before it.
    ProgramRunner m_runner{m_ui};
    QTime m_now{23, 59, 0};
    int m_slept = 0;
};

} // namespace

TEST(UpdaterPathTest, BackslashesTurnedAndRelativeFoldersBelowTheExecutable)
{
    EXPECT_EQ(QString("/opt/upd/AutoUpdate"), UpdaterPath("/opt/upd", "/usr/bin"));
    // A relative folder has its backslashes turned to slashes and is placed below the executable
    // folder.
    EXPECT_EQ(QString("/usr/bin/upd/sub/AutoUpdate"), UpdaterPath("upd\\sub", "/usr/bin"));
}

TEST(StopListTest, ExactNamesIgnoringCaseAndExe)
{
    const StopEntry entry{{"mysqld", "mariadbd"}, "Останов MySQL"};
    EXPECT_TRUE(MatchesStopEntry("mysqld", entry));
    EXPECT_TRUE(MatchesStopEntry("MariaDBd.EXE", entry));
    EXPECT_FALSE(MatchesStopEntry("mysqld2", entry));
    // Matching is on the whole name: a prefix or suffix does not count.
    EXPECT_FALSE(MatchesStopEntry("my_mysqld", entry));
    EXPECT_EQ(7u, ProgramStopList().size());
    // The default table never lists the test's own pid.
    for (const ProcessTable::Process& process : ProcessTable().List())
        EXPECT_NE(::getpid(), process.pid); // never this process
    EXPECT_EQ(QString("Останов VorLink"), ProgramStopList().back().status);
}

TEST_F(ProgramUpdateTest, ChecksOnceInTheMinuteAndReportsNoUpdate)
{
    installUpdater();
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    update.CheckUpdateTimerTimer();
    m_now = QTime(23, 59, 30);
    // The second tick falls in the same minute as the first, so the log shows only one check run.
    update.CheckUpdateTimerTimer();
    EXPECT_EQ(QStringList{"run check"}, updaterRuns());
    EXPECT_EQ(QStringList({"status Проверка на наличие файлов обновления программы", "status Файлов обновления не найдено"}),
              m_program.statuses());
    EXPECT_TRUE(m_program.timerOn);
    EXPECT_TRUE(m_ui.lines.isEmpty());
    // Midnight is a new minute, so the per-minute flag is cleared and nothing is run.
    m_now = QTime(0, 0, 0); // another minute clears the flag
    update.CheckUpdateTimerTimer();
    EXPECT_FALSE(update.CheckedThisMinute());
}

TEST_F(ProgramUpdateTest, PendingFirstActivationDoesNothing)
{
    installUpdater();
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    m_program.pending = true;
    // A pending first activation returns before any call, including the timer switch.
    update.CheckUpdateTimerTimer();
    EXPECT_TRUE(m_program.calls.isEmpty());
    EXPECT_TRUE(updaterRuns().isEmpty());
}

TEST_F(ProgramUpdateTest, AcceptedUpdateStopsModulesAndProgramsThenStartsTheUpdater)
{
    installUpdater();
    // Exit code 3 makes the check report that an update exists.
    setExit(3);
    StartedProcesses processes(std::chrono::milliseconds(300));
    const pid_t ombrin = processes.start(program("ombrin"));
    // ignore-term keeps this process running after the first stop signal, so it only ends through
    // the forced stop.
    const pid_t kelvard = processes.start(program("Kelvard.exe"), {"ignore-term"});
    const pid_t ombrin2 = processes.start(program("ombrin2"));
    // Entries are stopped in list order, each after its status is shown. The two entries are
    // listed against the start order to show that the list, not the process table, sets the order.
    ProgramUpdate update = makeUpdate(processes, {{{"kelvard"}, "Останов Kelvard"}, {{"ombrin"}, "Останов Ombrin"}});
    m_ui.buttons.push_back(platform::MsgYes);
    update.CheckUpdateTimerTimer();

    EXPECT_EQ(QStringList({"timer off", "status Проверка на наличие файлов обновления программы", "status Останов программы",
                           "shutdown", "terminate", "status Останов Kelvard", "status Останов Ombrin", "timer on"}),
              m_program.calls);
    EXPECT_FALSE(processes.alive(kelvard)); // outlived SIGTERM, ended by SIGKILL
    EXPECT_FALSE(processes.alive(ombrin));
    // ombrin2 survives because "ombrin" must match the whole name.
    EXPECT_TRUE(processes.alive(ombrin2));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains("Найдена новая версия программы."));
    // The updater is started without waiting for it, so the test polls the log until the second
    // run appears.
    EXPECT_TRUE(testsupport::waitUntil([&] { return updaterRuns().size() >= 2; }));
    EXPECT_EQ(QStringList({"run check", "run"}), updaterRuns());
}

TEST_F(ProgramUpdateTest, DeclinedUpdateClearsTheStatus)
{
    installUpdater();
    setExit(1);
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    m_ui.buttons.push_back(platform::MsgNo);
    update.CheckUpdateTimerTimer();
    // Declining ends with an empty status text and no shutdown.
    EXPECT_EQ(QString("status "), m_program.statuses().last());
    EXPECT_FALSE(m_program.calls.contains("shutdown"));
    EXPECT_EQ(QStringList{"run check"}, updaterRuns());
}

TEST_F(ProgramUpdateTest, MissingUpdaterIsNotFoundAndTurnsTheTimerOff)
{
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    update.CheckUpdateTimerTimer();
    // Without an updater, one message reports the failed check run and one reports the missing
    // file.
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains("Проблема запуска " + m_dir.filePath("AutoUpdate") + " check"));
    EXPECT_TRUE(m_ui.lines[1].contains("Файл " + m_dir.filePath("AutoUpdate") + " не найден"));
    EXPECT_FALSE(m_program.timerOn);
}

TEST_F(ProgramUpdateTest, OnDemandWithoutUpdateOrWithMinusOne)
{
    installUpdater();
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    update.NUpdateProgramClick();
    setExit(-1);
    // Exit code -1 produces the missing-file message even though the updater exists.
    update.NUpdateProgramClick();
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].endsWith("Файлов обновления не найдено"));
    EXPECT_TRUE(m_ui.lines[1].endsWith("Файл " + m_dir.filePath("AutoUpdate") + " не найден"));
    EXPECT_TRUE(m_program.calls.isEmpty());
}

TEST_F(ProgramUpdateTest, OnDemandUpdateStartsTheUpdaterAndEnds)
{
    installUpdater();
    setExit(1);
    StartedProcesses processes;
    ProgramUpdate update = makeUpdate(processes);
    // The on-demand path scripts no confirmation button and goes straight from the found status to
    // shutdown and terminate.
    update.NUpdateProgramClick();
    EXPECT_EQ(QStringList({"status Обновление программы найдено", "status Останов программы", "shutdown", "terminate"}),
              m_program.calls);
    // The sleep hook adds up 500 ms, with no real waiting.
    EXPECT_EQ(500, m_slept);
}

TEST_F(ProgramUpdateTest, AFailedStopIsMarked)
{
    FailingStops processes;
    ProgramUpdate update = makeUpdate(processes, {{{"velmo"}, "Останов Velmo"}});
    update.CloseProgramms();
    // A failed stop appends "-ОШИБКА" to the entry's status. The call list shows no timer changes.
    EXPECT_EQ(QStringList{"status Останов Velmo-ОШИБКА"}, m_program.calls);
}
