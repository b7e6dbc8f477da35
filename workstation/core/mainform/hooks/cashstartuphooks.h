#pragma once

// The cash start-up of the creation event: starts the cash-register module,
// identifies the register and the shift. The base does nothing and knows no
// register; the cash part installs its own.
class CashStartupHooks {
public:
    virtual ~CashStartupHooks() = default;
    virtual void Init(bool useCash) { (void)useCash; }
    // The identified register's id; 0 while none is known.
    virtual int CashId() const { return 0; }
};
