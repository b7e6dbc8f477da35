/*
 * Checks the MySQL tokenizer, the statement splitter, the script-kind guess and the derived-table
 * name finder against tables of inputs and expected outputs. Each case goes through a small
 * helper. tokenize drives a standard-syntax parser to its end token and collects kind and text
 * pairs. split runs SplitSQLStatements on a copy of the lines. tok builds an expected pair from
 * UTF-8. Further parser tests cover token positions, line numbers, the float suffix, the reset on
 * SetText, the stop at a zero character and a syntax configured by hand.
 */
#include "mysqlaccess/parser/mysqlparser.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Tokens = std::vector<std::pair<int, QString>>;

// Reads with NextToken(false) until tkEnd, which is not recorded, so an empty text gives an empty
// list.
Tokens tokenize(const QString& text)
{
    TBasicParser parser;
    // The case table relies on the standard syntax: its comment markers, quotes, the "0x" hex
    // prefix and the "[ ]" macro brackets.
    parser.SetStandardSyntax();
    parser.SetText(text);
    Tokens tokens;
    for (;;) {
        const TTokenProps& token = parser.NextToken(false);
        if (token.Kind == tkEnd)
            return tokens;
        tokens.emplace_back(token.Kind, token.Text);
    }
}

// SplitSQLStatements rewrites the list in place, so it works on a copy, and the copy is returned.
QStringList split(const QStringList& lines)
{
    QStringList list = lines;
    SplitSQLStatements(list);
    return list;
}

// Expected texts are read as UTF-8, so cases can hold characters such as é beside plain ASCII.
std::pair<int, QString> tok(int kind, const char* text)
{
    return {kind, QString::fromUtf8(text)};
}

} // namespace

