#include "workstation/core/forms/widgets/tprogressform.h"

#include "testsupport/scriptedui.h"
#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

using namespace workstation;

namespace {

struct FakeExchange : IProgressExchange {
    int timedOut = 0;
    void SetTimedOut() override { ++timedOut; }
};

TEST(TProgressForm, GivesUpAfterItsTickLimitAndSaysSo)
{
    testsupport::ScopedScriptedUi ui;
    FakeExchange exchange;
    QPointer<TProgressForm> form = new TProgressForm;
    form->SetTickLimit(3);
    form->SetExchange(&exchange);
    form->show();
    const QStringList cut = testsupport::checkWindow(*form, QStringLiteral("dovrant-progress"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_TRUE(form->IsOpen());
    EXPECT_EQ(form->bar()->maximum(), 3);

    form->OnTimer();
    form->OnTimer();
    EXPECT_EQ(exchange.timedOut, 0);
    EXPECT_TRUE(form->timer()->isActive());
    EXPECT_TRUE(ui->lines.isEmpty());

    form->OnTimer();
    EXPECT_EQ(exchange.timedOut, 1);
    EXPECT_EQ(ui->lines, QStringList{QStringLiteral("message\tВремя тайм-аута истекло\tНет ответа от модуля кассы")});
    EXPECT_FALSE(form->IsOpen());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "frees itself when closed";
}

TEST(TProgressForm, ItsExchangeEndsTheModalWaitWithCancel)
{
    testsupport::ScopedScriptedUi ui;
    FakeExchange exchange;
    auto* form = new TProgressForm;
    form->SetTickLimit(300);
    form->SetExchange(&exchange);
    // The answer arrives while the modal loop runs, as the cash module's would.
    QTimer::singleShot(0, form, [form] { form->FinishExchange(); });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(exchange.timedOut, 0);
    EXPECT_TRUE(ui->lines.isEmpty());
    EXPECT_FALSE(form->IsOpen());
}

} // namespace
