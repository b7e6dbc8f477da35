/*
 * Converts between line text and 5-bit MTK-2 codes through one decode table of three register
 * columns. Encoding uses a 256-entry table built once by inverting those columns, then patched
 * with register-free codes, case folding and substitutes. Both directions take the caller's
 * register by reference and leave it where the last code put it, so successive calls in one
 * direction must share one register variable.
 */
#include "link/channel/mtk2.h"

#include <array>

namespace vorlink {
namespace {

// Columns Latin, Cyrillic (code page 866), figures.
constexpr char kDecode[3][kMtk2CodeCount] = {
    {'|', 'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R', 'J', 'N', 'F', 'C', 'K',
     'T', 'Z', 'L',  'W', 'H', 'Y', 'P', 'Q', 'O',  'B', 'G', '#', 'M', 'X', 'V', '&'},
    {'|',    '\x85', '\n',   '\x80', ' ',    '\x91', '\x88', '\x93', '\r',   '\x84', '\x90',
     '\x89', '\x8D', '\x94', '\x96', '\x8A', '\x92', '\x87', '\x8B', '\x82', '\x95', '\x9B',
     '\x8F', '\x9F', '\x8E', '\x81', '\x83', '#',    '\x8C', '\x9C', '\x86', '&'},
    {'|', '3', '\n', '-', ' ',    '\'', '8', '7', '\r', '\x05', '4',    '\x9E', ',', '\x9D', ':', '(',
     '5', '+', ')',  '2', '\x99', '6',  '0', '1', '9',  '?',    '\x98', '#',    '.', '/',    '=', '&'},
};

// Marks an entry that is sent whatever the register; it differs from all three registers and from
// kMtk2Unknown, so it never matches the caller's register.
constexpr unsigned char kNoRegister = 0xFE;

// What a byte encodes to: the register it needs and its code there. A byte that no column holds
// keeps these defaults.
struct EncodeEntry {
    unsigned char reg = kMtk2Figures;
    unsigned char code = 28; // '.' stands in for what the code cannot carry
};

using EncodeTable = std::array<EncodeEntry, 256>;

// Later columns overwrite earlier ones for a byte found in several, and each patch below runs
// after what it overrides.
EncodeTable buildEncodeTable()
{
    EncodeTable table{};
    for (unsigned char reg = kMtk2Latin; reg <= kMtk2Figures; ++reg) {
        for (unsigned char code = 0; code < kMtk2CodeCount; ++code) {
            const auto byte = static_cast<unsigned char>(kDecode[reg][code]);
            table[byte] = {reg, code};
        }
    }
    // Register-free codes and the stand-ins for CR and LF.
    const std::pair<char, unsigned char> free[] = {
        {'|', kMtk2ShiftCyrillic}, {'\n', 2}, {' ', 4}, {'\r', 8}, {'#', kMtk2ShiftFigures},
        {'&', kMtk2ShiftLatin},    {'<', 8},  {'>', 2},
    };
    for (const auto& [byte, code] : free)
        table[static_cast<unsigned char>(byte)] = {kNoRegister, code};
    // Lower case folds to upper case.
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = table[c - 'a' + 'A'];
    for (int c = 0xA0; c <= 0xAF; ++c)
        table[c] = table[c - 0xA0 + 0x80];
    for (int c = 0xE0; c <= 0xEF; ++c)
        table[c] = table[c - 0xE0 + 0x90];
    table[static_cast<unsigned char>('"')] = {kMtk2Figures, 5};
    table[static_cast<unsigned char>('`')] = {kMtk2Figures, 5};
    table[0x9A] = {kMtk2Figures, 5};  // Ъ as the apostrophe
    table[0x97] = {kMtk2Figures, 10}; // Ч as the figure 4
    // Copied after the two overrides above, because the folding loop ran before them and had
    // copied these bytes' old entries.
    table[0xEA] = table[0x9A];
    table[0xE7] = table[0x97];
    return table;
}

// Built once, on first use.
const EncodeTable& encodeTable()
{
    static const EncodeTable table = buildEncodeTable();
    return table;
}

// Only called with 0..2; any register other than Latin and Cyrillic gets the figures shift.
unsigned char shiftCode(unsigned char reg)
{
    switch (reg) {
    case kMtk2Latin:
        return kMtk2ShiftLatin;
    case kMtk2Cyrillic:
        return kMtk2ShiftCyrillic;
    default:
        return kMtk2ShiftFigures;
    }
}

} // namespace

int EncodeMtk2(std::span<unsigned char> out, QByteArrayView text, unsigned char& reg, qsizetype* consumed)
{
    const EncodeTable& table = encodeTable();
    size_t written = 0;
    qsizetype taken = 0;
    // Stops at the end of text, at its first zero byte or when the output is full, whichever comes
    // first.
    while (taken < text.size() && text[taken] != '\0' && written < out.size()) {
        const EncodeEntry entry = table[static_cast<unsigned char>(text[taken])];
        // Shift markers, space, CR and LF go out as they are; a marker also moves reg, just as it
        // will move the receiver.
        if (entry.reg == kNoRegister) {
            out[written++] = entry.code;
            if (entry.code == kMtk2ShiftCyrillic)
                reg = kMtk2Cyrillic;
            else if (entry.code == kMtk2ShiftFigures)
                reg = kMtk2Figures;
            else if (entry.code == kMtk2ShiftLatin)
                reg = kMtk2Latin;
        } else if (entry.reg != reg) {
            out[written++] = shiftCode(entry.reg);
            reg = entry.reg;
            // Example: one free slot, register Latin, text "1". The figures shift is written and
            // reg becomes figures, but nothing is consumed, so the next call writes the '1' alone.
            if (written == out.size())
                break; // the character goes first in the next call
            out[written++] = entry.code;
        } else {
            out[written++] = entry.code;
        }
        ++taken;
    }
    if (consumed)
        *consumed = taken;
    return static_cast<int>(written);
}

QByteArray DecodeMtk2(QByteArrayView codes, unsigned char& reg)
{
    QByteArray text;
    text.reserve(codes.size());
    for (const char ch : codes) {
        const auto code = static_cast<unsigned char>(ch);
        if (code == kMtk2ShiftLatin)
            reg = kMtk2Latin;
        else if (code == kMtk2ShiftCyrillic)
            reg = kMtk2Cyrillic;
        else if (code == kMtk2ShiftFigures)
            reg = kMtk2Figures;
        // The register changes before the lookup, but each shift code reads the same marker in
        // every column. A register outside 0..2 reads the Latin column yet is left as it is.
        if (code >= kMtk2CodeCount)
            text.append(kMtk2Invalid);
        else
            text.append(kDecode[reg <= kMtk2Figures ? reg : static_cast<unsigned char>(kMtk2Latin)][code]);
    }
    return text;
}

} // namespace vorlink
