#include "platform/singleinstance.h"

#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each test locks under a runtime folder and a home of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedHome = qgetenv("HOME");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        qputenv("HOME", QFile::encodeName(m_home.path()));
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        qputenv("HOME", m_savedHome);
    }
    static QString lockName(const QString& name)
    {
        char host[HOST_NAME_MAX + 1] = {};
        ::gethostname(host, HOST_NAME_MAX);
        return name + u'.' + QString::fromLocal8Bit(host) + QStringLiteral(".lock");
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_home;
    QByteArray m_savedRuntime;
    QByteArray m_savedHome;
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
        const SingleInstance second(name);
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.heldByAnother());
        EXPECT_EQ(otherProcessIsFirst(name), 1);
        EXPECT_TRUE(SingleInstance(QStringLiteral("Dovrant-2")).isFirst());
        EXPECT_EQ(first.path(), QDir(m_dir.path()).filePath(lockName(name)));
        EXPECT_TRUE(QFile::exists(first.path()));
    }
    // Freed with the object.
    EXPECT_EQ(otherProcessIsFirst(name), 0);
    EXPECT_TRUE(SingleInstance(name).isFirst());
}

TEST_F(SingleInstanceTest, NameCannotLeaveTheFolder)
{
    const SingleInstance held(QStringLiteral("../x/y"));
    EXPECT_TRUE(held.isFirst());
    EXPECT_TRUE(QFile::exists(QDir(m_dir.path()).filePath(lockName(QStringLiteral(".._x_y")))));
}

// A runtime folder that is missing, a link, or open to others is not the user's
// own: the lock goes to the user's own folder in the home, made owner-only.
TEST_F(SingleInstanceTest, WithoutAPrivateRuntimeFolderLocksInTheHome)
{
    const QString open = m_dir.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkdir(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 01777), 0);
    const QString linked = m_dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(m_dir.path(), linked));
    const QString expected = m_home.filePath(QStringLiteral(".cache/winzelk-locks/") + lockName(QStringLiteral("Dovrant")));
    for (const QString& runtime : {QString(), m_dir.filePath(QStringLiteral("gone")), open, linked}) {
        SCOPED_TRACE(runtime.toStdString());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const SingleInstance held(QStringLiteral("Dovrant"));
        EXPECT_TRUE(held.isFirst());
        EXPECT_EQ(held.path(), expected);
        EXPECT_EQ(otherProcessIsFirst(QStringLiteral("Dovrant")), 1);
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m_home.filePath(QStringLiteral(".cache/winzelk-locks"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(QDir(open).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // A lock folder in the home that others may write into is refused, not used.
    ASSERT_EQ(::chmod(QFile::encodeName(m_home.filePath(QStringLiteral(".cache/winzelk-locks"))).constData(), 0777), 0);
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    const SingleInstance refused(QStringLiteral("Dovrant"));
    EXPECT_FALSE(refused.isFirst());
    EXPECT_FALSE(refused.heldByAnother());
    EXPECT_FALSE(refused.refusal().text().isEmpty());
}

// Whatever stands in the lock's place, the lock is not taken and the copy is not
// the first: a link is never followed, a FIFO never waited on, and what is there
// stays as it was.
TEST_F(SingleInstanceTest, AnythingButTheLockFileInItsPlaceStopsTheProgramWithItsReason)
{
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty)
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry entry(m_dir.filePath(lockName(QStringLiteral("Vorlink"))), kind);
        if (!entry.made() && kind == testsupport::HostileFile::Device)
            continue; // mknod needs root
        ASSERT_TRUE(entry.made());
        const SingleInstance held(QStringLiteral("Vorlink"));
        EXPECT_FALSE(held.isFirst());
        EXPECT_FALSE(held.heldByAnother());
        EXPECT_EQ(held.refusal().text(), testsupport::hostileFileRefusal(kind));
        EXPECT_EQ(entry.changes(), QString());
    }
}

// A lock in a folder (beside a settings file, in a queue folder) holds against any
// copy that names the same folder, whatever its runtime folder.
TEST_F(SingleInstanceTest, AFolderLockHoldsAcrossSessions)
{
    QTemporaryDir queue;
    const SingleInstance first(queue.path(), QStringLiteral(".vorlink.lock"));
    EXPECT_TRUE(first.isFirst());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_home.path()));
    const SingleInstance second(queue.path() + QStringLiteral("/."), QStringLiteral(".vorlink.lock"));
    EXPECT_FALSE(second.isFirst());
    EXPECT_TRUE(second.heldByAnother());
    const SingleInstance noFolder(queue.filePath(QStringLiteral("gone")), QStringLiteral(".vorlink.lock"));
    EXPECT_FALSE(noFolder.isFirst());
    EXPECT_EQ(noFolder.refusal().text(), QStringLiteral("No such file or directory"));
}
