#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <vector>

namespace platform {

// How every text the programs read is cut into lines: CR LF, LF and a lone CR
// each end one. A break at the very end ends the last line and starts none.

// The length of the line break that begins at `at` (2 for CR LF, 1 for LF or a
// lone CR), 0 when none begins there.
qsizetype lineBreakAt(QStringView text, qsizetype at);
qsizetype lineBreakAt(QByteArrayView bytes, qsizetype at);

// How many line breaks the text holds.
int lineBreakCount(QStringView text);

// A line and the break that ends it (empty for a last line without one).
struct TextLine {
    QStringView text;
    QStringView lineBreak;
};
std::vector<TextLine> splitLines(QStringView text);

// The lines each with its own end, so that joined they are the bytes again.
std::vector<QByteArrayView> linesWithEnds(QByteArrayView bytes);
// The break a line of those ends with; empty for the last line without one.
QByteArrayView lineEnd(QByteArrayView line);

} // namespace platform
