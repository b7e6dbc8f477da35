/*
 * Converts text between Windows (code page 1251 or UTF-16) and the line's code page 866, and
 * strips marker characters from line text. Byte-for-byte recoding uses two 256-entry tables built
 * once from the platform's code pages. WideToOem and OemToWide map characters directly, range by
 * range, and can translate the line-break and answer-back markers. The stripping functions all
 * share one copy loop that differs only in which bytes it drops.
 */
#include "link/channel/linetext.h"

#include "platform/codepage.h"

#include <array>

namespace vorlink {
namespace {

using ByteTable = std::array<unsigned char, 256>;

// Built on the code pages of the platform, the same tables the workstation's
// raw printing recodes with. A character the target code page lacks is pinned
// to kUnmappable rather than to a look-alike: the old best-fit tables turned
// box drawing into '|' and guillemets into '<' '>', which the line reads as
// register and line-break markers.
ByteTable buildTable(platform::CodePage from, platform::CodePage to)
{
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        const char16_t wide = platform::byteToUnicode(static_cast<unsigned char>(b), from);
        // A nonzero byte that decodes to 0 has no character in the source code page, so it is
        // treated as unmappable instead of being sent to the target's byte for 0.
        const int target = (wide == 0 && b != 0) ? -1 : platform::unicodeToByte(wide, to);
        table[b] = target < 0 ? static_cast<unsigned char>(kUnmappable) : static_cast<unsigned char>(target);
    }
    return table;
}

const ByteTable& ansiToOemTable()
{
    // A function-local static, so the table is built on first use and shared by every later call.
    static const ByteTable table = buildTable(platform::CodePage::Cp1251, platform::CodePage::Cp866);
    return table;
}

const ByteTable& oemToAnsiTable()
{
    static const ByteTable table = buildTable(platform::CodePage::Cp866, platform::CodePage::Cp1251);
    return table;
}

QByteArray mapBytes(QByteArrayView text, const ByteTable& table)
{
    // Each input byte gives exactly one output byte, so positions in the recoded text match the
    // original.
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(table[static_cast<unsigned char>(text[i])]);
    return out;
}

// Armenian and Georgian letters share the few free bytes of code page 866.
constexpr std::array<unsigned char, 38> kNationalLetters = {
    0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAF, 0xE2, 0xE4, 0xE6, 0xE7, 0xE8, 0xE9,
    0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFC, 0xFD, 0xFE,
};
constexpr char16_t kArmenianCapitalFirst = 0x0531;
constexpr char16_t kArmenianCapitalLast = 0x0556;
constexpr char16_t kArmenianSmallFirst = 0x0561;
constexpr char16_t kArmenianSmallLast = 0x0586;
constexpr char16_t kGeorgianFirst = 0x10D0;
constexpr char16_t kGeorgianLast = 0x10F0;
constexpr char16_t kPlusMinus = 0x00B1;
constexpr char kPlusMinusByte = '\xB1';

} // namespace

unsigned char ansiToOemByte(unsigned char byte)
{
    return ansiToOemTable()[byte];
}

unsigned char oemToAnsiByte(unsigned char byte)
{
    return oemToAnsiTable()[byte];
}

QByteArray AnsiToOem(QByteArrayView text)
{
    return mapBytes(text, ansiToOemTable());
}

QByteArray OemToAnsi(QByteArrayView text)
{
    return mapBytes(text, oemToAnsiTable());
}

QByteArray WideToOem(QStringView text, bool markers)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // Character 0 is left out of this range, so it falls through to the final branch and
        // becomes a blank.
        if (c >= 0x01 && c <= 0x7F) {
            if (markers) {
                if (c == u'\r' || c == u'\n')
                    continue;
                if (c == u'>')
                    out.append('\n');
                else if (c == u'<')
                    out.append('\r');
                else if (c == u'$')
                    out.append(kEnq);
                else
                    out.append(static_cast<char>(c));
            } else {
                out.append(static_cast<char>(c));
            }
        } else if (c == kPlusMinus) {
            out.append(kPlusMinusByte);
        } else if (c >= 0x0410 && c <= 0x042F) {
            // Small letters fold onto the capitals' bytes: U+0431 gives 0x80 + 1 = 0x81, the same
            // byte as U+0411.
            out.append(static_cast<char>(0x80 + (c - 0x0410)));
        } else if (c >= 0x0430 && c <= 0x044F) {
            out.append(static_cast<char>(0x80 + (c - 0x0430)));
        } else if (c >= kArmenianCapitalFirst && c <= kArmenianCapitalLast) {
            // Capital and small Armenian letters use the same index into kNationalLetters, so both
            // cases of a letter give one byte.
            out.append(static_cast<char>(kNationalLetters[c - kArmenianCapitalFirst]));
        } else if (c >= kArmenianSmallFirst && c <= kArmenianSmallLast) {
            out.append(static_cast<char>(kNationalLetters[c - kArmenianSmallFirst]));
        } else if (c >= kGeorgianFirst && c <= kGeorgianLast) {
            out.append(static_cast<char>(kNationalLetters[c - kGeorgianFirst]));
        } else {
            // Anything not covered above becomes a blank, never kUnmappable.
            out.append(' ');
        }
    }
    return out;
}

