#include "workstation/core/db/widgets/dbwaitdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace workstation;

// Made at the first wait, the window does what the one made at start did: says
// what is waited for, offers the way out once asked to, and hides when done.
TEST(DbWaitDialogOnDemand, FirstWaitMakesAndShowsTheWindow)
{
    DbWaitDialogOnDemand wait;
    wait.Done(); // a statement that never waited long makes no window
    ASSERT_EQ(wait.Dialog(), nullptr);

    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 0, false));
    DbWaitDialog* dialog = wait.Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->L_What()->text(), QStringLiteral("Ждем ответа на запрос «SELECT 1»: 0 с"));
    EXPECT_FALSE(dialog->btnGiveUp()->isVisible());

    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 2, true));
    ASSERT_TRUE(dialog->btnGiveUp()->isVisible());
    QTest::mouseClick(dialog->btnGiveUp(), Qt::LeftButton);
    EXPECT_TRUE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 1»"), 2, true));
    wait.Done();
    EXPECT_FALSE(dialog->isVisible());

    // The next wait uses the same window, the way out offered anew.
    EXPECT_FALSE(wait.Waiting(QStringLiteral("ответа на запрос «SELECT 2»"), 1, false));
    EXPECT_EQ(wait.Dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->btnGiveUp()->isVisible());
    wait.Done();
}
