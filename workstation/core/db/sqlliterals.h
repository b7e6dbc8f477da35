#pragma once

#include <QString>

namespace workstation {

// An identifier between backquotes, its backquotes doubled: database and table
// names come from settings and from the server's own lists.
QString quoteIdentifier(const QString& name);
// A text for a single-quoted SQL literal: backslashes and quotes escaped.
QString escapeSqlText(const QString& text);
// A text matched literally by LIKE inside a single-quoted literal: the LIKE
// wildcards and the escape character are escaped, then the literal's own.
QString escapeLikeText(const QString& text);

} // namespace workstation
