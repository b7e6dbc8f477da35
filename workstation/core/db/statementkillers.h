#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace workstation {

// Where a statement given up runs: the server's address, the login and the
// thread of the connection that sent it.
struct StatementOnServer {
    QByteArray host;
    QByteArray user;
    QByteArray password;
    unsigned port = 0;
    unsigned long threadId = 0;
};

// Asks the server, each time from a connection of its own on a thread of its own,
// to kill a statement the operator gave up: the stalled connection cannot carry
// it, and the window must not wait for a server that may never answer. A thread
// that has finished is joined from the UI thread's event loop at once (and at the
// next start); those still waiting for the server when this goes are told to stop
// and joined then.
class StatementKillers {
public:
    StatementKillers();
    ~StatementKillers();
    StatementKillers(const StatementKillers&) = delete;
    StatementKillers& operator=(const StatementKillers&) = delete;

    void start(const StatementOnServer& statement);
    // The threads not joined yet.
    std::size_t running() const;

private:
    struct Killer;
    struct Threads;
    std::shared_ptr<Threads> m_threads;
};

} // namespace workstation
