#include "platform/singleinstance.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each test locks under a runtime folder of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }

    QTemporaryDir m_dir;
    QByteArray m_saved;
};

// Another process's view of the name; it ends with 0 when it got the lock.
int otherProcessIsFirst(const QString& name)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const SingleInstance other(name);
        ::_exit(other.isFirst() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(SingleInstanceTest, OneHolderPerName)
{
    const QString name = QStringLiteral("Dovrant");
    {
        const SingleInstance first(name);
        EXPECT_TRUE(first.isFirst());
        EXPECT_FALSE(SingleInstance(name).isFirst());
        EXPECT_EQ(otherProcessIsFirst(name), 1);
        EXPECT_TRUE(SingleInstance(QStringLiteral("Dovrant-2")).isFirst());
        EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral("Dovrant.lock"))));
    }
    // Freed with the object.
    EXPECT_EQ(otherProcessIsFirst(name), 0);
    EXPECT_TRUE(SingleInstance(name).isFirst());
}

TEST_F(SingleInstanceTest, NameCannotLeaveTheFolder)
{
    const SingleInstance held(QStringLiteral("../x/y"));
    EXPECT_TRUE(held.isFirst());
    EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath(QStringLiteral(".._x_y.lock"))));
}

TEST_F(SingleInstanceTest, WithoutRuntimeFolderLocksInTmpPerUser)
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("gone"))));
    const QString name = QStringLiteral("winzelk-test-%1").arg(::getpid());
    const QString expected = QStringLiteral("/tmp/%1.%2.lock").arg(name).arg(::getuid());
    {
        const SingleInstance held(name);
        EXPECT_TRUE(held.isFirst());
        EXPECT_TRUE(QFile::exists(expected));
        EXPECT_EQ(otherProcessIsFirst(name), 1);
    }
    QFile::remove(expected);
}

// A lock on a shared file holds whatever runtime folder each copy was given.
TEST_F(SingleInstanceTest, AnySessionLocksInTmpPerUserEvenWithARuntimeFolder)
{
    const QString name = QStringLiteral("winzelk-any-%1").arg(::getpid());
    const QString expected = QStringLiteral("/tmp/%1.%2.lock").arg(name).arg(::getuid());
    {
        const SingleInstance held(name, SingleInstance::Scope::AnySession);
        EXPECT_TRUE(held.isFirst());
        EXPECT_TRUE(QFile::exists(expected));
        EXPECT_FALSE(SingleInstance(name, SingleInstance::Scope::AnySession).isFirst());
    }
    QFile::remove(expected);
}

TEST_F(SingleInstanceTest, LockFileThatCannotBeMadeDoesNotStopTheProgram)
{
    // A folder in the lock file's place: open() fails, yet no other copy runs.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("Blocked.lock")));
    EXPECT_TRUE(SingleInstance(QStringLiteral("Blocked")).isFirst());
}
