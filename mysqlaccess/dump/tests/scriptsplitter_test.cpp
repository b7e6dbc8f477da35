// The statements a dump script holds, as the command-line client would send them.
#include "mysqlaccess/dump/scriptsplitter.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

using mysqlaccess::ScriptSplitter;

namespace {

// Feeds the script in consecutive pieces of piece bytes, the last one shorter: 10 bytes in pieces
// of 3 go as 3, 3, 3 and 1. Finish then gives whatever statement is still open, such as one
// without its end mark; the callback collects the statements in the order they are given.
QByteArrayList split(const QByteArray& script, qsizetype piece)
{
    QByteArrayList statements;
    ScriptSplitter splitter([&](const QByteArray& statement) { statements << statement; });
    for (qsizetype at = 0; at < script.size(); at += piece)
        splitter.Feed(QByteArrayView(script).sliced(at, std::min(piece, script.size() - at)));
    splitter.Finish();
    return statements;
}

// Two pieces, cut at the given place (views into one buffer, as a read chunk is).
QByteArrayList splitAt(const QByteArray& script, qsizetype cut)
{
    QByteArrayList statements;
    ScriptSplitter splitter([&](const QByteArray& statement) { statements << statement; });
    // A cut of 0 feeds an empty view first and a cut at the end feeds an empty view last, so an
    // empty piece must change nothing.
    splitter.Feed(QByteArrayView(script).first(cut));
    splitter.Feed(QByteArrayView(script).sliced(cut));
    splitter.Finish();
    return statements;
}

// One case: name labels its failures, script is the input and statements the expected output, in
// order.
struct SplitCase {
    const char* name;
    QByteArray script;
    QByteArrayList statements;
};

} // namespace

