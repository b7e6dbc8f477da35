/*
 * Offers small helpers over 8-bit text: 1-based search with 0 for none, a count of leading ASCII
 * digits, and three-digit numbering.
 */
#include "link/channel/bytetext.h"

#include <cstdio>

namespace vorlink {

qsizetype PosFrom(QByteArrayView text, QByteArrayView part, qsizetype start)
{
    // PosFrom("abcb", "b", 3) searches from index 2 and returns 4.
    if (start < 1 || start > text.size())
        return 0;
    const qsizetype found = text.indexOf(part, start - 1);
    return found < 0 ? 0 : found + 1;
}

int CountLeadingDigits(QByteArrayView text)
{
    int n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    return n;
}

QByteArray FormatNumber3(int n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%03d", n);
    return QByteArray(text);
}

} // namespace vorlink
