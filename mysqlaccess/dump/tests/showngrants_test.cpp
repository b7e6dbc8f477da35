/*
 * Checks, case by case, how ShownGrants judges whether GRANT lines as the server shows them allow
 * a privilege on a database or on one of its tables. The first test gives one line per case. The
 * second compares the ranks that specificity gives to pairs of database name patterns, where the
 * lower rank is the more specific. The third gives several lines per case and asks only about the
 * database gdb_1, so the expected answers show which of the matching rows count. A failure message
 * names the line or the case that failed.
 */
#include "mysqlaccess/dump/showngrants.h"

#include <gtest/gtest.h>

using mysqlaccess::ShownGrants;

namespace {

TEST(ShownGrants, TellsWhereAPrivilegeIsHeld)
{
    // One GRANT line, the question put to it and the expected answer.
    struct Case {
        const char* line;
        const char* privilege;
        const char* database;
        // An empty table asks about the database itself; the table-grant cases expect false for it
        // even where the table's own grant holds.
        const char* table;
        bool allowed;
    };
    const Case cases[] = {
        {"GRANT ALL PRIVILEGES ON *.* TO `root`@`localhost` WITH GRANT OPTION", "EVENT", "db", "", true},
        {"GRANT SELECT, TRIGGER ON `db`.* TO `u`@`%`", "TRIGGER", "db", "t", true},
        {"GRANT SELECT, TRIGGER ON `db`.* TO `u`@`%`", "TRIGGER", "dbx", "t", false},
        {"GRANT SELECT, TRIGGER ON `db`.* TO `u`@`%`", "EVENT", "db", "", false},
        // A database grant's name is a pattern, but for its escaped characters.
        {"GRANT EVENT ON `d_b%`.* TO `u`@`%`", "EVENT", "dxb_nightly", "", true},
        {"GRANT EVENT ON `d\\_b`.* TO `u`@`%`", "EVENT", "dxb", "", false},
        {"GRANT EVENT ON `d\\_b`.* TO `u`@`%`", "EVENT", "d_b", "", true},
        // A table's grant holds for that table alone, never for the database.
        {"GRANT TRIGGER ON `db`.`t` TO `u`@`%`", "TRIGGER", "db", "t", true},
        {"GRANT TRIGGER ON `db`.`t` TO `u`@`%`", "TRIGGER", "db", "u", false},
        {"GRANT TRIGGER ON `db`.`t` TO `u`@`%`", "TRIGGER", "db", "", false},
        {"GRANT SELECT ON `mysql`.`proc` TO `r`", "SELECT", "mysql", "proc", true},
        {"GRANT SELECT ON `we``ird`.`ta ON b` TO `u`@`%`", "SELECT", "we`ird", "ta ON b", true},
        // A column's privilege is not its table's; a program's says nothing of tables.
        {"GRANT SELECT (`a`, `b ON c`), TRIGGER ON `db`.`t` TO `u`@`%`", "SELECT", "db", "t", false},
        {"GRANT SELECT (`a`, `b ON c`), TRIGGER ON `db`.`t` TO `u`@`%`", "TRIGGER", "db", "t", true},
        {"GRANT EXECUTE, ALTER ROUTINE ON PROCEDURE `db`.`p` TO `u`@`%`", "EXECUTE", "db", "", false},
        {"GRANT `role` TO `u`@`%`", "TRIGGER", "db", "t", false},
        {"GRANT PROXY ON ''@'%' TO 'u'@'%'", "PROXY", "db", "", false},
        // An older server quotes the account in single quotes.
        {"GRANT TRIGGER ON `db`.* TO 'u'@'%'", "TRIGGER", "db", "t", true},
    };
    for (const Case& c : cases) {
        // Each case builds its own ShownGrants from that single line, so no row from another case
        // can add to the answer.
        const ShownGrants grants({QString::fromUtf8(c.line)});
        // The message spells out line, privilege and target, since the same line appears in
        // several cases with different answers.
        EXPECT_EQ(grants.allows(QLatin1String(c.privilege), QString::fromUtf8(c.database), QString::fromUtf8(c.table)), c.allowed)
            << c.line << " / " << c.privilege << " on " << c.database << "." << c.table;
    }
}

// The server applies, of the database rows that match, only the most specific:
// the user's, its roles' (merged, a role granted to a role too) and PUBLIC's
// each apart. The pairs below are what the server did, each checked both ways.
TEST(ShownGrants, RanksDatabaseRowsAsTheServerDoes)
{
    // In each pair the first pattern must rank below the second. In the C++ source, "\\_" is a
    // backslash before an underscore, an escaped underscore that matches only itself, while a bare
    // _ or % is a wildcard.
    const char* const moreSpecificFirst[][2] = {
        {"gdb_1", "gdb\\_%"}, {"gdb\\_%", "gdb%"}, {"gdb%", "g_b%"}, {"%1", "g%"},    {"g_b_1", "gdb\\_%"},
        {"g_b_1", "gd%1"},    {"g%b_1", "gdb_%"},  {"g%b_1", "g_%"}, {"g_%_1", "g%"}, {"g_b_%", "g%1"},
    };
    for (const auto& [specific, general] : moreSpecificFirst)
        EXPECT_LT(ShownGrants::specificity(QString::fromUtf8(specific)), ShownGrants::specificity(QString::fromUtf8(general)))
            << specific << " before " << general;
    // The two names must rank alike: both are five characters with no wildcard, the escaped
    // underscore counting as a plain character.
    EXPECT_EQ(ShownGrants::specificity(QStringLiteral("gdb\\_1")), ShownGrants::specificity(QStringLiteral("gdb1x")));
}

// Every case asks about the database gdb_1 without a table, so only database rows, global rows and
// role links decide the answer.
TEST(ShownGrants, JudgesTheMostSpecificDatabaseRowOfEachGrantee)
{
    struct Case {
        const char* name;
        // The lines are read together as one account's grants, roles and PUBLIC included.
        QStringList lines;
        const char* privilege;
        bool allowed;
    };
    // The unescaped _ in gdb_1 is a wildcard, yet this row outranks userWildcard by the first pair
    // of the ranking test. On gdb_1 it gives SELECT and EVENT but neither TRIGGER nor SHOW VIEW.
    const QString userRow = QStringLiteral("GRANT SELECT, EVENT ON `gdb_1`.* TO `u`@`%`");
    // Matches gdb_1 too, through gdb\_ followed by anything, but ranks below userRow, so for the
    // user alone its TRIGGER and SHOW VIEW do not reach gdb_1.
    const QString userWildcard = QStringLiteral("GRANT TRIGGER, SHOW VIEW ON `gdb\\_%`.* TO `u`@`%`");
    const Case cases[] = {
        {"a specific row hides the wildcard's", {userRow, userWildcard}, "TRIGGER", false},
        {"the specific row's own", {userRow, userWildcard}, "EVENT", true},
        {"in either order", {userWildcard, userRow}, "SHOW VIEW", false},
        {"a role's row apart from the user's", {userRow, QStringLiteral("GRANT TRIGGER ON `gdb\\_%`.* TO `r`")}, "TRIGGER", true},
        {"PUBLIC's row apart from the user's",
         {userRow, QStringLiteral("GRANT TRIGGER ON `gdb\\_%`.* TO PUBLIC")},
         "TRIGGER",
         true},
        {"a role's own rows",
         {QStringLiteral("GRANT SELECT ON `gdb_1`.* TO `r`"), QStringLiteral("GRANT EVENT ON `gdb%`.* TO `r`")},
         "EVENT",
         false},
        {"roles on roles merge",
         {QStringLiteral("GRANT `r2` TO `r`"), QStringLiteral("GRANT SELECT ON `gdb_1`.* TO `r`"),
          QStringLiteral("GRANT TRIGGER ON `gdb\\_%`.* TO `r2`")},
         "TRIGGER",
         false},
        {"roles on roles, the inner row the more specific",
         {QStringLiteral("GRANT SELECT ON `gdb%`.* TO `r`"), QStringLiteral("GRANT TRIGGER ON `gdb\\_%`.* TO `r2`")},
         "TRIGGER",
         true},
        {"one name in two roles is one row",
         {QStringLiteral("GRANT SELECT ON `gdb_1`.* TO `r`"), QStringLiteral("GRANT TRIGGER ON `gdb_1`.* TO `r2`")},
         "TRIGGER",
         true},
        {"rows ranked alike both needed",
         {QStringLiteral("GRANT TRIGGER ON `_db%`.* TO `u`@`%`"), QStringLiteral("GRANT SELECT ON `%b_1`.* TO `u`@`%`")},
         "TRIGGER",
         false},
        {"rows ranked alike both holding it",
         {QStringLiteral("GRANT TRIGGER ON `_db%`.* TO `u`@`%`"), QStringLiteral("GRANT ALL PRIVILEGES ON `%b_1`.* TO `u`@`%`")},
         "TRIGGER",
         true},
        {"a global privilege beside a specific row",
         {userRow, QStringLiteral("GRANT TRIGGER ON *.* TO `u`@`%`")},
         "TRIGGER",
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShownGrants(c.lines).allows(QLatin1String(c.privilege), QStringLiteral("gdb_1")), c.allowed) << c.name;

    // A table's own grant adds to the database row the server applies.
    const ShownGrants tableGrant({userRow, userWildcard, QStringLiteral("GRANT TRIGGER ON `gdb_1`.`t` TO `u`@`%`")});
    // The table grant supplies TRIGGER on t, although the applied row userRow lacks it.
    EXPECT_TRUE(tableGrant.allows(QStringLiteral("TRIGGER"), QStringLiteral("gdb_1"), QStringLiteral("t")));
    // Table u has no grant of its own, so only userRow applies there, and it has no TRIGGER.
    EXPECT_FALSE(tableGrant.allows(QStringLiteral("TRIGGER"), QStringLiteral("gdb_1"), QStringLiteral("u")));
    // gdb_2 fails the pattern gdb_1, whose last character is a literal 1. Only userWildcard
    // matches gdb_2, and it holds TRIGGER.
    EXPECT_TRUE(tableGrant.allows(QStringLiteral("TRIGGER"), QStringLiteral("gdb_2"), QStringLiteral("u")));
}

} // namespace
