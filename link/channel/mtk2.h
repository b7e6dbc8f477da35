#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <span>

// MTK-2, the 5-bit telegraph code: ITA2 with a third, Cyrillic register. Each
// caller keeps its own register state per direction.
namespace vorlink {

enum Mtk2Register : unsigned char {
    kMtk2Latin = 0,
    kMtk2Cyrillic = 1,
    kMtk2Figures = 2,
    kMtk2Unknown = 0xFF, // forces a shift before the first character
};

inline constexpr unsigned char kMtk2ShiftCyrillic = 0;
inline constexpr unsigned char kMtk2ShiftFigures = 27;
inline constexpr unsigned char kMtk2ShiftLatin = 31;
inline constexpr unsigned char kMtk2CodeCount = 32;
// What an invalid code decodes to.
inline constexpr char kMtk2Invalid = '\xB1';

// Encodes line text (code page 866, ending at its first zero byte) into at most
// out.size() codes. reg is the register the receiver is in and is left at the
// register after the last code. consumed receives the bytes of text taken: a
// character whose shift fitted but which itself did not is left for the next
// call, which then needs no shift.
int EncodeMtk2(std::span<unsigned char> out, QByteArrayView text, unsigned char& reg, qsizetype* consumed = nullptr);

// Decodes codes into line text; shift codes appear as their markers "|", "#",
// "&". Codes outside 0..31 give kMtk2Invalid. An unknown register reads letters
// as Latin until the first shift.
QByteArray DecodeMtk2(QByteArrayView codes, unsigned char& reg);

} // namespace vorlink
