#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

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

} // namespace platform
