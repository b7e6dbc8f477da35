#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorlink {

// The editor's files carry three digits after the "q"; the outgoing scan takes
// no other.
inline constexpr int kMaxEditNumber = 999;

// out + day + "q" + number written with three digits.
QString QueuedFileName(const QString& outgoingFolder, const QString& day, int number);
// A list of lines as a Unicode file: the mark FF FE, then UTF-16 little-endian,
// CR LF after each line.
QByteArray UnicodeFileBytes(const QStringList& lines);

enum class QueuedFileStatus { Written, NumbersUsedUp, WriteFailed };
struct QueuedFileResult {
    QueuedFileStatus status = QueuedFileStatus::WriteFailed;
    // The file written, or the one that could not be.
    QString path;
};

// Writes content as the next queued file of the editor's numbering. The file is
// written under a hidden name (the scan passes those over) and renamed into
// place without replacing anything; a number already taken gives way to the next
// free one. editNumber moves past the number used only when the file is there.
QueuedFileResult WriteQueuedFile(const QString& outgoingFolder, const QString& day, int& editNumber, const QByteArray& content);

} // namespace vorlink
