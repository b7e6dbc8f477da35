#pragma once

#include <chrono>
#include <mutex>

namespace vorlink {

// The lock of a worker's outgoing buffer. Recursive for its owner, so a holder
// may take it again; every Wait is paired with one Release.
class CMutex {
public:
    // True only when the lock was taken within the wait.
    bool Wait(std::chrono::milliseconds wait) { return m_mutex.try_lock_for(wait); }
    void Release() { m_mutex.unlock(); }

    // For std::lock_guard: waits without a bound.
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_timed_mutex m_mutex;
};

} // namespace vorlink
