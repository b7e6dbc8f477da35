#include "mysqlaccess/dump/showngrants.h"

#include <gtest/gtest.h>

using mysqlaccess::ShownGrants;

namespace {

TEST(ShownGrants, TellsWhereAPrivilegeIsHeld)
{
    struct Case {
        const char* line;
        const char* privilege;
        const char* database;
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
    };
    for (const Case& c : cases) {
        const ShownGrants grants({QString::fromUtf8(c.line)});
        EXPECT_EQ(grants.allows(QLatin1String(c.privilege), QString::fromUtf8(c.database), QString::fromUtf8(c.table)), c.allowed)
            << c.line << " / " << c.privilege << " on " << c.database << "." << c.table;
    }
}

} // namespace
