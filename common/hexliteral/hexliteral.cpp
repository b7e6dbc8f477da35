#include "common/hexliteral/hexliteral.h"

#include <array>
#include <cstring>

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

} // namespace

void appendHexLiteral(QByteArray& out, QByteArrayView bytes, HexDigits digits, HexForm form)
{
    // Both digits of a byte at once: BLOB columns are most of a large dump's text.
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
    for (qsizetype i = 0; i < bytes.size(); ++i, p += 2)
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
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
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
            return false;
        }
        if (end - p <= more)
            return false;
        for (int i = 1; i <= more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        p += more + 1;
    }
    return true;
}

} // namespace common
