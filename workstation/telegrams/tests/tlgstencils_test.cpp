/*
 * Tests the pure text helpers of telegram entry: filling stencil keys with values and recording
 * where each section lands, wrapping memo lines, hex and identifier quoting for SQL, and parsing
 * and filling headlines. Each case pins down one rule with literal input.
 */
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/services/tlgsql.h"
#include "workstation/telegrams/stencils/tlgstencils.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(TlgStencils, KeysWithTheirBlankAndPlainModes)
{
    struct Case {
        const char* stencil;
        const char* town;
        const char* expected;
    };
    const Case cases[] = {
        {"%town%os", "А", "А 12"},           // blank mode: a blank between two values
        {"%town%os", "", "12"},              // nothing for an empty value
        {"%sign%text", "А", "ПОДПИСЬТЕКСТ"}, // plain mode
        {"%sale %town", "а", "%SALE А"},     // no key: stays, the scan goes on
        {"100% %os", "", "100% 12"},
        {"%os%", "", "12 %"},
    };
    // The whole result is upper-cased, unknown keys included. %town and %os use blank mode, so two
    // filled values get one blank between them and an empty value adds nothing; %sign and %text
    // join with no blank.
    for (const Case& c : cases) {
        TlgStencilValues v;
        v.town = QString::fromUtf8(c.town);
        v.os = QStringLiteral("12");
        v.sign = QStringLiteral("подпись");
        v.memoLines = {QStringLiteral("текст")};
        TlgSections sections;
        EXPECT_EQ(QString::fromUtf8(c.expected), BuildTlgText(QString::fromUtf8(c.stencil), v, sections).text) << c.stencil;
    }
}

TEST(TlgStencils, SectionsOfAFilledStencil)
{
    TlgStencilValues v;
    v.fromTown = QStringLiteral("северск");
    v.cashNumber = QStringLiteral("636000/04");
    v.words = QStringLiteral("3");
    v.day = 5;
    v.month = 1;
    v.hours = QStringLiteral("10");
    v.minutes = QStringLiteral("30");
    v.so = QStringLiteral("СРОЧНАЯ");
    v.town = QStringLiteral("ОМСК");
    v.res = QStringLiteral("ИВАНОВУ");
    v.memoLines = {QStringLiteral("ЖДУ"), QString(), QStringLiteral("ПРИВЕТ"), QString(), QString()};
    v.sign = QStringLiteral("ПЕТРОВ");
    TlgSections s;
    s[TlgSection::Prov] = {99, 9}; // a key the stencil lacks keeps the section
    const BuiltTlgText t = BuildTlgText(
        QStringLiteral("%from_town %cash_number %words %day/%month %hours%minutes<>%so<>%town<>%res<>%text<>%sign"), v, s);
    // Day and month get two digits and from_town is upper-cased. The two empty memo lines inside
    // the text make a blank line, while the two at the end are dropped.
    EXPECT_EQ(QStringLiteral("СЕВЕРСК 636000/04 3 05/01 1030<>СРОЧНАЯ<>ОМСК<>ИВАНОВУ<>ЖДУ\r\n\r\nПРИВЕТ<>ПЕТРОВ"), t.text);
    const auto at = [&](TlgSection sec) { return std::make_pair(s[sec].pos, s[sec].len); };
    // Positions are 1-based and count each <> marker as two characters: the 30-character title
    // ends at 30, so the service mark starts at 33.
    EXPECT_EQ(std::make_pair(1, 30), at(TlgSection::Title));
    EXPECT_EQ(std::make_pair(9, 9), at(TlgSection::Cash));
    EXPECT_EQ(std::make_pair(33, 7), at(TlgSection::So));
    EXPECT_EQ(std::make_pair(42, 4), at(TlgSection::Town));
    EXPECT_EQ(std::make_pair(48, 7), at(TlgSection::Res));
    EXPECT_EQ(std::make_pair(57, 13), at(TlgSection::Text));
    EXPECT_EQ(std::make_pair(72, 6), at(TlgSection::Sign));
    EXPECT_EQ(std::make_pair(99, 9), at(TlgSection::Prov));
    EXPECT_EQ(QStringLiteral("ЖДУ"), t.text.mid(s[TlgSection::Text].pos - 1, 3));
    EXPECT_EQ(ToSqlHexText(t.text), t.hex);

    // A headline without the cash number in it: one before the title.
    v.headline = QStringLiteral("ОМСК 15");
    v.cashNumber = QStringLiteral("99");
    BuildTlgText(QStringLiteral("X%headline"), v, s);
    EXPECT_EQ(std::make_pair(2, 7), at(TlgSection::Title));
    // The cash section takes the cash number's length, 2, even though those characters are not in
    // the text.
    EXPECT_EQ(std::make_pair(1, 2), at(TlgSection::Cash));
}

