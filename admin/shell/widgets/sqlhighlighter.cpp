#include "admin/shell/widgets/sqlhighlighter.h"

#include <QRegularExpression>

namespace quarim {
namespace {

QTextCharFormat formatOf(const QString& style)
{
    QTextCharFormat format;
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
        if (part.startsWith(QLatin1String("cl")) && part.size() > 2 && part[2].isUpper())
            part = part.mid(2);
        if (QColor::isValidColorName(part)) {
            format.setForeground(QColor::fromString(part));
            coloured = true;
        }
    }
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
            for (const QString& word : group.Words)
                m_formats.insert(word.toLower(), format);
        }
    rehighlight();
}

void SqlHighlighter::highlightBlock(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_$]*"));
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const auto at = m_formats.constFind(match.captured().toLower());
        if (at != m_formats.constEnd())
            setFormat(int(match.capturedStart()), int(match.capturedLength()), *at);
    }
}

} // namespace quarim
