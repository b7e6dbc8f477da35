/*
 * Starts real programs, mostly /bin/sh with a script, and checks exit codes, argument passing,
 * descriptor inheritance, bare-name lookup, waiting with a timeout, closing and process listing.
 * The helpers wrap a start and a wait, probe whether a pid still exists, and spin until the
 * process list shows a given executable for a pid. That spin lets a shell install its trap and
 * exec before it is signalled.
 */
#include "platform/process.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace platform;
using namespace std::chrono_literals;

namespace {

constexpr auto kGenerous = 30s; // an upper bound only; nothing here waits for it

// Gives nullopt when the start fails; otherwise it gives whatever waitForExit returns, which is
// nullopt if the wait times out.
std::optional<int> runShell(const QString& script)
{
    const auto pid = startProgramAt(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    if (!pid)
        return std::nullopt;
    return waitForExit(*pid, kGenerous);
}

bool isGone(pid_t pid)
{
    // Signal 0 sends nothing and only checks existence. ESRCH means no such pid, so a zombie that
    // has not been collected still counts as present.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Spins until the process has replaced its shell by the named program.
void awaitExecutable(pid_t pid, const QString& name)
{
    // There is no time limit; this returns only once the listing shows the pid running the named
    // executable.
    for (;;) {
        for (const ProcessInfo& p : listProcesses()) {
            if (p.pid == pid && p.executableName == name)
                return;
        }
        std::this_thread::yield();
    }
}

} // namespace

// Exit statuses 128 to 255 read as a signed byte: 128 gives -128 and 255 gives -1. A shell killed
// by SIGKILL also reads as -1.
TEST(Process, ExitCodesReadSigned)
{
    const struct {
        const char* script;
        int expected;
    } cases[] = {
        {"exit 0", 0},         {"exit 3", 3}, {"exit 127", 127}, {"exit 128", -128}, {"exit 255", -1}, // a program returning -1
        {"kill -KILL $$", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(runShell(QString::fromLatin1(c.script)), c.expected);
    }
}

// With sh -c, the first argument after the script becomes $0 and the next becomes $1.
TEST(Process, ArgumentsReachTheProgramUnchangedWithoutShell)
{
    // Quotes, blanks and shell characters are plain bytes of one argument each.
    const auto pid = startProgramAt(QStringLiteral("/bin/sh"),
                                    {QStringLiteral("-c"), QStringLiteral("test \"$0\" = 'a b;$(x)' && test \"$1\" = '*'"),
                                     QStringLiteral("a b;$(x)"), QStringLiteral("*")});
    ASSERT_TRUE(pid);
    EXPECT_EQ(waitForExit(*pid, kGenerous), 0);
}

TEST(Process, CallersDescriptorsAreNotInherited)
{
    constexpr int kHighFd = 100;
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Descriptor 100 duplicates the pipe's read end without close-on-exec. The shell's test exits
    // 1 when /proc/self/fd/100 is missing in the child.
    ASSERT_EQ(::dup2(fds[0], kHighFd), kHighFd); // no close-on-exec flag on purpose
    EXPECT_EQ(runShell(QStringLiteral("test -e /proc/self/fd/%1").arg(kHighFd)), 1);
    ::close(kHighFd);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(Process, BareNamesOnly)
{
    // The empty name, anything with a slash or backslash, and ".." or names containing ".." must
    // all be refused before any start.
    for (const char* name : {"", "/bin/sh", "bin/sh", "../sh", "..", "a..b", "..\\sh", "sub\\prog"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(startProgram(QString::fromLatin1(name)));
    }
    EXPECT_FALSE(startProgram(QStringLiteral("no-such-program-here")));
}

TEST(Process, BareNameStartsFromTheExecutablesFolder)
{
    // This test program itself, asked to run no tests.
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The filter "-*" excludes every test, so the child exits 0 at once.
    const auto pid = startProgram(self, {QStringLiteral("--gtest_filter=-*")});
    ASSERT_TRUE(pid);
    EXPECT_EQ(waitForExit(*pid, kGenerous), 0);
}

TEST(Process, WaitTimesOutAndCloseEndsTheProgram)
{
    const auto pid = startProgramAt(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(pid);
    EXPECT_EQ(waitForExit(*pid, 0ms), std::nullopt);
    EXPECT_TRUE(closeProcess(*pid, kGenerous));
    EXPECT_TRUE(isGone(*pid));                  // collected, not left as a zombie
    // Closing a pid that was already collected still reports success.
    EXPECT_TRUE(closeProcess(*pid, kGenerous)); // already gone
}

TEST(Process, CloseKillsAProgramThatIgnoresTheRequest)
{
    // The shell ignores SIGTERM and sleep inherits that through exec. Waiting for "sleep" ensures
    // the trap is in place, so closeProcess must end it within its 50 ms anyway.
    const auto pid
        = startProgramAt(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("trap '' TERM; exec sleep 60")});
    ASSERT_TRUE(pid);
    awaitExecutable(*pid, QStringLiteral("sleep"));
    EXPECT_TRUE(closeProcess(*pid, 50ms));
    EXPECT_TRUE(isGone(*pid));
}

TEST(Process, ListedByExecutableName)
{
    const auto pid = startProgramAt(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(pid);
    awaitExecutable(*pid, QStringLiteral("sleep"));
    bool self = false;
    // This test process must appear under the file name of its own executable.
    for (const ProcessInfo& p : listProcesses())
        self = self || (p.pid == ::getpid() && p.executableName == QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_TRUE(self);
    EXPECT_TRUE(closeProcess(*pid, kGenerous));
}
