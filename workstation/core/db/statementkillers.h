#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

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
// is joined once it has finished (at the next start or count); those still
// waiting for the server when this goes are told to stop and joined at once.
class StatementKillers {
public:
    StatementKillers();
    ~StatementKillers();
    StatementKillers(const StatementKillers&) = delete;
    StatementKillers& operator=(const StatementKillers&) = delete;

    void start(const StatementOnServer& statement);
    // The kills still under way; the finished ones are joined first.
    std::size_t running();

private:
    struct Killer;
    void joinFinished();

    std::vector<std::unique_ptr<Killer>> m_killers;
};

} // namespace workstation
