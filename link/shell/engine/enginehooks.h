#pragma once

#include <QString>

namespace vorlink {

// Steps of the start, the tick and the exit that belong to the line protocol,
// the folder exchange, the sounds and the printer. Each does nothing until its
// own implementation replaces it.
class EngineHooks {
public:
    virtual ~EngineHooks() = default;
    // Checks and creates the telegram and journal folders; false when unusable.
    virtual bool CheckFolders() { return true; }
    // Fills the printer glyph table; the error text, or empty.
    virtual QString LoadPrinterGlyphs() { return {}; }
    // The day folders, retention and list refresh of a new working day.
    virtual void SetWorkDayFolders(const QString& day) { (void)day; }
    // A service signal to the centre (2: "КС СТОП").
    virtual void SendSignal(int signal) { (void)signal; }
    virtual void StopSound() {}
    // The received and sent lists.
    virtual void RefreshLists() {}
    // The tick's duties besides the clock and the exit countdown.
    virtual void TimerDuties() {}
};

} // namespace vorlink
