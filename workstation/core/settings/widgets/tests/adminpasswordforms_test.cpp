/*
 * Drives both dialogs through show() and button clicks rather than exec(), so the outcome is read
 * from isVisible() and result() without a modal loop.
 */
#include "workstation/core/settings/widgets/adminpasswordforms.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

using namespace workstation;

namespace {

TEST(AdminPasswordFormsTest, EnterClosesOnlyOnTheExactPassword)
{
    TAdminPasswordEnterForm form;
    form.setAdminPassword(QStringLiteral("Pa55"));
    // Text set before show() is cleared by showEvent.
    form.passwordEdit()->setText(QStringLiteral("left over"));
    form.show();
    EXPECT_TRUE(form.passwordEdit()->text().isEmpty());
    EXPECT_EQ(QLineEdit::Password, form.passwordEdit()->echoMode());
    // Different case, a trailing blank and empty text all fail, and the dialog stays visible each
    // time.
    for (const char* wrong : {"pa55", "Pa55 ", ""}) {
        form.passwordEdit()->setText(QString::fromLatin1(wrong));
        form.executeButton()->click();
        EXPECT_TRUE(form.isVisible()) << wrong;
    }
    form.passwordEdit()->setText(QStringLiteral("Pa55"));
    form.executeButton()->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QDialog::Accepted, form.result());
}

TEST(AdminPasswordFormsTest, ChangeNeedsTwoEqualEntries)
{
    TAdminPasswordChangeForm form;
    form.show();
    form.newEdit()->setText(QStringLiteral("one"));
    form.confirmEdit()->setText(QStringLiteral("One"));
    form.executeButton()->click();
    EXPECT_TRUE(form.isVisible());
    form.confirmEdit()->setText(QStringLiteral("one"));
    form.executeButton()->click();
    EXPECT_EQ(QDialog::Accepted, form.result());
    EXPECT_EQ(QStringLiteral("one"), form.newPassword());

    // Shown again, it starts empty, and an empty password is accepted.
    form.show();
    EXPECT_TRUE(form.newEdit()->text().isEmpty() && form.confirmEdit()->text().isEmpty());
    form.executeButton()->click();
    EXPECT_EQ(QDialog::Accepted, form.result());
    EXPECT_TRUE(form.newPassword().isEmpty());
}

} // namespace
