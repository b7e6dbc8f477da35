#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace common {

enum class HexDigits { Upper, Lower };

// "0x" and two hexadecimal digits a byte, high nibble first: how binary values
// travel in SQL text. Dumps, the import and the workstation's statements write
// upper-case digits; the data sheet shows and exports lower-case ones, and its text
// files keep them.
void appendHexLiteral(QByteArray& out, QByteArrayView bytes, HexDigits digits = HexDigits::Upper);
QByteArray hexLiteral(QByteArrayView bytes, HexDigits digits = HexDigits::Upper);

} // namespace common
