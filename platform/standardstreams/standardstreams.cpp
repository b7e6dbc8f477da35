/*
 * Writes one line to standard output or error, byte by byte, and ends it with a line feed and a
 * flush. Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
 */
#include "platform/standardstreams/standardstreams.h"

#include <cstdio>

namespace platform {

void writeStandardLine(StandardStream stream, std::string_view line)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::FILE* const out = stream == StandardStream::Output ? stdout : stderr;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            std::fputc(c, out);
            continue;
        }
        const char* const named = byte == '\n' ? "\\n"
            : byte == '\r'                     ? "\\r"
            : byte == '\t'                     ? "\\t"
            : byte == 0                        ? "\\0"
                                               : nullptr;
        if (named) {
            std::fputs(named, out);
            continue;
        }
        // For example, byte 0x1B becomes \x1b and 0x7F becomes \x7f.
        const char hex[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF], '\0'};
        std::fputs(hex, out);
    }
    std::fputc('\n', out);
    // The flush makes the line appear at once, even when the stream is buffered.
    std::fflush(out);
}

} // namespace platform
