// A file's bytes read as text in the encoding its first byte picks: what reads is
// written back to the same bytes in the encoding read (its mark included), and what
// does not names a byte of the file and a line.
#include "fuzz/fuzzinput.h"
#include "platform/textencoding.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const auto& encodings = kTextEncodings;
    const TextEncoding chosen = encodings[input.byte() % encodings.size()];
    const QByteArray bytes = input.rest();
    const DecodedText decoded = decodeText(bytes, chosen);
    if (!decoded.ok()) {
        FUZZ_CHECK(decoded.text.isEmpty());
        FUZZ_CHECK(decoded.badOffset >= 0 && decoded.badOffset < bytes.size());
        FUZZ_CHECK(decoded.badByte == static_cast<unsigned char>(bytes[decoded.badOffset]));
        FUZZ_CHECK(decoded.badLine >= 1 && decoded.badLine <= bytes.count('\n') + bytes.count('\r') + 1);
        return 0;
    }
    const EncodedText again = encodeText(decoded.text, decoded.encoding, decoded.bom);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again.bytes == bytes);
    return 0;
}
