#include "platform/linebreaks.h"

namespace platform {
namespace {

template<typename Text>
qsizetype breakAt(Text text, qsizetype at)
{
    if (text[at] == u'\r')
        return at + 1 < text.size() && text[at + 1] == u'\n' ? 2 : 1;
    return text[at] == u'\n' ? 1 : 0;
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
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = lineBreakAt(text, at);
        breaks += length > 0 ? 1 : 0;
        at += length > 0 ? length : 1;
    }
    return breaks;
}

std::vector<TextLine> splitLines(QStringView text)
{
    std::vector<TextLine> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size();) {
        if (const qsizetype length = lineBreakAt(text, at)) {
            lines.push_back({text.sliced(start, at - start), text.sliced(at, length)});
            at += length;
            start = at;
        } else {
            ++at;
        }
    }
    if (start < text.size())
        lines.push_back({text.sliced(start), {}});
    return lines;
}

std::vector<QByteArrayView> linesWithEnds(QByteArrayView bytes)
{
    std::vector<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        if (const qsizetype length = lineBreakAt(bytes, at)) {
            at += length;
            lines.push_back(bytes.sliced(start, at - start));
            start = at;
        } else {
            ++at;
        }
    }
    if (start < bytes.size())
        lines.push_back(bytes.sliced(start));
    return lines;
}

QByteArrayView lineEnd(QByteArrayView line)
{
    for (qsizetype length = 2; length > 0; --length)
        if (line.size() >= length && lineBreakAt(line, line.size() - length) == length)
            return line.last(length);
    return {};
}

} // namespace platform
