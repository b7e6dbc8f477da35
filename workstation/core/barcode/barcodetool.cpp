/*
 * Runs a scanner reader on its own thread. Execute opens the port once, reports the outcome
 * through OnStatus, then loops: it reads, hands readings of kShortestReading characters or more to
 * the UI thread through m_gate, and sleeps m_pause ms between rounds. Terminate closes the gate
 * and sets m_terminated under m_mutex, which wakes the pause so the loop ends. The destructor
 * terminates, then joins.
 */
#include "workstation/core/barcode/barcodetool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace workstation {

// Negative sizes and pauses are raised to 0. Port 3 names itself "COM3".
Tool::Tool(int port, bool createSuspended, const platform::SerialLine& line, int bufferSize, int pause, QString device)
    : m_portName(QStringLiteral("COM") + QString::number(port))
    , m_device(BarcodeDevice(port, device))
    , m_line(line)
    , m_bufferSize(std::max(bufferSize, 0))
    , m_pause(std::max(pause, 0))
{
    // A suspended reader has no thread until Resume, so the owner can set the handlers first.
    if (!createSuspended)
        Resume();
}

Tool::~Tool()
{
    // Terminate comes before the join: it wakes the pause and closes the gate, so the join does
    // not wait out a pause.
    Terminate();
    if (m_thread.joinable())
        m_thread.join();
}

void Tool::Resume()
{
    // Assigning to a joinable std::thread would call std::terminate, so a second Resume does
    // nothing.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { Execute(); });
}

void Tool::Terminate()
{
    m_gate.close();
    std::lock_guard lock(m_mutex);
    m_terminated = true;
    m_wake.notify_all();
}

bool Tool::pause()
{
    std::unique_lock lock(m_mutex);
    // The predicate makes a notify before the wait still count. It returns true once m_terminated
    // is set, so this yields false, meaning stop. With a pause of 0 it returns at once.
    return !m_wake.wait_for(lock, std::chrono::milliseconds(m_pause), [this] { return m_terminated; });
}

bool Tool::handOver(const std::function<void()>& handler)
{
    if (!handler)
        return false;
    return platform::runGatedInUiThread(handler, m_gate);
}

void Tool::Execute()
{
    COM_Port port;
    try {
        // On success m_status stays empty, so OnStatus runs once with an empty status. A failure
        // or an exception leaves a message instead.
        if (!port.Open(m_device, m_line, kReadTimeoutMs))
            m_status = QStringLiteral("Ошибка инициализации COM порта!");
    } catch (const std::exception& error) {
        m_status = QString::fromLocal8Bit(error.what());
    }
    handOver(OnStatus);

    // The extra byte beyond m_bufferSize is never read into, so the buffer always ends in a zero.
    std::vector<char> buffer(size_t(m_bufferSize) + 1, '\0');
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_terminated)
                break;
        }
        std::fill(buffer.begin(), buffer.end(), '\0');
        // With the port closed, the rounds still count but read nothing.
        const int got = port.IsOpen() ? port.ReadCollected(buffer.data(), m_bufferSize) : 0;
        // The reading is what the read returned, up to a zero byte among it.
        const auto end = std::find(buffer.begin(), buffer.begin() + std::max(got, 0), '\0');
        m_reading = QString::fromLatin1(buffer.data(), qsizetype(end - buffer.begin()));
        // A 13-character reading is dropped. A 20-character one is handed over.
        if (m_reading.size() >= kShortestReading)
            handOver(OnReading);
        m_reading.clear();
        // The count rises only after the hand-over, so Rounds passing a value means that round's
        // reading has been dealt with.
        ++m_rounds;
        if (!pause())
            break;
    }
    port.Close();
}

QString BarcodeDevice(int port, const QString& device)
{
    if (!device.isEmpty())
        return device;
    return QStringLiteral("/dev/ttyS") + QString::number(qint64(port) - 1);
}

} // namespace workstation
