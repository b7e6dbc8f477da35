// A signal while a statement waits on a hung server in a program without windows.
// Apart from the connection's thread tests: under ThreadSanitizer the signal is held
// back while the statement waits (not taken within 30 s), which would fail it there.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementwait.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "platform/termination.h"
#include "testsupport/privatedb.h"
#include "testsupport/secondserver.h"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <memory>
#include <pthread.h>
#include <thread>

namespace workstation {
namespace {

// Without windows no wait serves the event loop, so a signal's request is taken only
// once the statement returns: the signal itself must give the statement up, or a
// hung server keeps the program from ever ending.
TEST(DbConnectionWaits, ASignalGivesUpAStatementThatServesNoEventLoop)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::SecondServer server(db);
    ASSERT_TRUE(server.started());
    const platform::TerminationRequests requests;
    auto wait = std::make_shared<EndBoundedWait>();
    DbConnection connection;
    test::pointAtPrivateDb(connection, server.db());
    connection.setStatementWait(wait);
    connection.connect();
    ASSERT_TRUE(server.pause());
    // The signal lands on the waiting thread while the statement waits; the server
    // comes back long after, so a statement not given up is answered instead.
    std::promise<void> answered;
    const pthread_t waiting = ::pthread_self();
    std::thread outside([&server, waiting, done = answered.get_future()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::pthread_kill(waiting, SIGTERM);
        if (done.wait_for(std::chrono::seconds(30)) == std::future_status::timeout)
            server.resume();
    });
    bool givenUp = false;
    try {
        connection.execute(QStringLiteral("select 1"));
    } catch (const DbError& e) {
        givenUp = e.isGivenUp();
    }
    answered.set_value();
    outside.join();
    ASSERT_TRUE(server.resume());
    EXPECT_TRUE(givenUp);
}

} // namespace
} // namespace workstation
