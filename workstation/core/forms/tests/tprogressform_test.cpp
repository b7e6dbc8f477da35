#include "workstation/core/forms/widgets/tprogressform.h"

#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <vector>

using namespace workstation;

namespace {

struct FakeExchange : IProgressExchange {
    int timedOut = 0;
    void SetTimedOut() override { ++timedOut; }
};

TEST(TProgressForm, ReadsWhole)
{
    testsupport::ScriptedUi ui;
    auto* form = new TProgressForm(ui);
    form->SetTickLimit(3000); // no time-out while it is looked at
    form->show();
    const QStringList cut = testsupport::checkWindow(*form, QStringLiteral("dovrant-progress"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_EQ(form->bar()->maximum(), 3000);
    form->close();
}

TEST(TProgressForm, GivesUpAfterItsTickLimitAndSaysSo)
{
    testsupport::ScriptedUi ui;
    FakeExchange exchange;
    QPointer<TProgressForm> form = new TProgressForm(ui);
    form->SetTickLimit(3);
    form->SetExchange(&exchange);
    // What each tick of the window's own timer left behind, seen right after it.
    struct AfterTick {
        int bar;
        int timedOut;
        bool timerRuns;
        bool told;
        bool open;
    };
    std::vector<AfterTick> ticks;
    QObject::connect(form->timer(), &QTimer::timeout, form, [&] {
        ticks.push_back(
            {form->bar()->value(), exchange.timedOut, form->timer()->isActive(), !ui.lines.isEmpty(), form->IsOpen()});
    });
    form->show();
    EXPECT_TRUE(form->IsOpen());
    ASSERT_TRUE(testsupport::waitUntil([&] { return form.isNull() || !form->IsOpen(); }));
    ASSERT_EQ(ticks.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ticks[i].bar, i); // the count before the tick
        EXPECT_EQ(ticks[i].timedOut, 0);
        EXPECT_TRUE(ticks[i].timerRuns);
        EXPECT_FALSE(ticks[i].told);
        EXPECT_TRUE(ticks[i].open);
    }
    EXPECT_EQ(ticks[2].timedOut, 1);
    EXPECT_FALSE(ticks[2].timerRuns);
    EXPECT_FALSE(ticks[2].open);
    EXPECT_EQ(exchange.timedOut, 1);
    EXPECT_EQ(ui.lines, QStringList{QStringLiteral("message\tВремя тайм-аута истекло\tНет ответа от модуля кассы")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "frees itself when closed";
}

TEST(TProgressForm, ItsExchangeEndsTheModalWaitWithCancel)
{
    testsupport::ScriptedUi ui;
    FakeExchange exchange;
    QPointer<TProgressForm> form = new TProgressForm(ui);
    form->SetTickLimit(300);
    form->SetExchange(&exchange);
    // The answer arrives while the modal loop runs, as the cash module's would.
    QTimer::singleShot(0, form, [&] { form->FinishExchange(); });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(exchange.timedOut, 0);
    EXPECT_TRUE(ui.lines.isEmpty());
    // Closed, and freed by exec() before it returned: nothing of it is left to read.
    EXPECT_TRUE(form.isNull());
}

} // namespace