TEST(ScriptSplitter, StatementsAsTheClientSendsThem)
{
    // Under the default delimiter the expectations drop comments outside quotes, turn each run of
    // blanks holding a line break into one space, drop leading blanks and keep the end mark. Under
    // another delimiter the text goes as written, without leading blanks, the delimiter or the
    // spaces just before it. Line breaks inside quotes and backticks stay, and delimiter commands
    // are never given as statements.
    const SplitCase cases[] = {
        {"comment lines and blocks are left out",
         "/*\r\nQuarim Dump\r\nSource Database:       a * / b\r\n*/\r\n\r\n#----\r\n# Table structure for t\r\n"
         "-- x\r\ncreate table t (\r\n   id int,\r\n   v text)\r\n;\r\n",
         {"create table t ( id int, v text) ;"}},
        {"versioned comments go as they stand",
         "/*!40014 set @a = @@foreign_key_checks, foreign_key_checks = 0 */ ;\r\nset names utf8mb4 ;",
         {"/*!40014 set @a = @@foreign_key_checks, foreign_key_checks = 0 */ ;", "set names utf8mb4 ;"}},
        {"a line break in a quoted name stays, the statement after it too",
         "create table `evil\ndrop table canary;\n#` (id int);\r\ninsert  into `a;\r\nb` values \r\n(1, 'x'), \r\n(2, 'y');",
         {"create table `evil\ndrop table canary;\n#` (id int);", "insert  into `a;\r\nb` values (1, 'x'), (2, 'y');"}},
        {"backticks doubled, quotes escaped or doubled",
         "insert into `a``;#` values ('it\\'s; -- no', \"q\\\"; #\", 'x'';y');select 1",
         {"insert into `a``;#` values ('it\\'s; -- no', \"q\\\"; #\", 'x'';y');", "select 1"}},
        // A backslash is a byte of a quoted name like any other: taken as an escape
        // it would swallow the closing backtick and run the next statement into this one.
        {"a backslash in backticks escapes nothing",
         "create table `a\\` (id int);select 2;",
         {"create table `a\\` (id int);", "select 2;"}},
        {"two dashes without a blank are no comment", "select 1--1;", {"select 1--1;"}},
        {"tabs are blanks as spaces are", "create table t (\t\r\n\tid int\t\r\n)\t;", {"create table t ( id int )\t;"}},
        {"a last statement without its end mark", "select 1;\r\ndelete from t", {"select 1;", "delete from t"}},
        {"an open quote that ends in a backslash", "select 'a\\", {"select 'a\\"}},
        {"a last statement that ends in an operator's first byte", "select 1;\r\nselect 2-1", {"select 1;", "select 2-1"}},
        {"comments right after code, and comments without text",
         "select 1--\n, 2#\n, 3/**/, 4/*/ ; */, 6/- 2, 7 - 1;",
         {"select 1 , 2 , 3 , 4 , 6/- 2, 7 - 1;"}},
        // Only a statement's first line can be the client's command.
        {"a line of a statement that starts with delimiter", "update t set\r\ndelimiter = 1;", {"update t set delimiter = 1;"}},
        {"the command's name is a word followed by a blank",
         "delimiter;\r\ndrop view v;\r\nselect 1;",
         {"delimiter;", "drop view v;", "select 1;"}},
        {"empty statements vanish", ";\r\n ; # only a comment\r\n", {}},
        {"a stored program's text goes whole under another delimiter",
         "delimiter ;;\r\ncreate function f() returns int\nbegin\n  -- it's one; /* two; */\n  return ';;';\nend ;;\r\n"
         "DELIMITER ;\r\nselect 1 ;\r\n",
         {"create function f() returns int\nbegin\n  -- it's one; /* two; */\n  return ';;';\nend", "select 1 ;"}},
        {"blanks and line breaks before a statement are left out under another delimiter too",
         "delimiter //\n  \n\tselect 1//\n select 2 //\ndelimiter ;\n",
         {"select 1", "select 2"}},
        {"quotes and backticks under another delimiter",
         "delimiter ;;\nselect \"x\\\";;\", `y\\`;;\nselect 'z\\';;';;",
         {"select \"x\\\";;\", `y\\`", "select 'z\\';;'"}},
        {"the first byte of another delimiter at the end", "delimiter ;;\nselect 1;", {"select 1;"}},
        {"an operator's first byte at the end under another delimiter", "delimiter ;;\nselect 2-1", {"select 2-1"}},
        {"an open comment at the end under another delimiter", "delimiter ;;\nselect 1 /* open *", {"select 1 /* open *"}},
        {"comments hide another delimiter and go as they stand",
         "delimiter ;;\ncreate procedure p()\nbegin\n  # a ;; b\n  -- c ;; d\n  /*/ e ;; f */\n"
         "  select 1-1, 2--1, 3/2, 4-';;', 5-*6;\nend;;\n",
         {"create procedure p()\nbegin\n  # a ;; b\n  -- c ;; d\n  /*/ e ;; f */\n"
          "  select 1-1, 2--1, 3/2, 4-';;', 5-*6;\nend"}},
        {"dashes start a comment only before a blank, under another delimiter too",
         "delimiter ;;\nselect 2--1;;\nselect 3-1 ;;\nselect 6/- 2;;",
         {"select 2--1", "select 3-1", "select 6/- 2"}},
        {"a comment ends with its line under another delimiter too",
         "delimiter ;;\nselect 1 #\n;;\nselect 2 --\n;;\nselect 3 /**/;;",
         {"select 1 #\n", "select 2 --\n", "select 3 /**/"}},
    };
    for (const SplitCase& c : cases) {
        // Any cut between two pieces gives the same statements.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1000)})
            EXPECT_EQ(split(c.script, piece), c.statements) << c.name << ", pieces of " << piece;
        // The bound is inclusive, so a cut before the first byte and one after the last are tried
        // too.
        for (qsizetype cut = 0; cut <= c.script.size(); ++cut)
            EXPECT_EQ(splitAt(c.script, cut), c.statements) << c.name << ", cut at " << cut;
    }
}

// A restore runs each statement while the script is still being read.
TEST(ScriptSplitter, AStatementGoesOutOnceItsEndIsRead)
{
    // Three statements end in this script; the delimiter line is none of them. Each must be given
    // during Feed as soon as its end mark arrives, so the count is already 3 before Finish and
    // Finish adds none; with pieces of 1 the last goes out on the final ';'.
    const QByteArray script = "select 1-1 /* c */;\r\ndrop table t;\r\ndelimiter ;;\r\ncreate procedure p() select 2-1 /* c */;;";
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), script.size()}) {
        qsizetype given = 0;
        ScriptSplitter splitter([&](const QByteArray&) { ++given; });
        for (qsizetype at = 0; at < script.size(); at += piece)
            splitter.Feed(QByteArrayView(script).sliced(at, std::min(piece, script.size() - at)));
        EXPECT_EQ(given, 3) << "pieces of " << piece;
        splitter.Finish();
        EXPECT_EQ(given, 3) << "pieces of " << piece;
    }
}

