// The built program in an installation folder of its own, with module programs
// that record what happens to them, over the demo data on the private server.
#include "workstation/core/mainform/tests/demoinstallation.h"

#include "testsupport/demoschema.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/hubtestclient.h"
#include "testsupport/network.h"
#include "testsupport/programrun.h"
#include "testsupport/secondserver.h"
#include "testsupport/wait.h"

#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <utility>
#include <vector>

namespace {

using namespace mainformtest;
using testsupport::freePort;
using testsupport::readLines;
using testsupport::waitUntil;

class Installation {
public:
    Installation()
    {
        copyProgram(QStringLiteral(DOVRANT_PATH), QStringLiteral("dovrant"));
        for (const char* name : {"fakemod2", "fakemod3", "fakemod7", "fakemod8"})
            copyProgram(QStringLiteral(FAKEMODULE_PATH), QString::fromLatin1(name));
        EXPECT_TRUE(testsupport::placeProjectLibraries(QStringLiteral(DOVRANT_PATH), m_dir.path()));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void writeSettings(const QByteArray& text) { ASSERT_TRUE(m_dir.write("winzelk.ini", text)); }

    // With its real boxes and waits (offscreen), as on the desktop, not UI_LOG's.
    void withWindows() { m_run.setEnvironment("UI_LOG", QString()); }

    void start(int hubPort)
    {
        m_run.setEnvironment("WINZELK_FAKE_MODULE_LOG", path("modules.log"));
        m_run.setEnvironment("WINZELK_FAKE_MODULE_PORT", QString::number(hubPort));
        ASSERT_TRUE(m_run.start(path("dovrant")));
    }

    bool ended() { return m_run.waitEnded(); }
    bool catchesSignals() { return m_run.waitCatchesTerminate(); }
    void terminate() { m_run.terminate(); }
    void signal(int number) { ::kill(pid_t(m_run.processId()), number); }
    int exitCode() const { return m_run.exitCode(); }
    QByteArray errorOutput() { return m_run.errorOutput(); }
    QStringList ui() const { return m_run.boxes(); }
    QStringList modules() const { return readLines(path("modules.log")); }
    QStringList journal() const { return journalTexts(path("log")); }

private:
    void copyProgram(const QString& from, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(from, path(name))) << name.toStdString();
        QFile(path(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    testsupport::TempFolder m_dir;
    testsupport::ProgramRun m_run{m_dir.path()};
};

class DovrantEndToEnd : public DemoModulesTest {};

TEST_F(DovrantEndToEnd, RunsTheModulesAndClosesThem)
{
    Installation inst;
    const int hubPort = freePort();
    inst.writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), QStringLiteral("log")));
    inst.start(hubPort);

    // Both started modules register and get the hub's answer 101.
    ASSERT_TRUE(waitUntil([&] {
        const QStringList m = inst.modules();
        return m.contains("fakemod3 101") && m.contains("fakemod7 101");
    })) << inst.modules().join('\n').toStdString()
        << "\nboxes:\n"
        << inst.ui().join('\n').toStdString() << "\njournal:\n"
        << inst.journal().join('\n').toStdString();
    QStringList starts = inst.modules().filter(" start");
    starts.sort();
    EXPECT_EQ(QStringList({"fakemod3 start", "fakemod7 start"}), starts);

    // The hub listens on the configured port.
    testsupport::HubTestClient observer;
    ASSERT_TRUE(observer.connectTo(hubPort));
    ASSERT_TRUE(observer.registerAs(8)); // in `modules`, not started
    ASSERT_TRUE(observer.receiveCommand(101));

    inst.terminate();
    ASSERT_TRUE(inst.ended());
    EXPECT_EQ(0, inst.exitCode()) << inst.errorOutput().toStdString();
    EXPECT_TRUE(observer.receiveCommand(103).has_value());
    EXPECT_TRUE(waitUntil([&] { return inst.modules().filter(" 103").size() == 2; })) << inst.modules().join('\n').toStdString();

