#pragma once

#include "platform/files.h"
#include "platform/journaltext.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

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
    // Takes a file opened for writing elsewhere.
    void Adopt(platform::OwnedFd fd);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    qint64 Write(const QByteArray& bytes); // bytes written, or -1
    bool SeekToEnd();
    qint64 Position() const; // -1 when closed
    bool Truncate(qint64 size);
    // The reason of the last failed call, as the system words it.
    const QString& LastError() const { return m_lastError; }
    void SetError(const QString& reason) { m_lastError = reason; }

private:
    void noteError();

    int m_fd = -1;
    QString m_lastError;
};

// The journal's daily file: opened, appended to and closed for every line, so
// other programs can read it at any time. A name that holds a file that is not
// the account's own (another account's, or one others may write) is never written
// into: the lines for it go to a fresh file beside it for the rest of the run.
class CLogFile {
public:
    virtual ~CLogFile() = default;
    // False when the line is not wholly in the file (a full disk, say): a part
    // that got in is cut off again, so the file never holds half a line. Only an
    // escaped line: nothing it quotes starts a line of its own.
    bool Append(const QString& path, const platform::JournalBytes& line);
    const QString& LastError() const { return m_file.LastError(); }
    // The file the lines for path go to: path itself, or the fresh file made for it.
    QString PlaceOf(const QString& path) const { return m_places.value(path, path); }

    // A name whose file was passed over for a fresh one, for the operator.
    struct Replaced {
        QString refused;
        QString fresh;
        platform::Refusal reason;
    };
    // The names passed over since the last call.
    QList<Replaced> TakeReplaced() { return std::exchange(m_replaced, {}); }

private:
    CFile m_file;
    QHash<QString, QString> m_places;
    QList<Replaced> m_replaced;
};

} // namespace workstation
