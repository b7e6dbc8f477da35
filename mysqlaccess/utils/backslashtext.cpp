/*
 * Converts text to and from a one-line form by replacing backslash, tab, line feed, carriage
 * return and NUL with two-character escapes. One shared loop serves both outward forms, and they
 * differ only in whether a backslash is doubled, so only the doubled form can be read back by
 * BackslashUnescaped.
 */
#include "mysqlaccess/utils/backslashtext.h"

namespace mysqlaccess {

namespace {

// Control characters as their escapes; the backslash itself too when the text is
// to be read back.
QString escapedControls(const QString& value, bool escapeBackslash)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\':
            out += escapeBackslash ? QStringLiteral("\\\\") : QStringLiteral("\\");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case 0:
            out += QStringLiteral("\\0");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString BackslashEscaped(const QString& value)
{
    return escapedControls(value, true);
}

QString OneRowShown(const QString& value)
{
    return escapedControls(value, false);
}

QString BackslashUnescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A lone backslash at the very end is copied as it is, like any other character.
        if (c != u'\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        switch (text[i + 1].unicode()) {
        case '\\':
            out += u'\\';
            break;
        case 't':
            out += u'\t';
            break;
        case 'n':
            out += u'\n';
            break;
        case 'r':
            out += u'\r';
            break;
        case '0':
            out += QChar(0);
            break;
        default:
            // For an unknown escape the backslash is kept and the following character is left for
            // the next turn, so \q comes out as \q.
            out += c;
            continue;
        }
        ++i;
    }
    return out;
}

} // namespace mysqlaccess
