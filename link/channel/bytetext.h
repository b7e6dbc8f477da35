#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace vorlink {

// Searching and numbering in 8-bit line text.

// 1-based position of the first occurrence of part at or after the 1-based
// position start; 0 when there is none.
qsizetype PosFrom(QByteArrayView text, QByteArrayView part, qsizetype start);
int CountLeadingDigits(QByteArrayView text);
// "%03d": 7 gives "007".
QByteArray FormatNumber3(int n);

} // namespace vorlink
