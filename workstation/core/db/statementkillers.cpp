/*
 * Kills statements the operator gave up, each from a fresh non-blocking client connection on its
 * own thread. start() creates a Killer that holds an eventfd stop signal and a thread. The thread
 * connects, sends KILL QUERY for the statement's thread id and closes; on finishing it sets its
 * flag and posts a join to the UI thread. Those posted calls reach the Threads list only through a
 * weak pointer, so a join posted after the owner is gone does nothing. The destructor writes to
 * every stop descriptor before joining, so no thread waits for the server past its current poll.
 */
#include "workstation/core/db/statementkillers.h"

#include "workstation/core/db/clientwaitevents.h"

#include "mysqlaccess/guard/connectionguard.h"
#include "platform/ownedfd.h"
#include "platform/uithread.h"

#include <mysql.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace workstation {
namespace {

// Bounds each step, so a server that never comes back does not keep the thread.
constexpr unsigned kStepTimeoutSeconds = 10;

// Drives one step of the client library's non-blocking calls to its end. On a
// stop the connection is shut, which ends the step with an error at once.
int driveStep(MYSQL* handle, int status, int stopFd, const std::function<int(int)>& proceed)
{
    // Once stopped, only the socket is polled, because the stop descriptor is never read and would
    // stay readable.
    bool stopped = false;
    while (status != 0) {
        const int socket = int(mysql_get_socket(handle));
        pollfd watched[2] = {{socket, pollEventsFor(status), 0}, {stopFd, POLLIN, 0}};
        // Poll gets a timeout, taken from the library, only when the library's status asks for
        // one; otherwise it waits for the socket or the stop signal.
        const int timeout = (status & MYSQL_WAIT_TIMEOUT) ? int(mysql_get_timeout_value_ms(handle)) : -1;
        const int ready = ::poll(watched, stopped ? 1 : 2, timeout);
        if (ready < 0)
            continue; // a signal; poll again
        if (!stopped && (watched[1].revents & POLLIN)) {
            stopped = true;
            if (socket >= 0)
                ::shutdown(socket, SHUT_RDWR);
            // With its socket shut, the library's next step fails, so the loop ends with an error
            // status instead of waiting for the server.
            status = proceed(MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
            continue;
        }
        int event = waitEventsFrom(watched[0].revents);
        // A poll that reported nothing has used up its timeout, and the library must be told so
        // through the timeout bit.
        if (ready == 0)
            event |= MYSQL_WAIT_TIMEOUT;
        status = proceed(event);
    }
    return stopped ? -1 : 0;
}

void killOnServer(const StatementOnServer& statement, int stopFd)
{
    MYSQL* handle = mysql_init(nullptr);
    if (!handle)
        return;
    mysqlguard::guardConnection(handle, nullptr);
    const unsigned timeout = kStepTimeoutSeconds;
    // Connect, read and write are each bounded by kStepTimeoutSeconds, that is 10 seconds.
    mysql_options(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_OPT_READ_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
    mysql_options(handle, MYSQL_OPT_NONBLOCK, nullptr);
    MYSQL* connected = nullptr;
    int status = mysql_real_connect_start(&connected, handle, statement.host.isEmpty() ? nullptr : statement.host.constData(),
                                          statement.user.constData(), statement.password.constData(), nullptr, statement.port,
                                          nullptr, 0);
    const bool stopped
        = driveStep(handle, status, stopFd, [&](int event) { return mysql_real_connect_cont(&connected, handle, event); }) != 0;
    if (connected && !stopped) {
        // KILL QUERY ends only the running statement; the stalled connection itself stays open.
        const QByteArray sql = "KILL QUERY " + QByteArray::number(qulonglong(statement.threadId));
        int result = 0;
        status = mysql_real_query_start(&result, handle, sql.constData(), (unsigned long)sql.size());
        // The outcome is not examined, since the connection is closed next either way.
        driveStep(handle, status, stopFd, [&](int event) { return mysql_real_query_cont(&result, handle, event); });
    }
    mysql_close(handle);
}

} // namespace

struct StatementKillers::Killer {
    platform::OwnedFd stop{::eventfd(0, EFD_CLOEXEC)};
    std::atomic<bool> finished{false};
    std::thread thread;
};

// The UI thread's: started, joined and counted there only.
struct StatementKillers::Threads {
    std::vector<std::unique_ptr<Killer>> killers;

    void joinFinished()
    {
        // A thread is joined only after it has set finished, so the join here waits at most for
        // its last steps.
        std::erase_if(killers, [](const std::unique_ptr<Killer>& killer) {
            if (!killer->finished)
                return false;
            killer->thread.join();
            return true;
        });
    }
};

StatementKillers::StatementKillers()
    : m_threads(std::make_shared<Threads>())
{
}

StatementKillers::~StatementKillers()
{
    for (const auto& killer : m_threads->killers) {
        const std::uint64_t one = 1;
        if (killer->stop.get() >= 0) [[maybe_unused]]
            const ssize_t written = ::write(killer->stop.get(), &one, sizeof one);
    }
    for (const auto& killer : m_threads->killers)
        killer->thread.join();
}

void StatementKillers::start(const StatementOnServer& statement)
{
    m_threads->joinFinished();
    auto killer = std::make_unique<Killer>();
    Killer& started = *killer;
    // The reference to started stays valid because the Killer lives on the heap behind its
    // unique_ptr: the vector moves the pointer, not the Killer. The Killer is also erased only
    // after its thread is joined.
    started.thread = std::thread([statement, &started, threads = std::weak_ptr<Threads>(m_threads)] {
        killOnServer(statement, started.stop.get());
        started.finished = true;
        // Its last act: the UI thread joins it (what is left of it ends at once).
        platform::postToUiThread([threads] {
            if (const auto alive = threads.lock())
                alive->joinFinished();
        });
    });
    m_threads->killers.push_back(std::move(killer));
}

std::size_t StatementKillers::running() const
{
    return m_threads->killers.size();
}

} // namespace workstation
