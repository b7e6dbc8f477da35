#pragma once

#include "platform/codepage.h"
#include "platform/standardstreams/standardstreams.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform {

// Outside text (a file or folder name, a field of a telegram, what a peer or a
// server sends) as it may stand on one line of a journal: a line break of its own
// would start a line that looks like the program's. Every control character (C0,
// DEL, C1), the Unicode line and paragraph separators and the bidirectional
// overrides are written as \n \r \t \0, else \xHH (below 0x80) or \uHHHH; a
// backslash is doubled only where it would otherwise read as the start of one, so
// paths keep their form and the line still reads back one way. A byte of a file
// name that is no UTF-8 (platform::fileNameText) is written as \xHH, so two such
// names never read alike and each gives its bytes back.
QString journalLineText(QStringView text);

// The same over the bytes of a one-byte code page whose upper half is all
// characters (866, 1251): the bytes below 0x20 and 0x7F. kept names control bytes
// that the journal's own format gives a meaning and that stay as they are.
QByteArray journalLineBytes(QByteArrayView text, QByteArrayView kept = {});

// Text as journalLineText writes it, in the journal's one-byte code page: escaped
// before it is converted, and a character the code page has no place for written
// as its escape too, never as a '?' that reads like one the text holds.
QByteArray journalLineBytes(QStringView text, CodePage codePage);

// One line of a journal or of standard output or error, as text: made only by
// escaping (journalLineText), so a journal whose write takes nothing else never
// writes a line break, a control character or a bidirectional override that
// something it quotes brought along.
class JournalLine {
public:
    explicit JournalLine(QStringView text)
        : m_text(journalLineText(text))
    {
    }
    JournalLine& operator+=(const JournalLine& more)
    {
        m_text += more.m_text;
        return *this;
    }
    JournalLine& operator+=(QStringView more) { return *this += JournalLine(more); }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

inline JournalLine operator+(JournalLine line, const JournalLine& more)
{
    return line += more;
}

inline JournalLine operator+(JournalLine line, QStringView more)
{
    return line += more;
}

enum class LineEnd { Lf, CrLf };

// The same in a journal's one-byte code page (journalLineBytes).
class JournalBytes {
public:
    // Bytes of the code page; kept as journalLineBytes keeps them.
    explicit JournalBytes(QByteArrayView bytes, QByteArrayView kept = {})
        : m_bytes(journalLineBytes(bytes, kept))
    {
    }
    JournalBytes(QStringView text, CodePage codePage)
        : m_bytes(journalLineBytes(text, codePage))
    {
    }
    JournalBytes& operator+=(const JournalBytes& more)
    {
        m_bytes += more.m_bytes;
        return *this;
    }
    // A line read back from the journal's own file (without its line end), to be
    // written again as it is: only a control byte in it (the file was edited or cut)
    // is escaped, so the escapes it holds are not escaped a second time.
    static JournalBytes readBack(QByteArrayView line);
    // The journal's own line end, after the line's escaped text.
    JournalBytes& endLine(LineEnd end)
    {
        m_bytes += end == LineEnd::CrLf ? QByteArrayView("\r\n") : QByteArrayView("\n");
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }
    qsizetype size() const { return m_bytes.size(); }

private:
    JournalBytes() = default;

    QByteArray m_bytes;
};

inline JournalBytes operator+(JournalBytes line, const JournalBytes& more)
{
    return line += more;
}

// A program's own diagnostic or output on standard error or output: one line,
// in the locale's encoding, through the one writer of both streams.
void writeStandardLine(StandardStream stream, const JournalLine& line);

// Qt's messages (qDebug, qInfo, qWarning, qCritical, qFatal) from then on go to
// standard error as journal lines, wherever they are raised: what they quote never
// starts a line of its own. Each program calls it first thing.
void installJournalMessageHandler();

} // namespace platform