    const QStringList journal = inst.journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(QStringLiteral("3 Программа запущена."), journal.first());
    // Modules that go away after the last line may still be journalled as they disconnect.
    const qsizetype stopped = journal.indexOf(QStringLiteral("3 Программа остановлена"));
    ASSERT_GE(stopped, 0) << journal.join('\n').toStdString();
    EXPECT_EQ(1, journal.count(QStringLiteral("3 Программа остановлена")));
    for (qsizetype i = stopped + 1; i < journal.size(); ++i)
        EXPECT_TRUE(journal[i].startsWith(QStringLiteral("3 Отсоединился"))) << journal[i].toStdString();
    EXPECT_TRUE(journal.contains("2 Успешная передача команды Закрыть для ID=8 MAIL ")) << journal.join('\n').toStdString();
    // The demo operator's shift is from another day: once the first check tick has
    // run, it asks about a new shift, and the register (not in use) cannot open one.
    const QStringList newShift{"question\tWinZelk Телефонно-телеграфный пункт\tТекущая смена открыта 12.01.2026\\nОткрыть смену?",
                               "show\tWinZelk Телефонно-телеграфный пункт\tМодуль кассы не запущен"};
    for (const QString& line : inst.ui())
        EXPECT_TRUE(newShift.contains(line)) << line.toStdString();

    const QStringList placement = readLines(inst.path("Dovrant.set"));
    ASSERT_FALSE(placement.isEmpty());
    EXPECT_EQ(QStringLiteral("[TMainForm]"), placement.first().trimmed());
    for (const char* key : {"maximize=", "Top=", "Left=", "Width=", "Height="})
        EXPECT_EQ(1, placement.filter(QString::fromLatin1(key)).size()) << key;
}

// A registered peer that sends the hub thousands of packets it drops (the
// workstation's own commands to another module) adds a handful of journal
// lines, and the window's hand-off of the hub's lines never overflows.
TEST_F(DovrantEndToEnd, ThousandsOfDroppedPacketsWriteAFewLines)
{
    constexpr int kDropped = 5000;
    Installation inst;
    const int hubPort = freePort();
    inst.writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), QStringLiteral("log")));
    inst.start(hubPort);
    ASSERT_TRUE(waitUntil([&] { return inst.modules().contains("fakemod3 101"); })) << inst.journal().join('\n').toStdString();
    testsupport::HubTestClient peer;
    ASSERT_TRUE(peer.connectTo(hubPort));
    ASSERT_TRUE(peer.registerAs(8)); // in `modules`, not started
    ASSERT_TRUE(peer.receiveCommand(101));
    ASSERT_TRUE(waitUntil([&] { return inst.journal().filter(QStringLiteral("Подключился клиент с ID=8")).size() == 1; }));
    const qsizetype before = inst.journal().size();
    std::vector<unsigned char> burst;
    for (int i = 0; i < kDropped; ++i) {
        const auto one = testsupport::HubTestClient::frame(common::ModulePacket(8, 3, 101 + i % 6));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(peer.sendRaw(burst));
    ASSERT_TRUE(peer.send(common::ModulePacket(8, 1, 4))); // answered once all before it are handled
    ASSERT_TRUE(peer.receiveCommand(105));
    inst.terminate();
    ASSERT_TRUE(inst.ended());
    const QStringList journal = inst.journal();
    EXPECT_LT(journal.size() - before, 500) << journal.mid(before).join('\n').toStdString();
    EXPECT_TRUE(journal.filter(QStringLiteral("пропущено строк")).isEmpty());
    // one line for each of the six commands, the rest counted
    EXPECT_EQ(journal.filter(QStringLiteral("отброшен: эти команды модулям дает только рабочее место")).size(), 6)
        << journal.join('\n').toStdString();
}

TEST_F(DovrantEndToEnd, StartUpEndsWithItsBox)
{
    for (const StartUpFailure& c : startUpFailures()) {
        SCOPED_TRACE(c.name);
        Installation inst;
        const int hubPort = freePort();
        if (c.settingsFile)
            inst.writeSettings(settingsFile(*m_db, hubPort, c.unreachableServer ? freePort() : int(m_db->port),
                                            QStringLiteral("log"), c.without));
        inst.start(hubPort);
        ASSERT_TRUE(inst.ended());
        // A script that started it can tell a start that failed from a normal end.
        EXPECT_EQ(1, inst.exitCode()) << inst.errorOutput().toStdString();
        const QStringList ui = inst.ui();
        ASSERT_EQ(1, ui.size()) << ui.join('\n').toStdString();
        EXPECT_TRUE(ui.first().startsWith(c.box)) << ui.first().toStdString();
        EXPECT_TRUE(inst.modules().isEmpty()) << inst.modules().join('\n').toStdString();
        EXPECT_EQ(c.journalStarted, inst.journal().contains("3 Программа запущена."));
        if (!c.journalStarted) {
            EXPECT_FALSE(QFile::exists(inst.path("log")));
        }
    }
}

