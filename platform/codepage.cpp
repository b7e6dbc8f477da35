#include "platform/codepage.h"

#include <iconv.h>

#include <array>
#include <unordered_map>

namespace platform {
namespace {

const char* iconvName(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Cp1251: return "CP1251";
    case CodePage::Cp866: return "CP866";
    case CodePage::Koi8r: return "KOI8-R";
    }
    return "CP1251";
}

// Both directions of one code page, built once from glibc's converters.
struct Table {
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> fromWide;

    explicit Table(CodePage codePage)
    {
        fromWide.emplace(0, 0);
        iconv_t cd = iconv_open("UTF-16LE", iconvName(codePage));
        if (cd == iconv_t(-1))
            return;
        for (int b = 1; b < 256; ++b) {
            char in = static_cast<char>(b);
            unsigned char out[4] = {};
            char* inPtr = &in;
            char* outPtr = reinterpret_cast<char*>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == 2) {
                toWide[b] = char16_t(out[0] | (out[1] << 8));
                fromWide.emplace(toWide[b], static_cast<unsigned char>(b));
            }
        }
        iconv_close(cd);
    }
};

const Table& table(CodePage codePage)
{
    static const Table cp1251(CodePage::Cp1251);
    static const Table cp866(CodePage::Cp866);
    static const Table koi8r(CodePage::Koi8r);
    switch (codePage) {
    case CodePage::Cp866: return cp866;
    case CodePage::Koi8r: return koi8r;
    case CodePage::Cp1251: break;
    }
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
        bytes += it == map.end() ? '?' : static_cast<char>(it->second);
    }
    return bytes;
}

QByteArray recode(QByteArrayView bytes, CodePage from, CodePage to)
{
    if (from == to)
        return bytes.toByteArray();
    return fromUnicode(toUnicode(bytes, from), to);
}

} // namespace platform
