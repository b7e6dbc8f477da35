#include "platform/singleinstance.h"

#include "testsupport/boundedio.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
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

// An account other than the test's, for a second user's copy (root only).
constexpr uid_t kOtherAccount = 65534;

// Another process's view of the name; it ends with 0 when it got the lock.
int otherProcessIsFirst(const QString& name)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const SingleInstance other(name);
        ::_exit(other.isFirst() ? 0 : 1);
    }
    int status = 0;
    if (!testsupport::waitChildWithin(pid, status))
        return -1;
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
    // Others may only read or enter these, which is too much for a lock's folder.
    const QString groupReadable = m_dir.filePath(QStringLiteral("group"));
    const QString othersEnter = m_dir.filePath(QStringLiteral("others"));
    ASSERT_TRUE(QDir().mkdir(groupReadable) && QDir().mkdir(othersEnter));
    ASSERT_EQ(::chmod(QFile::encodeName(groupReadable).constData(), 0740), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(othersEnter).constData(), 0701), 0);
    const QString expected = m_home.filePath(QStringLiteral(".cache/winzelk-locks/") + lockName(QStringLiteral("Dovrant")));
    for (const QString& runtime : {QString(), m_dir.filePath(QStringLiteral("gone")), open, linked, groupReadable, othersEnter}) {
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

    // A lock folder in the home that others may write into, read or enter is
    // refused, not used.
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    for (const mode_t mode : {0777, 0750, 0701}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(m_home.filePath(QStringLiteral(".cache/winzelk-locks"))).constData(), mode), 0);
        const SingleInstance refused(QStringLiteral("Dovrant"));
        EXPECT_FALSE(refused.isFirst());
        EXPECT_FALSE(refused.heldByAnother());
        EXPECT_EQ(refused.refusal().errorNumber, EPERM);
    }
}

// A home the user may not write and no runtime folder: the refusal names the
// folder that could not be made and why, not the lock file that is then missing.
TEST_F(SingleInstanceTest, ARefusalNamesTheFolderThatCouldNotBeMade)
{
    qputenv("XDG_RUNTIME_DIR", QByteArray());
    ASSERT_EQ(::chmod(QFile::encodeName(m_home.path()).constData(), 0555), 0);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Root may write anywhere: the home is refused to another account then.
        if (::getuid() == 0 && (::setgid(kOtherAccount) != 0 || ::setuid(kOtherAccount) != 0))
            ::_exit(2);
        const SingleInstance refused(QStringLiteral("Dovrant"));
        const QByteArray said = (refused.path() + u'\n' + refused.refusal().text()).toUtf8();
        ::_exit(!refused.isFirst() && ::write(report[1], said.constData(), size_t(said.size())) == said.size() ? 0 : 1);
    }
    ::close(report[1]);
    QByteArray said;
    char buffer[4096];
    for (ssize_t n; (n = testsupport::readWithin(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, n);
    ::close(report[0]);
    int status = 0;
    ASSERT_TRUE(testsupport::waitChildWithin(pid, status)) << "the other account's copy never ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(QString::fromUtf8(said), m_home.filePath(QStringLiteral(".cache")) + QStringLiteral("\nPermission denied"));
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

namespace {

// Two accounts that are not root (which could open any file), for two users'
// copies on one queue.
constexpr uid_t kFirstAccount = 65533;

// A copy run under account that takes the folder lock; answer: '0' got it, '1'
// another copy holds it, '2' refused otherwise. With hold set, the copy keeps its
// lock until end().
struct AccountCopy {
    pid_t pid = -1;
    int release = -1;
    char answer = 0;
    int end() const
    {
        ::close(release);
        int status = 0;
        if (!testsupport::waitChildWithin(pid, status))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

AccountCopy startCopy(uid_t account, const QString& folder, bool hold)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        ::umask(0);
        if (::setgid(account) != 0 || ::setuid(account) != 0)
            ::_exit(3);
        const SingleInstance lock(folder, QStringLiteral(".vorlink.lock"));
        const char answer = lock.isFirst() ? '0' : lock.heldByAnother() ? '1' : '2';
        (void)!::write(ready[1], &answer, 1);
        char none = 0;
        if (hold)
            (void)!::read(release[0], &none, 1);
        ::_exit(answer - '0');
    }
    ::close(ready[1]);
    ::close(release[0]);
    AccountCopy copy{pid, release[1]};
    (void)!testsupport::readWithin(ready[0], &copy.answer, 1);
    ::close(ready[0]);
    return copy;
}

} // namespace

// On a queue shared by two accounts the lock holds each off only while the other's
// copy runs: a lock file left by an ended copy (owner-only, so the other account
// may not even open it) is no running copy.
TEST_F(SingleInstanceTest, AnotherAccountsLockHoldsOnlyWhileItsCopyRuns)
{
    if (::getuid() != 0)
        return; // two accounts need root
    QTemporaryDir queue;
    ASSERT_EQ(::chmod(QFile::encodeName(queue.path()).constData(), 0777), 0);
    const QString lockFile = queue.filePath(QStringLiteral(".vorlink.lock"));

    // The other account's copy runs: the first is held off; then it ended, leaving its file.
    AccountCopy other = startCopy(kOtherAccount, queue.path(), true);
    EXPECT_EQ(other.answer, '0');
    EXPECT_EQ(startCopy(kFirstAccount, queue.path(), false).end(), 1);
    EXPECT_EQ(other.end(), 0);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherAccount);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "no other account may open it, whatever the umask";

    // ... and taken once none holds it; the other account is then held off in turn.
    AccountCopy first = startCopy(kFirstAccount, queue.path(), true);
    EXPECT_EQ(first.answer, '0');
    ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kFirstAccount);
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 1);
    EXPECT_EQ(first.end(), 0);
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 0);
}

