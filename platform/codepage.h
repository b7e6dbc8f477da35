#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace platform {

// The single-byte code pages the programs' files, tables, wire and printers use.
enum class CodePage { Cp1251, Cp866, Koi8r };

QString toUnicode(QByteArrayView bytes, CodePage codePage);
// Characters the code page cannot hold become '?'.
QByteArray fromUnicode(QStringView text, CodePage codePage);
// Byte-for-byte transcoding between two code pages through the same tables.
QByteArray recode(QByteArrayView bytes, CodePage from, CodePage to);
// One byte through the tables; 0 when the character has no place in the target.
char16_t byteToUnicode(unsigned char byte, CodePage codePage);
int unicodeToByte(char16_t ch, CodePage codePage); // -1 when unmappable

// The printer and shift-document byte tables. 866 and KOI8-R map onto each other
// as permutations (the eight characters one lacks swap with the eight the other
// lacks); towards and from 1251 only ASCII, the Cyrillic letters, Ё, ё, № and ¤
// keep a place, every other byte becomes 0x00. Equal code pages map identically.
using ByteTable = std::array<unsigned char, 256>;
const ByteTable& recodeTable(CodePage from, CodePage to);

// Translates length bytes from source into target (may be the same buffer) by
// code page letters, case-insensitive: 'D' 866, 'K' KOI8-R, 'W' 1251. Pairs
// without their own table (W to D, a letter with itself, unknown letters) use
// 1251 to 866. Zero bytes are translated like any other. Always returns 0.
int32_t RecodeText(char from, char to, const char* source, char* target, int32_t length);

} // namespace platform
