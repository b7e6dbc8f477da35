// The payment window and the receipt exchange with the real hub, the ombrin module
// program and the demo databases.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/mainform/tests/demoinstallation.h"
#include "workstation/core/mainform/tests/modulehubtest.h"
#include "workstation/core/mainform/tests/ombrinhubtest.h"
#include "workstation/core/mainform/tests/ombrinlauncher.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/cashprogressdialog.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/tformpayin.h"

#include "platform/process.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace workstation;
using namespace mainformtest;
using workstation::tests::OmbrinHubTest;
using workstation::tests::OmbrinLauncher;

namespace {

constexpr int kTestTickMs = 20;
constexpr int kProgressTickMs = 2;
constexpr int kSettleMs = 500;

class ReceiptExchangeTest : public OmbrinHubTest {
protected:
    void TearDown() override
    {
        if (TFormPay_In* form = FormPay_In())
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_db)
            m_db->exec("DELETE FROM payments WHERE client_name = 'Тест чека'", "winzelk");
        m_actions.reset();
        OmbrinHubTest::TearDown();
    }

    void start()
    {
        OmbrinHubTest::start(m_view, {{"UseCash=0", "UseCash=1"}}, [this](const CoreServices& core) {
            auto receipts
                = std::make_shared<ReceiptSubsystem>(core, nullptr, std::make_unique<CashProgressDialog>(kProgressTickMs));
            m_receipts = receipts;
            CashHooks hooks;
            hooks.ticks = std::make_unique<EventLoopTicks>(kTestTickMs);
            hooks.menu = ReceiptSubsystem::XReportHooks(receipts, core.settings);
            m_cash = std::make_shared<CashSubsystem>(core, std::move(hooks));
            m_actions = std::make_unique<PaymentMenuActions>(core, receipts, m_cash, false);
            WorkstationPorts ports;
            ports.launcher = std::make_shared<OmbrinLauncher>();
            ports.cashStartup = std::shared_ptr<CashStartupPort>(m_cash, &m_cash->Startup());
            ports.cashHub = ReceiptSubsystem::HubOver(receipts, std::shared_ptr<CashHubPort>(m_cash, &m_cash->Exchange()));
            ports.workplace = std::shared_ptr<WorkplacePort>(m_cash, &m_cash->Record());
            return ports;
        });
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        // The module ends its identification answers with a done that no request
        // takes; let it pass before a test sends anything.
        testsupport::waitUntil([] { return false; }, kSettleMs);
    }

    // Takes a payment of two copies with the receipt asked for; its id.
    int pay()
    {
        EXPECT_TRUE(m_core->Services().connections.PaymentTypes().locate(QStringLiteral("code"), QStringLiteral("20")));
        TFormPay_In* form = TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 0);
        if (!form)
            return 0;
        form->Attribute()->setText(QStringLiteral("2"));
        form->CB_PrintCheck()->setChecked(true);
        m_actions->Globals().clientName = QStringLiteral("Тест чека");
        EXPECT_TRUE(form->btnOK()->isEnabled());
        form->btnOK()->click();
        return m_actions->Globals().LastPaymentId;
    }

    testsupport::ScopedScriptedUi m_ui;
    QuietView m_view;
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::unique_ptr<PaymentMenuActions> m_actions;
};

TEST_F(ReceiptExchangeTest, PrintedReceiptGivesThePaymentItsCheckNumber)
{
    start();
    // The identification's done is no printed receipt.
    EXPECT_FALSE(journal().join(u'\n').contains(QStringLiteral("Чек успешно распечатан")));
    const int id = pay();
    ASSERT_GT(id, 0);
    const QString row = QStringLiteral("SELECT concat_ws('|', pay_source_number, cash_get, cash_dt IS NOT NULL) FROM "
                                       "payments WHERE id = ")
        + QString::number(id);
    EXPECT_TRUE(testsupport::waitUntil([&] { return value(row) == QStringLiteral("1001|1|1"); })) << value(row).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return journal().contains(QStringLiteral("3 Чек успешно распечатан")); }))
        << journal().join(u'\n').toStdString();
    EXPECT_EQ(TCash::Idle, m_receipts->Cash().state());
    EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join(u'\n').toStdString();
}

TEST_F(ReceiptExchangeTest, ErrorAnswerLeavesThePaymentWaitingAndOfferSwitchesCashUseOff)
{
    script("204 error Нет бумаги\n");
    start();
    const int id = pay();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !m_ui->lines.isEmpty(); }));
    EXPECT_EQ(QStringList({QStringLiteral("message\tМодуль управления кассой\tНет бумаги")}), m_ui->lines);
    EXPECT_TRUE(m_receipts->Cash().IsError());
    EXPECT_EQ(QStringLiteral("-1"),
              value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = ") + QString::number(id)));

    // The module offers to go on without receipts (it reads its script at start).
    script("204 offer Касса недоступна\n");
    m_actions.reset();
    m_core.reset();
    start();
    m_ui->lines.clear();
    m_ui->buttons.push_back(platform::MsgOk);
    EXPECT_GT(pay(), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_ui->lines.size() == 2; }));
    EXPECT_FALSE(m_core->Services().settings.Settings().useCash);
}

TEST_F(ReceiptExchangeTest, XReportIsClosedByItsAnswer)
{
    start();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_EQ(TCash::Idle, m_receipts->Cash().state());
    EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join(u'\n').toStdString();
}

TEST_F(ReceiptExchangeTest, XReportWithoutAnswerTimesOut)
{
    script("203 silent\n");
    start();
    EXPECT_EQ(ShiftActions::Outcome::Done, m_cash->Actions().MXReportClick());
    EXPECT_TRUE(m_receipts->Cash().IsError());
    EXPECT_EQ(QStringList({QStringLiteral("message\tВремя тайм-аута истекло\tНет ответа от модуля кассы")}), m_ui->lines);
}

} // namespace
