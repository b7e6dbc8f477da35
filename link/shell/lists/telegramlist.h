#pragma once

#include "platform/files.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorlink {

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
// Files no day list shows as telegrams: the raw line copies ("…tlg") and a
// telegram still awaiting its receipt (".rcv" anywhere in the name).
bool isUnlistedName(const QString& name);

// One row of a day list of telegrams.
struct TelegramListItem {
    QString caption; // the telegram's three-character number
    QString time;    // last write, "H:mm:ss"
    QString fileName;
    std::optional<bool> marked; // only on a list with marks
    QString failure;            // why the centre did not count a sent file; empty when it did
    bool operator==(const TelegramListItem&) const = default;
};

// The items of a day folder ("" or a missing folder: none): first the files
// whose name begins with a digit (never the raw copies and the ".rcv" files of
// a telegram being received), then the files the workstation took over ("ARC…").
// Links, FIFOs and the like are left out; given passedOver, it receives them.
QList<TelegramListItem> ReadTelegramList(const QString& folder, bool withMarks,
                                         QList<platform::PassedOver>* passedOver = nullptr);
// The item of one file of a day folder as ReadTelegramList gives it; nothing for
// a file such a list leaves out, or one that is gone.
std::optional<TelegramListItem> ReadTelegramListItem(const QString& path, bool withMarks);

// The handled mark of a received telegram is the user extended attribute
// user.vorlink.marked on its file. Nothing when the file cannot be asked.
inline constexpr char kMarkAttribute[] = "user.vorlink.marked";
std::optional<bool> ReadFileMark(const QString& path);
// Sets (also giving the owner write permission back) or removes the mark; false
// when the file system refuses it.
[[nodiscard]] bool WriteFileMark(const QString& path, bool marked);

// A telegram file's text: UTF-16 after a byte-order mark, else code page 1251.
// Nothing when the file cannot be read, is no regular file or is larger than
// any telegram file, appended ones included.
inline constexpr qint64 kMaxTelegramText = qint64(64) << 20;
std::optional<QString> LoadTelegramText(const QString& path);

// What a text pane shows of a file: at most its first bytes, so that a file of
// any size shows at once; a file cut so says how much of it is shown. Nothing
// for a file that cannot be read or is no regular file (a link, a FIFO).
std::optional<QString> LoadTelegramHead(const QString& path, qint64 byteLimit);
// The panes of the day lists read this much of a file: far more than any
// telegram file the two programs write, appended ones included.
inline constexpr qint64 kListPaneReadLimit = 64 * 1024;
// What a pane shows for a file that is there but cannot be read.
inline const QString kUnreadableFile = QStringLiteral("[ФАЙЛ НЕ ЧИТАЕТСЯ]");

// A file as last read for a pane: a refill that selects it again unchanged
// reads nothing again.
struct FileStamp {
    QString path;
    qint64 size = -1;
    QDateTime written;
    bool operator==(const FileStamp&) const = default;
};
// Nothing when the file is gone.
std::optional<FileStamp> StampOf(const QString& path);

} // namespace vorlink
