#pragma once

#include "link/core/settings/tlgconfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace vorlink {

using PrinterGlyphs = std::array<std::uint8_t, kPrinterGlyphBytes>;

// A printed text is cut to this many bytes (code page 866) before the header lines.
inline constexpr qsizetype kMaxPrintBytes = 6143;
// One bit-image row of the 8x8 font mode holds 80 characters of 8 columns.
inline constexpr qsizetype kMaxRowColumns = 640;
inline constexpr int kMaxSkipLines = 20;
// The figure four prints as the letter "Ч": 0x97 in code page 866.
inline constexpr char kOemChe = '\x97';
inline constexpr char16_t kWideChe = u'\u0427';

// "dd.MM.yyyy H:mm:ss", the header's date and time.
QString printDateTimeText(const QDateTime& time);
// The raw header line: "\n\n", 43 hyphens, " VORLINK ", date-time, "\n\n".
QByteArray rawHeader(const QDateTime& time);
// The drawn header line.
QString drawnHeader(const QDateTime& time);

// Telegram or message bytes (code page 866) made printable: "4" as "Ч", cut to
// kMaxPrintBytes, and the register markers "#", "|", "&" dropped unless kept.
QByteArray rawPrintText(QByteArray oemText, bool keepRegisters);
// The whole raw job of a telegram: its lines each ended by CR LF, then, with a
// header, header + text + header + skipLines line feeds.
QByteArray rawTelegramJob(const QStringList& lines, bool withHeader, const _tlg_config& config, const QDateTime& now);
// A drawn line: markers dropped unless kept, "4" as "Ч".
QString drawnPrintLine(QString line, bool keepRegisters);

// The raw job as 8x8 bit-image rows: printer reset and line spacing first, then
// one row per line; carriage returns are dropped, a line longer than a row goes
// on in the next row, and a last line without its line feed is not printed.
QByteArray fontModeJob(const QByteArray& job, const PrinterGlyphs& glyphs);

// The device of a printer port name: "PRN" is /dev/lp0, "LPTn" /dev/lp(n-1),
// an absolute path itself; empty for anything else.
QString printerPortDevice(const QString& name);

// Reads an 8x8 font file (256 glyphs, 8 row bytes each, leftmost dot in the
// high bit) into printer columns (top dot in the high bit).
enum class GlyphLoad { Loaded, CannotOpen, Short };
GlyphLoad loadPrinterGlyphs(const QString& path, PrinterGlyphs& glyphs);
// One glyph's 8 row bytes as its 8 column bytes.
std::array<std::uint8_t, 8> glyphColumns(const std::uint8_t* rows);

} // namespace vorlink
