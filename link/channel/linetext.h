#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Line text of the link program is code page 866. Inside it three markers
// switch the teleprinter register and two stand in for line breaks.
namespace vorlink {

inline constexpr char kCyrillicMarker = '|';
inline constexpr char kFiguresMarker = '#';
inline constexpr char kLatinMarker = '&';
inline constexpr char kCrStandIn = '<';
inline constexpr char kLfStandIn = '>';
inline constexpr char kEnq = '\x05'; // the call for the answer-back

// "|", "#", "&": the register markers alone.
inline bool isRegisterMarker(char c)
{
    return c == kCyrillicMarker || c == kFiguresMarker || c == kLatinMarker;
}
// "#|&<>": the register markers and the line-break stand-ins, which take no
// room on a printed or wrapped line.
inline bool IsShiftMarker(char c)
{
    return isRegisterMarker(c) || c == kCrStandIn || c == kLfStandIn;
}

// Windows text to line text. With markers, '>' and '<' become LF and CR, '$'
// becomes ENQ and real line breaks are dropped. Cyrillic is folded to upper
// case; what the line cannot carry becomes a blank.
QByteArray WideToOem(QStringView text, bool markers);
// Window text to code page 866 as it stands: no markers, no folding.
QByteArray ToOemText(const QString& text);
// The text in code page 1251, the office's own files.
QByteArray ToAnsiText(const QString& text);

// What opens and closes a telegram's text, and ends its lines in files.
inline const QString kTelegramStart = QStringLiteral("ЗЦЗЦ ");
inline const QString kTelegramEnd = QStringLiteral("НННН  ");
inline const QString kCrLf = QStringLiteral("\r\n");
// Line text to window text. With markers, CR shows as '<' and LF as '>' followed
// by a real line break.
QString OemToWide(QByteArrayView text, bool markers);

// Byte for byte between code pages 1251 and 866, same length.
QByteArray AnsiToOem(QByteArrayView text);
QByteArray OemToAnsi(QByteArrayView text);
// The tables behind the two conversions.
unsigned char ansiToOemByte(unsigned char byte);
unsigned char oemToAnsiByte(unsigned char byte);
// The byte a character without a place in the other code page becomes.
inline constexpr char kUnmappable = '?';

// Non-zero when the text rather looks like code page 866 than like 1251.
int LooksLikeOemText(QByteArrayView text);

// Copies without "#", "|", "&" until the source ends or capacity - 1 characters
// were copied; returns where in the source copying stopped.
qsizetype CopyWithoutShiftMarkers(QByteArray& destination, QByteArrayView source, qsizetype capacity);
QByteArray StripShiftMarkers(QByteArrayView text);
// Also without the line-break stand-ins "<" and ">".
QByteArray StripAllMarkers(QByteArrayView text);
qsizetype StripAllMarkers(QByteArray& destination, QByteArrayView source, qsizetype capacity);

} // namespace vorlink
