#pragma once

#include "link/core/settings/settingsfile.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

namespace vorlink {

// Enabling of the signal buttons КГ1 (ВАШ), КГ2 (СТОП) and КГ4 (Р); an empty
// value leaves the button as it is.
struct SignalButtons {
    std::optional<bool> vash;
    std::optional<bool> stop;
    std::optional<bool> receipt;
};

// What the program engine needs of its main window. The bodies do nothing, so
// the engine also runs without a window (tests, and pieces of the window not
// built yet).
// What the one-second tick shows in the header; counters already formatted.
struct TickDisplays {
    bool connected = false;
    QString rxBytes, txBytes; // 8 hexadecimal digits
    QString centreIn, centreOut, numberInput, numberOutput;
};

// The perforator label: white while the port is given up (NoBlock), red while the
// adapter is silent or missing, lime once it answered.
enum class PerforatorLight { Released, Off, Active };

class VumoWindow {
public:
    virtual ~VumoWindow() = default;

    // Caption, application title and tray hint.
    virtual void setTitle(const QString& caption, const QString& title) { (void)caption, (void)title; }
    // Bounds, page and control values, filled in before the settings are read or written.
    virtual void collectSettings(SettingsControls& controls) { (void)controls; }
    // The control values just read from the settings.
    virtual void applySettings(const SettingsControls& controls) { (void)controls; }
    virtual void showJournalPage() {}
    virtual void showDate(const QDate& day) { (void)day; } // the date pickers
    virtual void showMode(bool automatic) { (void)automatic; }
    virtual void showTime(const QString& hhColonNnColonSs) { (void)hhColonNnColonSs; }
    virtual void hideToTray() {}
    virtual void minimizeWindow() {}
    // Back from the tray or the task bar, on top and active.
    virtual void restoreAndRaise() {}
    virtual void applyScreenFont(const FontSetting& font) { (void)font; }
    virtual void setDialVisible(bool visible) { (void)visible; }
    virtual void setConnectLabels(const QString& line, const QString& perforator) { (void)line, (void)perforator; }
    virtual void showPerforatorButtons(bool visible) { (void)visible; }
    virtual void showPerforatorState(PerforatorLight light) { (void)light; }
    virtual void setChannelStateText(const QString& text) { (void)text; }
    virtual void setSignalButtons(const SignalButtons& buttons) { (void)buttons; }
    // The tail of the received text in the status bar.
    virtual void showStatusTail(const QString& text) { (void)text; }
    // Lights the arrow of the direction that just carried text.
    virtual void showLineActivity(bool sent) { (void)sent; }
    // The connect label, the byte and telegram counters; the arrows turn silver.
    virtual void showTickDisplays(const TickDisplays& displays) { (void)displays; }
    // The tray image: 0 to 4 the activity animation, 5 to 9 the channel states, 10 no link.
    virtual void setTrayIndex(int index) { (void)index; }
    virtual void showKeepAlive(const QString& text) { (void)text; }
    // The state of the registration with the workstation's hub; empty: registered or trying.
    virtual void showHubState(const QString& text) { (void)text; }
    virtual void showStopSoundButton(bool visible) { (void)visible; }
    virtual void showScanCountdown(const QString& text) { (void)text; }
    virtual void showOutCount(int count) { (void)count; }
    // The header's warning that the centre leaves the program's signal unanswered.
    virtual void showCentreSilent(bool silent) { (void)silent; }
    virtual void clearEditorForNewTelegram() {}
    // The tape station's reports, for the tape dialog that is shown.
    virtual void perforatorStateChanged() {}
    virtual void perforatorRead(const QByteArray& text) { (void)text; }
    virtual void perforatorPunched() {}
    virtual void perforatorEndOfTape() {}
    virtual void refreshJournal() {}

    // The exit question; true when the operator answered "Да".
    virtual bool askExit() { return true; }
    // Closes the window for real (the close protocol then runs).
    virtual void closeWindow() {}
    // Ends the program at once, without the close protocol (session end).
    virtual void endSession() {}
    virtual void stopTimer() {}
    // The fixed waits of the stop protocol, on the UI thread.
    virtual void pause(int milliseconds) { (void)milliseconds; }
};

} // namespace vorlink
