#pragma once

namespace workstation {

// The cash start-up of the creation event: starts the cash-register module,
// identifies the register and the shift. The null object starts nothing and knows
// no register, so the cash menus stay disabled.
class CashStartupPort {
public:
    virtual ~CashStartupPort() = default;
    virtual void Init(bool useCash) { (void)useCash; }
    // The identified register's id; 0 while none is known.
    virtual int CashId() const { return 0; }
};

} // namespace workstation
