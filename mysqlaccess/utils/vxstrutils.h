#pragma once

#include "mysqlaccess/utils/vxstringlist.h"

#include <QString>
#include <QStringList>

// Word, piece and delimited-line helpers of the data sheet and the access layer.

// A blank or a control character (code 1 to 32); NUL is neither.
bool IsBlankOrControl(QChar c);

inline QString IIF(bool flag, const QString& a, const QString& b)
{
    return flag ? a : b;
}

// The n-th maximal run (counted from 1) of characters that are not among
// delimiters; empty when there are fewer words or n is 0.
QString ExtractWordN(int n, const QString& text, const QString& delimiters);

// The n-th piece of text cut at separator (n of 1 or less gives the first);
// empty for an empty text or separator, or when a piece is missing.
QString ExtractPiece(const QString& text, const QString& separator, int n);
inline QString ExtractPieceN(int n, const QString& text, const QString& separator)
{
    return ExtractPiece(text, separator, n);
}

// The text before its first NUL character (all of it when it has none).
inline QString CutAtZero(const QString& text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

// 0-9, a-f, A-F only: SQL and SET texts take no other digits.
inline bool IsAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Not empty and only '+', '-' and the digits 0 to 9.
bool IsIntStr(const QString& text);

// Replaces the list's items by the values of one line of delimited text. quote
// and delimiter match a single character of the line each; an empty quote means no
// value is quoted. A quoted value ends at the first quote directly followed by
// the delimiter (doubled quotes inside stay doubled); an unquoted one at the next
// delimiter or control character. Leading blanks of a value are dropped, trailing
// ones kept, and every delimiter with nothing after it gives an empty value.
void SplitDelimitedLine(QStringList& list, const QString& line, const QString& quote, const QString& delimiter);
