#pragma once

#include <QString>

namespace workstation {

// What the cash menu's actions need of other subsystems: the X report of the
// receipts and the workplace dialog. Each null object says the function is missing.
class CashMenuHooks {
public:
    virtual ~CashMenuHooks() = default;
    // TCash::SendXReport: the X report through the receipt exchange, and what the
    // register answered (a refusal or no answer has been told already).
    enum class XReport { NotInstalled, NotPrinted, Printed };
    [[nodiscard]] virtual XReport SendXReport(const QString& cashAdminPassword)
    {
        (void)cashAdminPassword;
        return XReport::NotInstalled;
    }
    // The workplace dialog TRMConfigForm with its check box "не использовать ККМ"
    // ticked as given.
    enum class DialogAnswer { NotInstalled, Cancelled, UseCash, NoCash };
    virtual DialogAnswer RunWorkplaceDialog(bool noCash)
    {
        (void)noCash;
        return DialogAnswer::NotInstalled;
    }
    // The shift was opened or closed (or an attempt made): the windows that show
    // the shift follow it.
    virtual void ShiftChanged() {}
};

} // namespace workstation
