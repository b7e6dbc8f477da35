#include "testsupport/demosettings.h"

#include "platform/inifile.h"
#include "platform/sound/wavefile.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The demo's printers write into files of its folder, and its barcode scanner is the
// fake one linked there.
QByteArray printers(const testsupport::TempFolder& folder)
{
    return "[PRINTER]\r\nRaw=file:" + folder.filePath("printer.prn").toUtf8()
        + "\r\nPdfFile=" + folder.filePath("report.pdf").toUtf8()
        + "\r\n\r\n[BARCODE]\r\nEnabled=1\r\nDevice=" + folder.filePath("scanner.tty").toUtf8() + "\r\n";
}

// tools/demo lays out its installation with this program: the workstation's file
// holds the database password, and a file the operator already has is kept.
TEST(DemoSettingsProgram, WritesOwnerOnlyFilesOnceAndKeepsTheOperatorsOwn)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(folder.write("vorlink.ini", "[WINZELK]\r\nPort=9\r\n"));
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("WINZELK_DB_PORT"), QStringLiteral("4321"));
    ASSERT_TRUE(run.start(QStringLiteral(DEMO_SETTINGS_PATH), {QStringLiteral("dovrant"), folder.path()}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().toStdString();

    testsupport::DemoSettings expected = testsupport::DemoSettings::fromEnvironment();
    expected.databasePort = 4321;
    expected.useCash = true;                                  // the demo runs with its cash register
    expected.iccDatabaseName = QStringLiteral("winzelk_icc"); // and its Internet centre
    EXPECT_EQ(folder.read("winzelk.ini"), testsupport::winzelkIni(expected) + printers(folder));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    const QFileDevice::Permissions mode = QFile(folder.filePath("winzelk.ini")).permissions();
    EXPECT_FALSE(mode & others);
    EXPECT_TRUE(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(folder.read("vorlink.ini"), "[WINZELK]\r\nPort=9\r\n");
    // The alarm the link program's alerts play is one its player takes.
    const platform::WaveRead alarm = platform::readWaveFile(folder.filePath("alarm.wav"));
    EXPECT_TRUE(alarm.ok()) << alarm.error.toStdString();
    for (const char* sub : {"log", "output", "input"})
        EXPECT_TRUE(folder.exists(QString::fromLatin1(sub))) << sub;
}

// A demo folder made before the demo had its cash register gets cash use switched on.
TEST(DemoSettingsProgram, SwitchesCashUseOnInAnEarlierFolder)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    testsupport::DemoSettings earlier;
    earlier.databasePort = 4321;
    ASSERT_TRUE(folder.write("winzelk.ini", testsupport::winzelkIni(earlier)));
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("WINZELK_DB_PORT"), QStringLiteral("4321"));
    ASSERT_TRUE(run.start(QStringLiteral(DEMO_SETTINGS_PATH), {QStringLiteral("dovrant"), folder.path()}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().toStdString();
    earlier.useCash = true;
    earlier.iccDatabaseName = QStringLiteral("winzelk_icc");
    EXPECT_EQ(folder.read("winzelk.ini"), testsupport::winzelkIni(earlier) + printers(folder));
}

// tools/demo names this installation's ports: they reach the files of a folder made
// before with other ones, and the link program of each demo folder finds its centre.
TEST(DemoSettingsProgram, WritesTheInstallationsPortsIntoEarlierFiles)
{
    for (const char* program : {"dovrant", "vorlink", "quarim"}) {
        testsupport::TempFolder folder;
        ASSERT_TRUE(folder.isValid());
        testsupport::DemoSettings earlier;
        earlier.databasePort = 3999;
        ASSERT_TRUE(folder.write("winzelk.ini", testsupport::winzelkIni(earlier)));
        ASSERT_TRUE(folder.write("vorlink.ini", testsupport::vorlinkIni(earlier)));
        ASSERT_TRUE(folder.write("quarim.settings", testsupport::quarimSettings(earlier)));
        testsupport::ProgramRun run(folder.path());
        run.setEnvironment(QStringLiteral("WINZELK_DB_PORT"), QStringLiteral("4321"));
        run.setEnvironment(QStringLiteral("WINZELK_DEMO_HUB_PORT"), QStringLiteral("30248"));
        run.setEnvironment(QStringLiteral("WINZELK_DEMO_CENTRE_PORT"), QStringLiteral("30249"));
        run.setEnvironment(QStringLiteral("WINZELK_DEMO_WORKSTATION_CENTRE_PORT"), QStringLiteral("30250"));
        ASSERT_TRUE(run.start(QStringLiteral(DEMO_SETTINGS_PATH), {QString::fromLatin1(program), folder.path()}));
        ASSERT_TRUE(run.waitEnded());
        EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().toStdString();

        if (QByteArray(program) == "quarim") {
            // Both demo connections and the nightly profile reach the new server.
            testsupport::DemoSettings now = earlier;
            now.databasePort = 4321;
            EXPECT_EQ(folder.read("quarim.settings"), testsupport::quarimSettings(now));
            continue;
        }
        const platform::IniFile link(folder.filePath("vorlink.ini"));
        EXPECT_EQ(link.readInteger("WINZELK", "Port", 0), 30248) << program;
        EXPECT_EQ(link.readInteger("SERVER", "port", 0), QByteArray(program) == "dovrant" ? 30250 : 30249) << program;
        const platform::IniFile workstation(folder.filePath("winzelk.ini"));
        if (QByteArray(program) == "dovrant") {
            EXPECT_EQ(workstation.readInteger("COMMON", "MessageServerPort", 0), 30248);
            EXPECT_EQ(workstation.readInteger("COMMON", "DatabasePort", 0), 4321);
        }
    }
}

TEST(DemoSettings, LeavesOutTheLinesAskedFor)
{
    testsupport::DemoSettings settings;
    settings.hubPort = 7123;
    const QByteArray full = testsupport::winzelkIni(settings);
    EXPECT_TRUE(full.contains("\r\nMessageServerPort=7123\r\n"));
    EXPECT_TRUE(full.contains("\r\nDatabaseName=winzelk\r\n"));
    const QByteArray without = testsupport::winzelkIni(settings, {QStringLiteral("DatabaseName=winzelk")});
    EXPECT_FALSE(without.contains("\r\nDatabaseName=winzelk\r\n"));
    EXPECT_EQ(without.size(), full.size() - qsizetype(sizeof("DatabaseName=winzelk\r\n") - 1));
}

} // namespace
