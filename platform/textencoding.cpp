/*
 * Turns a file's bytes into text in one of the supported encodings and back, stopping at the first
 * byte that is no text rather than replacing it. decode is the common path: a leading byte order
 * mark picks the encoding, and read hands the bytes to the code-page, UTF-16 or UTF-8 reader. Each
 * reader returns the text up to the first bad byte, and decode turns that position into an offset,
 * a byte and a line. decodeText, decodeUtf8File and decodeAsking are built on decode, while
 * encodeText goes the other way. The filter helpers name file types per encoding in the order that
 * encodedFileTypeAt maps back.
 */
#include "platform/textencoding.h"

#include "platform/codepage.h"
#include "platform/linebreaks.h"
#include "platform/uiservice.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>

namespace platform {
namespace {

struct Bom {
    TextEncoding encoding;
    QByteArrayView bytes;
};
// Checked in this order, and the first match wins; none of the three marks is a prefix of another.
constexpr std::array kBoms{Bom{TextEncoding::Utf8, "\xEF\xBB\xBF"}, Bom{TextEncoding::Utf16LE, "\xFF\xFE"},
                           Bom{TextEncoding::Utf16BE, "\xFE\xFF"}};

// Only the three code-page encodings map to a CodePage; for UTF-8 and UTF-16 there is none, and
// read and encodeText take their own paths.
std::optional<CodePage> codePageOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp1251:
        return CodePage::Cp1251;
    case TextEncoding::Koi8r:
        return CodePage::Koi8r;
    case TextEncoding::Cp866:
        return CodePage::Cp866;
    default:
        return std::nullopt;
    }
}

bool isUtf16(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
}

// Where the first byte that is no UTF-8 text starts; -1 when all are.
qsizetype badUtf8(QByteArrayView bytes)
{
    // The lead byte sets the sequence length, and only the second byte gets a narrowed range that
    // refuses overlong forms, surrogates and code points above U+10FFFF. For example, E0 80 80 is
    // bad at its lead because 80 is below 0xA0, while C3 A9 passes. C0, C1, F5–FF and a stray
    // continuation byte are refused as leads.
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // overlong
            high = lead == 0xED ? 0x9F : 0xBF; // surrogate halves
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF; // beyond U+10FFFF
        } else {
            return i;
        }
        for (int k = 1; k < length; ++k) {
            // A sequence cut off by the end of the bytes is bad at its lead, where the incomplete
            // character starts.
            if (i + k >= n)
                return i;
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                return i;
        }
        i += length;
    }
    return -1;
}

char16_t utf16Unit(QByteArrayView bytes, qsizetype at, TextEncoding encoding)
{
    const auto first = static_cast<unsigned char>(bytes[at]);
    const auto second = static_cast<unsigned char>(bytes[at + 1]);
    return encoding == TextEncoding::Utf16LE ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
}

// The text, or where it stops being text; offsets within `bytes`.
struct Reading {
    QString text;
    qsizetype bad = -1;
};

Reading readUtf16(QByteArrayView bytes, TextEncoding encoding)
{
    Reading r;
    r.text.reserve(bytes.size() / 2);
    // An odd trailing byte stays out of the loop and is reported as bad after all whole units are
    // read.
    const qsizetype whole = bytes.size() - bytes.size() % 2;
    for (qsizetype at = 0; at < whole; at += 2) {
        const char16_t unit = utf16Unit(bytes, at, encoding);
        const bool high = QChar::isHighSurrogate(unit);
        // A high half needs a whole low unit after it. Little-endian 3D D8 00 DE gives D83D and
        // DE00, appended as a pair, but 3D D8 at the end is unpaired and bad.
        const bool paired = high && at + 3 < whole && QChar::isLowSurrogate(utf16Unit(bytes, at + 2, encoding));
        if (QChar::isLowSurrogate(unit) || (high && !paired)) {
            r.bad = at;
            return r;
        }
        r.text += QChar(unit);
        if (paired) {
            r.text += QChar(utf16Unit(bytes, at + 2, encoding));
            at += 2;
        }
    }
    if (whole != bytes.size())
        r.bad = whole;
    return r;
}

Reading readSingleByte(QByteArrayView bytes, CodePage codePage)
{
    Reading r;
    r.text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const char16_t ch = byteToUnicode(byte, codePage);
        // A zero result for a non-zero byte marks a byte the code page leaves empty; a real zero
        // byte maps to U+0000 and is kept.
        if (ch == 0 && byte != 0) {
            r.bad = i;
            return r;
        }
        r.text += QChar(ch);
    }
    return r;
}

