#pragma once

#include <functional>
#include <memory>

namespace mysqlaccess {

// How the window's thread waits for a server call that runs off it, so a server
// that does not answer never freezes the window. waitFor(ms) blocks at most that
// long (-1: until done) and tells whether the call has ended; stop() asks the
// server to end the statement and, when it does not answer either, cuts the
// connection, so the call ends soon after with an error. wait returns only once
// the call has ended.
class StatementWait {
public:
    virtual ~StatementWait() = default;
    virtual void wait(const std::function<bool(int timeoutMs)>& waitFor, const std::function<void()>& stop) = 0;
    // False: the calls stay on the caller's thread (no window to keep alive).
    virtual bool runsOffThread() const { return true; }
};

// Without a window the calls run on the caller's thread, as they always did.
std::shared_ptr<StatementWait> makeNoStatementWait();

} // namespace mysqlaccess
