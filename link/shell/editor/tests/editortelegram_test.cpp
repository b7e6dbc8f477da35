/*
 * Checks how BuildEditorTelegram turns EditorFields into two outputs: display lines, and a byte
 * text in code page 1251 with every line ended by CRLF. It covers the header from EditorHeader,
 * the optional from-line and its blank lines, automatic mark replacement, the extra line feeds
 * after a final dash, and the cipher block with its signature.
 */
#include "link/shell/editor/editortelegram.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// Expected byte texts go through the same 1251 conversion, so each comparison is byte for byte.
QByteArray ansi(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp1251);
}

// Sets only category, index and text; every other field keeps its default, so each test turns on
// just the feature it checks.
EditorFields plain(const QString& text)
{
    EditorFields fields;
    fields.category = QStringLiteral("П");
    fields.index = QStringLiteral("680000");
    fields.text = text;
    return fields;
}

// With net "01" the category is followed directly by the index; any other net is inserted with a
// space after it. With the index hidden, schema "123" shows as "123=123" in its place.
TEST(EditorTelegramTest, HeaderTakesNetIndexOrSchema)
{
    struct Case {
        const char* category;
        const char* net;
        bool indexVisible;
        const char* expected;
    } const cases[] = {
        {"П", "01", true, "П680000"},
        {"П", "02", true, "П02 680000"},
        {"ЦП", "01", false, "ЦП123=123"},
        {"ЦП", "05", false, "ЦП05 123=123"},
    };
    for (const Case& c : cases) {
        EditorFields fields = plain({});
        fields.category = QString::fromUtf8(c.category);
        fields.net = QString::fromLatin1(c.net);
        fields.indexVisible = c.indexVisible;
        fields.schema = QStringLiteral("123");
        EXPECT_EQ(EditorHeader(fields), QString::fromUtf8(c.expected)) << c.expected;
    }
}

// The from line joins from, words and fromData with single spaces. It comes after three empty
// lines and is followed by one, and the last text line also ends in CRLF.
TEST(EditorTelegramTest, FromLineFollowsThreeEmptyLinesAndIsFollowedByOne)
{
    EditorFields fields = plain(QStringLiteral("ТЕКСТ\nВТОРАЯ"));
    fields.fromUse = true;
    fields.from = QStringLiteral("МОСКВА");
    fields.words = QStringLiteral("12");
    fields.fromData = QStringLiteral("23/05 1015=");
    const EditorTelegram telegram = BuildEditorTelegram(fields, {});
    EXPECT_EQ(telegram.lines,
              (QStringList{QStringLiteral("П680000"),
                           {},
                           {},
                           {},
                           QStringLiteral("МОСКВА 12 23/05 1015="),
                           {},
                           QStringLiteral("ТЕКСТ"),
                           QStringLiteral("ВТОРАЯ")}));
    EXPECT_EQ(telegram.text, ansi(QStringLiteral("П680000\r\n\r\n\r\n\r\nМОСКВА 12 23/05 1015=\r\n\r\nТЕКСТ\r\nВТОРАЯ\r\n")));
}

// With counter 7, '[' becomes 8, '{' the date and '}' the time, and '$' emits the next character
// as it is. Both marks in "[[" give the same 8, so the counter does not advance within a call, and
// a lone final "$" or "[" stays.
TEST(EditorTelegramTest, AutomaticReplacement)
{
    EditorReplacements values{true, 7, QStringLiteral("23/05"), QStringLiteral("1015")};
    struct Case {
        const char* text;
        const char* expected;
    } const cases[] = {
        {"N [ ON { AT } END", "N 8 ON 23/05 AT 1015 END"},
        {"$[ AND $$ X", "[ AND $ X"},
        {"[[ X", "88 X"},
        {"LAST[", "LAST["}, // the last character is never looked at
        {"$", "$"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceEditorMarks(QString::fromUtf8(c.text), values), QString::fromUtf8(c.expected)) << c.text;

    // Only text lines are replaced; the header line stays as it was, and with enabled false the
    // mark is kept.
    EditorFields fields = plain(QStringLiteral("NR [\nEND"));
    EXPECT_EQ(BuildEditorTelegram(fields, values).lines,
              (QStringList{QStringLiteral("П680000"), QStringLiteral("NR 8"), QStringLiteral("END")}));
    values.enabled = false;
    EXPECT_EQ(BuildEditorTelegram(fields, values).lines.at(1), QStringLiteral("NR ["));
}

// A text ending in " -" gets four '\n' after its final CRLF in the bytes only, so lines still
// counts 2; five or more trailing empty lines already count and nothing is added.
TEST(EditorTelegramTest, FinalDashGetsFiveLineFeedsInTheBytesOnly)
{
    const EditorTelegram dashed = BuildEditorTelegram(plain(QStringLiteral("ТЕКСТ -")), {});
    EXPECT_EQ(dashed.text, ansi(QStringLiteral("П680000\r\nТЕКСТ -\r\n")) + "\n\n\n\n");
    EXPECT_EQ(dashed.lines.size(), 2);
    const EditorTelegram blankLines = BuildEditorTelegram(plain(QStringLiteral("ТЕКСТ -\n\n\n\n\n\n")), {});
    EXPECT_TRUE(blankLines.text.endsWith("-\r\n\r\n\r\n\r\n\r\n\r\n")) << "already five or more: nothing added";
    EXPECT_EQ(BuildEditorTelegram(plain(QStringLiteral("ТЕКСТ")), {}).text, ansi(QStringLiteral("П680000\r\nТЕКСТ\r\n")));
}

// The block is cut to kMaxFiledCipherBlock, dropping "2345". It follows the text with no CRLF, and
// the signature follows it directly. The final dash adds no line feeds here, and the block and the
// signature each add one display line.
TEST(EditorTelegramTest, CipherBlockIsCutAndFollowedByTheSignature)
{
    EditorFields fields = plain(QStringLiteral("ТЕКСТ -"));
    fields.cipherMode = true;
    fields.cipherBlock = QByteArray(kMaxFiledCipherBlock, '1') + "2345";
    fields.signature = QStringLiteral("ИВАНОВ");
    const EditorTelegram telegram = BuildEditorTelegram(fields, {});
    EXPECT_EQ(telegram.text,
              ansi(QStringLiteral("П680000\r\nТЕКСТ -\r\n")) + QByteArray(kMaxFiledCipherBlock, '1')
                  + ansi(QStringLiteral("ИВАНОВ")))
        << "no line feeds added in cipher mode";
    ASSERT_EQ(telegram.lines.size(), 4);
    EXPECT_EQ(telegram.lines.at(2).size(), kMaxFiledCipherBlock);
    EXPECT_EQ(telegram.lines.at(3), QStringLiteral("ИВАНОВ"));

    // An 866 block is recoded to 1251 with '|' kept; with no signature there are 3 lines.
    fields.cipherBlock = platform::fromUnicode(QStringLiteral("|ГРУППА"), platform::CodePage::Cp866);
    fields.signature.clear();
    const EditorTelegram small = BuildEditorTelegram(fields, {});
    EXPECT_TRUE(small.text.endsWith(ansi(QStringLiteral("|ГРУППА")))) << "866 becomes 1251, markers stay";
    EXPECT_EQ(small.lines.size(), 3);
}

} // namespace
} // namespace vorlink
