#include "admin/shell/passwordcipher.h"
#include "admin/shell/settingsstore.h"

#include "testsupport/files.h"
#include "testsupport/programrun.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The settings go through a whole run: read at start, written back at the end.
TEST(QuarimProgram, SettingsRoundTripThroughStartAndExit)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("quarim.settings"));
    const QString profile = QStringLiteral("Software/Veltro/Quarim/DumpOptions/Profiles/Nightly");
    {
        quarim::SettingsStore store(file);
        store.writeString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops"), QStringLiteral("4,8,12"));
        store.writeString(profile, QStringLiteral("TargetPassword"), QStringLiteral("old plain"));
        ASSERT_TRUE(store.save());
    }
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH)));
    // At the first moment it can: a logout while the window is still being built
    // ends the session as well as a later one.
    ASSERT_TRUE(run.waitCatchesTerminate());
    run.terminate();
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 0) << run.errorOutput().constData();

    quarim::SettingsStore store(file);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops")),
              QStringLiteral("4,8,12"));
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoWordWrap")),
              QStringLiteral("false"));
    EXPECT_FALSE(store.valueExists(profile, QStringLiteral("TargetPassword")));
    EXPECT_EQ(quarim::DecodePassword(store.readString(profile, QStringLiteral("TargetPwd")).value_or(QString())),
              QStringLiteral("old plain"));
}

// Any argument goes to the command-line runner: no window and no display needed,
// the runner's exit code, and the settings still written back.
TEST(QuarimProgram, AnArgumentRunsTheCommandLineWithoutAWindow)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("quarim.settings"));
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
    run.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("none-such"));
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH), {QStringLiteral("/dump"), QStringLiteral("dumpname=x")}));
    ASSERT_TRUE(run.waitEnded());
    EXPECT_EQ(run.exitCode(), 3);
    const QByteArray errors = run.errorOutput();
    EXPECT_TRUE(errors.contains("Could not find dump profile x.")) << errors.constData();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(run.uiLogPath()) && !testsupport::readFile(run.uiLogPath()).isEmpty());
}

} // namespace
