// The built program in an installation folder of its own, with module programs
// that record what happens to them, over the demo data on the private server.
#include "workstation/core/hub/hubtestclient.h"
#include "workstation/core/mainform/tests/demoinstallation.h"

#include "testsupport/privatedb.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>


namespace {

using namespace mainformtest;

// Time ended() gives the program to exit after SIGTERM or after a start-up box.
constexpr int kEndWaitMs = 30000;

// A file that cannot be opened reads as no lines, so a log never written counts as empty. Empty
// lines are dropped, so a final newline adds nothing.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Polls every 20 ms. done() is called once more after the loop, so a condition that turns true
// just as the deadline passes still counts.
bool waitFor(const std::function<bool()>& done, int ms = 15000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QThread::msleep(20);
    return done();
}

// A throw-away installation: the temporary folder goes away with the object. m_process is declared
// after m_dir, so the process object is destroyed before the folder is removed.
class Installation {
public:
    Installation()
    {
        // The paths come from compile-time macros. Each fake module copy takes a name from the
        // demo `modules` rows, and fakemod7 has no ".exe" because the program drops that suffix.
        copyProgram(QStringLiteral(DOVRANT_PATH), QStringLiteral("dovrant"));
        for (const char* name : {"fakemod2", "fakemod3", "fakemod7", "fakemod8"})
            copyProgram(QStringLiteral(FAKEMODULE_PATH), QString::fromLatin1(name));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // An ASSERT here only leaves this helper; the calling test goes on.
    void writeSettings(const QByteArray& text)
    {
        QFile file(path("winzelk.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // UI_LOG receives the boxes as lines, and the offscreen platform needs no display. The two
    // WINZELK_FAKE_MODULE_ variables tell the copied modules where to record and which hub port to
    // use. The working directory makes "log" and Dovrant.set land inside the installation.
    void start(int hubPort)
    {
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("UI_LOG", path("ui.log"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_dir.path()); // a lock of its own
        env.insert("WINZELK_FAKE_MODULE_LOG", path("modules.log"));
        env.insert("WINZELK_FAKE_MODULE_PORT", QString::number(hubPort));
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(m_dir.path());
        m_process.start(path("dovrant"), QStringList());
        ASSERT_TRUE(m_process.waitForStarted(10000));
    }

    bool ended() { return m_process.waitForFinished(kEndWaitMs); }
    // SIGTERM lets the program go through its closing path, which the test then checks: 103 to the
    // modules, the stop line in the journal and the saved placement.
    void terminate() { ::kill(pid_t(m_process.processId()), SIGTERM); }
    int exitCode() const { return m_process.exitCode(); }
    QStringList ui() const { return readLines(path("ui.log")); }
    QStringList modules() const { return readLines(path("modules.log")); }
    QStringList journal() const { return journalTexts(path("log")); }

private:
    // QFile::copy does not overwrite, so each name can be copied only once per installation. The
    // owner read, write and execute bits make the copy runnable.
    void copyProgram(const QString& from, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(from, path(name))) << name.toStdString();
        QFile(path(name)).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

// Inherits the suite's demo rows and its skip when no private server is configured.
class DovrantEndToEnd : public DemoModulesTest {};

TEST_F(DovrantEndToEnd, RunsTheModulesAndClosesThem)
{
    Installation inst;
    const int hubPort = freePort();
    inst.writeSettings(settingsFile(*m_db, hubPort, int(m_db->port), QStringLiteral("log")));
    inst.start(hubPort);

    // Both started modules register and get the hub's answer 101.
    ASSERT_TRUE(waitFor([&] {
        const QStringList m = inst.modules();
        return m.contains("fakemod3 101") && m.contains("fakemod7 101");
    })) << inst.modules().join('\n').toStdString() << "\nboxes:\n" << inst.ui().join('\n').toStdString()
        << "\njournal:\n" << inst.journal().join('\n').toStdString();
    QStringList starts = inst.modules().filter(" start");
    // The two modules write their lines independently, so the order is fixed by sorting before
    // comparing.
    starts.sort();
    EXPECT_EQ(QStringList({"fakemod3 start", "fakemod7 start"}), starts);

    // The hub listens on the configured port.
    HubTestClient observer;
    ASSERT_TRUE(observer.connectTo(hubPort));
    // Id 9 has no row in `modules`. It still gets the hub's 101, and it is the id named in the
    // close line checked below.
    ASSERT_TRUE(observer.registerAs(9));
    ASSERT_TRUE(observer.receiveCommand(101));

    inst.terminate();
    ASSERT_TRUE(inst.ended());
    EXPECT_EQ(0, inst.exitCode());
    // Each module and the observer must see 103 after the program ended with code 0.
    EXPECT_TRUE(observer.receiveCommand(103).has_value());
    EXPECT_TRUE(waitFor([&] { return inst.modules().filter(" 103").size() == 2; }))
        << inst.modules().join('\n').toStdString();

    const QStringList journal = inst.journal();
    ASSERT_FALSE(journal.isEmpty());
    EXPECT_EQ(QStringLiteral("3 Программа запущена."), journal.first());
    // Modules that go away after the last line may still be journalled as they disconnect.
    const qsizetype stopped = journal.indexOf(QStringLiteral("3 Программа остановлена"));
    ASSERT_GE(stopped, 0) << journal.join('\n').toStdString();
    EXPECT_EQ(1, journal.count(QStringLiteral("3 Программа остановлена")));
    // Every line after the stop line must be a disconnect.
    for (qsizetype i = stopped + 1; i < journal.size(); ++i)
        EXPECT_TRUE(journal[i].startsWith(QStringLiteral("3 Отсоединился"))) << journal[i].toStdString();
    // The trailing blank is part of the expected journal text.
    EXPECT_TRUE(journal.contains("2 Успешная передача команды Закрыть для ID=9 X400 "))
        << journal.join('\n').toStdString();
    EXPECT_TRUE(inst.ui().isEmpty()) << inst.ui().join('\n').toStdString();

    // Dovrant.set is written in the working directory on close, with each placement key exactly
    // once.
    const QStringList placement = readLines(inst.path("Dovrant.set"));
    ASSERT_FALSE(placement.isEmpty());
    EXPECT_EQ(QStringLiteral("[TMainForm]"), placement.first().trimmed());
    for (const char* key : {"maximize=", "Top=", "Left=", "Width=", "Height="})
        EXPECT_EQ(1, placement.filter(QString::fromLatin1(key)).size()) << key;
}

TEST_F(DovrantEndToEnd, StartUpEndsWithItsBox)
{
    struct Case {
        const char* name;
        bool settingsFile;
        QStringList without;
        bool unreachableServer;
        QString box;
        bool journal;
    };
    const Case cases[] = {
        {"no settings file", false, {}, false, "error\tОшибка\tНе найден ini-файл\\nпродолжение работы невозможно", false},
        {"required key missing", true, {"DatabaseName=winzelk"}, false,
         "message\tОшибка\tОшибка ini-файла\\nНе найдена переменная [COMMON].DatabaseName", true},
        {"server unreachable", true, {}, true, "error\tОшибка\tОшибка соединения с сервером MySQL: \\n", true},
    };
    // A fresh Installation per case, so no folder, log or settings file carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Installation inst;
        const int hubPort = freePort();
        // Without settingsFile no winzelk.ini is written at all. For an unreachable server, a
        // second free port stands where nothing listens.
        if (c.settingsFile)
            inst.writeSettings(settingsFile(*m_db, hubPort, c.unreachableServer ? freePort() : int(m_db->port),
                                            QStringLiteral("log"), c.without));
        inst.start(hubPort);
        // The program must exit by itself, with code 0 even though start-up failed.
        ASSERT_TRUE(inst.ended());
        EXPECT_EQ(0, inst.exitCode());
        const QStringList ui = inst.ui();
        ASSERT_EQ(1, ui.size()) << ui.join('\n').toStdString();
        EXPECT_TRUE(ui.first().startsWith(c.box)) << ui.first().toStdString();
        EXPECT_TRUE(inst.modules().isEmpty()) << inst.modules().join('\n').toStdString();
        EXPECT_EQ(c.journal, inst.journal().contains("3 Программа запущена."));
        // When the journal never started, the log folder must not even be created.
        if (!c.journal) {
            EXPECT_FALSE(QFile::exists(inst.path("log")));
        }
    }
}

} // namespace
