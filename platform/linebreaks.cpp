/*
 * Cuts text or bytes into lines at CR LF, LF or a lone CR through one shared walk, forEachLine,
 * which reports each line's start, where its break begins and the break's length. The public
 * functions build on it to count breaks, split text into line and break views, or keep each line's
 * end attached.
 */
#include "platform/linebreaks.h"

namespace platform {
namespace {

template<typename Text>
qsizetype breakAt(Text text, qsizetype at)
{
    // A CR directly followed by LF is one two-character break, so "a\r\nb" gives two lines, not
    // three; the caller must keep at below the size.
    if (text[at] == u'\r')
        return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return text[at] == u'\n' ? 1 : 0;
}

// The one walk over a text's lines: each line's start, the break's start and
// length (0 for a last line without one).
template<typename Text, typename Line>
void forEachLine(Text text, Line line)
{
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size();) {
        if (const qsizetype length = breakAt(text, at)) {
            line(start, at, length);
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    // Text not ending in a break gets a last line with a break length of 0; text ending in one
    // gets none, so "a\n" yields one line.
    if (start < text.size())
        line(start, text.size(), qsizetype(0));
}

} // namespace

qsizetype lineBreakAt(QStringView text, qsizetype at)
{
    return breakAt(text, at);
}

qsizetype lineBreakAt(QByteArrayView bytes, qsizetype at)
{
    return breakAt(bytes, at);
}

int lineBreakCount(QStringView text)
{
    int breaks = 0;
    forEachLine(text, [&](qsizetype, qsizetype, qsizetype length) { breaks += length > 0 ? 1 : 0; });
    return breaks;
}

std::vector<TextLine> splitLines(QStringView text)
{
    std::vector<TextLine> lines;
    forEachLine(text, [&](qsizetype start, qsizetype at, qsizetype length) {
        lines.push_back({text.sliced(start, at - start), text.sliced(at, length)});
    });
    return lines;
}

std::vector<QByteArrayView> linesWithEnds(QByteArrayView bytes)
{
    std::vector<QByteArrayView> lines;
    forEachLine(bytes, [&](qsizetype start, qsizetype at, qsizetype length) {
        lines.push_back(bytes.sliced(start, at + length - start));
    });
    return lines;
}

QByteArrayView lineEnd(QByteArrayView line)
{
    // Checks for the two-byte CR LF first, so a line ending in "\r\n" reports both bytes and not
    // just the LF.
    for (qsizetype length = 2; length > 0; --length)
        if (line.size() >= length && lineBreakAt(line, line.size() - length) == length)
            return line.last(length);
    return {};
}

} // namespace platform