QString OemToWide(QByteArrayView text, bool markers)
{
    QString out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // ENQ is tested before the ASCII range so it always comes back as '$', with or without
        // markers, which reverses WideToOem's '$' mapping.
        if (b == 0x05) {
            out.append(u'$');
        } else if (b >= 0x01 && b <= 0x7F) {
            if (markers && b == '\r')
                out.append(u'<');
            else if (markers && b == '\n')
                out.append(u">\r\n");
            else
                out.append(QChar(b));
        } else if (b >= 0x80 && b <= 0x9F) {
            out.append(QChar(char16_t(0x0410 + (b - 0x80))));
        } else if (b >= 0xA0 && b <= 0xAF) {
            out.append(QChar(char16_t(0x0430 + (b - 0xA0))));
        } else if (b >= 0xE0 && b <= 0xEF) {
            // Small letters from р onwards follow the 866 gap at 0xB0..0xDF: 0xE0 gives 0x0440 + 0
            // = U+0440.
            out.append(QChar(char16_t(0x0440 + (b - 0xE0))));
        } else if (b == 0xB1) {
            out.append(QChar(kPlusMinus));
        } else {
            out.append(u' ');
        }
    }
    return out;
}

int LooksLikeOemText(QByteArrayView text)
{
    int oemLetters = 0;  // 0x80..0xAF: upper case and the first small letters in 866
    int ansiLetters = 0; // 0xC0..0xDF: upper case in 1251, box drawing in 866
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b <= 0xAF)
            ++oemLetters;
        else if (b >= 0xC0 && b <= 0xDF)
            ++ansiLetters;
    }
    // A tie counts against code page 866. For example, three bytes in 0x80..0xAF and three in
    // 0xC0..0xDF return 0, while three against one return 3.
    return oemLetters > ansiLetters ? oemLetters : 0;
}

namespace {

template<typename Skip>
qsizetype copySkipping(QByteArray& destination, QByteArrayView source, qsizetype capacity, Skip skip)
{
    destination.clear();
    qsizetype i = 0;
    // A zero byte from the line is text like any other: what the centre sent is kept.
    for (; i < source.size() && destination.size() < capacity - 1; ++i) {
        if (!skip(source[i]))
            destination.append(source[i]);
    }
    // The result is a source index, so it also counts the markers that were skipped. For "#AB"
    // with capacity 2 it returns 2, after "A".
    return i;
}

} // namespace

qsizetype CopyWithoutShiftMarkers(QByteArray& destination, QByteArrayView source, qsizetype capacity)
{
    return copySkipping(destination, source, capacity, isRegisterMarker);
}

QByteArray StripShiftMarkers(QByteArrayView text)
{
    QByteArray out;
    // A capacity of size + 1 is never reached before the source ends, so the whole text is copied.
    copySkipping(out, text, text.size() + 1, isRegisterMarker);
    return out;
}

QByteArray StripAllMarkers(QByteArrayView text)
{
    QByteArray out;
    copySkipping(out, text, text.size() + 1, IsShiftMarker);
    return out;
}

qsizetype StripAllMarkers(QByteArray& destination, QByteArrayView source, qsizetype capacity)
{
    return copySkipping(destination, source, capacity, IsShiftMarker);
}

QByteArray ToOemText(const QString& text)
{
    // Unlike WideToOem, this does no case folding and no marker translation.
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

QByteArray ToAnsiText(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

} // namespace vorlink
