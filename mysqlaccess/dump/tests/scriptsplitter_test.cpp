// The statements a dump script holds, as the command-line client would send them.
#include "mysqlaccess/dump/scriptsplitter.h"

#include <QByteArrayList>

#include <gtest/gtest.h>

using mysqlaccess::TScriptSplitter;

namespace {

QByteArrayList split(const QByteArray& script, qsizetype piece)
{
    QByteArrayList statements;
    TScriptSplitter splitter([&](const QByteArray& statement) { statements << statement; });
    for (qsizetype at = 0; at < script.size(); at += piece)
        splitter.Feed(QByteArrayView(script).sliced(at, std::min(piece, script.size() - at)));
    splitter.Finish();
    return statements;
}

struct SplitCase {
    const char* name;
    QByteArray script;
    QByteArrayList statements;
};

} // namespace

TEST(ScriptSplitter, StatementsAsTheClientSendsThem)
{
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
        {"empty statements vanish", ";\r\n ; # only a comment\r\n", {}},
        {"a stored program's text goes whole under another delimiter",
         "delimiter ;;\r\ncreate function f() returns int\nbegin\n  -- it's one; /* two; */\n  return ';;';\nend ;;\r\n"
         "DELIMITER ;\r\nselect 1 ;\r\n",
         {"create function f() returns int\nbegin\n  -- it's one; /* two; */\n  return ';;';\nend", "select 1 ;"}},
    };
    for (const SplitCase& c : cases) {
        // Any cut between two pieces gives the same statements.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(1000)})
            EXPECT_EQ(split(c.script, piece), c.statements) << c.name << ", pieces of " << piece;
    }
}
