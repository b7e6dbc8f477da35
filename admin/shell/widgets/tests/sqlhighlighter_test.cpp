/*
 * Checks SqlHighlighter on a seven-line document, using a scheme whose only group holds "select"
 * and "from" with an empty style. An empty style gives bold blue, so the helper finds the coloured
 * words by their bold weight. Each line's expected list names the words that should be coloured,
 * covering comments, quoted texts and the state carried from one line to the next.
 */
#include "admin/shell/widgets/sqlhighlighter.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The words of a line drawn in the keyword format, in order.
QStringList colouredWords(const QTextBlock& block)
{
    QStringList words;
    // Reads the format ranges the highlighter set on the block's layout and keeps the bold ones.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.fontWeight() == QFont::Bold)
            words << block.text().mid(range.start, range.length);
    return words;
}

TEST(SqlHighlighter, ColoursKeywordsOnlyOutsideCommentsAndQuotedTexts)
{
    QTextDocument document;
    document.documentLayout(); // as in an editor: changes reach the highlighter through the layout
    quarim::SqlHighlighter highlighter(&document);
    quarim::TSyntaxScheme scheme;
    scheme.Blocks.push_back(
        {QStringLiteral("SQL"), {{QStringLiteral("Reserved"), QString(), {QStringLiteral("select"), QStringLiteral("from")}}}});
    highlighter.SetScheme(scheme);
    document.setPlainText(QStringLiteral("SELECT a from t # select from\n"
                                         "select 1 -- from here\n"
                                         "select 'from', \"select\", `from`, 'it''s from', 'a\\' from' from x\n"
                                         "select /* from\n"
                                         "select */ from y--from\n"
                                         "select 'open from\n"
                                         "from' from z; select1 from2 _select"));
    // One list per text line, in order. The trailing "select1", "from2" and "_select" are whole
    // words that are not in the scheme, so they stay plain.
    const QStringList expected[] = {
        {QStringLiteral("SELECT"), QStringLiteral("from")},
        {QStringLiteral("select")},
        {QStringLiteral("select"), QStringLiteral("from")},
        {QStringLiteral("select")},
        {QStringLiteral("from"), QStringLiteral("from")}, // "--" without a space after it starts no comment
        {QStringLiteral("select")},
        {QStringLiteral("from")},
    };
    QTextBlock block = document.firstBlock();
    for (const QStringList& words : expected) {
        // Stops at once if the document has fewer blocks than expected.
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(colouredWords(block), words) << qPrintable(block.text());
        block = block.next();
    }
}

} // namespace
