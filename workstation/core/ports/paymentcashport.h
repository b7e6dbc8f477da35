#pragma once

#include "workstation/core/ports/workplaceport.h"

namespace workstation {

// The register a payment is made on: its cash id (0 while no register is
// identified) and its numbers.
struct RegisterIdentity {
    int cashId = 0;
    int factoryNumber = 0;
    int registrationNumber = 0;
};

// What the payments take of the cash subsystem: the workplace record, the shift
// and the register. The null object is a workstation without cash: the record's
// defaults, shift 0 with no open shift, and no register.
class PaymentCashPort {
public:
    virtual ~PaymentCashPort() = default;
    virtual const OperInfo& Oper() const
    {
        static const OperInfo none;
        return none;
    }
    virtual int ShiftNumber() const { return 0; }
    // -1 when the query failed, 0 without an open shift on the workplace's
    // register, 1 with one.
    virtual int CheckOpenSmena() { return 0; }
    // Identifies the register when it has to; Register() then gives it.
    virtual void CanAccess() {}
    virtual RegisterIdentity Register() const { return {}; }
};

} // namespace workstation
