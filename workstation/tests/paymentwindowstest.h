#pragma once

#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"

#include <memory>

namespace workstation::test {

// The payment windows over a recorded core: the cash and receipt subsystems, the
// payments list and the menu actions that open them, on the demo databases.
class PaymentWindowsTest : public testsupport::DemoDatabaseTest {
protected:
    // After the test has pointed m_fake at its server.
    void buildSubsystems()
    {
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        m_list = std::make_shared<PaymentsListService>(false);
        m_receipts = std::make_shared<ReceiptSubsystem>(m_core, nullptr, nullptr, m_list.get());
        m_actions = std::make_unique<PaymentMenuActions>(m_core, m_receipts, m_cash, false, m_list);
    }

    testsupport::ScopedScriptedUi m_ui;
    FakeCore m_fake{*m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<PaymentsListService> m_list;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::unique_ptr<PaymentMenuActions> m_actions;
};

} // namespace workstation::test
