#pragma once

#include "workstation/config/paytypes/paytypelist.h"
#include "workstation/core/ports/menuactionsport.h"
#include "workstation/core/services/coreservices.h"

#include <QPointer>

#include <memory>

namespace workstation {

class Tview_paytypes_f;

// The menu item "Услуги": the payment-type list, one child window of the frame,
// which follows administrator mode while it is open. `dialogs` false: the editor
// and its dialogs count as cancelled (no window may wait under UI_LOG).
class PaytypeMenuActions : public MenuActionsPort {
public:
    PaytypeMenuActions(const CoreServices& core, bool dialogs);
    ~PaytypeMenuActions() override;

    bool ServiceSettings(QWidget* mainWindow) override;
    void AdminModeChanged() override;

    Tview_paytypes_f* Form() const;

private:
    const CoreServices& m_core;
    bool m_dialogs;
    QPointer<Tview_paytypes_f> m_form;
    std::shared_ptr<PaytypesRememberedRow> m_rememberedRow = std::make_shared<PaytypesRememberedRow>();
};

} // namespace workstation
