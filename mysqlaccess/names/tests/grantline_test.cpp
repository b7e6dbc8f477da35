// A line of SHOW GRANTS read as the server wrote it: the level's names unquoted
// (backquoted or not, a backquote doubled), the privileges split outside column
// lists, whose names may hold " ON " or commas, the grantee's kind; lines of no
// level are none.
#include "mysqlaccess/names/grantline.h"

#include <gtest/gtest.h>

using mysqlaccess::GrantLine;

namespace {

TEST(GrantLine, ShowGrantsLinesAreReadByTheirLevelsNames)
{
    using Grantee = GrantLine::Grantee;
    // Each case pairs a SHOW GRANTS line with its expected level, privileges and grantee.
    struct Case {
        QString line;
        // An empty level also means the privileges and grantee of that case are never compared.
        QStringList level; // empty: no level
        QStringList privileges;
        // The grantee defaults to User, so only the cases for roles and PUBLIC name one.
        Grantee grantee = Grantee::User;
    } const cases[] = {
        {QStringLiteral("GRANT SELECT, SHOW VIEW, TRIGGER ON `aaa_s1`.* TO `u`@`h`"),
         {QStringLiteral("aaa_s1"), QStringLiteral("*")},
         {QStringLiteral("SELECT"), QStringLiteral("SHOW VIEW"), QStringLiteral("TRIGGER")}},
        {QStringLiteral("GRANT SELECT (`a ON b`, `c,d`), INSERT ON `d``x`.`t` TO `u`@`%`"),
         {QStringLiteral("d`x"), QStringLiteral("t")},
         {QStringLiteral("SELECT (`a ON b`, `c,d`)"), QStringLiteral("INSERT")}},
        {QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO `u`@`h` WITH GRANT OPTION"),
         {QStringLiteral("*"), QStringLiteral("*")},
         {QStringLiteral("ALL PRIVILEGES")}},
        {QStringLiteral("GRANT USAGE ON `sec\\_a\\_b`.* TO `u`@`h`"),
         {QStringLiteral("sec\\_a\\_b"), QStringLiteral("*")},
         {QStringLiteral("USAGE")}},
        {QStringLiteral("GRANT INSERT ON plain.* TO 'u'@'h'"),
         {QStringLiteral("plain"), QStringLiteral("*")},
         {QStringLiteral("INSERT")}},
        {QStringLiteral("GRANT SELECT ON `db`.* TO 'o''brien'@'%'"),
         {QStringLiteral("db"), QStringLiteral("*")},
         {QStringLiteral("SELECT")}},
        {QStringLiteral("GRANT SELECT ON `mysql`.`proc` TO `r`"),
         {QStringLiteral("mysql"), QStringLiteral("proc")},
         {QStringLiteral("SELECT")},
         Grantee::Roles},
        {QStringLiteral("GRANT SELECT ON `db`.* TO `r@x`"),
         {QStringLiteral("db"), QStringLiteral("*")},
         {QStringLiteral("SELECT")},
         Grantee::Roles},
        {QStringLiteral("GRANT SELECT ON `db`.* TO PUBLIC"),
         {QStringLiteral("db"), QStringLiteral("*")},
         {QStringLiteral("SELECT")},
         Grantee::Public},
        {QStringLiteral("GRANT `role1` TO `u`@`h`"), {}, {}},
        {QStringLiteral("GRANT PROXY ON ''@'%' TO 'u'@'h'"), {}, {}},
        {QStringLiteral("GRANT EXECUTE ON PROCEDURE `db`.`p` TO `u`@`%`"), {}, {}},
        {QStringLiteral("GRANT SELECT ON `open.* TO `u`@`h`"), {}, {}},
        {QStringLiteral("GRANT SELECT ON `db`.* TO 'u"), {}, {}},
        {QStringLiteral("GRANT SELECT ON `db`.*"), {}, {}},
    };
    for (const Case& c : cases) {
        // The trace adds the line being read to any failure below it.
        SCOPED_TRACE(c.line.toStdString());
        const std::optional<GrantLine> read = mysqlaccess::ParseGrantLine(c.line);
        // This is an assertion, not an expectation, because `read` is dereferenced below. A
        // mismatch ends the whole test at that case, and the later cases are not run.
        ASSERT_EQ(read.has_value(), !c.level.isEmpty());
        if (!read)
            continue;
        // The level is compared as the server stores it. A doubled backquote comes back single
        // ("d`x"), while the backslashes in `sec\_a\_b` are kept as written.
        EXPECT_EQ(read->level, c.level);
        EXPECT_EQ(read->privileges, c.privileges);
        // PUBLIC stands alone, a name followed by '@' is an account, and a backquoted "`r@x`" is a
        // role, because the '@' lies inside its quotes.
        EXPECT_EQ(read->grantee, c.grantee);
    }
}

} // namespace
