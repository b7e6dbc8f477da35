#pragma once

#include "mysqlaccess/model/createtabletext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QRegularExpression;
class QRegularExpressionMatch;

namespace mysqlaccess {

// A definition as the server gives it ("show create table", "show create
// sequence"), cut into the pieces a dump writes apart.
struct ShownCreate {
    // A table's column list in its parentheses, line breaks as given; empty for a sequence.
    QString columns;
    // What follows the name or the column list, one piece each: "ENGINE=InnoDB",
    // "DEFAULT CHARSET=latin1", "WITH SYSTEM VERSIONING", a sequence's "start",
    // "with", "1"...
    QStringList options;
    // From "PARTITION BY" (or the version comment holding it) to the end.
    QString partitioning;
};

// Empty when the text is no create statement with a quoted name.
std::optional<ShownCreate> SplitShownCreate(const QString& text);

// What DEFAULT() gives of a column's default: its bytes, its character set
// ("binary" for bytes) and, for a text, the same text as UTF-8.
struct DefaultRead {
    QByteArray bytes;
    QString charset;
    std::optional<QByteArray> utf8;
};

// A table's column list as the server shows it, its bytes one character each, with
// each quoted default of `defaults` (QuotedColumnDefaults of it) written so that a
// script makes it again as the source keeps it. SHOW CREATE shows a default
// through the connection's character set: a bytes column's as its raw bytes (FF
// is no character of any text the script is read as), a text's with "?" for what
// that set lacks. reads[k] is what DEFAULT() gave for defaults[k] (none: it could
// not be read). A bytes default goes as hex, of the bytes read or else of the
// bytes shown for a BINARY or VARBINARY column; a text default the literal does
// not say goes as its bytes under its character set (_latin1 x'E9'); the rest as
// shown.
QString WithExactDefaults(const QString& columns, const QList<QuotedDefault>& defaults,
                          const QList<std::optional<DefaultRead>>& reads);

// The first line of a column list (as the server shows it) that declares an ENUM or
// SET of bytes with a member shown as "?": the server shows a member no text holds
// so, and a member that is "?" cannot be told from it. Empty where there is none.
QString BytesMemberShownAsQuestionMark(const QString& columns);

// Whether an option changes what the table holds or hands out, and so goes even
// without the table's create options: its character set and collation (the
// columns name theirs only where they differ), its counter, its system
// versioning, and every piece of a sequence.
bool CarriesMeaning(const QString& option);

// The text's lines, cut only at line breaks outside quotes, backticks and
// comments: a name may hold a line break of its own.
QStringList CodeLines(const QString& text);

// A stored program's, trigger's, event's or view's definition (its bytes, as the
// server keeps them) without the DEFINER clause the server writes in its head
// ("CREATE [ALGORITHM=…] DEFINER=user[@host] …", in backticks or double quotes, a
// role without a host). Only there: the same words in a literal or a comment of
// the body are the program's own, and a definition without the clause is kept whole.
QByteArray WithoutOwnDefiner(const QByteArray& definition);
// The account of that clause as the server names an account ("bacula@%", a role
// "role1"); empty where the head has none.
QString OwnDefiner(const QByteArray& definition);

// The text with each match of the pattern outside its string literals and comments
// replaced by what `replacement` makes of it: a name the server wrote is changed,
// never the same characters inside a literal of the definition. Names in backticks
// are part of the code the pattern sees.
QString ReplacedOutsideLiterals(const QString& text, const QRegularExpression& pattern,
                                const std::function<QString(const QRegularExpressionMatch&)>& replacement);

// A trigger's or view's definition (its bytes, as the server keeps them) with the
// database its head names replaced by `database` (a quoted name, in the
// definition's bytes): before the object's name after `keyword` ("TRIGGER",
// "VIEW") and, with `onTable`, before the table after ON. The server keeps a
// trigger's head as it was written ("create trigger src.trg before insert on
// src.t"), and loaded anywhere else it would land in src again. An unqualified head
// is kept as it is; empty when the head cannot be read.
std::optional<QByteArray> WithHeadInDatabase(const QByteArray& definition, QByteArrayView keyword, bool onTable,
                                             const QByteArray& database);

// A character set's or collation's name as the server gives it, fit to be written
// into a script unquoted: nothing else passes.
bool IsPlainName(const QString& name);

} // namespace mysqlaccess
