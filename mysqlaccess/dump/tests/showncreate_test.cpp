// Cutting the server's definitions into column list, options and partitioning.
#include "mysqlaccess/dump/showncreate.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mysqlaccess;

namespace {

std::string joined(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

} // namespace

TEST(ShownCreate, SplitsColumnsOptionsAndPartitioning)
{
    struct Case {
        const char* text;
        const char* columns;
        const char* options;
        const char* partitioning;
    };
    const Case cases[] = {
        {"CREATE TABLE `t` (\n  `a` int(11) DEFAULT NULL\n) ENGINE=InnoDB AUTO_INCREMENT=7 DEFAULT CHARSET=latin1 "
         "COLLATE=latin1_swedish_ci ROW_FORMAT=DYNAMIC COMMENT='it''s (a=b)' WITH SYSTEM VERSIONING\n"
         " PARTITION BY SYSTEM_TIME \n(PARTITION `p0` HISTORY ENGINE = InnoDB,\n PARTITION `pn` CURRENT ENGINE = InnoDB)",
         "(\n  `a` int(11) DEFAULT NULL\n)",
         "ENGINE=InnoDB | AUTO_INCREMENT=7 | DEFAULT CHARSET=latin1 | COLLATE=latin1_swedish_ci | ROW_FORMAT=DYNAMIC | "
         "COMMENT='it''s (a=b)' | WITH SYSTEM VERSIONING",
         "PARTITION BY SYSTEM_TIME \n(PARTITION `p0` HISTORY ENGINE = InnoDB,\n PARTITION `pn` CURRENT ENGINE = InnoDB)"},
        // Parentheses, quotes and line breaks inside names, strings and comments end nothing.
        {"CREATE TABLE `x) ``(\n` (\n  `b)` varchar(3) DEFAULT ')\\')' COMMENT 'c\"(',\n  CONSTRAINT `c` CHECK "
         "(`b)` <> '(')\n) ENGINE=MyISAM DEFAULT CHARACTER SET = utf8 `engine attr`='v=1' UNION=(`m1`,`m2`)",
         "(\n  `b)` varchar(3) DEFAULT ')\\')' COMMENT 'c\"(',\n  CONSTRAINT `c` CHECK (`b)` <> '(')\n)",
         "ENGINE=MyISAM | DEFAULT CHARACTER SET = utf8 | `engine attr`='v=1' | UNION=(`m1`,`m2`)", ""},
        {"CREATE TABLE `p` (\n  `id` int(11) NOT NULL\n) ENGINE=MyISAM DEFAULT CHARSET=latin1\n/*!50100 PARTITION BY HASH "
         "(id)\nPARTITIONS 2 */",
         "(\n  `id` int(11) NOT NULL\n)", "ENGINE=MyISAM | DEFAULT CHARSET=latin1",
         "/*!50100 PARTITION BY HASH (id)\nPARTITIONS 2 */"},
        {"CREATE SEQUENCE `s1` start with -5 minvalue -9 maxvalue 100 increment by -1 cache 0 cycle ENGINE=Aria", "",
         "start | with | -5 | minvalue | -9 | maxvalue | 100 | increment | by | -1 | cache | 0 | cycle | ENGINE=Aria", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<ShownCreate> shown = SplitShownCreate(QString::fromUtf8(c.text));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->columns.toStdString(), c.columns);
        EXPECT_EQ(joined(shown->options), c.options);
        EXPECT_EQ(shown->partitioning.toStdString(), c.partitioning);
    }
    for (const char* other :
         {"", "Table", "CREATE TABLE", "CREATE ALGORITHM=UNDEFINED VIEW `v` AS select 1", "SELECT `a` FROM t"})
        EXPECT_FALSE(SplitShownCreate(QString::fromUtf8(other))) << other;
}

TEST(ShownCreate, OnlyWhatChangesTheDataGoesWithoutTheCreateOptions)
{
    for (const char* kept : {"AUTO_INCREMENT=7", "DEFAULT CHARSET=latin1", "CHARSET=utf8", "DEFAULT CHARACTER SET = utf8",
                             "COLLATE=latin1_bin", "default collate=x", "SEQUENCE=1", "WITH SYSTEM VERSIONING", "nocycle"})
        EXPECT_TRUE(CarriesMeaning(QString::fromUtf8(kept))) << kept;
    for (const char* dropped : {"ENGINE=InnoDB", "ROW_FORMAT=DYNAMIC", "COMMENT='AUTO_INCREMENT=1'", "CHECKSUM=1", "`charset`=1",
                                "DATA DIRECTORY='/x'", "PAGE_COMPRESSED=1"})
        EXPECT_FALSE(CarriesMeaning(QString::fromUtf8(dropped))) << dropped;
}

// A bytes column's default is shown as its bytes in quotes (backslash escapes for
// NUL, quotes and line breaks); it goes as hex. Unread, a BINARY or VARBINARY
// column's goes as the bytes shown; text columns, defaults that are no quoted
// bytes, and the same words in names and comments stay as they were.
TEST(ShownCreate, BytesDefaultsGoAsHexWhenUnread)
{
    const struct {
        const char* columns;
        const char* expected;
    } cases[] = {
        {"(\n  `a` varbinary(10) DEFAULT '\\0\xff',\n  `b` binary(2) NOT NULL DEFAULT '\xff\xfe' COMMENT 'x'\n)",
         "(\n  `a` varbinary(10) DEFAULT x'00FF',\n  `b` binary(2) NOT NULL DEFAULT x'FFFE' COMMENT 'x'\n)"},
        {"(\n  `q` VARBINARY(6) DEFAULT 'it''s\\\\\\n',\n  PRIMARY KEY (`q`)\n)",
         "(\n  `q` VARBINARY(6) DEFAULT x'697427735C0A',\n  PRIMARY KEY (`q`)\n)"},
        // Not quoted bytes: none, NULL, empty, an expression, a text column, a key.
        {"(\n  `n` varbinary(3) DEFAULT NULL,\n  `e` binary(1) DEFAULT '',\n  `x` varbinary(3) DEFAULT (0x41),\n"
         "  `t` varchar(3) DEFAULT '\xc3\xa4',\n  `binary` int(11) DEFAULT 1\n)",
         nullptr},
        // The word inside a name or a comment before the default is no default.
        {"(\n  `DEFAULT 'x'` varbinary(2) COMMENT 'DEFAULT ''y''' DEFAULT 'z',\n  `v(1)` varchar(2) DEFAULT 'DEFAULT'\n)",
         "(\n  `DEFAULT 'x'` varbinary(2) COMMENT 'DEFAULT ''y''' DEFAULT x'7A',\n  `v(1)` varchar(2) DEFAULT 'DEFAULT'\n)"},
    };
    for (const auto& c : cases) {
        const QString columns = QString::fromLatin1(c.columns);
        EXPECT_EQ(WithExactDefaults(columns, QuotedColumnDefaults(columns), {}).toLatin1().toStdString(),
                  c.expected ? c.expected : c.columns);
    }
}

// Read through DEFAULT(), every bytes default (a BLOB's too) goes as hex of what
// was read, a text default whose literal says its text stays, and one shown with
// "?" for what the connection lacks goes as its bytes under its character set. An
// ENUM of bytes keeps its default as shown: its members are shown with "?" too,
// and a hex default would make a definition the source does not have.
TEST(ShownCreate, ReadDefaultsGoAsTheSourceKeepsThem)
{
    const QString columns
        = QString::fromLatin1("(\n  `bl` blob DEFAULT '\\0\xff',\n  `v` varchar(5) DEFAULT 'a\xc3\xa4',\n"
                              "  `w` varchar(5) CHARACTER SET latin1 DEFAULT 'caf?',\n  `k` int(11) DEFAULT '7',\n"
                              "  `e` enum('a','?') CHARACTER SET binary DEFAULT '\xff'\n)");
    const QList<QuotedDefault> defaults = QuotedColumnDefaults(columns);
    ASSERT_EQ(defaults.size(), 5);
    const QList<std::optional<DefaultRead>> reads = {
        DefaultRead{QByteArray("\0\xff", 2), QStringLiteral("binary"), std::nullopt},
        DefaultRead{QByteArray("a\xc3\xa4"), QStringLiteral("utf8mb4"), QByteArray("a\xc3\xa4")},
        DefaultRead{QByteArray("caf\xe9"), QStringLiteral("latin1"), QByteArray("caf\xc3\xa9")},
        std::nullopt, // refused: as shown
        DefaultRead{QByteArray("\xff"), QStringLiteral("binary"), std::nullopt},
    };
    EXPECT_EQ(WithExactDefaults(columns, defaults, reads).toLatin1().toStdString(),
              "(\n  `bl` blob DEFAULT x'00FF',\n  `v` varchar(5) DEFAULT 'a\xc3\xa4',\n"
              "  `w` varchar(5) CHARACTER SET latin1 DEFAULT _latin1 x'636166E9',\n  `k` int(11) DEFAULT '7',\n"
              "  `e` enum('a','?') CHARACTER SET binary DEFAULT '\xff'\n)");
}

// A member of bytes no text holds is shown as "?", which a script would make the
// member "?": the line is found however the member stands, and only there.
TEST(ShownCreate, ABytesEnumMemberShownAsQuestionMarkIsFound)
{
    struct Case {
        const char* columns;
        const char* found;
    };
    const Case cases[] = {
        {"(\n  `e` enum('a','?') CHARACTER SET binary DEFAULT 'a'\n)", "`e` enum('a','?') CHARACTER SET binary DEFAULT 'a'"},
        {"(\n  `id` int(11),\n  `s` set('?','b') CHARACTER SET binary NOT NULL\n)",
         "`s` set('?','b') CHARACTER SET binary NOT NULL"},
        {"(\n  `a``b` ENUM('x,''?','?') CHARACTER SET binary\n)", "`a``b` ENUM('x,''?','?') CHARACTER SET binary"},
        // Text members, "?" only inside a member, or a bytes ENUM without one.
        {"(\n  `e` enum('a','?') DEFAULT 'a'\n)", ""},
        {"(\n  `e` enum('a?','b','?x') CHARACTER SET binary\n)", ""},
        {"(\n  `e` enum('a','b') CHARACTER SET binary DEFAULT 'a',\n  `c` varchar(3) COMMENT '''?'' CHARACTER SET binary'\n)",
         ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BytesMemberShownAsQuestionMark(QString::fromLatin1(c.columns)).toStdString(), c.found) << c.columns;
}

TEST(ShownCreate, LinesBreakOutsideQuotesOnly)
{
    EXPECT_EQ(joined(CodeLines(QStringLiteral("(\n  `a\nb` int COMMENT 'x\ny' /* c\nd */,\n  \"q\n\" int\n)"))),
              "( |   `a\nb` int COMMENT 'x\ny' /* c\nd */, |   \"q\n\" int | )");
    EXPECT_EQ(joined(CodeLines(QStringLiteral("one"))), "one");
}

// Only the clause the server writes in the head goes, and its account is read;
// the same words in the body, in a literal, a comment or a statement the program
// builds, are the program's own.
TEST(ShownCreate, OnlyTheHeadsDefinerIsLeftOut)
{
    struct Case {
        const char* shown;
        const char* kept;
        const char* account;
    };
    const Case cases[] = {
        {"CREATE DEFINER=`root`@`localhost` FUNCTION `f_text`() RETURNS text\nreturn ' DEFINER=`someone`@`%` '",
         "CREATE FUNCTION `f_text`() RETURNS text\nreturn ' DEFINER=`someone`@`%` '", "root@localhost"},
        {"CREATE DEFINER=`a``b`@`%` PROCEDURE `p`()\nbegin set @s = 'create DEFINER=`x`@`%` view v2 as select 1'; "
         "prepare s from @s; end",
         "CREATE PROCEDURE `p`()\nbegin set @s = 'create DEFINER=`x`@`%` view v2 as select 1'; prepare s from @s; end", "a`b@%"},
        {"CREATE DEFINER=`root`@`localhost` trigger t before insert on x for each row set @z = ' DEFINER=`a`@`b` '",
         "CREATE trigger t before insert on x for each row set @z = ' DEFINER=`a`@`b` '", "root@localhost"},
        {"CREATE DEFINER=`root`@`localhost` EVENT `e` ON SCHEDULE EVERY 1 DAY DISABLE DO /* DEFINER=`c`@`d` */ set @z = 1",
         "CREATE EVENT `e` ON SCHEDULE EVERY 1 DAY DISABLE DO /* DEFINER=`c`@`d` */ set @z = 1", "root@localhost"},
        {"CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `v` AS select ' DEFINER=`a`@`b` ' AS "
         "`c`",
         "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `v` AS select ' DEFINER=`a`@`b` ' AS `c`", "root@localhost"},
        // Packages are shown in their own mode's double quotes; a role has no host.
        {"CREATE DEFINER=\"u\"\"x\"@\"h\" PACKAGE BODY \"pk\" as function g return varchar2 as begin "
         "return ' DEFINER=\"a\"@\"b\" '; end; end",
         "CREATE PACKAGE BODY \"pk\" as function g return varchar2 as begin return ' DEFINER=\"a\"@\"b\" '; end; end", "u\"x@h"},
        {"CREATE DEFINER=`role1` PROCEDURE `p_role`()\nselect ' DEFINER=`role1` '",
         "CREATE PROCEDURE `p_role`()\nselect ' DEFINER=`role1` '", "role1"},
        // Without a head clause (servers before definers) nothing is cut.
        {"CREATE trigger t before insert on x for each row set @z = ' DEFINER=`a`@`b` '",
         "CREATE trigger t before insert on x for each row set @z = ' DEFINER=`a`@`b` '", ""},
        // Bytes of another character set than UTF-8 stay as they are.
        {"CREATE DEFINER=`root`@`%` PROCEDURE `p`()\nselect 'caf\xe9 DEFINER=`x`@`y`'",
         "CREATE PROCEDURE `p`()\nselect 'caf\xe9 DEFINER=`x`@`y`'", "root@%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(WithoutOwnDefiner(QByteArray(c.shown)).toStdString(), std::string(c.kept));
        EXPECT_EQ(OwnDefiner(QByteArray(c.shown)).toStdString(), std::string(c.account));
    }
}

// A name the server wrote is replaced in the code, never inside a string or a comment.
TEST(ShownCreate, ReplacesOutsideLiteralsOnly)
{
    const QRegularExpression own(QStringLiteral("`db`\\."));
    const auto renamed = [&](const char* text) {
        return ReplacedOutsideLiterals(QString::fromLatin1(text), own,
                                       [](const QRegularExpressionMatch&) { return QStringLiteral("`new`."); })
            .toStdString();
    };
    EXPECT_EQ(renamed("select `db`.`p`.`f`() AS `c`"), "select `new`.`p`.`f`() AS `c`");
    EXPECT_EQ(renamed("select 'x `db`.y', \"`db`.\" /* `db`. */, `db`.f('it''s `db`.', 'a\\' `db`.')"),
              "select 'x `db`.y', \"`db`.\" /* `db`. */, `new`.f('it''s `db`.', 'a\\' `db`.')");
    // A quote inside a name opens no literal.
    EXPECT_EQ(renamed("select `it's`, `db`.f()"), "select `it's`, `new`.f()");
}

// The database a trigger's head names as written, and a view's, becomes the one
// given; its body, unqualified heads and names that only look qualified stay.
TEST(ShownCreate, NamesTheGivenDatabaseInTheHead)
{
    struct Case {
        const char* shown;
        const char* keyword;
        const char* written; // nullptr: the head cannot be read
    };
    const Case cases[] = {
        {"CREATE trigger src.trg before insert on src.t for each row insert into src.log values (1)", "TRIGGER",
         "CREATE trigger `dst`.trg before insert on `dst`.t for each row insert into src.log values (1)"},
        {"CREATE trigger  `src` . `trg2` after update on `src`.`t` for each row begin end", "TRIGGER",
         "CREATE trigger  `dst`.`trg2` after update on `dst`.`t` for each row begin end"},
        {"CREATE trigger \"src\".\"t r\" before delete on \"src\".\"t\" for each row set @a = 1", "TRIGGER",
         "CREATE trigger `dst`.\"t r\" before delete on `dst`.\"t\" for each row set @a = 1"},
        {"CREATE OR REPLACE trigger if not exists trg before insert on src.t for each row set @a = 'on src.t'", "TRIGGER",
         "CREATE OR REPLACE trigger if not exists trg before insert on `dst`.t for each row set @a = 'on src.t'"},
        {"CREATE trigger /* src.x */ src.trg /* on */ before insert on t for each row set @a = 1", "TRIGGER",
         "CREATE trigger /* src.x */ `dst`.trg /* on */ before insert on t for each row set @a = 1"},
        {"CREATE trigger trg before insert on t for each row insert into src.t values (1)", "TRIGGER",
         "CREATE trigger trg before insert on t for each row insert into src.t values (1)"},
        {"CREATE trigger `src.trg` before insert on `on.t` for each row set @a = 1", "TRIGGER",
         "CREATE trigger `src.trg` before insert on `on.t` for each row set @a = 1"},
        {"CREATE trigger online before insert on `src`.online for each row set @a = 1", "TRIGGER",
         "CREATE trigger online before insert on `dst`.online for each row set @a = 1"},
        {"CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `src`.`v` AS select `src`.`t`.`a` AS `a` from `src`.`t`", "VIEW",
         "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `dst`.`v` AS select `src`.`t`.`a` AS `a` from `src`.`t`"},
        {"CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `v` AS select 1 AS `1`", "VIEW",
         "CREATE ALGORITHM=UNDEFINED SQL SECURITY DEFINER VIEW `v` AS select 1 AS `1`"},
        {"CREATE /*!50003 trigger src.trg */ before insert on t for each row set @a = 1", "TRIGGER", nullptr},
        {"CREATE trigger src.trg before insert for each row set @a = 1", "TRIGGER", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::optional<QByteArray> written
            = WithHeadInDatabase(QByteArray(c.shown), QByteArrayView(c.keyword), QByteArrayView(c.keyword) == "TRIGGER", "`dst`");
        if (!c.written)
            EXPECT_FALSE(written.has_value()) << written->toStdString();
        else
            EXPECT_EQ(written.value_or("(unreadable)").toStdString(), std::string(c.written));
    }
}
