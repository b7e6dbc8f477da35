#include "testsupport/codepage.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The test's own account, as a refusal names the holder of a lock.
QString accountName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

using testsupport::cp866;
using testsupport::waitUntil;

// Generous: only a hung program ever reaches it.
constexpr int kPatienceMs = testsupport::kDefaultWaitMs;

class VorlinkProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Folders outside the program folder, so runs never share them.
        ASSERT_TRUE(
            m_dir.write("vorlink.ini",
                        QStringLiteral("[PATH]\r\ninp=%1/inp\\\r\nout=%1/out\\\r\nprt=%1/prt\\\r\n[OTHER]\r\nAskOnClose=0\r\n")
                            .arg(m_dir.path())
                            .toUtf8()));
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void start(testsupport::ProgramRun& run) const
    {
        ASSERT_TRUE(
            run.start(QStringLiteral(VORLINK_EXE), {QStringLiteral("-i"), path("vorlink.ini"), QStringLiteral("-n"), m_suffix}));
    }

    // The day file the running program journals to.
    QByteArray dayJournal() const
    {
        for (const QString& name : QDir(path("prt")).entryList({QStringLiteral("*.prt")}, QDir::Files)) {
            if (name != QStringLiteral("startup.prt"))
                return m_dir.read("prt/" + name);
        }
        return {};
    }

    testsupport::TempFolder m_dir;
    const QString m_suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
};

