/*
 * Builds the bytes and strings of a printout before any device sees them. A raw telegram job joins
 * its lines with CR LF, converts them to the code page and makes them printable with rawPrintText.
 * With a header, the body sits between two copies of rawHeader, followed by the skip lines.
 * fontModeJob can turn such a job into bit-image rows, using a table that loadPrinterGlyphs fills
 * through glyphColumns. drawnHeader and drawnPrintLine give page text instead of bytes.
 */
#include "link/shell/printing/printjob.h"

#include "link/channel/linetext.h"
#include "platform/files.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace vorlink {
namespace {

constexpr int kHeaderHyphens = 43;
constexpr int kGlyphSize = 8;
constexpr char kLineFeed = '\n';
constexpr char kCarriageReturn = '\r';
// Printer reset, then a line spacing of 36/216 inch: the rows touch.
constexpr char kFontModeStart[] = "\x1B\x40\x1B\x33\x24";
// Bit-image mode 4 (8 dots, 80 columns per inch), then the column count low, high.
constexpr char kBitImage[] = "\x1B\x2A\x04";

// Writes the bit-image command, the row's column count (low byte, then high), and the row itself,
// then empties the row. A line feed follows in every case, so an empty line still moves the paper.
// Example: 80 glyphs make 640 columns, sent as 128 and 2.
void flushRow(QByteArray& out, QByteArray& row)
{
    if (!row.isEmpty()) {
        out += QByteArray(kBitImage, 3);
        out += char(row.size() % 256);
        out += char(row.size() / 256);
        out += row;
        row.clear();
    }
    out += kLineFeed;
}

} // namespace

QString printDateTimeText(const QDateTime& time)
{
    return time.toString(QStringLiteral("dd.MM.yyyy H:mm:ss"));
}

QByteArray rawHeader(const QDateTime& time)
{
    return "\n\n" + QByteArray(kHeaderHyphens, '-') + " VORLINK " + printDateTimeText(time).toLatin1() + "\n\n";
}

QString drawnHeader(const QDateTime& time)
{
    return QString(kHeaderHyphens, u'-') + QStringLiteral(" VORLINK/COM ") + printDateTimeText(time);
}

QByteArray rawPrintText(QByteArray oemText, bool keepRegisters)
{
    // The replacement keeps the length, so it does not move the cut. The cut comes before the
    // markers are dropped, so markers count toward the limit and the result can end up shorter
    // than kMaxPrintBytes.
    oemText.replace('4', kOemChe);
    oemText.truncate(kMaxPrintBytes);
    if (!keepRegisters) {
        oemText.removeIf([](char c) { return c == '#' || c == '|' || c == '&'; });
    }
    return oemText;
}

QByteArray rawTelegramJob(const QStringList& lines, bool withHeader, const _tlg_config& config, const QDateTime& now)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const QByteArray body = rawPrintText(WideToOem(text, false), config.printRegisters);
    if (!withHeader)
        return body;
    const QByteArray header = rawHeader(now);
    // Negative skip counts give no line feeds, and counts above kMaxSkipLines are held to it: 99
    // gives 20. Without a header no line feeds are added at all.
    return header + body + header + QByteArray(std::clamp(config.skipLines, 0, kMaxSkipLines), kLineFeed);
}

QString drawnPrintLine(QString line, bool keepRegisters)
{
    if (!keepRegisters)
        line.removeIf([](QChar c) { return c == u'#' || c == u'|' || c == u'&'; });
    line.replace(u'4', QChar(kWideChe));
    return line;
}

QByteArray fontModeJob(const QByteArray& job, const PrinterGlyphs& glyphs)
{
    QByteArray out(kFontModeStart, 5);
    QByteArray row;
    for (const char byte : job) {
        if (byte == kLineFeed) {
            flushRow(out, row);
            continue;
        }
        // A CR LF line end thus gives a single row break, from its line feed.
        if (byte == kCarriageReturn)
            continue;
        // A row is never written past its end: the line goes on in the next row.
        if (row.size() + kGlyphSize > kMaxRowColumns)
            flushRow(out, row);
        // The byte goes through unsigned char so that values above 0x7F pick upper glyphs, not a
        // negative offset. Each glyph takes 8 column bytes of the table.
        const auto index = static_cast<std::size_t>(static_cast<unsigned char>(byte)) * kGlyphSize;
        row.append(reinterpret_cast<const char*>(glyphs.data() + index), kGlyphSize);
    }
    return out;
}

QString printerPortDevice(const QString& name)
{
    if (name.compare(QStringLiteral("PRN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("/dev/lp0");
    static const QRegularExpression lpt(QStringLiteral("^LPT([1-9][0-9]?)$"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = lpt.match(name); match.hasMatch())
        return QStringLiteral("/dev/lp") + QString::number(match.captured(1).toInt() - 1);
    if (QDir::isAbsolutePath(name))
        return name;
    return {};
}

std::array<std::uint8_t, 8> glyphColumns(const std::uint8_t* rows)
{
    std::array<std::uint8_t, kGlyphSize> columns{};
    for (int column = 0; column < kGlyphSize; ++column) {
        for (int row = 0; row < kGlyphSize; ++row) {
            if (rows[row] & (0x80 >> column))
                columns[column] |= std::uint8_t(0x80 >> row);
        }
    }
    return columns;
}

GlyphLoad loadPrinterGlyphs(const QString& path, PrinterGlyphs& glyphs)
{
    const platform::SmallFileRead read = platform::readSmallFile(path, kPrinterGlyphBytes, platform::Oversize::ReadHead);
    // A missing file counts as one that cannot be opened. Only the first kPrinterGlyphBytes are
    // read, so a longer file loads and its tail is ignored.
    if (!read.ok() || read.missing)
        return GlyphLoad::CannotOpen;
    const QByteArray& rows = read.content.bytes();
    if (rows.size() < kPrinterGlyphBytes)
        return GlyphLoad::Short;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rows.constData());
    for (int glyph = 0; glyph < kPrinterGlyphBytes / kGlyphSize; ++glyph) {
        const auto columns = glyphColumns(bytes + glyph * kGlyphSize);
        std::copy(columns.begin(), columns.end(), glyphs.begin() + glyph * kGlyphSize);
    }
    return GlyphLoad::Loaded;
}

} // namespace vorlink
