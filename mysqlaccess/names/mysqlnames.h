#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace mysqlaccess {

// How a name goes into a MySQL statement, for every statement builder of the
// tree (the access layer, Quarim's reports, the import plug-in, the workstation).

// The words the server reserves (MariaDB), lower case and sorted: as names they
// must be quoted.
const QStringList& ServerReservedWords();

// The name between backticks, a backtick inside doubled: the server reads any
// name so. Builders that do not know the reserved words quote every name this way.
QString BacktickedName(const QString& name);

// Whether the server would misread the name bare: a character outside 0-9, A-Z,
// a-z and "_", a leading digit ("1e5" is a number), a word the server reserves or
// one of `moreReserved` (any case). An empty name needs nothing.
bool NameNeedsQuotes(const QString& name, const QStringList& moreReserved = {});

// The name bare where the server reads it so, else BacktickedName.
QString QuotedName(const QString& name, const QStringList& moreReserved = {});

// The one reader of a quoted name in a statement the server wrote or a user typed.
// Past the quote that closes the name quoted at `from` (the quote is the character
// there, a backtick or, under ANSI_QUOTES, a double quote; doubled inside it stands
// for itself); -1 when the text ends inside the name or no quote stands at `from`.
qsizetype QuotedNameEnd(QStringView text, qsizetype from);
qsizetype QuotedNameEnd(QByteArrayView text, qsizetype from);
// The name quoted from `from` to `end` (as QuotedNameEnd gives it), as the server reads it.
QString UnquotedName(QStringView text, qsizetype from, qsizetype end);

} // namespace mysqlaccess