// A queue shared the way shared folders usually are, writable by all with the
// sticky bit (no one may rename or remove another's file): the file an ended copy
// of the other account left there holds no copy off for ever.
TEST_F(SingleInstanceTest, AnEndedCopysFileInAStickySharedQueueHoldsNoOneOff)
{
    if (::getuid() != 0)
        return; // two accounts need root
    QTemporaryDir queue;
    ASSERT_EQ(::chmod(QFile::encodeName(queue.path()).constData(), 01777), 0);
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 0);
    AccountCopy first = startCopy(kFirstAccount, queue.path(), true);
    EXPECT_EQ(first.answer, '0') << "'2': refused, though no copy runs";
    EXPECT_EQ(first.end(), 0);
}

// There the account that cannot replace the other's file holds a file of its own
// beside it: still one copy at a time, whichever account or file.
TEST_F(SingleInstanceTest, InAStickySharedQueueOneCopyRunsAtATime)
{
    if (::getuid() != 0)
        return; // two accounts need root
    QTemporaryDir queue;
    ASSERT_EQ(::chmod(QFile::encodeName(queue.path()).constData(), 01777), 0);
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 0);
    AccountCopy first = startCopy(kFirstAccount, queue.path(), true);
    ASSERT_EQ(first.answer, '0');
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 1) << "its own file taken while the first runs";
    EXPECT_EQ(startCopy(kFirstAccount, queue.path(), false).end(), 1);
    EXPECT_EQ(first.end(), 0);
    AccountCopy other = startCopy(kOtherAccount, queue.path(), true);
    EXPECT_EQ(other.answer, '0');
    EXPECT_EQ(startCopy(kFirstAccount, queue.path(), false).end(), 1) << "its own file beside taken while the other runs";
    EXPECT_EQ(other.end(), 0);
}

// The other account's copy starting again between this copy's look at the locks of
// that account's ended file and the file's replacement: one copy runs, never two.
TEST_F(SingleInstanceTest, AnotherAccountsCopyStartingWhileItsFileIsRemovedLeavesOneRunning)
{
    if (::getuid() != 0)
        return; // two accounts need root
    QTemporaryDir queue;
    ASSERT_EQ(::chmod(QFile::encodeName(queue.path()).constData(), 0777), 0);
    const QString lockFile = queue.filePath(QStringLiteral(".vorlink.lock"));
    EXPECT_EQ(startCopy(kOtherAccount, queue.path(), false).end(), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), 0600), 0);

    int atRemoval[2];
    int resume[2];
    int answered[2];
    int release[2];
    ASSERT_EQ(::pipe(atRemoval), 0);
    ASSERT_EQ(::pipe(resume), 0);
    ASSERT_EQ(::pipe(answered), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        if (::setgid(kFirstAccount) != 0 || ::setuid(kFirstAccount) != 0)
            ::_exit(3);
        char step = 0;
        const SingleInstance lock(queue.path(), QStringLiteral(".vorlink.lock"), [&] {
            (void)!::write(atRemoval[1], "r", 1);
            (void)!::read(resume[0], &step, 1);
        });
        const char answer = lock.isFirst() ? '0' : lock.heldByAnother() ? '1' : '2';
        (void)!::write(answered[1], &answer, 1);
        (void)!::read(release[0], &step, 1);
        ::_exit(0);
    }
    char step = 0;
    ASSERT_EQ(testsupport::readWithin(atRemoval[0], &step, 1), 1) << "the first copy never came to the removal";
    AccountCopy other = startCopy(kOtherAccount, queue.path(), true);
    ASSERT_EQ(::write(resume[1], "g", 1), 1);
    char firstAnswer = 0;
    ASSERT_EQ(testsupport::readWithin(answered[0], &firstAnswer, 1), 1) << "the first copy never answered";
    // The other copy took its own file before the swap: what came out of the
    // swap is held, so it goes back, and the replacing copy is held off.
    EXPECT_EQ(other.answer, '0');
    EXPECT_EQ(firstAnswer, '1') << "both copies would run";
    other.end();
    ASSERT_EQ(::write(release[1], "e", 1), 1);
    int firstStatus = 0;
    EXPECT_TRUE(testsupport::waitChildWithin(first, firstStatus)) << "the first copy never ended";
    for (const int fd : {atRemoval[0], atRemoval[1], resume[0], resume[1], answered[0], answered[1], release[0], release[1]})
        ::close(fd);
}

