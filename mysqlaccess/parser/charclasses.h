#pragma once

#include <QChar>

// Character classes of the SQL scanner.

// A blank or a control character (code 1 to 32); NUL is neither.
inline bool IsBlankOrControl(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

// 0-9, a-f, A-F only: SQL texts take no other digits.
inline bool IsAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
