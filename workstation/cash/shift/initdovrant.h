#pragma once

#include "workstation/cash/framework/cashcontext.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/ports/cashstartupport.h"

#include <QString>

#include <functional>
#include <utility>

namespace workstation {

class CWorksmena;
class ICash;

// The cash-register module program the start-up runs.
inline const QString kCashModuleProgram = QStringLiteral("ombrin");

// The cash start-up of the creation event: starts the cash-register module, waits
// for it to register, identifies the register and initialises the shift data.
class CInitDovrant : public CashStartupPort, private CLogBase {
public:
    CInitDovrant(ILogger* logger, const CashContext& context, ICash& cash, CWorksmena& shift);
    void Init(bool useCash) override;
    int CashId() const override;
    // What follows once the shift data are initialised (the shift's state on the
    // register settled).
    void SetShiftInitialised(std::function<void()> follows) { m_shiftInitialised = std::move(follows); }

private:
    CashContext m_context;
    ICash& m_cash;
    CWorksmena& m_shift;
    std::function<void()> m_shiftInitialised;
};

} // namespace workstation
