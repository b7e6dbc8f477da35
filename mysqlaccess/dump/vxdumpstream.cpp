/*
 * Implements TVXDumpStream over a QFileDevice that the caller owns and keeps open. WriteBlock and
 * ReadBlock move that file's own position through the header-and-text blocks. ExportToFile instead
 * walks the blocks by offset on the raw descriptor and copies each text into a new owner-only
 * file, then puts the position back. Write, seek and read failures raise Exception with the file
 * name and Qt's error text, whereas ReadBlock returns 0 on any short or malformed block. Position,
 * Seek and Size pass straight to the file, so the stream shares its position with any other user
 * of that file.
 */
#include "mysqlaccess/dump/vxdumpstream.h"

#include "mysqlaccess/databaseerror.h"
#include "platform/files.h"

#include <QScopeGuard>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mysqlaccess {
namespace {

// Ends every line in a block; SplitLines cuts on it and ExportToFile appends it after each block.
const QByteArray kLineBreak = QByteArrayLiteral("\r\n");
// Caps the buffer copyRange uses when the kernel cannot copy between the two files: 1 MiB.
constexpr qint64 kCopyChunk = 1 << 20;

// The message reads like "Stream write error (path): reason", taking the reason from the device's
// last error.
[[noreturn]] void raiseFileError(const QString& what, const QFileDevice& file)
{
    throw Exception(what + QStringLiteral(" (") + file.fileName() + QStringLiteral("): ") + file.errorString());
}

// A short write counts as a failure, the same as -1.
void writeAll(QFileDevice& file, const QByteArray& bytes)
{
    if (file.write(bytes) != bytes.size())
        raiseFileError(QStringLiteral("Stream write error"), file);
}

} // namespace

TVXDumpStream::TVXDumpStream(QFileDevice& file, int headerWidth)
    : m_file(&file)
    , m_headerWidth(headerWidth)
{
}

TVXDumpStream::~TVXDumpStream() = default;

qint64 TVXDumpStream::Position() const
{
    return m_file->pos();
}

void TVXDumpStream::Seek(qint64 position)
{
    if (!m_file->seek(position))
        raiseFileError(QStringLiteral("Stream seek error"), *m_file);
}

qint64 TVXDumpStream::Size() const
{
    return m_file->size();
}

// Sums the sizes first so the text is allocated once. Every line, the last included, gets CR LF,
// and an empty list gives an empty array.
QByteArray TVXDumpStream::JoinLines(const QByteArrayList& lines)
{
    qsizetype size = 0;
    for (const QByteArray& line : lines)
        size += line.size() + kLineBreak.size();
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& line : lines) {
        text += line;
        text += kLineBreak;
    }
    return text;
}

// Undoes JoinLines: "a\r\n\r\nb" gives "a", "" and "b", and a final CR LF adds no empty line after
// it. Empty text gives an empty list, and a tail with no break is kept as the last line.
QByteArrayList TVXDumpStream::SplitLines(const QByteArray& text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(kLineBreak, start);
        if (end < 0) {
            lines << text.mid(start);
            break;
        }
        lines << text.mid(start, end - start);
        start = end + kLineBreak.size();
    }
    return lines;
}

void TVXDumpStream::WriteBlock(QByteArrayList& lines, bool clear)
{
    // Line by line rather than joined first: a joined copy of a large block costs
    // more than the writes.
    qsizetype size = 0;
    // The header must hold the byte count before any text is written, so the sizes are summed
    // first.
    for (const QByteArray& line : lines)
        size += line.size() + kLineBreak.size();
    // Pads with blanks, then cuts to the width: 7 becomes "7" and nine blanks. A count with more
    // digits than the width loses its trailing digits, so at width 2, 122 is written as "12".
    QByteArray header = QByteArray::number(size) + QByteArray(m_headerWidth, ' ');
    header.truncate(m_headerWidth);
    writeAll(*m_file, header);
    for (const QByteArray& line : lines) {
        writeAll(*m_file, line);
        writeAll(*m_file, kLineBreak);
    }
    // The caller's lines are cleared only after every write has succeeded; a throw leaves them as
    // they were.
    if (clear)
        lines.clear();
}

QByteArray TVXDumpStream::readExactly(qint64 count)
{
    // read returns fewer bytes at end of file. Only a null result with an error set raises, so a
    // short read comes back short and callers treat it as the end.
    QByteArray bytes = m_file->read(count);
    if (bytes.isNull() && count > 0 && m_file->error() != QFileDevice::NoError)
        raiseFileError(QStringLiteral("Stream read error"), *m_file);
    return bytes;
}

qint64 TVXDumpStream::ReadBlock(QByteArrayList& lines)
{
    QByteArray text;
    const qint64 length = ReadBlockText(text);
    // The lines are replaced only on a whole block, which keeps the caller's list unchanged on 0.
    if (length > 0)
        lines = SplitLines(text);
    return length;
}

