#include "mysqlaccess/utils/backslashtext.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;

// A name on one row: what would break the row is shown escaped, a backslash (a user
// "ob'x\y") as it is; the file form escapes the backslash too, to read it back.
TEST(BackslashText, OneRowShownEscapesOnlyWhatBreaksTheRow)
{
    const struct {
        QString value;
        QString shown;
        QString escaped;
    } cases[] = {
        {QStringLiteral("ob'x\\y"), QStringLiteral("ob'x\\y"), QStringLiteral("ob'x\\\\y")},
        {QStringLiteral("evil\ndrop table canary;\n#"), QStringLiteral("evil\\ndrop table canary;\\n#"),
         QStringLiteral("evil\\ndrop table canary;\\n#")},
        {QStringLiteral("a\tb\rc") + QChar(0), QStringLiteral("a\\tb\\rc\\0"), QStringLiteral("a\\tb\\rc\\0")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OneRowShown(c.value), c.shown);
        EXPECT_EQ(BackslashEscaped(c.value), c.escaped);
        EXPECT_EQ(BackslashUnescaped(c.escaped), c.value);
    }
}
