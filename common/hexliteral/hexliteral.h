#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace common {

enum class HexDigits { Upper, Lower };
// 0x… or x'…': servers since 4.1 read both alike, and the command-line client takes
// the quoted digits as one string where it tests each digit of 0x… for the
// statement's end (a third of its time reloading a large dump).
enum class HexForm { ZeroX, Quoted };

// "0x" and two hexadecimal digits a byte, high nibble first: how binary values
// travel in SQL text. Dumps, the import and the workstation's statements write
// upper-case digits; the data sheet shows and exports lower-case ones, and its text
// files keep them.
void appendHexLiteral(QByteArray& out, QByteArrayView bytes, HexDigits digits = HexDigits::Upper, HexForm form = HexForm::ZeroX);
QByteArray hexLiteral(QByteArrayView bytes, HexDigits digits = HexDigits::Upper);

// Whether BYTES are well-formed UTF-8 (no stray or overlong sequences, surrogates or
// code points above U+10FFFF): text that may go into a script as a quoted string
// rather than in hex, the script staying UTF-8 throughout.
bool isWellFormedUtf8(QByteArrayView bytes);

enum class Utf8 { Any, WellFormed };
// BYTES as the inside of a quoted string for a server that takes backslash escapes
// (NUL, LF, CR, backslash, both quotes and Ctrl-Z escaped, as the client library
// escapes UTF-8 text), appended to out. With Utf8::WellFormed, text that is not
// well-formed UTF-8 appends nothing and gives false, in the same single pass.
[[nodiscard]] bool appendBackslashEscaped(QByteArray& out, QByteArrayView bytes, Utf8 check);

} // namespace common
