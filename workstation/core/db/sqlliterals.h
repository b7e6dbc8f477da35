#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace workstation {

// The one home of SQL literals and identifiers the workstation composes.

// An identifier between backquotes, its backquotes doubled (the access layer's
// mysqlaccess::BacktickedName): database and table names come from settings and
// from the server's own lists, so every one is quoted.
QString quoteIdentifier(const QString& name);
// A text for a single-quoted SQL literal: backslashes and quotes escaped.
QString escapeSqlText(const QString& text);
// A text matched literally by LIKE inside a single-quoted literal: the LIKE
// wildcards and the escape character are escaped, then the literal's own.
QString escapeLikeText(const QString& text);

// Typed and outside texts reach SQL only as hex literals, so the statement
// splitter never sees their quotes or backslashes.

// "0x" and two upper-case hex digits per byte; "''" for no bytes, as "0x" alone
// is no literal.
QString ToSqlHex(QByteArrayView bytes);
// The text in code page 1251, as ToSqlHex.
QString ToSqlHexText(const QString& text);
// A literal for comparisons with code page 1251 columns: "_cp1251 0x…" ("''" when empty).
QString SqlCp1251Literal(const QString& text);

// A database or column name as a quoted identifier (quoteIdentifier); nothing for an empty name.
std::optional<QString> SqlIdentifier(const QString& name);

} // namespace workstation