namespace {

constexpr uid_t kNoHolder = uid_t(-1);

// An open file description's record lock is listed without its process. A flock
// whose taker ended while a child of it keeps the descriptor is listed with the
// taker's pid, which no process has any longer (0 in another pid namespace).
enum class LockKind { Flock, RecordRead, FlockTakerGone };

// A process of account that opens path read-only and holds a lock on it until it
// is killed; its pid (the one that keeps the lock), or -1 when it could not.
pid_t holdLockAs(uid_t account, const QString& path, LockKind kind = LockKind::Flock)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        if (::setgid(account) != 0 || ::setuid(account) != 0)
            ::_exit(3);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        struct flock range {};
        range.l_type = F_RDLCK;
        range.l_whence = SEEK_SET;
        const bool locked
            = kind != LockKind::RecordRead ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : ::fcntl(fd, F_OFD_SETLK, &range) == 0;
        if (fd < 0 || !locked)
            ::_exit(1);
        pid_t keeper = ::getpid();
        if (kind == LockKind::FlockTakerGone) {
            keeper = ::fork();
            if (keeper != 0)
                ::_exit(keeper > 0 ? 0 : 1);
            keeper = ::getpid();
        }
        (void)!::write(ready[1], &keeper, sizeof keeper);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    pid_t keeper = 0;
    const bool ok = ::read(ready[0], &keeper, sizeof keeper) == sizeof keeper;
    ::close(ready[0]);
    if (keeper != pid)
        ::waitpid(pid, nullptr, 0);
    if (!ok) {
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    return keeper;
}

} // namespace

// An account that may only read the folder locks what it can open (a lock file
// others may read, left by an older program; the folder itself): no copy is held
// off by it, and the lock file becomes one only this account can open. A copy of
// this account that holds such a file does hold a copy off, and the refusal names it.
TEST_F(SingleInstanceTest, AReadersLockHoldsNoCopyOff)
{
    if (::getuid() != 0)
        return; // a second account needs root
    const struct {
        const char* name;
        const char* lockFile;
        bool readerHoldsTheFolder;
        uid_t holder;
        bool held;
        LockKind kind = LockKind::Flock;
        mode_t mode = 0644;
    } cases[] = {
        {"a reader holds a readable queue lock", ".vorlink.lock", false, kOtherAccount, false},
        {"a reader holds a readable settings lock", ".vorlink.ini.lock", false, kOtherAccount, false},
        {"a reader holds a record lock on a readable lock", ".vorlink.lock", false, kOtherAccount, false, LockKind::RecordRead},
        {"a reader holds the folder", ".vorlink.lock", true, kOtherAccount, false},
        {"a reader's lock whose taker ended", ".vorlink.lock", false, kOtherAccount, false, LockKind::FlockTakerGone},
        {"a reader's settings lock whose taker ended", ".vorlink.ini.lock", false, kOtherAccount, false,
         LockKind::FlockTakerGone},
        {"this account's older copy holds a readable lock", ".vorlink.lock", false, 0, true},
        {"no one holds a readable lock", ".vorlink.lock", false, kNoHolder, false},
        // Others' bits alone make it a file another account may open.
        {"no one holds a lock only others may read", ".vorlink.lock", false, kNoHolder, false, LockKind::Flock, 0604},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir queue;
        ASSERT_EQ(::chmod(QFile::encodeName(queue.path()).constData(), 0755), 0);
        const QString lockFile = queue.filePath(QString::fromLatin1(c.lockFile));
        const int made = ::open(QFile::encodeName(lockFile).constData(), O_RDONLY | O_CREAT, 0644);
        ASSERT_GE(made, 0);
        ::close(made);
        ASSERT_EQ(::chmod(QFile::encodeName(lockFile).constData(), c.mode), 0);
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &before), 0);
        const pid_t holder
            = c.holder == kNoHolder ? 0 : holdLockAs(c.holder, c.readerHoldsTheFolder ? queue.path() : lockFile, c.kind);
        ASSERT_GE(holder, 0);

        const SingleInstance lock(queue.path(), QString::fromLatin1(c.lockFile));
        EXPECT_EQ(lock.isFirst(), !c.held);
        EXPECT_EQ(lock.heldByAnother(), c.held);
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(lockFile).constData(), &after), 0);
        if (c.held) {
            ASSERT_TRUE(lock.holder());
            EXPECT_EQ(lock.holder()->pid, holder);
            EXPECT_EQ(lock.holderSuffix(), QStringLiteral(" (пользователь root, процесс %1)").arg(holder));
            EXPECT_EQ(after.st_ino, before.st_ino) << "the running copy's file stays";
        } else {
            EXPECT_EQ(after.st_uid, ::getuid());
            EXPECT_EQ(after.st_mode & 0777, 0600u);
            // Only this account can open it: the reader cannot lock it again.
            const pid_t again = holdLockAs(kOtherAccount, lockFile);
            EXPECT_EQ(again, -1);
            if (again > 0) {
                ::kill(again, SIGKILL);
                ::waitpid(again, nullptr, 0);
            }
        }
        if (holder > 0) {
            ::kill(holder, SIGKILL);
            ::waitpid(holder, nullptr, 0);
        }
    }
}
