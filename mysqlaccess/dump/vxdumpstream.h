#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace mysqlaccess {

// A file of length-prefixed text blocks: each block is its text's length in bytes,
// left-aligned in a header of HeaderWidth blanks, followed by the text, which is
// the lines each ended by CR LF. The dump engine keeps the script it writes in one.
// Write and read failures raise Exception.
class TVXDumpStream {
public:
    static constexpr int kDumpHeaderWidth = 10;

    // Works on a file the caller has opened and keeps (a secure temporary file).
    TVXDumpStream(QFileDevice& file, int headerWidth);
    ~TVXDumpStream();
    TVXDumpStream(const TVXDumpStream&) = delete;
    TVXDumpStream& operator=(const TVXDumpStream&) = delete;

    int HeaderWidth() const { return m_headerWidth; }
    qint64 Position() const;
    void Seek(qint64 position);
    qint64 Size() const;

    void WriteBlock(QByteArrayList& lines, bool clear);
    // The block's text length; 0 at the end, on a short or bad header and on a
    // short text, and then the lines are left as they were.
    qint64 ReadBlock(QByteArrayList& lines);
    // The same, giving the block's text as it stands (lines ended by CR LF).
    qint64 ReadBlockText(QByteArray& text);
    // Every block's text followed by one CR LF, into a new owner-only file; the
    // position is restored also when this fails.
    void ExportToFile(const QString& fileName);

    static QByteArray JoinLines(const QByteArrayList& lines);
    static QByteArrayList SplitLines(const QByteArray& text);

private:
    QByteArray readExactly(qint64 count);
    void copyRange(int in, off_t& position, QFile& out, qint64 length);

    QFileDevice* m_file = nullptr;
    int m_headerWidth = kDumpHeaderWidth;
};

} // namespace mysqlaccess
