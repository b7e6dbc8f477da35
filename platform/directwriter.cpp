#include "platform/directwriter.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Offsets, lengths and buffer addresses of writes around the cache are multiples of
// the disk's block; the page size is a multiple of every block size in use.
constexpr qint64 kAlign = 4096;
// Large enough that each write is one long transfer, few enough that the memory
// stays small (each page of it is a fault to take once); while the thread writes
// one, the caller fills the others.
constexpr qint64 kBufferBytes = qint64(2) << 20;
constexpr int kBufferCount = 4;
// The disk is asked to make the data durable in steps of this size: its own cache
// flush, left for the commit, costs as much as a tenth of writing a large file.
constexpr qint64 kDurableStep = qint64(64) << 20;

} // namespace

std::unique_ptr<DirectWriter> DirectWriter::start(const QByteArray& path, int cachedFd, qint64 from)
{
    const int directFd = ::open(path.constData(), O_WRONLY | O_DIRECT | O_CLOEXEC);
    if (directFd < 0)
        return nullptr;
    const qint64 alignedFrom = from - from % kAlign;
    std::unique_ptr<DirectWriter> writer(new DirectWriter(directFd, cachedFd, alignedFrom));
    for (auto& buffer : writer->m_buffers) {
        buffer.reset(static_cast<char*>(std::aligned_alloc(kAlign, kBufferBytes)));
        if (!buffer) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    // The block the cached writes ended in is written again whole, so it is read back first.
    writer->m_current = writer->m_free.back();
    writer->m_free.pop_back();
    writer->m_currentOffset = alignedFrom;
    const qint64 head = from - alignedFrom;
    if (head > 0) {
        const ssize_t got = ::pread(cachedFd, writer->m_buffers[size_t(writer->m_current)].get(), size_t(head), alignedFrom);
        if (got != head) {
            if (got >= 0)
                errno = EIO;
            return nullptr;
        }
    }
    writer->m_currentFill = head;
    writer->m_thread = std::thread([w = writer.get()] { w->run(); });
    return writer;
}

DirectWriter::DirectWriter(int directFd, int cachedFd, qint64 alignedFrom)
    : m_directFd(directFd)
    , m_cachedFd(cachedFd)
    , m_buffers(kBufferCount)
    , m_currentOffset(alignedFrom)
    , m_writeFd(directFd)
{
    for (int i = 0; i < kBufferCount; ++i)
        m_free.push_back(i);
}

DirectWriter::~DirectWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_dropping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_directFd);
}

bool DirectWriter::failed()
{
    if (m_error == 0)
        return false;
    errno = m_error;
    return true;
}

bool DirectWriter::write(QByteArrayView bytes)
{
    const char* from = bytes.data();
    qint64 left = bytes.size();
    while (left > 0) {
        if (m_current < 0) {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_free.empty() || m_error != 0; });
            if (failed())
                return false;
            m_current = m_free.back();
            m_free.pop_back();
            m_currentFill = 0;
        }
        const qint64 n = std::min(left, kBufferBytes - m_currentFill);
        std::memcpy(m_buffers[size_t(m_current)].get() + m_currentFill, from, size_t(n));
        m_currentFill += n;
        from += n;
        left -= n;
        if (m_currentFill == kBufferBytes)
            queueCurrent(kBufferBytes);
    }
    const std::lock_guard lock(m_mutex);
    return !failed();
}

void DirectWriter::queueCurrent(qint64 length)
{
    {
        const std::lock_guard lock(m_mutex);
        m_full.push_back({m_current, m_currentOffset, length});
    }
    m_changed.notify_all();
    m_currentOffset += length;
    m_current = -1;
    m_currentFill = 0;
}

bool DirectWriter::finish()
{
    // Whole blocks go around the cache; the last partial one, which the disk cannot
    // take that way, goes through the cache once the thread is done.
    QByteArray tail;
    qint64 tailOffset = 0;
    if (m_current >= 0) {
        const qint64 whole = m_currentFill - m_currentFill % kAlign;
        tail = QByteArray(m_buffers[size_t(m_current)].get() + whole, m_currentFill - whole);
        tailOffset = m_currentOffset + whole;
        if (whole > 0)
            queueCurrent(whole);
        m_current = -1;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
    if (failed())
        return false;
    return tail.isEmpty() || writeAll(m_cachedFd, tail.constData(), tail.size(), tailOffset);
}

bool DirectWriter::writeAll(int fd, const char* data, qint64 length, qint64 offset)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(length), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        length -= n;
        offset += n;
    }
    return true;
}

void DirectWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_dropping || !m_full.empty() || m_stopping; });
        if (m_dropping || m_full.empty())
            return;
        const Full job = m_full.front();
        m_full.pop_front();
        lock.unlock();
        const char* const data = m_buffers[size_t(job.buffer)].get();
        bool ok = m_error == 0 && writeAll(m_writeFd, data, job.length, job.offset);
        // Refused around the cache (a file system that wants larger blocks, or a
        // size limit that would cut a block): the rest goes through the cache, which
        // writes it or gives the true reason.
        if (!ok && errno == EINVAL && m_writeFd == m_directFd) {
            m_writeFd = m_cachedFd;
            ok = writeAll(m_writeFd, data, job.length, job.offset);
        }
        if (ok) {
            m_writtenSinceDurable += job.length;
            if (m_writtenSinceDurable >= kDurableStep) {
                ok = ::fdatasync(m_writeFd) == 0;
                m_writtenSinceDurable = 0;
            }
        }
        const int error = ok ? 0 : errno;
        lock.lock();
        if (!ok && m_error == 0)
            m_error = error;
        m_free.push_back(job.buffer);
        m_changed.notify_all();
    }
}

} // namespace platform
