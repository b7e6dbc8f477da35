#pragma once

#include <QHash>
#include <QString>

namespace mysqlaccess {

// The CHECK expression of each column that has one, by column name, read from
// the server's SHOW CREATE TABLE text (a column's own CHECK is listed with the
// column there and nowhere else). Quoted names and texts may hold anything,
// line breaks, parentheses and the word CHECK included.
QHash<QString, QString> ColumnChecks(const QString& createTable);

// Whether a character opens a quoted text: ', " or `.
bool IsQuote(QChar c);
// Past the quoted text whose quote character is at `from`, past its closing quote:
// a doubled quote or (in strings) a backslash escapes.
qsizetype SkipQuoted(const QString& text, qsizetype from);

} // namespace mysqlaccess
