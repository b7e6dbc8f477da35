#pragma once

// The start-up with the cash and receipt subsystems as the workstation puts them
// together, over the real hub, the ombrin module program and the demo databases.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/tests/registerticks.h"
#include "workstation/core/mainform/tests/modulehubtest.h"
#include "workstation/core/mainform/tests/ombrinhubtest.h"
#include "workstation/core/mainform/tests/ombrinlauncher.h"
#include "workstation/core/mainform/tests/quietview.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/cashprogressdialog.h"
#include "workstation/payments/widgets/paymentmenuactions.h"

#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace workstation::tests {

// The status texts (panel 3) the start-up showed.
class StatusView : public mainformtest::QuietView {
public:
    void SetStatusText(int panel, const QString& text) override
    {
        if (panel == 3)
            statusTexts << text;
    }
    QStringList statusTexts;
};

class CashHubTest : public OmbrinHubTest {
protected:
    // The X report's and the receipts' wait, 500 steps: 50 s as in use, for an
    // answer that must come however busy the machine is; a test of a register
    // that never answers shortens it to 5 s (kShortProgressTickMs) before start.
    static constexpr int kShortProgressTickMs = 10;
    int m_progressTickMs = 0;

    void TearDown() override
    {
        m_actions.reset();
        OmbrinHubTest::TearDown();
    }

    // The start-up with cash use on, these texts of the settings file replaced,
    // on the hub port given (0: a free one).
    void startCash(std::vector<std::pair<QByteArray, QByteArray>> edits = {}, int hubPort = 0)
    {
        edits.emplace_back("UseCash=0", "UseCash=1");
        start(
            m_view, edits,
            [this](const CoreServices& core) {
                auto receipts = std::make_shared<ReceiptSubsystem>(core, nullptr,
                                                                   std::make_unique<CashProgressDialog>(m_ui, m_progressTickMs));
                m_receipts = receipts;
                CashHooks hooks;
                auto ticks = std::make_unique<RegisterTicks>(silences());
                m_ticks = ticks.get();
                hooks.ticks = std::move(ticks);
                hooks.menu = ReceiptSubsystem::XReportHooks(receipts, core.settings);
                m_cash = std::make_shared<CashSubsystem>(core, std::move(hooks));
                m_actions = std::make_unique<PaymentMenuActions>(core, receipts, m_cash, false);
                WorkstationPorts ports;
                m_launcher = std::make_shared<OmbrinLauncher>();
                ports.launcher = m_launcher;
                ports.cashStartup = std::shared_ptr<CashStartupPort>(m_cash, &m_cash->Startup());
                ports.cashHub = ReceiptSubsystem::HubOver(receipts, std::shared_ptr<CashHubPort>(m_cash, &m_cash->Exchange()));
                ports.workplace = std::shared_ptr<WorkplacePort>(m_cash, &m_cash->Record());
                return ports;
            },
            hubPort);
    }

    // The start-up with the register identified through ombrin, its last answers passed.
    void startIdentified()
    {
        startCash();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        // The module ends its identification answers with a done that no request
        // takes; a test sends nothing before it has come.
        ASSERT_TRUE(testsupport::waitUntil([&] { return unclaimedDones() > 0; }));
    }
    // The done answers no request took, as the journal traces them.
    int unclaimedDones() const { return int(journal().filter(QStringLiteral("ответ 301 без ожидающего чека")).size()); }

    StatusView m_view;
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::unique_ptr<PaymentMenuActions> m_actions;
    std::shared_ptr<OmbrinLauncher> m_launcher;
    RegisterTicks* m_ticks = nullptr;
};

} // namespace workstation::tests
