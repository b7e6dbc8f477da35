#include "link/channel/telegramfiles.h"

namespace vorlink {
namespace {

// "А/О " in code page 866: a header line of the sender's service marks.
const QByteArray kServiceMarkLine("\x80/\x8E ", 4);

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

bool isBreakOrBlank(char c)
{
    return isLineBreak(c) || c == ' ';
}

qsizetype lineEnd(const QByteArray& t, qsizetype from)
{
    while (from < t.size() && static_cast<unsigned char>(t[from]) >= 0x20)
        ++from;
    return from;
}

qsizetype skipBreaksAndBlanks(const QByteArray& t, qsizetype from)
{
    while (from < t.size() && isBreakOrBlank(t[from]))
        ++from;
    return from;
}

// Whether only blanks follow up to the end of the line.
bool restOfLineBlank(const QByteArray& t, qsizetype from)
{
    while (from < t.size() && !isLineBreak(t[from])) {
        if (t[from] != ' ')
            return false;
        ++from;
    }
    return true;
}

qsizetype headerEnd(const QByteArray& t)
{
    qsizetype end = lineEnd(t, 0);
    qsizetype next = skipBreaksAndBlanks(t, end);
    // A line in brackets continues the header.
    while (next < t.size() && t[next] == '(') {
        end = lineEnd(t, next);
        next = skipBreaksAndBlanks(t, end);
    }
    if (t.mid(next, kServiceMarkLine.size()) == kServiceMarkLine)
        end = lineEnd(t, next);
    return end;
}

} // namespace

QByteArray ReformatReceivedTelegram(const QByteArray& t)
{
    const qsizetype header = headerEnd(t);
    const qsizetype e1 = t.indexOf('=');
    const qsizetype e2 = e1 < 0 ? -1 : t.indexOf('=', e1 + 1);
    const qsizetype e3 = e2 < 0 ? -1 : t.indexOf('=', e2 + 1);
    const qsizetype e4 = e3 < 0 ? -1 : t.indexOf('=', e3 + 1);
    const qsizetype dash = e3 < 0 ? -1 : t.indexOf('-', e3 + 1);
    if (e1 < 0 || header >= e1 || e3 < 0 || dash < 0 || e4 >= 0)
        return t;

    QByteArray out = t.left(header);
    qsizetype p = header;
    for (;;) {
        if (p < t.size() && isLineBreak(t[p])) {
            ++p;
        } else if (p < t.size() && t[p] == ' ' && restOfLineBlank(t, p)) {
            while (p < t.size() && t[p] == ' ')
                ++p;
        } else {
            break;
        }
    }
    out += "\r\n\n\n";
    int equals = 0;
    while (p < t.size()) {
        const char c = t[p++];
        out += c;
        if (c == '=') {
            ++equals;
            out += equals < 3 ? "\r\n\n" : "\r\n";
            p = skipBreaksAndBlanks(t, p);
        } else if (c == '-' && equals >= 3) {
            // The signature's closing dash ends the text when nothing but line
            // breaks and blanks follow the character after it.
            if (skipBreaksAndBlanks(t, p + 1) >= t.size()) {
                out += "\n\n";
                break;
            }
        }
    }
    return out;
}

} // namespace vorlink
