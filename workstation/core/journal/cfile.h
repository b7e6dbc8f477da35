#pragma once

#include <QByteArray>
#include <QString>

namespace workstation {

// One file handle, closed when the object goes. Open flags as the journal uses them.
class CFile {
public:
    static constexpr unsigned kWrite = 0x1;
    static constexpr unsigned kCreate = 0x100;
    static constexpr unsigned kTruncate = 0x200;
    static constexpr unsigned kToEnd = 0x800;

    CFile() = default;
    ~CFile() { Close(); }
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // New files are owner-only: the journal may hold what operators typed. Only a
    // regular file is opened: a link, FIFO or device in its place is refused.
    bool Open(const QString& name, unsigned flags);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    qint64 Write(const QByteArray& bytes); // bytes written, or -1
    bool SeekToEnd();
    qint64 Position() const; // -1 when closed
    bool Truncate(qint64 size);
    // The reason of the last failed call, as the system words it.
    const QString& LastError() const { return m_lastError; }

private:
    void noteError();

    int m_fd = -1;
    QString m_lastError;
};

// The journal's daily file: opened, appended to and closed for every line, so
// other programs can read it at any time.
class CLogFile {
public:
    virtual ~CLogFile() = default;
    // False when the line is not wholly in the file (a full disk, say): a part
    // that got in is cut off again, so the file never holds half a line.
    bool Append(const QString& path, const QByteArray& line);
    const QString& LastError() const { return m_file.LastError(); }

private:
    CFile m_file;
};

} // namespace workstation
