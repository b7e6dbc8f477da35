/*
 * Runs the built program as a child process against a prepared settings file and checks what it
 * writes back on exit. The file is written first. The program is then started offscreen, with the
 * file's path in its environment, and stopped with SIGTERM. After that, the file is read again.
 */
#include "admin/shell/passwordcipher.h"
#include "admin/shell/settingsstore.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The settings go through a whole run: read at start, written back at the end.
TEST(QuarimProgram, SettingsRoundTripThroughStartAndExit)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("quarim.settings"));
    const QString profile = QStringLiteral("Software/Veltro/Quarim/DumpOptions/Profiles/Nightly");
    {
        quarim::SettingsStore store(file);
        store.writeString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops"),
                          QStringLiteral("4,8,12"));
        // A password stored as plain text under the old value name.
        store.writeString(profile, QStringLiteral("TargetPassword"), QStringLiteral("old plain"));
        ASSERT_TRUE(store.save());
    }
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("UI_LOG"), folder.filePath(QStringLiteral("ui.log")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUARIM_SETTINGS"), file);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUARIM_PATH), {});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The program must still be running 1.5 seconds after it started, so it did not fail during
    // start-up.
    ASSERT_FALSE(process.waitForFinished(1500));
    ::kill(pid_t(process.processId()), SIGTERM);
    // After SIGTERM the program must finish with exit code 0.
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();

    quarim::SettingsStore store(file);
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoTabStops")),
              QStringLiteral("4,8,12"));
    // A value absent before the run is written at exit as false.
    EXPECT_EQ(store.readString(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("SQLMemoWordWrap")),
              QStringLiteral("false"));
    // The plain value is gone, and TargetPwd now holds the same password in encoded form.
    EXPECT_FALSE(store.valueExists(profile, QStringLiteral("TargetPassword")));
    EXPECT_EQ(quarim::DecodePassword(store.readString(profile, QStringLiteral("TargetPwd")).value_or(QString())),
              QStringLiteral("old plain"));
}

} // namespace
