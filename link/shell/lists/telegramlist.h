#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace vorlink {

inline bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
// The ".tlg" and ".rcv" files of a telegram being received, anywhere in the name.
bool isInProgressName(const QString& name);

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
// whose name begins with a digit (never the ".tlg" and ".rcv" files of a
// telegram being received), then the files the workstation took over ("ARC…").
QList<TelegramListItem> ReadTelegramList(const QString& folder, bool withMarks);

// The handled mark of a received telegram is the user extended attribute
// user.vorlink.marked on its file. Nothing when the file cannot be asked.
inline constexpr char kMarkAttribute[] = "user.vorlink.marked";
std::optional<bool> ReadFileMark(const QString& path);
// Sets (also giving the owner write permission back) or removes the mark; false
// when the file system refuses it.
bool WriteFileMark(const QString& path, bool marked);

// A telegram file's text: UTF-16 after a byte-order mark, else code page 1251.
// Nothing when the file cannot be read.
std::optional<QString> LoadTelegramText(const QString& path);

} // namespace vorlink