TEST(TBasicParser, TokensOfTheStandardSyntax)
{
    struct Case {
        const char* text;
        Tokens expected;
    };
    // A double dash starts a line comment only when a blank follows it, so "--a" is two minus
    // operators. LF and CR LF both come back as one tkLineBreak with the text " ". A doubled quote
    // does not escape: 'a''b' is two strings. "0xg" is the hex token "0x" and then the word "g".
    // "<>" is one operator, while "<=" is two. "||" stays inside a word. Characters that no class
    // claims come back with their own code as kind, like 0xE9 or '('.
    const Case cases[] = {
        {"a -- c;\nb", {tok(tkWord, "a"), tok(tkLineComment, "-- c;"), tok(tkLineBreak, " "), tok(tkWord, "b")}},
        {"--a", {tok(tkOperator, "-"), tok(tkOperator, "-"), tok(tkWord, "a")}},
        {"# c\r\nx", {tok(tkLineComment, "# c"), tok(tkLineBreak, " "), tok(tkWord, "x")}},
        {"'it\\'s' x", {tok(tkString, "'it\\'s'"), tok(tkWord, "x")}},
        {"'a\\\\' b", {tok(tkString, "'a\\\\'"), tok(tkWord, "b")}},
        {"'open\nx", {tok(tkString, "'open"), tok(tkLineBreak, " "), tok(tkWord, "x")}},
        {"'a''b'", {tok(tkString, "'a'"), tok(tkString, "'b'")}},
        {"\"x'y\"", {tok(tkString, "\"x'y\"")}},
        {"1.5e+3-2", {tok(tkFloat, "1.5e+3"), tok(tkOperator, "-"), tok(tkInteger, "2")}},
        {"12 0x1F 0xg", {tok(tkInteger, "12"), tok(tkHex, "0x1F"), tok(tkHex, "0x"), tok(tkWord, "g")}},
        {"[abc] [ x]", {tok(tkMacro, "[abc]"), tok(tkMacro, "[ "), tok(tkWord, "x"), tok(tkMacro, "]")}},
        {"`a;b", {tok(tkWord, "`a;b")}},
        {"`x`;", {tok(tkWord, "`x`"), tok(tkSemicolon, ";")}},
        {"a<>b<=c||d",
         {tok(tkWord, "a"), tok(tkOperator, "<>"), tok(tkWord, "b"), tok(tkOperator, "<"), tok(tkOperator, "="),
          tok(tkWord, "c||d")}},
        {"/* c */ */", {tok(tkBlockComment, "/* c */"), tok(tkBlockCommentEnd, "*/")}},
        {"/* open", {tok(tkBlockComment, "/* open")}},
        {"/*/ c */ x", {tok(tkBlockComment, "/*/ c */"), tok(tkWord, "x")}},
        {"$MODIFIED$FIELDS&VALUES", {tok(tkWord, "$MODIFIED$FIELDS&VALUES")}},
        {"a\u00e9b(", {tok(tkWord, "a"), tok(0xE9, "\u00e9"), tok(tkWord, "b"), tok('(', "(")}},
        // a character whose low byte is ';' must not pass for one
        {"\u013b", {tok(0x13B, "\u013b")}},
        // the ends of the digit and letter ranges, and the word characters beside them
        {"0 9 a z A Z _ x9 @",
         {tok(tkInteger, "0"), tok(tkInteger, "9"), tok(tkWord, "a"), tok(tkWord, "z"), tok(tkWord, "A"), tok(tkWord, "Z"),
          tok(tkWord, "_"), tok(tkWord, "x9"), tok('@', "@")}},
        {"1E5 2e-3", {tok(tkFloat, "1E5"), tok(tkFloat, "2e-3")}},
        {"'open\r\nx", {tok(tkString, "'open"), tok(tkLineBreak, " "), tok(tkWord, "x")}},
        // a backslash does not carry a one-line string over the line's end
        {"'a\\\nb", {tok(tkString, "'a\\"), tok(tkLineBreak, " "), tok(tkWord, "b")}},
    };
    // The case text follows a failure, so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(tokenize(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(TBasicParser, PositionsLineNumbersAndFloatSuffix)
{
    // Trace: "a" is at 0, the two line breaks are at 1 and 2, and the blanks at 3 and 4. So the
    // number starts at position 5, after two line breaks (LineNo 2). With true, the breaks and
    // blanks between the tokens are not returned.
    TBasicParser parser(QStringLiteral("a\n\n  1.5d x"));
    parser.SetStandardSyntax();
    EXPECT_EQ(parser.Token().Kind, tkNone);
    EXPECT_EQ(parser.NextToken(true).Text, QStringLiteral("a"));
    const TTokenProps& number = parser.NextToken(true);
    EXPECT_EQ(number.Kind, tkFloat);
    EXPECT_EQ(number.Text, QStringLiteral("1.5d"));
    EXPECT_EQ(number.Pos, 5);
    // The suffix letter stays in the token's text and is also reported on its own.
    EXPECT_EQ(parser.FloatSuffix(), u'd');
    EXPECT_EQ(parser.LineNo(), 2);
    EXPECT_EQ(parser.NextToken(true).Kind, tkWord);
    EXPECT_EQ(parser.NextToken(true).Kind, tkEnd);
    // Reading past the end keeps returning tkEnd.
    EXPECT_EQ(parser.NextToken(true).Kind, tkEnd);

    // SetText starts over: line number, position, current token and its string are all reset.
    parser.SetText(QStringLiteral("z"));
    EXPECT_EQ(parser.LineNo(), 0);
    EXPECT_EQ(parser.Token().Kind, tkNone);
    EXPECT_EQ(parser.TokenPos(), 0);
    EXPECT_EQ(parser.TokenString(), QString());
    EXPECT_EQ(parser.NextToken(false).Text, QStringLiteral("z"));

    // a float without a suffix has none, whatever the last one had
    parser.SetText(QStringLiteral("2.5"));
    EXPECT_EQ(parser.NextToken(false).Kind, tkFloat);
    EXPECT_EQ(parser.FloatSuffix(), QChar(0));
}

// What follows a zero character is no text, quoted or not.
TEST(TBasicParser, TheTextEndsAtItsFirstZeroCharacter)
{
    struct Case {
        QString text;
        Tokens expected;
    };
    const Case cases[] = {
        {QString::fromUtf16(u"a\0b", 3), {tok(tkWord, "a")}},
        {QString::fromUtf16(u"\0a", 2), {}},
        {QString::fromUtf16(u"'ab\0c'", 6), {tok(tkString, "'ab")}},
        {QString::fromUtf16(u"'a\\\0b'", 6), {tok(tkString, "'a\\")}},
        {QString::fromUtf16(u"# c\0d", 5), {tok(tkLineComment, "# c")}},
        {QString::fromUtf16(u"/* a\0 */", 8), {tok(tkBlockComment, "/* a")}},
        {QString::fromUtf16(u"[ab\0]", 5), {tok(tkMacro, "[ab")}},
        {QString::fromUtf16(u"`a\0`", 4), {tok(tkWord, "`a")}},
    };
    for (const Case& c : cases) {
        TBasicParser parser;
        parser.SetStandardSyntax();
        parser.SetText(c.text);
        Tokens tokens;
        // Token() returns the token the last NextToken read, so the loop collects its text from
        // there.
        for (int kind = parser.NextToken(false).Kind; kind != tkEnd; kind = parser.NextToken(false).Kind)
            tokens.emplace_back(kind, parser.Token().Text);
        EXPECT_EQ(tokens, c.expected) << c.text.size();
        // reading stops at the zero and stays there
        EXPECT_EQ(parser.Position(), c.text.indexOf(QChar(0))) << c.text.size();
        EXPECT_EQ(parser.NextToken(false).Kind, tkEnd);
    }
}

// A one-character hex prefix, a macro whose brackets are one character; a bracket or
// comment start given without its end runs to the next blank (macros) or to the
// text's end (comments).
TEST(TBasicParser, AnotherSyntax)
{
    // No SetStandardSyntax here, so only the markers set below apply.
    TBasicParser parser;
    parser.HexPrefix() = QStringLiteral("$");
    parser.MacroStarts() << QStringLiteral("{");
    parser.BlockCommentStarts() << QStringLiteral("(*");
    parser.MacroStarts() << QStringLiteral("%");
    // Ends pair with starts by index: "{" gets the empty end and runs to the next blank ("{abc "),
    // while "%" closes on "%".
    parser.MacroEnds() << QString() << QStringLiteral("%");
    // "$1F" takes only hex digits after the "$" prefix, so "g" starts a new word. "(* e" has no
    // end and runs to the text's end.
    parser.SetText(QStringLiteral("$1Fg %x% {abc d (* e"));
    Tokens tokens;
    for (;;) {
        const TTokenProps& token = parser.NextToken(false);
        if (token.Kind == tkEnd)
            break;
        tokens.emplace_back(token.Kind, token.Text);
    }
    EXPECT_EQ(tokens,
              (Tokens{tok(tkHex, "$1F"), tok(tkWord, "g"), tok(tkMacro, "%x%"), tok(tkMacro, "{abc "), tok(tkWord, "d"),
                      tok(tkBlockComment, "(* e")}));
}

TEST(TBasicParser, MultiLineStringsRunAcrossLineBreaks)
{
    TBasicParser parser(QStringLiteral("'a\r\nb' c"));
    parser.SetStandardSyntax();
    // Without this, a string stops at the line's end, as "'open\nx" shows. With it, the CR LF
    // stays inside the string's text.
    parser.SetMultiLineStrings(true);
    EXPECT_EQ(parser.NextToken(false).Text, QStringLiteral("'a\r\nb'"));
    EXPECT_EQ(parser.NextToken(false).Text, QStringLiteral("c"));
}

TEST(SplitSQLStatements, Statements)
{
    struct Case {
        QStringList lines;
        QStringList expected;
    };
    // A semicolon ends a statement and stays on it. Trailing blanks are trimmed, comments dropped,
    // and tabs and joined lines become one blank each. A text of comments alone gives no
    // statement, but a bare ";" is kept as one. A backslash-escaped quote does not end a string.
    const Case cases[] = {
        {{"select 1; select 2"}, {"select 1;", "select 2"}},
        {{"select 1 "}, {"select 1"}},
        {{"select 1 !"}, {"select 1 !"}},
        {{"select 1; !1"}, {"select 1;", "!1"}},
        {{""}, {}},
        {{"  -- only comments", "/* ; */ # ;"}, {}},
        {{"  -- only a comment", "/* and ; another */ ;"}, {";"}},
        {{"select ';' from t; # ; no split", "select 2"}, {"select ';' from t;", "select 2"}},
        {{"select 1 -- a; b", "from t"}, {"select 1 from t"}},
        {{"select `a;b` from t;"}, {"select `a;b` from t;"}},
        {{"select /* ; */ 1;"}, {"select 1;"}},
        {{"select a/*c*/from t"}, {"select a from t"}},
        {{"select\ta,\tb\tfrom t"}, {"select a, b from t"}},
        {{"select a", "", "from b"}, {"select a from b"}},
        {{"insert into t values ('line1", "line2;\t');", "select 1"}, {"insert into t values ('line1\nline2;\t');", "select 1"}},
        // Quoted text keeps the line breaks it was typed with, a pasted CR LF included.
        {{"select `a", "b` from t"}, {"select `a\nb` from t"}},
        {{"insert into t values ('x\r", "y');"}, {"insert into t values ('x\r\ny');"}},
        {{"select [$FIELDS] from [$TABLENAME] where id=[id]"}, {"select [$FIELDS] from [$TABLENAME] where id=[id]"}},
        {{"select 'x\\';' from t;"}, {"select 'x\\';' from t;"}},
        {{"# a dump script", "create table `a;b` (", "  id int, -- the key;", "  note text /* ; */", ");",
          "insert into `a;b` values (1, 'one;", "two'); insert into `a;b` values (2, \"x\")"},
         {"create table `a;b` ( id int, note text );", "insert into `a;b` values (1, 'one;\ntwo');",
          "insert into `a;b` values (2, \"x\")"}},
    };
    // The lines are joined by '|' for the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(split(c.lines), c.expected) << c.lines.join(u'|').toStdString();
}

TEST(GetSQLType, KindOfAScript)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The first keyword comes back in upper case. Two statements, or a create statement even
    // alone, give SCRIPT. A use statement is passed over, and with nothing else left the result is
    // NONE. Leading comments and a leading parenthesis are skipped. A semicolon in a string and
    // the empty statement after ";;" do not count.
    const Case cases[] = {
        {"select * from t", "SELECT"},
        {"  Delete from t;", "DELETE"},
        {"create table t (a int)", "SCRIPT"},
        {"select 1; select 2", "SCRIPT"},
        {"use db; select 1", "SELECT"},
        {"use db", "NONE"},
        {"", "NONE"},
        {"/* x */ -- y\n(select 1);", "SELECT"},
        {"insert into t values ('a;\nb')", "INSERT"},
        {"load data infile 'f' into table t;;", "LOAD"},
    };
    for (const Case& c : cases) {
        // The function takes a list of lines, so each case text is split on its line breaks.
        EXPECT_EQ(GetSQLType(QString::fromUtf8(c.text).split(u'\n')), QString::fromLatin1(c.expected)) << c.text;
    }
}

TEST(DerivedTableNames, NamesTheTablesAStatementMakesItself)
{
    struct Case {
        const char* statement;
        QStringList names;
    };
    const Case cases[] = {
        {"select * from t1", {}},
        {"select * from t1 as x where id in (select id from t2)", {}},
        {"select * from (select id, v from t2) as t1", {"t1"}},
        {"select * from (select id from t2) t1 join (select 1) `a``b` on 1", {"t1", "a`b"}},
        {"select * from ((select 1) union (select 2)) AS u", {"u"}},
        {"with t1 as (select 1), t3 (a, b) as (select 1, 2) select * from t1, t3", {"t1", "t3"}},
        {"with recursive r as (select 1 union select 1 from r) select * from r", {"r"}},
        {"select * from (values (1, 2)) as t1", {"t1"}},
        {"select * from t1 where v = '(select 1) as t2' -- (select 1) as t3", {}},
        {"select * from /*!50000 (select 1) as t2 */ x", {"t2"}},
        {"select * from (select 1) as \xd1\x82", {"*"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DerivedTableNames(QString::fromUtf8(c.statement)), c.names) << c.statement;
}
