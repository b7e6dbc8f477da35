// The MTK-2 codec: codes from the line in any register, and line text encoded in
// output pieces of any size.
#include "fuzz/fuzzinput.h"
#include "link/channel/mtk2.h"

#include <array>
#include <vector>

using namespace vorlink;

namespace {

bool validRegister(unsigned char reg)
{
    return reg == kMtk2Latin || reg == kMtk2Cyrillic || reg == kMtk2Figures;
}

// The text the receiver prints for one character: what its code decodes to in
// the register the encoder chose.
char printedOnce(char ch)
{
    std::vector<unsigned char> codes(2);
    unsigned char reg = kMtk2Unknown;
    const int n = EncodeMtk2(codes, QByteArrayView(&ch, 1), reg);
    unsigned char decodeReg = kMtk2Unknown;
    const QByteArray text = DecodeMtk2(QByteArrayView(reinterpret_cast<const char*>(codes.data()), n), decodeReg);
    return text.back();
}

char printed(char ch)
{
    static const auto table = [] {
        std::array<char, 256> t{};
        for (int b = 1; b < 256; ++b)
            t[static_cast<std::size_t>(b)] = printedOnce(static_cast<char>(b));
        return t;
    }();
    return table[static_cast<unsigned char>(ch)];
}

bool isMarker(char ch)
{
    return ch == '|' || ch == '#' || ch == '&';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const unsigned char startRegister = input.byte();
    const int piece = 1 + input.below(8);
    const QByteArray bytes = input.rest();

    // Decoding: one character per code, the register always a real one afterwards
    // unless it was unknown and no shift came.
    unsigned char reg = startRegister;
    const QByteArray decoded = DecodeMtk2(bytes, reg);
    FUZZ_CHECK(decoded.size() == bytes.size());
    FUZZ_CHECK(validRegister(reg) || reg == startRegister);

    // Encoding the bytes as line text, all at once and in pieces, gives the same codes.
    const qsizetype textLength = bytes.indexOf('\0') >= 0 ? bytes.indexOf('\0') : bytes.size();
    const QByteArrayView text(bytes.constData(), textLength);
    const unsigned char encodeStart = validRegister(startRegister) ? startRegister : static_cast<unsigned char>(kMtk2Unknown);
    std::vector<unsigned char> whole(static_cast<std::size_t>(2 * textLength + 1));
    unsigned char wholeReg = encodeStart;
    qsizetype consumed = -1;
    const int written = EncodeMtk2(whole, text, wholeReg, &consumed);
    FUZZ_CHECK(consumed == textLength);
    FUZZ_CHECK(written >= textLength && written <= 2 * textLength);
    whole.resize(static_cast<std::size_t>(written));
    for (const unsigned char code : whole)
        FUZZ_CHECK(code < kMtk2CodeCount);

    std::vector<unsigned char> pieces;
    unsigned char pieceReg = encodeStart;
    qsizetype at = 0;
    while (at < textLength) {
        std::vector<unsigned char> out(static_cast<std::size_t>(piece));
        qsizetype taken = 0;
        const int n = EncodeMtk2(out, text.sliced(at), pieceReg, &taken);
        FUZZ_CHECK(n > 0 && n <= piece);
        FUZZ_CHECK(taken >= 0 && taken <= textLength - at);
        pieces.insert(pieces.end(), out.begin(), out.begin() + n);
        at += taken;
    }
    FUZZ_CHECK(pieces == whole);
    FUZZ_CHECK(pieceReg == wholeReg);

    // The receiver prints the text as the encoder meant it, with the shifts it
    // added as markers.
    if (!text.contains('|') && !text.contains('#') && !text.contains('&')) {
        unsigned char receiverReg = encodeStart;
        QByteArray printedText = DecodeMtk2(QByteArrayView(reinterpret_cast<const char*>(whole.data()), written), receiverReg);
        printedText.removeIf(isMarker);
        FUZZ_CHECK(printedText.size() == textLength);
        for (qsizetype i = 0; i < textLength; ++i)
            FUZZ_CHECK(printedText[i] == printed(text[i]));
    }
    return 0;
}
