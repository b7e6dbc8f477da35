/*
 * Cuts a character or a line off either end of a byte block in place, returning the cut piece, and
 * turns a piece into memo text with CR LF made LF and, when registers are hidden, the markers # |
 * & < > dropped.
 */
#include "link/shell/editor/cipherblock.h"

#include "link/channel/linetext.h"

namespace vorlink {

QByteArray CutFirstCharacter(QByteArray& block)
{
    const QByteArray piece = block.left(1);
    block.remove(0, piece.size());
    return piece;
}

QByteArray CutFirstLine(QByteArray& block)
{
    if (block.size() < 2)
        return {};
    // A line feed in the last byte is not looked for, so "AB\nCD" gives "AB\n" and leaves "CD",
    // while "AB\n" is taken whole.
    const qsizetype lineFeed = block.left(block.size() - 1).indexOf('\n');
    const qsizetype length = lineFeed < 0 ? block.size() : lineFeed + 1;
    const QByteArray piece = block.left(length);
    block.remove(0, length);
    return piece;
}

QByteArray CutLastCharacter(QByteArray& block)
{
    const QByteArray piece = block.right(block.isEmpty() ? 0 : 1);
    block.chop(piece.size());
    return piece;
}

QByteArray CutLastLine(QByteArray& block)
{
    if (block.size() < 2)
        return {};
    // E.g. "AB\nCD\n" gives "CD\n" and leaves "AB\n"; with no earlier line feed the index is -1,
    // so the whole block is cut and the block empties.
    const qsizetype lineFeed = block.left(block.size() - 1).lastIndexOf('\n');
    const QByteArray piece = block.mid(lineFeed + 1);
    block.truncate(lineFeed + 1);
    return piece;
}

QString MovedCipherText(const QByteArray& piece, bool showRegisters)
{
    QString text = OemToWide(piece, true);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!showRegisters) {
        for (const QChar marker : {u'#', u'|', u'&', u'<', u'>'})
            text.remove(marker);
    }
    return text;
}

} // namespace vorlink
