#include "workstation/core/db/dbquery.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(DbQueryTest, SqlTextIsSentAsItWasSet)
{
    // Line breaks inside a literal are data: a CR LF text must arrive unchanged.
    const char* const texts[] = {
        "select 1",
        "insert into t values ('line 1\r\nline 2')",
        "select *\r\nfrom t\r\n",
        "select *\nfrom t\n\n",
    };
    for (const char* text : texts) {
        DbQuery query;
        query.setSql(QString::fromLatin1(text));
        EXPECT_EQ(QString::fromLatin1(text), query.sqlText()) << text;
    }
}

} // namespace
