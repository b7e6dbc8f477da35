#include "platform/termination.h"
#include "testsupport/boundedio.h"
#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

// The handler is installed once per process, so one test covers every signal, and
// what code that waits without serving the loop sees of each while it is pending.
TEST(Termination, SignalsReachTheHandlerThroughTheEventLoop)
{
    EXPECT_FALSE(terminationSignalPending()); // nothing installed yet
    int calls = 0;
    onTerminationRequest([&] { ++calls; });
    EXPECT_FALSE(terminationSignalPending());
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int before = calls;
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_EQ(calls, before); // not from inside the signal handler
        // Until the loop takes it, a statement's wait gives up at once; asked
        // again, it is still there.
        EXPECT_TRUE(terminationSignalPending());
        EXPECT_TRUE(terminationSignalPending());
        // A signal that never arrives fails here instead of hanging.
        EXPECT_TRUE(testsupport::waitUntil([&] { return calls == before + 1; }));
        EXPECT_EQ(calls, before + 1);
        // Taken, it no longer ends a wait.
        EXPECT_FALSE(terminationSignalPending());
    }
}

// A program that writes past a file-size limit sees the write fail, as on a full
// disk, instead of being ended by SIGXFSZ with its file half written.
TEST(Termination, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("limited")));
    const auto saved = std::signal(SIGXFSZ, SIG_DFL);
    {
        TerminationRequests requests;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const rlimit oneByte{1, 1};
            ::setrlimit(RLIMIT_FSIZE, &oneByte);
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            const bool refused = fd >= 0 && ::write(fd, "ab", 2) == 1 && ::write(fd, "b", 1) < 0 && errno == EFBIG;
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_TRUE(testsupport::waitChildWithin(child, status)) << "the child never ended";
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
    std::signal(SIGXFSZ, saved);
}

// Windows and sessions come and go within one process (a test binary does it all
// the time): a signal reaches the handler given last, never one whose owner is gone,
// and requests made after earlier ones ended still take the signals.
TEST(Termination, TheHandlerGivenLastTakesTheSignalAndALaterOwnerStillHearsIt)
{
    int first = 0;
    int second = 0;
    onTerminationRequest([&] { ++first; });
    onTerminationRequest([&] { ++second; });
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return second == 1; }));
    EXPECT_EQ(first, 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TerminationRequests requests;
        int ended = 0;
        requests.ready([&] { ++ended; });
        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended == 1; }));
        EXPECT_EQ(requests.signalName(), QStringLiteral("SIGHUP"));
    }
    EXPECT_EQ(second, 1);
}
