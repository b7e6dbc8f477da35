#pragma once

#include <QString>
#include <QStringList>

namespace ilquent {

// The words a target identifier is quoted for, as one comma text in alphabetical order.
extern const char* const kImportReservedWordsText;

// The words of kImportReservedWordsText, sorted, without duplicates.
const QStringList& ImportReservedWords();

// An identifier as it goes into a statement: mysqlaccess::QuotedName, with the
// words above reserved too.
QString QuoteIdent(const QString& identifier);

// Why MySQL refuses a name for a table, column or index (empty, longer than 64
// characters, a NUL, a character beyond U+FFFF, a blank at the end); empty when
// it takes it.
QString IdentifierProblem(const QString& name);

inline QString SpaceBefore(const QString& text)
{
    return QLatin1Char(' ') + text;
}
inline QString SpaceAfter(const QString& text)
{
    return text + QLatin1Char(' ');
}
inline QString SpaceAround(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}
inline QString InParentheses(const QString& text)
{
    return QLatin1Char('(') + text + QLatin1Char(')');
}

} // namespace ilquent
