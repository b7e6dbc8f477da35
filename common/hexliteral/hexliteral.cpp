#include "common/hexliteral/hexliteral.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace common {
namespace {

using PairTable = std::array<char, 512>;

PairTable pairsOf(const char* digits)
{
    PairTable table{};
    for (int b = 0; b < 256; ++b) {
        table[size_t(2 * b)] = digits[b >> 4];
        table[size_t(2 * b + 1)] = digits[b & 0x0F];
    }
    return table;
}

// The length of the well-formed UTF-8 character a multi-byte lead at p starts, or 0.
inline int utf8CharacterLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char lead = *p;
    int more = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        code = lead & 0x1F;
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        code = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (end - p <= more)
        return 0;
    for (int i = 1; i <= more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return more + 1;
}

// Per byte: 0 to copy, the letter that follows its backslash, or kMultiByte.
constexpr char kMultiByte = 1;
constexpr std::array<char, 256> kEscapes = [] {
    std::array<char, 256> table{};
    table[0] = '0';
    table['\n'] = 'n';
    table['\r'] = 'r';
    table['\\'] = '\\';
    table['\''] = '\'';
    table['"'] = '"';
    table[0x1A] = 'Z';
    for (size_t b = 0x80; b < table.size(); ++b)
        table[b] = kMultiByte;
    return table;
}();

} // namespace

void appendHexLiteral(QByteArray& out, QByteArrayView bytes, HexDigits digits, HexForm form)
{
    // Both digits of a byte at once (sixteen bytes at once where the processor can):
    // BLOB columns are most of a large dump's text.
    static const PairTable upper = pairsOf("0123456789ABCDEF");
    static const PairTable lower = pairsOf("0123456789abcdef");
    const PairTable& pairs = digits == HexDigits::Upper ? upper : lower;
    const qsizetype start = out.size();
    const bool quoted = form == HexForm::Quoted;
    out.resize(start + (quoted ? 3 : 2) + 2 * bytes.size());
    char* p = out.data() + start;
    *p++ = quoted ? 'x' : '0';
    *p++ = quoted ? '\'' : 'x';
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at once: each nibble becomes '0' + n, and 7 (or 39) more past 9
    // to reach the letters; high and low digits are then interleaved.
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i nine = _mm_set1_epi8(9);
    const __m128i zero = _mm_set1_epi8('0');
    const __m128i toLetters = _mm_set1_epi8(char((digits == HexDigits::Upper ? 'A' : 'a') - '9' - 1));
    const auto digitsOf
        = [&](__m128i n) { return _mm_add_epi8(_mm_add_epi8(n, zero), _mm_and_si128(_mm_cmpgt_epi8(n, nine), toLetters)); };
    for (; i + 16 <= bytes.size(); i += 16, p += 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i high = digitsOf(_mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        const __m128i low = digitsOf(_mm_and_si128(v, nibble));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi8(high, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), _mm_unpackhi_epi8(high, low));
    }
#endif
    for (; i < bytes.size(); ++i, p += 2)
        std::memcpy(p, &pairs[size_t(2 * in[i])], 2);
    if (quoted)
        *p = '\'';
}

QByteArray hexLiteral(QByteArrayView bytes, HexDigits digits)
{
    QByteArray out;
    appendHexLiteral(out, bytes, digits);
    return out;
}

bool isWellFormedUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8CharacterLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    return true;
}

bool appendBackslashEscaped(QByteArray& out, QByteArrayView bytes, Utf8 check)
{
    // Written straight into out's room for the worst case, one pass over the bytes:
    // the text columns are most of a large dump's work on the client side.
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size());
    char* to = out.data() + start;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = p + bytes.size();
    while (p < end) {
        const char escape = kEscapes[*p];
        if (escape == 0) {
            *to++ = char(*p++);
        } else if (escape != kMultiByte) {
            *to++ = '\\';
            *to++ = escape;
            ++p;
        } else if (check == Utf8::Any) {
            *to++ = char(*p++);
        } else if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            // Two bytes (U+0080 to U+07FF, never overlong): most non-ASCII text.
            to[0] = char(p[0]);
            to[1] = char(p[1]);
            to += 2;
            p += 2;
        } else {
            const int length = utf8CharacterLength(p, end);
            if (length == 0) {
                out.resize(start);
                return false;
            }
            std::memcpy(to, p, size_t(length));
            to += length;
            p += length;
        }
    }
    out.resize(to - out.constData());
    return true;
}

} // namespace common
