#include "workstation/payments/widgets/cashprogressdialog.h"

#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <QTimer>

using namespace workstation;

namespace {

struct CountingExchange : IProgressExchange {
    int timedOut = 0;
    void SetTimedOut() override { ++timedOut; }
};

TEST(CashProgressDialog, CloseEndsTheWindowItShowed)
{
    testsupport::ScopedScriptedUi ui;
    CountingExchange exchange;
    CashProgressDialog shown(*ui, 1);
    CashProgressDialog other(*ui, 1);
    other.Close(); // nothing shown: nothing to end
    // The answer arrives while the window waits, as the register's would; a
    // window left open would time out after two seconds and say so.
    QTimer::singleShot(0, [&] {
        other.Close();
        QTimer::singleShot(0, [&] { shown.Close(); });
    });
    shown.Show(QStringLiteral("Показания"), 2000, exchange);
    EXPECT_EQ(exchange.timedOut, 0);
    EXPECT_TRUE(ui->lines.isEmpty());
    shown.Close(); // after the window is done: nothing
}

} // namespace
