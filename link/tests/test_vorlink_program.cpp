/*
 * Runs the built program as a separate process under the offscreen platform, with a settings file
 * that points its inp, out and prt folders into a temporary folder. It checks that the program
 * journals its start and refuses a second copy under the same name. It also checks that, on
 * SIGTERM, the program journals its stop and writes its settings back. Each fixture draws its own
 * name suffix, so runs never share a name.
 */
#include "platform/codepage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Generous: only a hung program ever reaches it.
constexpr int kPatienceMs = 30000;
// This is the pause between checks in waitFor: a condition is tested again this often until it
// holds or kPatienceMs runs out.
constexpr int kPollMs = 50;

class VorlinkProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Folders outside the program folder, so runs never share them.
        QFile ini(path("vorlink.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[PATH]\r\ninp=%1/inp\\\r\nout=%1/out\\\r\nprt=%1/prt\\\r\n[OTHER]\r\nAskOnClose=0\r\n")
                      .arg(m_dir.path())
                      .toUtf8());
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void start(QProcess& process, const QString& uiLog) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("UI_LOG"), uiLog);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        // Every start in one test passes the same m_suffix after -n, which is what makes the
        // second start a second copy under the same name.
        process.start(QStringLiteral(VORLINK_EXE),
                      {QStringLiteral("-i"), path("vorlink.ini"), QStringLiteral("-n"), m_suffix});
        ASSERT_TRUE(process.waitForStarted(kPatienceMs));
    }

    // The day file the running program journals to.
    QByteArray dayJournal() const
    {
        // startup.prt is skipped and the first other .prt file that opens is returned. If there is
        // none yet, the result is empty, and waitFor simply polls again.
        for (const QString& name : QDir(path("prt")).entryList({QStringLiteral("*.prt")}, QDir::Files)) {
            if (name == QStringLiteral("startup.prt"))
                continue;
            QFile file(path("prt/" + name));
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
        return {};
    }

    static QByteArray oem(const QString& text) { return platform::fromUnicode(text, platform::CodePage::Cp866); }

    template <typename Condition>
    static bool waitFor(Condition condition)
    {
        QDeadlineTimer deadline(kPatienceMs);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(kPollMs);
        }
        return true;
    }

    QTemporaryDir m_dir;
    const QString m_suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
};

TEST_F(VorlinkProgramTest, StartsJournalsAndStopsOnTermination)
{
    QProcess first;
    start(first, path("ui-first.log"));
    ASSERT_TRUE(waitFor([&] { return dayJournal().contains(oem(QStringLiteral("Запуск WINZELK модуля 127.0.0.1:777"))); }))
        << first.readAllStandardError().toStdString();
    EXPECT_TRUE(dayJournal().contains(oem(QStringLiteral("ПРОГРАММА ЗАПУЩЕНА. ВЕРСИЯ\u00A0: 1.15.1"))));

    // A second copy under the same name says so and leaves the first alone.
    QProcess second;
    start(second, path("ui-second.log"));
    ASSERT_TRUE(second.waitForFinished(kPatienceMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    QFile secondLog(path("ui-second.log"));
    ASSERT_TRUE(secondLog.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(secondLog.readAll()).trimmed(),
              QStringLiteral("warning\tВнимание\tVumo/COM уже запущена"));
    EXPECT_EQ(first.state(), QProcess::Running);

    // The settings file is removed first, so finding it afterwards shows that the program wrote it
    // on its way out.
    QFile::remove(path("vorlink.ini"));
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(kPatienceMs));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);

    const QByteArray journal = dayJournal();
    // The stop line has to come after the shutdown line, so the position of one is compared with
    // the position of the other rather than checking that each is present.
    const qsizetype shutdown = journal.indexOf("Windows shutdown");
    EXPECT_GE(shutdown, 0);
    EXPECT_GT(journal.indexOf(oem(QStringLiteral("ПРОГРАММА ОСТАНОВЛЕНА"))), shutdown);
    QFile ini(path("vorlink.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray settings = ini.readAll();
    EXPECT_TRUE(settings.startsWith("[SERVER]\r\nTCP=1\r\n"));
    EXPECT_TRUE(settings.contains("[WINDOW]\r\nRestorePosition=0\r\n"));
    EXPECT_TRUE(settings.contains("Page=Protocol\r\n"));
}

} // namespace
