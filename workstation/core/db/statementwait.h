#pragma once

#include <QString>

namespace workstation {

// What the operator sees while a statement waits for the server longer than a
// moment: what it waits for and for how long, and once the connection's patience
// is spent, an offer to give the statement up. The null object shows nothing and
// never gives up (the statement waits as long as the server takes).
class StatementWait {
public:
    virtual ~StatementWait() = default;
    // Called about every tenth of a second while the statement waits; lets the
    // window paint and take clicks. True: the operator gave the statement up.
    virtual bool Waiting(const QString& what, int seconds, bool offerGiveUp)
    {
        (void)what;
        (void)seconds;
        (void)offerGiveUp;
        return false;
    }
    // The answer came, or the statement was given up.
    virtual void Done() {}
};

} // namespace workstation
