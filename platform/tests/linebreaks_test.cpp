#include "platform/linebreaks.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using namespace platform;

// Every reader cuts lines the same way: CR LF, LF and a lone CR each end one, and a
// break at the end starts no line.
TEST(LineBreaks, EveryKindOfBreakEndsALine)
{
    const struct {
        const char* text;
        QStringList lines;
        QStringList breaks;
    } cases[] = {
        {"", {}, {}},
        {"a", {"a"}, {""}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}, {"\r\n", "\n", "\r", ""}},
        {"\n\r\n\r", {"", "", ""}, {"\n", "\r\n", "\r"}},
        {"a\n\rb\r\r\n", {"a", "", "b", ""}, {"\n", "\r", "\r", "\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        QStringList lines;
        QStringList breaks;
        for (const TextLine& line : splitLines(text)) {
            lines << line.text.toString();
            breaks << line.lineBreak.toString();
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(breaks, c.breaks);
        EXPECT_EQ(lineBreakCount(text), qsizetype(c.breaks.size()) - c.breaks.count(QString()));

        // Bytes are cut the same way, each line keeping its end.
        const QByteArray bytes(c.text);
        QByteArray joined;
        qsizetype i = 0;
        for (const QByteArrayView line : linesWithEnds(bytes)) {
            joined += line.toByteArray();
            EXPECT_EQ(lineEnd(line).toByteArray(), c.breaks.value(i++).toLatin1());
        }
        EXPECT_EQ(joined, bytes);
        EXPECT_EQ(i, c.lines.size());
    }
}