Reading read(QByteArrayView bytes, TextEncoding encoding)
{
    if (const std::optional<CodePage> page = codePageOf(encoding))
        return readSingleByte(bytes, *page);
    if (isUtf16(encoding))
        return readUtf16(bytes, encoding);
    Reading r;
    r.bad = badUtf8(bytes);
    // A second mark after the one taken off is a character of the text.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    // Only the bytes before the first bad one are decoded, so the text ends at the fault and
    // decode can count the lines before it.
    r.text = utf8.decode(r.bad < 0 ? bytes : bytes.first(r.bad));
    return r;
}

void appendUtf16(QByteArray& bytes, char16_t unit, TextEncoding encoding)
{
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += encoding == TextEncoding::Utf16LE ? low : high;
    bytes += encoding == TextEncoding::Utf16LE ? high : low;
}

DecodedText decode(QByteArrayView bytes, TextEncoding chosen, bool nulIsText)
{
    DecodedText decoded;
    decoded.encoding = chosen;
    qsizetype start = 0;
    for (const Bom& bom : kBoms)
        if (bytes.startsWith(bom.bytes)) {
            decoded.encoding = bom.encoding;
            decoded.bom = true;
            start = bom.bytes.size();
            break;
        }
    // Reading offsets are relative to the bytes after the mark, so start is added back to give the
    // file offset. On failure decoded.text stays empty.
    Reading r = read(bytes.sliced(start), decoded.encoding);
    if (!nulIsText && !decoded.bom) {
        // A NUL in what would be UTF-8 is far likelier half of a UTF-16 character.
        const qsizetype nul = r.text.indexOf(QChar(0));
        // With no mark, start is 0, so byte indexes and reading offsets agree. The first NUL byte
        // is reported unless another bad byte comes earlier, and the text is cut at U+0000 for the
        // line count.
        if (nul >= 0 && (r.bad < 0 || bytes.indexOf('\0') < r.bad)) {
            r.bad = bytes.indexOf('\0');
            r.text.truncate(nul);
        }
    }
    if (r.bad < 0) {
        decoded.text = std::move(r.text);
        return decoded;
    }
    decoded.badOffset = start + r.bad;
    decoded.badByte = static_cast<unsigned char>(bytes[decoded.badOffset]);
    // r.text holds everything before the bad byte, so its line breaks plus one give the line that
    // byte is on.
    decoded.badLine = 1 + lineBreakCount(r.text);
    return decoded;
}

} // namespace

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Cp1251:
        return QStringLiteral("Windows-1251");
    case TextEncoding::Koi8r:
        return QStringLiteral("KOI8-R");
    case TextEncoding::Cp866:
        return QStringLiteral("CP866");
    case TextEncoding::Utf16LE:
        return QStringLiteral("UTF-16LE");
    case TextEncoding::Utf16BE:
        return QStringLiteral("UTF-16BE");
    }
    return QStringLiteral("UTF-8");
}

std::optional<TextEncoding> encodingNamed(const QString& name)
{
    // The name is trimmed and compared without case, so " koi8-r " gives Koi8r.
    for (const TextEncoding encoding : kTextEncodings)
        if (encodingName(encoding).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return encoding;
    return std::nullopt;
}

QString DecodedText::fault() const
{
    if (ok())
        return {};
    // badByte 9 prints as 09: in hex, padded to two digits and upper-cased.
    return QStringLiteral("byte 0x%1 at line %2, byte offset %3 is no %4 text")
        .arg(QString::number(badByte, 16).rightJustified(2, u'0').toUpper())
        .arg(badLine)
        .arg(badOffset)
        .arg(encodingName(encoding));
}

DecodedText decodeText(QByteArrayView bytes, TextEncoding chosen)
{
    return decode(bytes, chosen, true);
}

DecodedText decodeUtf8File(QByteArrayView bytes)
{
    DecodedText decoded = decodeText(bytes, TextEncoding::Utf8);
    if (decoded.ok() && decoded.encoding != TextEncoding::Utf8) {
        decoded = {};
        decoded.badOffset = 0;
        decoded.badLine = 1;
        decoded.badByte = static_cast<unsigned char>(bytes[0]);
    }
    return decoded;
}

EncodedText encodeText(QStringView text, TextEncoding encoding, bool bom)
{
    EncodedText encoded;
    const std::optional<CodePage> page = codePageOf(encoding);
    if (page) {
        encoded.bytes.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            // NUL becomes byte 0 without a lookup. A negative byte means the code page has no
            // place for the character, and the bytes gathered so far are cleared.
            const int byte = text[i].unicode() ? unicodeToByte(text[i].unicode(), *page) : 0;
            if (byte < 0) {
                encoded.bytes.clear();
                encoded.unfitAt = i;
                encoded.unfitLine = 1 + lineBreakCount(text.first(i));
                return encoded;
            }
            encoded.bytes += static_cast<char>(byte);
        }
        return encoded;
    }
    // Code-page output never gets a mark, even when bom is set; here at most the one matching mark
    // is added.
    for (const Bom& mark : kBoms)
        if (bom && mark.encoding == encoding)
            encoded.bytes += mark.bytes;
    if (!isUtf16(encoding)) {
        encoded.bytes += text.toUtf8();
        return encoded;
    }
    encoded.bytes.reserve(encoded.bytes.size() + text.size() * 2);
    for (const QChar c : text)
        appendUtf16(encoded.bytes, c.unicode(), encoding);
    return encoded;
}