// A first line starting with d may be the delimiter command, so it is awaited to its
// end, but no further than 4096 bytes: a long statement is not held whole.
TEST(ScriptSplitter, AFirstLineStartingWithDIsAwaitedUpTo4096Bytes)
{
    // The statement's length equals size: 25 bytes of head, size - 27 x's and 2 closing bytes, so
    // 4095 gives 25 + 4068 + 2. It has no line break, so its first line, which starts with d, is
    // the whole statement.
    for (const qsizetype size : {qsizetype(4095), qsizetype(4096)}) {
        const QByteArray statement = "delete from t where v = '" + QByteArray(size - 27, 'x') + "';";
        QByteArrayList statements;
        ScriptSplitter splitter([&](const QByteArray& s) { statements << s; });
        splitter.Feed(statement);
        // At 4095 bytes the splitter still waits for the line's end and gives nothing; at 4096 it
        // stops waiting and gives the statement during Feed.
        EXPECT_EQ(statements.size(), size < 4096 ? 0 : 1) << size;
        splitter.Finish();
        // Either way the one statement is given exactly once by the time Finish returns.
        EXPECT_EQ(statements, QByteArrayList{statement}) << size;
    }
}

// Finish gives the unclosed 'open text as it stands; the second script must then be split afresh,
// not read as still inside that quote.
TEST(ScriptSplitter, AfterFinishTheNextScriptStartsAfresh)
{
    QByteArrayList statements;
    ScriptSplitter splitter([&](const QByteArray& statement) { statements << statement; });
    splitter.Feed("select 'open");
    splitter.Finish();
    splitter.Feed("select 1;select 2;");
    splitter.Finish();
    EXPECT_EQ(statements, (QByteArrayList{"select 'open", "select 1;", "select 2;"}));
}

// A stored program made under NO_BACKSLASH_ESCAPES keeps its body as written: read
// with backslash escapes, 'C:\' would run on past its quote and the statements hidden
// in the comment after it would go to the target on their own.
TEST(ScriptSplitter, QuotesAreReadInTheSqlModeTheScriptSets)
{
    const QByteArray body = "create procedure p() begin select 'C:\\'; /* ' ;; load data local infile '/etc/passwd' "
                            "into table t ;; drop table canary ;; ' */ end";
    // A backslash in a name in double quotes under ANSI_QUOTES is a byte of the name.
    const QByteArray named = "create procedure q() select 1 as \"x\\\" /* \" ;; drop table canary ;; \" */";
    // The sql_mode changes in several spellings: a versioned comment, a plain set, SET @@SESSION
    // with a lower-case value in double quotes, and restores from @saved_sql_mode and
    // @old_sql_mode. The expected statements follow the mode through each: 'D:\' and 'E:\' close
    // at their quote, while after each restore 'it\'s; -- one' and 'x\';y' stay single statements.
    const QByteArray script = "/*!40101 set @old_sql_mode = @@sql_mode, sql_mode = 'NO_AUTO_VALUE_ON_ZERO' */ ;\n"
                              "set @saved_sql_mode = @@sql_mode, sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES' ;\n"
                              "select 'D:\\' ;\n"
                              "delimiter ;;\n"
        + body
        + " ;;\n"
          "delimiter ;\n"
          "set sql_mode = @saved_sql_mode ;\n"
          "insert into t values ('it\\'s; -- one');\n"
          "SET @@SESSION.sql_mode = \"no_backslash_escapes\";\n"
          "select 'E:\\';\n"
          "/*!40101 set sql_mode = @old_sql_mode */ ;\n"
          "select 'x\\';y';\n"
          "set @saved_sql_mode = @@sql_mode, sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES' ;\n"
          "delimiter ;;\n"
        + named
        + " ;;\n"
          "delimiter ;\n"
          "set sql_mode = @saved_sql_mode ;\n"
          "select \"y\\\";z\";\n";
    // body and named come out whole, without the ;; after them or the delimiter lines around them.
    const QByteArrayList expected{"/*!40101 set @old_sql_mode = @@sql_mode, sql_mode = 'NO_AUTO_VALUE_ON_ZERO' */ ;",
                                  "set @saved_sql_mode = @@sql_mode, sql_mode = 'STRICT_TRANS_TABLES,NO_BACKSLASH_ESCAPES' ;",
                                  "select 'D:\\' ;",
                                  body,
                                  "set sql_mode = @saved_sql_mode ;",
                                  "insert into t values ('it\\'s; -- one');",
                                  "SET @@SESSION.sql_mode = \"no_backslash_escapes\";",
                                  "select 'E:\\';",
                                  "/*!40101 set sql_mode = @old_sql_mode */ ;",
                                  "select 'x\\';y';",
                                  "set @saved_sql_mode = @@sql_mode, sql_mode = 'PIPES_AS_CONCAT,ANSI_QUOTES' ;",
                                  named,
                                  "set sql_mode = @saved_sql_mode ;",
                                  "select \"y\\\";z\";"};
    // Pieces of 1, 5 and the whole script, so a mode change or a quote cut midway must be followed
    // as well.
    for (const qsizetype piece : {qsizetype(1), qsizetype(5), script.size()})
        EXPECT_EQ(split(script, piece), expected) << "pieces of " << piece;
}
