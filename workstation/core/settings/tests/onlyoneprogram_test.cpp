#include "workstation/core/settings/onlyoneprogram.h"

#include "testsupport/hostilefiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <climits>
#include <unistd.h>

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

// Anything but the lock file in its place (a link another user left, a FIFO) lets
// no copy run: the probe says why and ends with 1, and the entry stays as it was.
TEST(OnlyOneProgramTest, ALockThatCannotBeTakenStopsTheProgramWithItsReason)
{
    QTemporaryDir runtime;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    char host[HOST_NAME_MAX + 1] = {};
    ::gethostname(host, HOST_NAME_MAX);
    const QString lock
        = runtime.filePath(TOnlyOneProgram::lockName() + u'.' + QString::fromLocal8Bit(host) + QStringLiteral(".lock"));
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/ws_onlyoneprobe");
    for (const testsupport::HostileFile kind : {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::Fifo}) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry entry(lock, kind);
        ASSERT_TRUE(entry.made());
        QProcess run;
        run.setProcessEnvironment(env);
        run.start(probe);
        ASSERT_TRUE(run.waitForFinished(kGuardMs));
        EXPECT_EQ(1, run.exitCode());
        const QString said = QString::fromUtf8(run.readAllStandardOutput());
        EXPECT_TRUE(said.startsWith(QStringLiteral("Программа не запущена: ")) && said.contains(lock)) << said.toStdString();
        EXPECT_EQ(entry.changes(), QString());
    }
}

} // namespace