qint64 TVXDumpStream::ReadBlockText(QByteArray& text)
{
    // On any early return the position has still moved past the bytes read.
    const QByteArray header = readExactly(m_headerWidth);
    if (header.size() < m_headerWidth)
        return 0;
    bool ok = false;
    // trimmed drops the padding and any leading blanks, so " 3" and nine blanks reads as 3.
    const qint64 length = header.trimmed().toLongLong(&ok);
    // The empty block WriteBlock produces has header 0, so reading stops there.
    if (!ok || length <= 0)
        return 0;
    QByteArray block = readExactly(length);
    if (block.size() < length)
        return 0;
    text = std::move(block);
    return length;
}

void TVXDumpStream::ExportToFile(const QString& fileName)
{
    const qint64 saved = Position();
    // Restores the position on a normal return and on a throw alike; a failing seek here is
    // ignored.
    const auto restore = qScopeGuard([&] { m_file->seek(saved); });
    // Bytes still in QFile's buffer would be missed by the pread calls below, which read the
    // descriptor directly.
    if (!m_file->flush())
        raiseFileError(QStringLiteral("Stream write error"), *m_file);
    // Only a regular file under that name: a link is never written through, a FIFO never waited on.
    platform::RegularFile opened = platform::openRegularFileForWriting(fileName, O_TRUNC, platform::kOwnerOnlyFile);
    if (!opened.ok())
        throw Exception(QStringLiteral("Cannot create file (") + fileName + QStringLiteral("): ") + opened.refusal.text());
    // An existing file keeps its mode when opened; the script may hold data nobody else should read.
    if (::fchmod(opened.fd.get(), platform::kOwnerOnlyFile) != 0)
        throw Exception(QStringLiteral("Cannot create file (") + fileName + QStringLiteral("): ")
                        + platform::systemErrorText(errno));
    QFile out;
    // Unbuffered, so the line breaks land between the ranges the kernel copies.
    if (!out.open(opened.fd.release(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        raiseFileError(QStringLiteral("Cannot create file"), out);
    // Read by offset, so the stream's own position is never moved.
    const int in = m_file->handle();
    // A block's offset in the stream file, advanced past each header and each copied text.
    off_t position = 0;
    QByteArray header(m_headerWidth, '\0');
    for (;;) {
        // pread reads at an offset without moving the file's offset, so m_file's position is left
        // alone.
        const ssize_t got = ::pread(in, header.data(), size_t(m_headerWidth), position);
        if (got < 0)
            raiseFileError(QStringLiteral("Stream read error"), *m_file);
        // A short or missing header ends the export without error, the same as the end of data.
        if (got < m_headerWidth)
            break;
        position += got;
        bool ok = false;
        const qint64 length = header.trimmed().toLongLong(&ok);
        // Unlike ReadBlock, a header that is not a number raises here. A zero or negative length
        // copies nothing but still writes the CR LF.
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(header.trimmed())));
        // copyRange moves position past the bytes it copied, which is where the next header
        // starts.
        copyRange(in, position, out, std::max<qint64>(length, 0));
        writeAll(out, kLineBreak);
    }
    // Closing can still report a write error, which is checked after the close.
    out.close();
    if (out.error() != QFileDevice::NoError)
        raiseFileError(QStringLiteral("Stream write error"), out);
}

void TVXDumpStream::copyRange(int in, off_t& position, QFile& out, qint64 length)
{
    // The kernel copies between the files; where it cannot, a buffer does. A block
    // cut short by the end of the file gives the bytes that are there.
    qint64 left = length;
    while (left > 0) {
        // With &position the kernel reads at that offset and updates it. With nullptr it writes at
        // out's own offset, which is why out must be unbuffered.
        const ssize_t copied = ::copy_file_range(in, &position, out.handle(), nullptr, size_t(left), 0);
        // Zero means the input file ended inside the block.
        if (copied == 0)
            return;
        if (copied > 0) {
            left -= copied;
            continue;
        }
        // These errors mean the kernel cannot copy between these two files, so a buffer copies one
        // chunk. Any other error raises.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            raiseFileError(QStringLiteral("Stream write error"), out);
        // One buffered chunk per pass; the next pass tries the kernel copy again.
        QByteArray buffer(qsizetype(std::min<qint64>(left, kCopyChunk)), '\0');
        const ssize_t got = ::pread(in, buffer.data(), size_t(buffer.size()), position);
        if (got < 0)
            raiseFileError(QStringLiteral("Stream read error"), *m_file);
        if (got == 0)
            return;
        buffer.truncate(got);
        writeAll(out, buffer);
        position += got;
        left -= got;
    }
}

} // namespace mysqlaccess