// Each signal a session or a terminal sends, with the server working, hung
// (stopped, its connections open) or killed: the statements that wait for it, a
// window's and the session end's own, are given up, and the program ends with its
// journal kept in its file for the next upload.
TEST_F(DovrantEndToEnd, EndsOnEverySignalWhateverItsServerDoes)
{
    testsupport::SecondServer server(*m_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    ASSERT_TRUE(setModules(server.db(), "(3, 'A', 'fakemod3', 1)"));
    enum class Server { Working, Hung, Killed };
    const std::vector<std::pair<const char*, Server>> servers{
        {"server working", Server::Working}, {"server hung", Server::Hung}, {"server killed", Server::Killed}};
    const std::vector<std::pair<const char*, std::vector<int>>> signalRuns{
        {"SIGINT", {SIGINT}}, {"SIGTERM", {SIGTERM}}, {"SIGINT then SIGTERM", {SIGINT, SIGTERM}}, {"SIGHUP", {SIGHUP}}};
    for (const auto& [serverName, serverState] : servers) {
        for (const auto& [signalName, sent] : signalRuns) {
            SCOPED_TRACE(testing::Message() << serverName << ", " << signalName);
            Installation inst;
            const int hubPort = freePort();
            inst.writeSettings(settingsFile(server.db(), hubPort, int(server.db().port), QStringLiteral("log")));
            inst.withWindows();
            inst.start(hubPort);
            ASSERT_TRUE(waitUntil([&] { return inst.modules().contains("fakemod3 101"); }))
                << inst.journal().join('\n').toStdString();

            if (serverState == Server::Hung) {
                ASSERT_TRUE(server.pause());
            }
            if (serverState == Server::Killed) {
                ASSERT_TRUE(server.kill());
            }
            for (const int number : sent)
                inst.signal(number);
            const bool ended = inst.ended();
            if (serverState == Server::Hung) {
                ASSERT_TRUE(server.resume());
            }
            if (serverState == Server::Killed) {
                ASSERT_TRUE(server.start());
            }
            ASSERT_TRUE(ended) << inst.journal().join('\n').toStdString();
            EXPECT_EQ(0, inst.exitCode()) << inst.errorOutput().toStdString();
            const QStringList journal = inst.journal();
            EXPECT_EQ(1, journal.count(QStringLiteral("3 Программа остановлена"))) << journal.join('\n').toStdString();
        }
    }
}

// The server hung mid-run (stopped, its connections open) with the journal to be
// uploaded at the end, with and without the windows' waits: every statement of the
// end, the upload included, is given up at once, and what was not uploaded stays
// in the day file.
TEST_F(DovrantEndToEnd, EndsWithItsServerHungAndKeepsWhatItCouldNotUpload)
{
    testsupport::SecondServer server(*m_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    ASSERT_TRUE(setModules(server.db(), "(3, 'A', 'fakemod3', 1)"));
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "with windows" : "UI_LOG");
        Installation inst;
        const int hubPort = freePort();
        inst.writeSettings(settingsFile(server.db(), hubPort, int(server.db().port), QStringLiteral("log"))
                               .replace("SaveProtocolToMySQL=0", "SaveProtocolToMySQL=1"));
        if (windows)
            inst.withWindows();
        inst.start(hubPort);
        ASSERT_TRUE(waitUntil([&] { return inst.modules().contains("fakemod3 101"); }))
            << inst.journal().join('\n').toStdString();
        ASSERT_TRUE(server.pause());
        inst.signal(SIGTERM);
        const bool ended = inst.ended();
        ASSERT_TRUE(server.resume());
        ASSERT_TRUE(ended) << inst.journal().join('\n').toStdString();
        EXPECT_EQ(0, inst.exitCode()) << inst.errorOutput().toStdString();
        const QStringList journal = inst.journal();
        EXPECT_EQ(1, journal.count(QStringLiteral("3 Программа остановлена"))) << journal.join('\n').toStdString();
        EXPECT_TRUE(journal.contains(QStringLiteral("4 Ошибка загрузки протокола в MySQL!"))) << journal.join('\n').toStdString();
    }
}

