#include "workstation/core/settings/onlyoneprogram.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

using namespace workstation;

namespace {

// Only bounds a hang; nothing here measures time.
constexpr int kGuardMs = 30000;

TEST(OnlyOneProgramTest, SecondCopyEndsSilentlyWithZero)
{
    QTemporaryDir runtime; // a lock folder of its own, apart from any real workstation
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/ws_onlyoneprobe");

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(probe);
    ASSERT_TRUE(first.waitForReadyRead(kGuardMs));
    EXPECT_EQ(QByteArray("running\n"), first.readAllStandardOutput());

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(probe);
    ASSERT_TRUE(second.waitForFinished(kGuardMs));
    EXPECT_EQ(QProcess::NormalExit, second.exitStatus());
    EXPECT_EQ(0, second.exitCode());
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());

    // Once the first copy ends, the next one runs.
    first.closeWriteChannel();
    ASSERT_TRUE(first.waitForFinished(kGuardMs));
    EXPECT_EQ(3, first.exitCode());
    QProcess third;
    third.setProcessEnvironment(env);
    third.start(probe);
    ASSERT_TRUE(third.waitForReadyRead(kGuardMs));
    third.closeWriteChannel();
    ASSERT_TRUE(third.waitForFinished(kGuardMs));
    EXPECT_EQ(3, third.exitCode());
}

} // namespace