TEST(TlgStencils, MemoLinesWrapAtSixtyNineColumns)
{
    const QString x69(69, QLatin1Char('x'));
    // 69 characters fit on one line, and one more moves just that character down. A blank splits
    // the line after itself, so it stays at the end of the first line.
    EXPECT_EQ(QStringList{x69}, WrapMemoLines({x69}));
    EXPECT_EQ(QStringList({x69, "x"}), WrapMemoLines({x69 + "x"}));
    const QString words = QString(60, QLatin1Char('a')) + " " + QString(20, QLatin1Char('b'));
    EXPECT_EQ(QStringList({QString(60, QLatin1Char('a')) + " ", QString(20, QLatin1Char('b'))}), WrapMemoLines({words}));
    // A blank in column 1 is no place to split.
    EXPECT_EQ(QStringList({" " + QString(68, QLatin1Char('c')), "cc"}), WrapMemoLines({" " + QString(70, QLatin1Char('c'))}));
    // A line more than two widths long is cut again: 69, 69, then the last character.
    EXPECT_EQ(QStringList({x69, x69, "y"}), WrapMemoLines({x69 + x69 + "y"}));
}

TEST(TlgSql, HexLiteralsAndNames)
{
    // Bytes are written as 0x hex, text is first encoded in Windows-1251 (А is C0, я is FF), and
    // empty input gives two quotes.
    EXPECT_EQ("0x616263", ToSqlHex(QByteArrayView("abc")));
    EXPECT_EQ("0xC0FF", ToSqlHexText(QStringLiteral("Ая")));
    EXPECT_EQ("''", ToSqlHex(QByteArrayView()));
    EXPECT_EQ("_cp1251 0x27", SqlCp1251Literal("'"));
    // Identifiers are wrapped in backticks, with inner backticks doubled.
    EXPECT_EQ("`a``b`", *SqlIdentifier("a`b"));
    for (const char* good : {"SLOV", "a_1", "K"})
        EXPECT_TRUE(IsTwsName(good)) << good;
    for (const char* bad : {"", "TOOLONG", "A B", "a;", "`x`"})
        EXPECT_FALSE(IsTwsName(bad)) << bad;
    for (const char* bad : {"", "+1", " 1", "0x1", "1.0"})
        EXPECT_FALSE(IsDigitsOnly(bad)) << bad;
}

TEST(TlgHeadline, HandTypedHeadlines)
{
    struct Case {
        const char* text;
        const char* fromTown;
        const char* cashNumber;
        const char* fromIndex;
        int outNumber;
    };
    const Case cases[] = {
        {"ОМСК 12345/12 15 12/05 1030", "ОМСК", "12345/12", "12345", 12},
        {"ОМСК 012/5 15", "ОМСК", "012/5", "12", 5},
        {"ОМСК 7\\8 15", "ОМСК", "7\\8", "7", 8},
        {"ОМСК 17 3 12/05", "ОМСК", "17", "", 17},
        {"ОМСК 12345/12", "ОМСК", "", "", 0}, // the number is the last thing
        {"ОМСК", "", "", "", 0},
        {"  ОМСК  44/x 1", "ОМСК", "44/x", "", 44},
    };
    for (const Case& c : cases) {
        const HandTypedHeadline h = ParseHandTypedHeadline(QString::fromUtf8(c.text));
        EXPECT_EQ(QString::fromUtf8(c.fromTown), h.fromTown) << c.text;
        EXPECT_EQ(QString::fromUtf8(c.cashNumber), h.cashNumber) << c.text;
        EXPECT_EQ(QString::fromUtf8(c.fromIndex), h.fromIndex) << c.text;
        EXPECT_EQ(c.outNumber, h.outNumber) << c.text;
    }
}

TEST(TlgHeadline, StencilCashNumberAndBlanks)
{
    HeadlineStencilValues v{QStringLiteral("ОМСК"), QStringLiteral("636000/04"), QStringLiteral("7"), 12, 5,
                            QStringLiteral("10"),   QStringLiteral("30")};
    EXPECT_EQ(QStringLiteral("ОМСК 636000/04 7 12/05 1030"),
              FillHeadlineStencil(QStringLiteral("%from_town %cash_number %words %day/%month %hours%minutes"), v));
    // The cash number is the index, a slash and a two-digit number; with no index it is the number
    // alone, padded to two digits but never cut.
    EXPECT_EQ(QStringLiteral("636000/04"), CashNumberText(QStringLiteral("636000"), 4));
    EXPECT_EQ(QStringLiteral("07"), CashNumberText(QString(), 7));
    EXPECT_EQ(QStringLiteral("1000"), CashNumberText(QString(), 1000));
    // CR LF and <> each become two blanks and | becomes one, keeping the text's length;
    // TrimControls strips blanks and control characters at both ends.
    EXPECT_EQ(QStringLiteral("A  B  C D"), BlankLineBreaks(QStringLiteral("A\r\nB<>C|D")));
    EXPECT_EQ(QStringLiteral("A B"), TrimControls(QStringLiteral("\r\n A B\t ")));
}

} // namespace