namespace {

QString typeInEncoding(const QString& description, TextEncoding encoding)
{
    // The name goes before the last " (", which opens the patterns: "CSV files (*.csv)" becomes
    // "CSV files, UTF-8 (*.csv)". A description without one gets the name at its end.
    const qsizetype patterns = description.lastIndexOf(QStringLiteral(" ("));
    return patterns < 0 ? description + QStringLiteral(", ") + encodingName(encoding)
                        : description.left(patterns) + QStringLiteral(", ") + encodingName(encoding) + description.mid(patterns);
}

QString filterOf(const QString& filter, std::span<const TextEncoding> encodings)
{
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // Parts pair as description and pattern, and a trailing part without a pattern is dropped.
    // Each pair repeats once per encoding, so with six encodings entries 1–6 are the first type
    // and 7–12 the second.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        for (const TextEncoding encoding : encodings)
            out << typeInEncoding(parts[i], encoding) << parts[i + 1];
    return out.join(u'|');
}

} // namespace

QString filterNamingEncoding(const QString& filter, TextEncoding encoding)
{
    return filterOf(filter, std::span<const TextEncoding>(&encoding, 1));
}

QString filterInEncodings(const QString& filter)
{
    return filterOf(filter, kTextEncodings);
}

EncodedFileType encodedFileTypeAt(int filterIndex)
{
    // This reverses filterOf's order; indexes below 1 count as 1. For example, index 8 gives at =
    // 7, type 7/6+1 = 2 and kTextEncodings[1], Windows-1251.
    const int at = std::max(filterIndex, 1) - 1;
    const int count = int(kTextEncodings.size());
    return {at / count + 1, kTextEncodings[size_t(at % count)]};
}

std::optional<DecodedText> decodeAsking(UiService& ui, const QString& caption, const QString& fileName, QByteArrayView bytes)
{
    // Unlike decodeText, this treats NUL as not text, so UTF-16 without a mark fails here and the
    // user is asked.
    DecodedText decoded = decode(bytes, TextEncoding::Utf8, false);
    // A file whose mark declared its encoding is never asked about; its failure goes straight to
    // the error box below.
    if (!decoded.ok() && !decoded.bom) {
        QStringList others;
        for (const TextEncoding encoding : kTextEncodings)
            if (encoding != TextEncoding::Utf8)
                others << encodingName(encoding);
        // The offered default is the first encoding after UTF-8, so a service that returns the
        // default, as the log service does, reads the file as Windows-1251.
        const std::optional<QString> answer = ui.inputBox(caption,
                                                          QStringLiteral("\"%1\" is no UTF-8 text: %2.\nRead it as (%3):")
                                                              .arg(fileName, decoded.fault(), others.join(QStringLiteral(", "))),
                                                          others.front());
        if (!answer)
            return std::nullopt;
        const std::optional<TextEncoding> named = encodingNamed(*answer);
        if (!named) {
            errorBox(ui, caption,
                     QStringLiteral("\"%1\" is not read: \"%2\" is none of %3.")
                         .arg(fileName, *answer, others.join(QStringLiteral(", "))));
            return std::nullopt;
        }
        decoded = decodeText(bytes, *named);
    }
    if (!decoded.ok()) {
        errorBox(ui, caption, QStringLiteral("\"%1\" is not read: %2.").arg(fileName, decoded.fault()));
        return std::nullopt;
    }
    return decoded;
}

} // namespace platform
