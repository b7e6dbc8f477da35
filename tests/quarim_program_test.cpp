#include "admin/shell/passwordcipher.h"
#include "admin/shell/settingsstore.h"

#include "testsupport/files.h"
#include "testsupport/programrun.h"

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
        store.writeString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops"),
                          QStringLiteral("4,8,12"));
        store.writeString(profile, QStringLiteral("TargetPassword"), QStringLiteral("old plain"));
        ASSERT_TRUE(store.save());
    }
    testsupport::ProgramRun run(folder.path());
    run.setEnvironment(QStringLiteral("QUARIM_SETTINGS"), file);
    ASSERT_TRUE(run.start(QStringLiteral(QUARIM_PATH)));
    ASSERT_FALSE(run.waitEnded(1500));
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

} // namespace
