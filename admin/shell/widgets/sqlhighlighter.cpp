/*
 * Colours keywords in SQL text one line at a time. SetScheme turns each keyword group's style text
 * into a character format, files every word under its lower-case form and rehighlights.
 * highlightBlock scans one line, skips comments and quoted texts, and looks up each remaining word
 * in that table. The scan's state at the end of a line is stored as the block state, so a block
 * comment or string left open goes on into the next line. No word is coloured until SetScheme has
 * filled the table.
 */
#include "admin/shell/widgets/sqlhighlighter.h"

#include <QRegularExpression>

namespace quarim {
namespace {

QTextCharFormat formatOf(const QString& style)
{
    QTextCharFormat format;
    // Style words may be separated by spaces, commas or semicolons; for example "clRed, bold"
    // splits into "clRed" and "bold".
    const QStringList parts = style.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    bool coloured = false;
    bool styled = false;
    for (QString part : parts) {
        if (part.compare(QLatin1String("bold"), Qt::CaseInsensitive) == 0) {
            format.setFontWeight(QFont::Bold);
            styled = true;
            continue;
        }
        if (part.compare(QLatin1String("italic"), Qt::CaseInsensitive) == 0) {
            format.setFontItalic(true);
            styled = true;
            continue;
        }
        // A "cl" prefix followed by a capital is dropped, so "clRed" is tried as "Red"; a name
        // such as "close" keeps its prefix because the 'o' is lower case.
        if (part.startsWith(QLatin1String("cl")) && part.size() > 2 && part[2].isUpper())
            part = part.mid(2);
        if (QColor::isValidColorName(part)) {
            format.setForeground(QColor::fromString(part));
            coloured = true;
        }
    }
    // With no valid colour the words are blue, and if the style also named neither bold nor italic
    // they are bold as well, so an empty style gives bold blue.
    if (!coloured)
        format.setForeground(Qt::blue);
    if (!styled && !coloured)
        format.setFontWeight(QFont::Bold);
    return format;
}

} // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document)
{
}

void SqlHighlighter::SetScheme(const TSyntaxScheme& scheme)
{
    m_formats.clear();
    for (const TSyntaxBlock& block : scheme.Blocks)
        for (const TKeywordGroup& group : block.Groups) {
            const QTextCharFormat format = formatOf(group.Style);
            // A word that appears in several groups gets the format of the last group, because
            // QHash::insert replaces the earlier entry.
            for (const QString& word : group.Words)
                m_formats.insert(word.toLower(), format);
        }
    rehighlight();
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    // Words are coloured only in the statement itself: comments ("#", "-- ", "/* */")
    // and quoted texts keep their plain look. A comment or a string open at a line's
    // end carries over to the next line.
    int state = qMax(previousBlockState(), int(kCode));
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        if (state == kComment) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i);
            // An unclosed block comment runs to the end of the line and leaves the state at
            // kComment for the next block.
            i = end < 0 ? size : end + 2;
            if (end >= 0)
                state = kCode;
            continue;
        }
        if (state != kCode) {
            const QChar quote = state == kSingleQuoted ? u'\'' : state == kDoubleQuoted ? u'"' : u'`';
            for (; i < size; ++i) {
                // Inside single or double quotes a backslash skips the next character, so 'a\'
                // from' stays open past the \'; backquoted names have no escapes.
                if (text[i] == u'\\' && quote != u'`') {
                    ++i;
                } else if (text[i] == quote) {
                    // A doubled quote, as in 'it''s', belongs to the text and does not close it.
                    if (i + 1 < size && text[i + 1] == quote) {
                        ++i;
                        continue;
                    }
                    ++i;
                    state = kCode;
                    break;
                }
            }
            continue;
        }
        const QChar c = text[i];
        const QChar next = i + 1 < size ? text[i + 1] : QChar();
        // "#", or "--" followed by a space or the end of the line, ends the scan for this line;
        // "y--from" is not a comment, so its "from" is still looked up.
        if (c == u'#' || (c == u'-' && next == u'-' && (i + 2 >= size || text[i + 2].isSpace())))
            break;
        if (c == u'/' && next == u'*') {
            state = kComment;
            i += 2;
        } else if (c == u'\'' || c == u'"' || c == u'`') {
            state = c == u'\'' ? kSingleQuoted : c == u'"' ? kDoubleQuoted : kBackquoted;
            ++i;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            qsizetype end = i;
            while (end < size && (text[end].isLetterOrNumber() || text[end] == u'_' || text[end] == u'$'))
                ++end;
            // A run that starts with a digit, such as "1", is never looked up; "select1" is looked
            // up whole and not found, so it stays plain.
            if (!c.isDigit()) {
                const auto at = m_formats.constFind(text.mid(i, end - i).toLower());
                if (at != m_formats.constEnd())
                    setFormat(int(i), int(end - i), *at);
            }
            i = end;
        } else {
            ++i;
        }
    }
    // The next line reads this back through previousBlockState. The -1 that Qt gives for a block
    // with no state yet is raised to kCode by the qMax at the start.
    setCurrentBlockState(state);
}

} // namespace quarim
