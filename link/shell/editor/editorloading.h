#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorlink {

inline constexpr qsizetype kMaxCipherFile = 5000;
inline constexpr qsizetype kCipherReadLimit = 6144;

// The editor takes no larger file: a telegram goes out with fewer than 5000
// characters, and a large file would hold the window while it loads.
inline constexpr qint64 kMaxEditorFile = 64 * 1024;

// A file for the editor's text: UTF-16 (either byte order) or UTF-8 after their
// byte-order marks, otherwise 8-bit text in code page 1251, or 866 when it looks
// like that.
struct EditorFile {
    enum class Status { Read, Unreadable, TooLarge };
    Status status = Status::Unreadable;
    QString text;
    // Why it was not read (no regular file, a link, too large, the system's reason).
    QString refusal;
};
EditorFile ReadEditorFile(const QString& path);
// A whole telegram loaded into the editor keeps only its text: what stands up to
// the character after "ЗЦЗЦ " goes, and from "НННН  " on all but the last
// character. A text without either marker comes back as it is.
QString CutTelegramFrame(const QString& text);
// From the first "НННН  " on, all but the last character goes.
QString CutTelegramEnd(const QString& text);
// A received telegram's text for the editor: without its first line, cut at its end.
QString ReceivedTextForEditor(const QString& memoText);

// A file for the cipher block, taken as code page 866 bytes: 1 to 4999 bytes are
// the block; an empty or larger file gives an empty block; nothing, with the
// reason in refusal, when the file cannot be opened or is no regular file.
std::optional<QByteArray> ReadCipherFile(const QString& path, QString& refusal);

} // namespace vorlink