// A signal while the start waits for a hung server: the waits are given up and the
// boxes that follow close unanswered, so the program ends without anyone's click.
TEST_F(DovrantEndToEnd, EndsOnASignalWhileItsStartWaitsForAHungServer)
{
    testsupport::SecondServer server(*m_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    // Where the signal falls: before the first wait shows, or while one is shown.
    for (const int afterMs : {0, 2500}) {
        SCOPED_TRACE(afterMs);
        Installation inst;
        const int hubPort = freePort();
        inst.writeSettings(settingsFile(server.db(), hubPort, int(server.db().port), QStringLiteral("log")));
        inst.withWindows();
        ASSERT_TRUE(server.pause());
        inst.start(hubPort);
        ASSERT_TRUE(inst.catchesSignals());
        QThread::msleep(afterMs);
        inst.signal(SIGTERM);
        const bool ended = inst.ended();
        ASSERT_TRUE(server.resume());
        ASSERT_TRUE(ended);
        EXPECT_EQ(0, inst.exitCode()) << inst.errorOutput().toStdString();
        // Every connect from then on was given up, none waited out its time-out.
        for (const QString& line : inst.journal().filter(QStringLiteral("Соединение с сервером MySQL не установлено")))
            EXPECT_TRUE(line.contains(QStringLiteral("прервано"))) << line.toStdString();
    }
}

// A winzelk.ini that is not the regular file expected no longer holds the program
// before its window (a FIFO did): it ends with the box that says why, and leaves
// the entry, and what a link points at, as they were.
TEST_F(DovrantEndToEnd, ARefusedSettingsFileEndsTheStartWithItsReason)
{
    testsupport::TempFolder outside;
    ASSERT_TRUE(outside.write("winzelk.ini", "[COMMON]\r\n"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue; // a file without keys: the box lists them
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        Installation inst;
        ASSERT_TRUE(testsupport::makeHostileFile(inst.path("winzelk.ini"), kind, outside.filePath("winzelk.ini")));
        const QByteArray before = testsupport::entryFingerprint(inst.path("winzelk.ini"));
        inst.start(freePort());
        ASSERT_TRUE(inst.ended());
        EXPECT_EQ(1, inst.exitCode()) << inst.errorOutput().toStdString();
        const QStringList ui = inst.ui();
        ASSERT_EQ(1, ui.size()) << ui.join('\n').toStdString();
        EXPECT_TRUE(ui.first().contains(QStringLiteral("Ошибка ini-файла\\nФайл ") + inst.path("winzelk.ini")
                                        + QStringLiteral(" не прочитан: ")))
            << ui.first().toStdString();
        EXPECT_EQ(testsupport::entryFingerprint(inst.path("winzelk.ini")), before);
    }
    EXPECT_EQ(outside.read("winzelk.ini"), "[COMMON]\r\n");
}

// A Dovrant.set that is not the regular file expected is said in the journal once;
// the windows keep their places unsaved and the entry stays as it was after the end.
TEST_F(DovrantEndToEnd, ARefusedWindowSettingsFileIsToldAndLeftAsItWas)
{
    testsupport::TempFolder outside;
    ASSERT_TRUE(outside.write("Dovrant.set", "[TMainForm]\r\n"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        Installation inst;
        const int hubPort = freePort();
        inst.writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), QStringLiteral("log")));
        ASSERT_TRUE(testsupport::makeHostileFile(inst.path("Dovrant.set"), kind, outside.filePath("Dovrant.set")));
        const QByteArray before = testsupport::entryFingerprint(inst.path("Dovrant.set"));
        inst.start(hubPort);
        const QString told
            = QStringLiteral("4 Файл настроек окон ") + inst.path("Dovrant.set") + QStringLiteral(" не прочитан: ");
        ASSERT_TRUE(waitUntil([&] { return !inst.journal().filter(told).isEmpty(); })) << inst.journal().join('\n').toStdString();
        inst.terminate();
        ASSERT_TRUE(inst.ended());
        EXPECT_EQ(0, inst.exitCode()) << inst.errorOutput().toStdString();
        EXPECT_EQ(1, inst.journal().filter(told).size());
        EXPECT_EQ(testsupport::entryFingerprint(inst.path("Dovrant.set")), before);
    }
    EXPECT_EQ(outside.read("Dovrant.set"), "[TMainForm]\r\n");
}

} // namespace
