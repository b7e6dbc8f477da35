/*
 * Checks that the login dialog starts with port 3306, returns each of the four values set into it
 * unchanged and carries its window title, and that the clip check finds no caption cut off.
 */
#include "mysqlaccess/widgets/tmysqllogindialog.h"

#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;

TEST(TMySQLLoginDialog, ShowsWhatItIsGivenAndNoCaptionIsCut)
{
    EXPECT_EQ(TMySQLLoginDialog().values().port, QStringLiteral("3306"));
    TMySQLLoginDialog dialog;
    const LoginDialog::Values given{QStringLiteral("db.example"), QStringLiteral("3307"), QStringLiteral("root"),
                                    QStringLiteral("secret")};
    dialog.setValues(given);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Database Login"));
    EXPECT_EQ(dialog.values().server, given.server);
    EXPECT_EQ(dialog.values().port, given.port);
    EXPECT_EQ(dialog.values().userName, given.userName);
    EXPECT_EQ(dialog.values().password, given.password);
    const QStringList cut = testsupport::checkWindow(dialog, QStringLiteral("mysql-login"));
    // Joining the list prints every cut caption when the check fails.
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}
