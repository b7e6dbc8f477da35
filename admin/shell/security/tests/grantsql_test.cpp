/*
 * Checks the texts TGrantSql builds for account and grant statements, and the privilege lists of
 * each level. The test supplies two functions: one escapes string literals and one quotes names.
 * StatementTexts uses one user name holding a quote and a trailing backslash, so every expected
 * text shows both escapes. The last test reads the privileges a level holds beyond its boxes from
 * lines as SHOW GRANTS prints them.
 */
#include "admin/shell/security/grantsql.h"
#include "mysqlaccess/names/mysqlnames.h"

#include <gtest/gtest.h>

namespace {

using quarim::TGrantLevel;
using quarim::TGrantSql;
using quarim::TGrantTarget;

// The connection's escaping stands in (backslash and quote get a backslash), and
// every name is quoted by the names rule.
TGrantSql sql()
{
    return TGrantSql(
        [](QString t) {
            return t.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
        },
        [](const QString& t) { return mysqlaccess::BacktickedName(t); });
}

TEST(GrantSql, StatementTexts)
{
    const QString u = QStringLiteral("o'k\\");
    const QString h = QStringLiteral("%");
    const TGrantTarget global;
    // At database level "_" and "%" in the name are escaped to \_ and \% because the server reads
    // them as wildcards there; the table target below keeps my_db bare.
    const TGrantTarget db{TGrantLevel::Database, QStringLiteral("my_db%"), {}, {}};
    // The backtick inside the table name is doubled by the name quoting, giving `t``1`.
    const TGrantTarget table{TGrantLevel::Table, QStringLiteral("my_db"), QStringLiteral("t`1"), {}};
    // At column level each privilege carries the column list, so two privileges repeat (`c c`),
    // quoted for its space.
    const TGrantTarget column{TGrantLevel::Column, QStringLiteral("d"), QStringLiteral("t"), QStringLiteral("c c")};
    const QStringList selectGrant{QStringLiteral("SELECT"), QStringLiteral("GRANT OPTION")};
    // Each case pairs a built text with the exact text expected; a change of spacing or quoting in
    // any builder fails its case.
    const std::pair<QString, const char*> cases[] = {
        {sql().CreateUser(u, h, QString()), R"(CREATE USER 'o\'k\\'@'%')"},
        {sql().CreateUser(u, h, QStringLiteral("p'w")), R"(CREATE USER 'o\'k\\'@'%' IDENTIFIED BY 'p\'w')"},
        {sql().RenameUser(u, h, QStringLiteral("n"), QStringLiteral("localhost")),
         R"(RENAME USER 'o\'k\\'@'%' TO 'n'@'localhost')"},
        {sql().AlterPassword(u, h, QStringLiteral("x\\")), R"(ALTER USER 'o\'k\\'@'%' IDENTIFIED BY 'x\\')"},
        {sql().SetPassword(u, h, QStringLiteral("x")), R"(SET PASSWORD FOR 'o\'k\\'@'%' = PASSWORD('x'))"},
        {sql().DropUser(u, h), R"(DROP USER 'o\'k\\'@'%')"},
        {sql().Grant(global, selectGrant, u, h), R"(GRANT SELECT, GRANT OPTION ON *.* TO 'o\'k\\'@'%')"},
        {sql().Grant(db, {QStringLiteral("SELECT")}, u, h), R"(GRANT SELECT ON `my\_db\%`.* TO 'o\'k\\'@'%')"},
        {sql().Revoke(table, selectGrant, u, h), R"(REVOKE SELECT, GRANT OPTION ON `my_db`.`t``1` FROM 'o\'k\\'@'%')"},
        {sql().Grant(column, {QStringLiteral("SELECT"), QStringLiteral("UPDATE")}, u, h),
         R"(GRANT SELECT (`c c`), UPDATE (`c c`) ON `d`.`t` TO 'o\'k\\'@'%')"},
        {sql().Revoke(db, {}, u, h), ""},
        {sql().ShowGrants(u, QString()), R"(SHOW GRANTS FOR 'o\'k\\'@'')"},
    };
    // Structured bindings take each built text and its expected UTF-8 literal.
    for (const auto& [made, expected] : cases)
        EXPECT_EQ(made, QString::fromUtf8(expected));
}

TEST(GrantSql, PrivilegesOfEachLevel)
{
    // These counts must match the boxes each level offers; adding or dropping a privilege changes
    // them.
    EXPECT_EQ(quarim::GlobalPrivileges().size(), 14u);
    EXPECT_EQ(quarim::DatabasePrivileges().size(), 10u);
    EXPECT_EQ(quarim::TablePrivileges().size(), 10u);
    EXPECT_EQ(quarim::ColumnPrivileges().size(), 4u);
    // Reload_priv exists only at global level, so looking it up at database level finds nothing.
    EXPECT_EQ(quarim::FindPrivilege(TGrantLevel::Database, QStringLiteral("Reload_priv")), nullptr);
    // The lower-case set member name finds the table entry whose keyword is GRANT OPTION.
    EXPECT_EQ(quarim::FindPrivilege(TGrantLevel::Table, QStringLiteral("grant"))->keyword, QStringLiteral("GRANT OPTION"));
}

} // namespace

// The privileges beyond a level's boxes, by the level's names as the server stores
// them: an ordinary name written backquoted is the same level as the row that
// stores it bare.
TEST(GrantSql, PrivilegesBeyondTheBoxesAreReadAtTheLevelsNames)
{
    // One line grants at database level and one on table t; each level must read only its own
    // line.
    const QStringList lines = {QStringLiteral("GRANT SELECT, SHOW VIEW, TRIGGER ON `aaa_s1`.* TO `u`@`h`"),
                               QStringLiteral("GRANT SELECT, TRIGGER ON `aaa_s1`.`t` TO `u`@`h`")};
    TGrantTarget db;
    db.level = TGrantLevel::Database;
    db.db = QStringLiteral("aaa_s1");
    db.dbAsStored = true;
    // SELECT is one of the database boxes, so only SHOW VIEW and TRIGGER are left over.
    EXPECT_EQ(quarim::PrivilegesBeyond(lines, TGrantSql::LevelNames(db), quarim::DatabasePrivileges()),
              QStringList({QStringLiteral("SHOW VIEW"), QStringLiteral("TRIGGER")}));
    TGrantTarget table = db;
    table.level = TGrantLevel::Table;
    table.table = QStringLiteral("t");
    // Only the `aaa_s1`.`t` line counts for the table, and SELECT is a table box, leaving TRIGGER.
    EXPECT_EQ(quarim::PrivilegesBeyond(lines, TGrantSql::LevelNames(table), quarim::TablePrivileges()),
              QStringList{QStringLiteral("TRIGGER")});
}
