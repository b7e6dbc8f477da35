#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

namespace mysqlaccess {

// What a wait is for: a statement's answer, or the rows of a result (rowsRead then
// counts the rows that came so far, from the thread that reads them).
struct WaitActivity {
    static constexpr qint64 kStatement = -1;
    std::atomic<qint64> rowsRead{kStatement};
};

// A server call running off the window's thread, as its wait sees it.
struct WaitedCall {
    // Blocks at most that long (-1: until done) and tells whether the call has ended.
    std::function<bool(int timeoutMs)> waitFor;
    // Asks the server to end the statement (KILL QUERY from a connection of its
    // own); returns at once, and the call ends with an error once the server has.
    std::function<void()> stop;
    // Ends the connection, for a server that does not answer the stop either: the
    // call then ends at once with a lost connection.
    std::function<void()> cut;
    const WaitActivity& activity;
};

// How the window's thread waits for a server call that runs off it, so a server
// that does not answer never freezes the window. wait returns only once the call
// has ended.
class StatementWait {
public:
    // How long a stopped call may take to end before its connection is cut.
    static constexpr int kStopAnswerMs = 3000;

    virtual ~StatementWait() = default;
    virtual void wait(const WaitedCall& call) = 0;
    // False: the calls stay on the caller's thread (no window to keep alive).
    virtual bool runsOffThread() const { return true; }
};

// Without a window the calls run on the caller's thread, as they always did.
std::shared_ptr<StatementWait> makeNoStatementWait();

} // namespace mysqlaccess
