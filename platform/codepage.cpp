/*
 * Converts bytes between three Cyrillic single-byte code pages and UTF-16, using tables built once
 * per page from iconv. It then derives byte-to-byte recode tables for every pair of pages.
 * toUnicode and fromUnicode use the per-page tables. recode goes through Unicode, while RecodeText
 * applies a precomputed 256-entry table chosen by page letters. All tables are function-local
 * statics built on first use, and C++ makes their initialization thread-safe. A byte with no
 * counterpart becomes '?' on the Unicode path and 0 in the byte tables.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

const char* iconvName(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Cp1251:
        return "CP1251";
    case CodePage::Cp866:
        return "CP866";
    case CodePage::Koi8r:
        return "KOI8-R";
    }
    // An enum value outside the three cases falls back to CP1251, as table() and pageIndex() also
    // do.
    return "CP1251";
}

// Both directions of one code page, built once from glibc's converters.
struct Table {
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> fromWide;

    explicit Table(CodePage codePage)
    {
        // NUL is mapped both ways up front. The loop starts at 1, so a 0 left in toWide marks a
        // byte with no character.
        fromWide.emplace(0, 0);
        iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage));
        // If iconv lacks the page, toWide stays all zero and fromWide holds only NUL, so every
        // other byte or character converts to '?'.
        if (cd == iconv_t(-1))
            return;
        for (int b = 1; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[4] = {};
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            // Resets the converter's shift state before each single-byte conversion, so one byte's
            // result cannot affect the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Only an output of exactly two bytes (outLeft going from 4 to 2) is kept, that is,
            // one UTF-16 unit; a failure or a surrogate pair leaves the byte unmapped.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 2) {
                toWide[b] = char16_t(out[0] | (out[1] << 8));
                // emplace keeps the first entry, so when two bytes give the same character,
                // fromWide maps it back to the lower byte.
                fromWide.emplace(toWide[b], static_cast<unsigned char>(b));
            }
        }
        iconv_close(cd);
    }
};

// Each built at its first use: a program that never meets a code page loads
// no converter for it.
const Table& table(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Cp866: {
        static const Table cp866(CodePage::Cp866);
        return cp866;
    }
    case CodePage::Koi8r: {
        static const Table koi8r(CodePage::Koi8r);
        return koi8r;
    }
    case CodePage::Cp1251:
        break;
    }
    static const Table cp1251(CodePage::Cp1251);
    return cp1251;
}

} // namespace

char16_t byteToUnicode(unsigned char byte, CodePage codePage)
{
    return table(codePage).toWide[byte];
}

int unicodeToByte(char16_t ch, CodePage codePage)
{
    const auto& map = table(codePage).fromWide;
    const auto it = map.find(ch);
    return it == map.end() ? -1 : it->second;
}

QString toUnicode(QByteArrayView bytes, CodePage codePage)
{
    const Table& t = table(codePage);
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t ch = t.toWide[static_cast<unsigned char>(bytes[i])];
        // A zero from the table means no mapping, unless the source byte itself was 0, which stays
        // NUL.
        out[i] = ch || !bytes[i] ? QChar(ch) : QChar(u'?');
    }
    return text;
}

QByteArray fromUnicode(QStringView text, CodePage codePage)
{
    const auto& map = table(codePage).fromWide;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is one '?', not one per half.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            bytes += '?';
            ++i;
            continue;
        }
        const auto it = map.find(text[i].unicode());
        // A character missing from the page, a lone surrogate among them, becomes '?'.
        bytes += it == map.end() ? '?' : static_cast<char>(it->second);
    }
    return bytes;
}

namespace {

// The characters that 866 and KOI8-R lack in each other, paired 866 byte to KOI8-R byte.
constexpr std::pair<unsigned char, unsigned char> kDosKoiSwaps[] = {
    {0xF2, 0x98}, {0xF3, 0x99}, {0xF4, 0x93}, {0xF5, 0x9B}, {0xF6, 0x97}, {0xF7, 0x9D}, {0xFC, 0xBF}, {0xFD, 0x9F},
};

bool keptTowardsWin(char16_t ch)
{
    // Cyrillic А through я plus four more characters; in conversions involving CP1251, only these
    // are carried and any other high byte stays 0.
    return (ch >= u'\u0410' && ch <= u'\u044F') || ch == u'Ё' || ch == u'ё' || ch == u'№' || ch == u'¤';
}

ByteTable buildTable(CodePage from, CodePage to)
{
    ByteTable t{};
    // The same page on both sides gives the identity table; otherwise every byte starts at 0,
    // meaning no counterpart.
    for (int b = 0; b < 256; ++b)
        t[b] = from == to ? static_cast<unsigned char>(b) : 0;
    if (from == to)
        return t;
    // True only between CP866 and KOI8-R, in either direction.
    const bool dosKoi = from != CodePage::Cp1251 && to != CodePage::Cp1251;
    for (int b = 0; b < 256; ++b) {
        // ASCII passes through unchanged in every pair.
        if (b < 0x80) {
            t[b] = static_cast<unsigned char>(b);
            continue;
        }
        const char16_t ch = byteToUnicode(static_cast<unsigned char>(b), from);
        if (!dosKoi && !keptTowardsWin(ch))
            continue;
        const int mapped = unicodeToByte(ch, to);
        // mapped > 0 skips both -1 (missing from the target page) and 0, so such bytes stay 0.
        if (mapped > 0)
            t[b] = static_cast<unsigned char>(mapped);
    }
    if (dosKoi) {
        // The fixed pairs override whatever the Unicode round trip gave, applied forward or
        // reversed according to the direction.
        for (const auto& [dos, koi] : kDosKoiSwaps) {
            if (from == CodePage::Cp866)
                t[dos] = koi;
            else
                t[koi] = dos;
        }
    } else if (from == CodePage::Koi8r || to == CodePage::Koi8r) {
        // № and ¤ have no KOI8-R place of their own: they sit where the swaps put them.
        constexpr std::pair<char16_t, unsigned char> kOnKoi[] = {{u'№', 0xBF}, {u'¤', 0x9F}};
        for (const auto& [ch, koi] : kOnKoi) {
            // This branch runs only when CP1251 is one side, so win is the character's CP1251
            // position.
            const auto win = static_cast<unsigned char>(unicodeToByte(ch, CodePage::Cp1251));
            if (from == CodePage::Koi8r)
                t[koi] = win;
            else
                t[win] = koi;
        }
    }
    return t;
}

int pageIndex(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Cp866:
        return 0;
    case CodePage::Koi8r:
        return 1;
    case CodePage::Cp1251:
        break;
    }
    return 2;
}

} // namespace

const ByteTable& recodeTable(CodePage from, CodePage to)
{
    static const CodePage pages[] = {CodePage::Cp866, CodePage::Koi8r, CodePage::Cp1251};
    static const auto tables = [] {
        // Nine tables indexed from * 3 + to, all built on the first call.
        std::array<ByteTable, 9> all{};
        for (int f = 0; f < 3; ++f)
            for (int t = 0; t < 3; ++t)
                all[f * 3 + t] = buildTable(pages[f], pages[t]);
        return all;
    }();
    // For example, KOI8-R to CP866 is index 1 * 3 + 0 = 3.
    return tables[pageIndex(from) * 3 + pageIndex(to)];
}

int32_t RecodeText(char from, char to, const char* source, char* target, int32_t length)
{
    // Null pointers or a length of zero or less change nothing; the function returns 0 on every
    // path.
    if (!source || !target || length <= 0)
        return 0;
    const auto page = [](char letter) -> int {
        switch (letter) {
        case 'D':
        case 'd':
            return 0;
        case 'K':
        case 'k':
            return 1;
        case 'W':
        case 'w':
            return 2;
        default:
            return -1;
        }
    };
    static const CodePage pages[] = {CodePage::Cp866, CodePage::Koi8r, CodePage::Cp1251};
    const int f = page(from);
    const int t = page(to);
    const bool ownTable = f >= 0 && t >= 0 && f != t && !(f == 2 && t == 0);
    const ByteTable& table = ownTable ? recodeTable(pages[f], pages[t]) : recodeTable(CodePage::Cp1251, CodePage::Cp866);
    // target must hold length bytes. source and target may be the same buffer, since each byte is
    // read before its place is written.
    for (int32_t i = 0; i < length; ++i)
        target[i] = static_cast<char>(table[static_cast<unsigned char>(source[i])]);
    return 0;
}

QByteArray recode(QByteArrayView bytes, CodePage from, CodePage to)
{
    // The same page returns a copy without touching the tables; otherwise text goes through
    // UTF-16, so a character missing from the target page becomes '?'.
    if (from == to)
        return bytes.toByteArray();
    return fromUnicode(toUnicode(bytes, from), to);
}

} // namespace platform
