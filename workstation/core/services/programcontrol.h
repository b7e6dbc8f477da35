#pragma once

#include <QString>

namespace workstation {

// What the maintenance functions may do to the program as a whole: the journals'
// upload, the update timer and the stop before a program update.
class ProgramControl {
public:
    virtual ~ProgramControl() = default;
    // Command 106 (save your journal) to every connected module, then the
    // workstation's own daily file into the journal database.
    virtual void SaveJournals() = 0;
    // The first activation has begun and not yet ended.
    virtual bool FirstActivationPending() const = 0;
    virtual void SetUpdateTimerEnabled(bool enabled) = 0;
    // The status text (panel 3), repainted at once.
    virtual void ShowStatus(const QString& text) = 0;
    // Command 103 (close) to the module programs.
    virtual void ShutdownModules() = 0;
    // Marks the program as stopping for an update and asks it to end once the
    // current handler has returned.
    virtual void TerminateForUpdate() = 0;
};

} // namespace workstation
