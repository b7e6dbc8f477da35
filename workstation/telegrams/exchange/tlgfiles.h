#pragma once

#include "platform/outcome.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {
class UiService;
}

namespace workstation {

// A received file larger than this is no telegram (the link program sends at most
// a few kilobytes).
inline constexpr qint64 kMaxTlgFileSize = 64 * 1024;
// An ARC file that received telegrams are appended to.
inline constexpr qint64 kMaxAppendedFile = qint64(16) << 20;
inline const QString kArcPrefix = QStringLiteral("ARC");

// An exchange file name split at its last '.': the date (first four characters),
// the number (from the sixth character on) and the upper-cased extension.
struct TlgFileName {
    QString base;
    QString extension; // without the dot, upper case
    QString date;
    QString number;
};
TlgFileName SplitTlgFileName(const QString& fileName);
bool IsArcName(const QString& fileName); // "ARC" in any case

// The status an outgoing extension sets; nothing for an extension that means
// nothing ("SSS" and the like).
std::optional<int> StatusOfOutExtension(const QString& extension);

// A plain file, not followed through a link (no FIFO, device or folder).
bool IsRegularFile(const QString& path);
bool IsRealFolder(const QString& path);
bool PathExists(const QString& path); // a link counts, even a dangling one

// Writes the text with '<' and '>' as CR and LF under a dot-name beside the file,
// then renames it into place (replacing a file of that name). False, with the
// "Неудачная попытка создания файла телеграммы" box naming the file and the cause,
// when it cannot be written;
// false without a box for no name or no text.
[[nodiscard]] bool SaveTlgFile(platform::UiService& ui, const QByteArray& text, const QString& fileName);
// The file's bytes as they are. False with "Неудачная попытка открытия файла
// телеграммы" when it cannot be opened; false without a box for no name, a
// file that is no plain file, or one above kMaxTlgFileSize.
bool LoadTlgFile(platform::UiService& ui, const QString& fileName, QByteArray& text);

// A received text for storing: code page 1251 (a file starting FF FE is UTF-16 and converted).
QByteArray ReceivedTextToCp1251(const QByteArray& bytes);

// Appends the text as one more line of a line list file (lines joined and ended by
// CR LF); the file is replaced whole, and left as it was when that fails or when
// it is no regular file (a link, a FIFO) or larger than kMaxAppendedFile.
platform::Outcome AppendAsLine(const QString& fileName, const QByteArray& text);

} // namespace workstation