TEST_F(VorlinkProgramTest, StartsJournalsAndStopsOnTermination)
{
    testsupport::ProgramRun first(m_dir.path(), path("ui-first.log"));
    start(first);
    ASSERT_TRUE(waitUntil([&] { return dayJournal().contains(cp866("Запуск WINZELK модуля 127.0.0.1:777")); }, kPatienceMs))
        << first.errorOutput().toStdString();
    EXPECT_TRUE(dayJournal().contains(cp866(QStringLiteral("ПРОГРАММА ЗАПУЩЕНА. ВЕРСИЯ\u00A0: 1.15.1"))));

    // A second copy under the same name says so and leaves the first alone.
    testsupport::ProgramRun second(m_dir.path(), path("ui-second.log"));
    start(second);
    ASSERT_TRUE(second.waitEnded(kPatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Named with its instance, as the running copy's window is, and who runs it.
    const QString holder = QStringLiteral(" (пользователь %1, процесс %2)").arg(accountName()).arg(first.processId());
    EXPECT_EQ(second.boxes(),
              QStringList{QStringLiteral("warning\tВнимание\tVumo/COM [%1] уже запущена").arg(m_suffix) + holder});
    EXPECT_TRUE(first.isRunning());

    // Under another name on the same settings file it would share the counters:
    // refused too, saying why.
    testsupport::ProgramRun other(m_dir.path(), path("ui-other.log"));
    ASSERT_TRUE(other.start(QStringLiteral(VORLINK_EXE),
                            {QStringLiteral("-i"), path("vorlink.ini"), QStringLiteral("-n"), m_suffix + QStringLiteral("b")}));
    ASSERT_TRUE(other.waitEnded(kPatienceMs));
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_EQ(other.boxes(),
              QStringList{QStringLiteral("warning\tВнимание\tVumo/COM [%1b] не запущена: файл настроек %2 "
                                         "(счетчики канала) занят другой запущенной копией программы")
                              .arg(m_suffix, path("vorlink.ini"))
                          + holder});
    EXPECT_TRUE(first.isRunning());

    // With a settings file of its own but the same queue folders it would take the
    // first copy's on-line marker for its own crash's and send a telegram twice:
    // refused, saying why, and it ends.
    ASSERT_TRUE(QDir().mkpath(path("second")));
    ASSERT_TRUE(m_dir.write("second/vorlink.ini",
                            QStringLiteral("[PATH]\r\ninp=%1/inp\\\r\nout=%1/out\\\r\nprt=%1/second\\\r\n"
                                           "[OTHER]\r\nAskOnClose=0\r\n")
                                .arg(m_dir.path())
                                .toUtf8()));
    testsupport::ProgramRun queue(m_dir.path(), path("ui-queue.log"));
    ASSERT_TRUE(
        queue.start(QStringLiteral(VORLINK_EXE),
                    {QStringLiteral("-i"), path("second/vorlink.ini"), QStringLiteral("-n"), m_suffix + QStringLiteral("q")}));
    ASSERT_TRUE(queue.waitEnded(kPatienceMs));
    EXPECT_EQ(queue.exitCode(), 0);
    EXPECT_EQ(
        queue.boxes(),
        QStringList{QStringLiteral("error\tError\tПАПКА %1/inp/ ЗАНЯТА ДРУГОЙ ЗАПУЩЕННОЙ КОПИЕЙ ПРОГРАММЫ").arg(m_dir.path())
                    + holder});
    EXPECT_TRUE(first.isRunning());

    QFile::remove(path("vorlink.ini"));
    first.terminate();
    ASSERT_TRUE(first.waitEnded(kPatienceMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QByteArray journal = dayJournal();
    const qsizetype shutdown = journal.indexOf(cp866("ЗАВЕРШЕНИЕ ПО СИГНАЛУ SIGTERM"));
    EXPECT_GE(shutdown, 0);
    EXPECT_GT(journal.indexOf(cp866("ПРОГРАММА ОСТАНОВЛЕНА")), shutdown);
    const QByteArray settings = m_dir.read("vorlink.ini");
    EXPECT_TRUE(settings.startsWith("[SERVER]\r\nTCP=1\r\n"));
    EXPECT_TRUE(settings.contains("[WINDOW]\r\nRestorePosition=0\r\n"));
    EXPECT_TRUE(settings.contains("Page=Protocol\r\n"));
}

// A vorlink.ini that is not the regular file expected no longer holds the program
// before its window (a FIFO did): it starts on the defaults, says why in a box and
// the journal, and at its end leaves the entry, and what a link points at, as they
// were. All kinds run at once, each in a folder of its own.
TEST(VorlinkSettingsFileTest, ARefusedSettingsFileIsToldAndLeftAsItWas)
{
    testsupport::TempFolder outside;
    ASSERT_TRUE(outside.write("vorlink.ini", "[OTHER]\r\nAskOnClose=0\r\n"));
    struct Run {
        testsupport::HostileFile kind;
        testsupport::TempFolder folder;
        std::unique_ptr<testsupport::ProgramRun> program;
        QByteArray before;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Empty)
            continue;
        auto run = std::make_unique<Run>();
        run->kind = kind;
        const QString ini = run->folder.filePath("vorlink.ini");
        ASSERT_TRUE(testsupport::makeHostileFile(ini, kind, outside.filePath("vorlink.ini")));
        run->before = testsupport::entryFingerprint(ini);
        run->program = std::make_unique<testsupport::ProgramRun>(run->folder.path());
        ASSERT_TRUE(run->program->start(
            QStringLiteral(VORLINK_EXE),
            {QStringLiteral("-i"), ini, QStringLiteral("-n"), QUuid::createUuid().toString(QUuid::Id128).left(12)}));
        runs.push_back(std::move(run));
    }
    for (const auto& run : runs) {
        SCOPED_TRACE(testsupport::hostileFileName(run->kind));
        const QString told
            = QStringLiteral("Файл настроек ") + run->folder.filePath("vorlink.ini") + QStringLiteral(" не прочитан: ");
        EXPECT_TRUE(waitUntil([&] { return run->program->boxes().join(u'\n').contains(told); }, kPatienceMs))
            << run->program->boxes().join(u'\n').toStdString();
        run->program->terminate();
        ASSERT_TRUE(run->program->waitEnded(kPatienceMs));
        EXPECT_EQ(run->program->exitCode(), 0);
        EXPECT_EQ(testsupport::entryFingerprint(run->folder.filePath("vorlink.ini")), run->before);
    }
    EXPECT_EQ(outside.read("vorlink.ini"), "[OTHER]\r\nAskOnClose=0\r\n");
}

// A signal while the box of a refused settings file holds the set-up (real boxes,
// offscreen): the box closes unanswered and the program ends without anyone's click.
TEST(VorlinkSettingsFileTest, ASignalWhileTheSetUpAsksEndsTheProgram)
{
    testsupport::TempFolder folder;
    const QString ini = folder.filePath("vorlink.ini");
    ASSERT_TRUE(testsupport::makeHostileFile(ini, testsupport::HostileFile::Folder, {}));
    testsupport::ProgramRun program(folder.path());
    program.setEnvironment(QStringLiteral("UI_LOG"), QString());
    ASSERT_TRUE(
        program.start(QStringLiteral(VORLINK_EXE),
                      {QStringLiteral("-i"), ini, QStringLiteral("-n"), QUuid::createUuid().toString(QUuid::Id128).left(12)}));
    ASSERT_TRUE(program.waitCatchesTerminate());
    program.terminate();
    ASSERT_TRUE(program.waitEnded(kPatienceMs));
    EXPECT_EQ(program.exitCode(), 0) << program.errorOutput().toStdString();
}

} // namespace
