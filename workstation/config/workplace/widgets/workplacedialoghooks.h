#pragma once

#include "workstation/core/ports/cashmenuhooks.h"
#include "workstation/core/ports/workplacecashport.h"
#include "workstation/core/services/coreservices.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace workstation {

// The computer's printers, in the order the workplace row numbers them.
QStringList SystemPrinterNames();

// The cash menu's hooks with the workplace dialog: the X report stays with the
// hooks it wraps. The dialog needs the cash subsystem, which is built
// after its hooks, so the subsystem is bound once it exists.
class WorkplaceDialogHooks : public CashMenuHooks {
public:
    // `dialogs` off: the dialog is made (its reads done, its boxes logged) and
    // counts as cancelled, as every modal window without a user.
    WorkplaceDialogHooks(const CoreServices& core, std::unique_ptr<CashMenuHooks> inner, bool dialogs);

    void Bind(const std::shared_ptr<WorkplaceCashPort>& cash) { m_cash = cash; }

    [[nodiscard]] XReport SendXReport(const QString& cashAdminPassword) override
    {
        return m_inner->SendXReport(cashAdminPassword);
    }
    DialogAnswer RunWorkplaceDialog(bool noCash) override;
    void ShiftChanged() override { m_inner->ShiftChanged(); }

private:
    CoreServices m_core;
    std::unique_ptr<CashMenuHooks> m_inner;
    bool m_dialogs;
    std::weak_ptr<WorkplaceCashPort> m_cash;
};

} // namespace workstation
