#pragma once

#include <QByteArray>
#include <QString>

namespace vorlink {

// Cutting pieces off the editor's cipher block (code page 866 with markers) for
// the telegram text or the signature. Each returns the piece cut, or nothing
// when the block is too short for the cut.
QByteArray CutFirstCharacter(QByteArray& block);
// Up to and including the first line feed before the last character (the whole block without one).
QByteArray CutFirstLine(QByteArray& block);
QByteArray CutLastCharacter(QByteArray& block);
// After the last line feed before the last character (the whole block without one).
QByteArray CutLastLine(QByteArray& block);
// A cut piece as it goes into a memo: as the view shows it with markers, or
// without any marker when the view hides the registers.
QString MovedCipherText(const QByteArray& piece, bool showRegisters);

} // namespace vorlink
