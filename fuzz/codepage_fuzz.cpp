// The code-page converters (1251, 866, KOI8-R) over any bytes and any text.
#include "fuzz/fuzzinput.h"
#include "platform/codepage.h"

using namespace platform;

namespace {

constexpr CodePage kPages[] = {CodePage::Cp1251, CodePage::Cp866, CodePage::Koi8r};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = fuzz::utf16(bytes);
    for (const CodePage page : kPages) {
        // One character per byte, and back to the same byte wherever the byte has a character.
        const QString wide = toUnicode(bytes, page);
        FUZZ_CHECK(wide.size() == bytes.size());
        const QByteArray back = fromUnicode(wide, page);
        FUZZ_CHECK(back.size() == bytes.size());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0 || byteToUnicode(byte, page) != 0)
                FUZZ_CHECK(back[i] == bytes[i]);
            else
                FUZZ_CHECK(wide[i] == u'?');
        }

        // Text: never more bytes than characters; a character either survives or becomes '?'.
        const QByteArray narrow = fromUnicode(text, page);
        FUZZ_CHECK(narrow.size() <= text.size());
        const QString again = toUnicode(narrow, page);
        if (narrow.size() == text.size()) {
            for (qsizetype i = 0; i < text.size(); ++i)
                FUZZ_CHECK(again[i] == text[i] || narrow[i] == '?');
        }

        for (const CodePage to : kPages) {
            const QByteArray recoded = recode(bytes, page, to);
            FUZZ_CHECK(recoded.size() == bytes.size());
        }
    }
    // The Cyrillic letters are in all three pages, so they survive any trip.
    const QByteArray koi = recode(recode(bytes, CodePage::Cp1251, CodePage::Cp866), CodePage::Cp866, CodePage::Koi8r);
    const QByteArray home = recode(koi, CodePage::Koi8r, CodePage::Cp1251);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char16_t ch = byteToUnicode(static_cast<unsigned char>(bytes[i]), CodePage::Cp1251);
        if (ch >= u'\u0410' && ch <= u'\u044F')
            FUZZ_CHECK(home[i] == bytes[i]);
    }
    return 0;
}
