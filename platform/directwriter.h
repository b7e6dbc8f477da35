#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Writes the rest of a large file straight to the disk, around the system's cache,
// on a thread of its own: the caller's bytes go into a few large buffers, which the
// thread writes while the caller makes the next ones, and the written data is made
// durable on the way. Copying a large file into the cache costs the writer more
// than making it (and the system the memory it takes from others), and a file that
// must reach the disk before it counts is not read again soon.
class DirectWriter {
public:
    // Writes on from offset `from` of the file at `path`, whose bytes before it were
    // written through `cachedFd` (which writes the last partial block at the end).
    // Null, with errno, where the file system cannot write around the cache.
    static std::unique_ptr<DirectWriter> start(const QByteArray& path, int cachedFd, qint64 from);
    // Stops the thread; what was not yet written is dropped.
    ~DirectWriter();
    DirectWriter(const DirectWriter&) = delete;
    DirectWriter& operator=(const DirectWriter&) = delete;

    // False, with errno, once a write has failed.
    [[nodiscard]] bool write(QByteArrayView bytes);
    // Everything written; false, with errno, when a write failed.
    [[nodiscard]] bool finish();

private:
    struct FreeBytes {
        void operator()(char* p) const { std::free(p); }
    };
    struct Full {
        int buffer;
        qint64 offset;
        qint64 length;
    };

    DirectWriter(int directFd, int cachedFd, qint64 alignedFrom);
    void run();
    [[nodiscard]] bool writeAll(int fd, const char* data, qint64 length, qint64 offset);
    // Hands the buffer being filled to the thread.
    void queueCurrent(qint64 length);
    [[nodiscard]] bool failed();

    const int m_directFd;
    const int m_cachedFd;
    std::vector<std::unique_ptr<char, FreeBytes>> m_buffers;
    // Filled by the caller: its index, the file offset of its first byte, its fill.
    int m_current = -1;
    qint64 m_currentOffset = 0;
    qint64 m_currentFill = 0;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Full> m_full;
    std::vector<int> m_free;
    bool m_stopping = false;
    bool m_dropping = false;
    int m_error = 0;
    // The thread's own.
    int m_writeFd;
    qint64 m_writtenSinceDurable = 0;
    std::thread m_thread;
};

} // namespace platform
