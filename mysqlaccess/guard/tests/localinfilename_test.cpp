#include "mysqlaccess/guard/localinfilename.h"

#include <gtest/gtest.h>

namespace mysqlguard {
namespace {

TEST(LocalInfileNames, TheNameAStatementGivesItsLocalFile)
{
    struct Case {
        QByteArray statement;
        std::vector<QByteArray> names;
    };
    const Case cases[] = {
        {"LOAD DATA LOCAL INFILE 'named.csv' INTO TABLE t", {"named.csv"}},
        {"  load data low_priority local infile \"a.csv\" into table t", {"a.csv"}},
        {"LOAD XML CONCURRENT LOCAL INFILE 'rows.xml' INTO TABLE t", {"rows.xml"}},
        {"-- import\n# and more\n/* the day's */ LOAD DATA LOCAL INFILE 'x' INTO TABLE t", {"x"}},
        // A doubled quote is one quote either way; a backslash is an escape only with escapes.
        {"LOAD DATA LOCAL INFILE 'it''s.csv' INTO TABLE t", {"it's.csv"}},
        {R"(LOAD DATA LOCAL INFILE 'C:\new\table.csv' INTO TABLE t)", {"C:\new\table.csv", R"(C:\new\table.csv)"}},
        {R"(LOAD DATA LOCAL INFILE 'a\'b' INTO TABLE t)", {"a'b", R"(a\)"}},
        {R"(LOAD DATA LOCAL INFILE 'a\\b' INTO TABLE t)", {R"(a\b)", R"(a\\b)"}},
        // No local file named: the server's own file, another statement, a form not read.
        {"LOAD DATA INFILE 'named.csv' INTO TABLE t", {}},
        {"SELECT 'LOAD DATA LOCAL INFILE ''x'''", {}},
        {"LOAD DATA LOCAL INFILE _binary'x' INTO TABLE t", {}},
        {"/*!50000 LOAD DATA LOCAL INFILE 'x' INTO TABLE t */", {}},
        {"LOAD DATA /* local */ LOCAL INFILE 'x' INTO TABLE t", {}},
        {"LOAD DATA LOCAL INFILE 'unended", {}},
        {"LOAD DATA LOCAL INFILE '' INTO TABLE t", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localInfileNames(c.statement), c.names) << c.statement.constData();
}

} // namespace
} // namespace mysqlguard
