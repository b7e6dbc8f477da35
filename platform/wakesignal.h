#pragma once

namespace platform {

// Lets another thread cut short a worker's poll(): the worker adds fd() to the
// descriptors it waits on, so a waiting worker costs nothing until there is work.
class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Readable from signal() until drain(); -1 when the system gave no descriptor.
    int fd() const { return m_fd; }
    void signal();
    void drain();

private:
    int m_fd = -1;
};

} // namespace platform
