#pragma once

#include "platform/comport.h"
#include "platform/uithread.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace workstation {

using platform::COM_Port;

// The device of scanner port n: [BARCODE] Device when set, else /dev/ttyS(n-1).
QString BarcodeDevice(int port, const QString& device);

// The scanner's reader thread: opens the port, reads it every pause and hands each
// reading of 16 characters or more to the UI thread. Created suspended; the owner
// sets the handlers, then resumes it. The destructor stops it and joins it first: a
// hand-over still waiting then is dropped, so no handler runs after the owner.
class Tool {
public:
    static constexpr int kReadTimeoutMs = 10;
    static constexpr int kShortestReading = 16;

    Tool(int port, bool createSuspended, const platform::SerialLine& line, int bufferSize, int pause, QString device = {});
    ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // Run on the UI thread while the reader waits; they read Reading() or Status().
    std::function<void()> OnReading;
    std::function<void()> OnStatus;

    const QString& PortName() const { return m_portName; }
    const QString& Device() const { return m_device; }
    // Only inside the handlers.
    const QString& Reading() const { return m_reading; }
    const QString& Status() const { return m_status; }

    void Resume();
    bool Started() const { return m_thread.joinable(); }
    // Reads the loop has finished, hand-over included: a reading written before a
    // round began has been handed over (or dropped) once the count passes it.
    int Rounds() const { return m_rounds; }
    // Asks the loop to stop and wakes its pause.
    void Terminate();

private:
    void Execute();
    bool handOver(const std::function<void()>& handler);
    // Sleeps for the pause; false when told to stop.
    bool pause();

    QString m_portName;
    QString m_device;
    platform::SerialLine m_line;
    int m_bufferSize;
    int m_pause;
    QString m_reading;
    QString m_status;
    platform::UiCallGate m_gate;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_terminated = false;
    std::atomic<int> m_rounds{0};
    std::thread m_thread;
};

} // namespace workstation
