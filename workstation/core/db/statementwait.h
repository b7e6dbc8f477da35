#pragma once

#include <QObject>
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
    // The program is ending: a statement its server leaves unanswered for one step
    // of the wait is given up at once, shown or not, so the end never waits on a
    // hung server (its journal's upload included).
    virtual bool GiveUpAtOnce() const { return false; }
};

// The wait of a program while it runs shows nothing and never gives up; from its
// end on (a signal's session end, or its main loop's end) it gives every
// unanswered statement up at once. Made with the application.
class EndBoundedWait : public StatementWait {
public:
    EndBoundedWait();
    // The session's end has begun (a signal): the program goes, whatever its server does.
    void BeginEnd() { m_ending = true; }
    // Also while a signal waits to be taken: a statement that does not serve the loop
    // would otherwise keep the request from being taken while its server hangs.
    bool GiveUpAtOnce() const override;

private:
    QObject m_context;
    bool m_ending = false;
};

} // namespace workstation
