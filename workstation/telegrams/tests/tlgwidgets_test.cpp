#include "workstation/telegrams/widgets/theadlineeditform.h"
#include "workstation/telegrams/widgets/tsenddateform.h"

#include "testsupport/manualclock.h"

#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

void answerWith(QDialog& dialog, bool ok, std::function<void()> before = {})
{
    QTimer::singleShot(0, &dialog, [&dialog, ok, before] {
        if (before)
            before();
        ok ? dialog.accept() : dialog.reject();
    });
}

TEST(THeadlineEditForm, StencilsChangeOnlyInAdminModeAndChoicesAreClamped)
{
    THeadlineEditForm form;
    auto* stencil = form.findChild<QLineEdit*>("HedlinePrefixStencil");
    ASSERT_NE(nullptr, stencil);

    HeadlineEditValues v{"A", "B", 7, 1};
    answerWith(form, true, [stencil] { stencil->setText("typed"); });
    ASSERT_TRUE(form.Edit(v, false));
    EXPECT_TRUE(stencil->isReadOnly());
    EXPECT_EQ("A", v.stencil);
    EXPECT_EQ(0, v.inputMode);
    EXPECT_EQ(1, v.firstElement);

    answerWith(form, true, [stencil] { stencil->setText("typed"); });
    ASSERT_TRUE(form.Edit(v, true));
    EXPECT_EQ("typed", v.stencil);

    v.inputMode = 1;
    answerWith(form, false);
    EXPECT_FALSE(form.Edit(v, true));
    EXPECT_EQ(1, v.inputMode);
}

TEST(TSendDateForm, TodayAsDayAndMonthOrNothing)
{
    testsupport::ManualClock clock(QDateTime(QDate(2026, 3, 5), QTime(10, 0)));
    TSendDateForm form;
    QString date;
    answerWith(form, true);
    ASSERT_TRUE(form.Ask(date));
    EXPECT_EQ("05.03", date);
    answerWith(form, false);
    EXPECT_FALSE(form.Ask(date));
    EXPECT_EQ("", date);
}

} // namespace
