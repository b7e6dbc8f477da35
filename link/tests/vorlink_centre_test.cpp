/*
 * Checks the program against a fake centre that sends one telegram. The program connects to the
 * centre over TCP, sends the centre the text it waits for, journals the working state and files
 * the centre's telegram in the day's inp folder. On SIGTERM it exits with code 0, and its settings
 * file keeps the received-telegram counter. The helpers repeat those of the other program test as
 * free functions.
 */
#include "platform/codepage.h"
#include "testsupport/fakecentre.h"

#include <QDate>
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

constexpr int kPatienceMs = 30000;
constexpr int kPollMs = 50;

QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

template <typename Condition>
bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(kPatienceMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The program as the operator runs it, against a centre that opens the link and
// sends one telegram.
TEST(VorlinkCentreTest, ReachesOpenStateAndFilesTheCentresTelegram)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    // The settings file below reads the centre's port from centre.port(), so the test depends on
    // no fixed port number.
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());

    QTemporaryDir dir;
    const QString folder = dir.path();
    QFile ini(dir.filePath(QStringLiteral("vorlink.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // %1 is the temporary folder and %2 the centre's port. QString::arg fills the lowest-numbered
    // marker first, so the first arg call fills %1 even though %2 appears earlier in the text.
    ini.write(QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%2\r\n"
                             "[PATH]\r\ninp=%1/inp\\\r\nout=%1/out\\\r\nprt=%1/prt\\\r\n[OTHER]\r\nAskOnClose=0\r\n")
                  .arg(folder)
                  .arg(centre.port())
                  .toUtf8());
    ini.close();

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("UI_LOG"), dir.filePath(QStringLiteral("ui.log")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(VORLINK_EXE),
                  {QStringLiteral("-i"), ini.fileName(), QStringLiteral("-n"),
                   QUuid::createUuid().toString(QUuid::Id128).left(12)});
    ASSERT_TRUE(program.waitForStarted(kPatienceMs));

    const QString day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    // Both the folder and the file name come from the day. On 13 December, for example, both read
    // 1213, giving inp/1213/1213u205.001 with 1213u205.001.tlg beside it.
    const QString received = folder + QStringLiteral("/inp/") + day + u'/' + day + QStringLiteral("u205.001");
    EXPECT_TRUE(centre.waitForText(QStringLiteral("ЗЦЗЦ КС ВАШ 000=000 НННН  "), std::chrono::milliseconds(kPatienceMs)));
    EXPECT_TRUE(waitFor([&] { return QFile::exists(received) && QFile::exists(received + QStringLiteral(".tlg")); }))
        << program.readAllStandardError().toStdString();
    const QByteArray journal = readAll(folder + QStringLiteral("/prt/") + day + QStringLiteral(".prt"));
    EXPECT_TRUE(journal.contains(oem(QStringLiteral("СОСТОЯНИЕ: РБ"))));
    EXPECT_TRUE(journal.contains(oem(QStringLiteral("ТЕЛЕГРАММА СОХРАНЕНА "))));
    // The filed telegram is stored in Cp1251, while the journal is in Cp866 (see oem). Each
    // expected text is encoded the matching way before the search.
    EXPECT_TRUE(readAll(received).startsWith(platform::fromUnicode(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205"),
                                                                   platform::CodePage::Cp1251)));

    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(kPatienceMs));
    EXPECT_EQ(program.exitCode(), 0);
    // The counter of the received telegram survives the run.
    EXPECT_TRUE(readAll(ini.fileName()).contains("NumberInput=1\r\n"));
}

} // namespace
