#pragma once

#include <QString>

class QWidget;

namespace workstation {

class TExtIniFile;

// What the start-up, the check timer, the hub and the menus need of the telegram
// subsystem. The null object has no telegram database and no windows: no scans,
// the menu item "Телеграммы" stays disabled and its windows say the function is
// not installed.
class TelegramPort {
public:
    // What loading the workplace's telegram settings changes in the main window.
    class Host {
    public:
        virtual ~Host() = default;
        virtual void SetTlgMenuEnabled(bool enabled) = 0; // the menu item "Телеграммы"
        virtual void SetStatusText(const QString& text) = 0;
    };

    virtual ~TelegramPort() = default;

    // Start-up, once "winzelk.ini" is read: the exchange folders' settings, from the
    // start-up's reader of that file.
    virtual void ReadSettings(TExtIniFile& settings) { (void)settings; }
    // The first activation: connects the telegram database and reads this
    // workplace's telegram settings. True when they were found.
    virtual bool LoadWorkplace(Host& host)
    {
        (void)host;
        return false;
    }
    // A telegram database is named and could be connected: the folders are scanned.
    virtual bool DatabaseInUse() const { return false; }

    // Applies the states of the outgoing files that the link program renamed.
    virtual void ScanOutTlgFiles() {}
    // Registers received telegram files; does nothing and returns 0 until
    // AllowScanIn, which the first check tick calls.
    virtual int ScanInTlgFiles() { return 0; }
    virtual void AllowScanIn() {}

    // TAllTlgForm: created once with the application as owner, shown modally;
    // false when there is no such window.
    virtual bool ShowAllTlgForm(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // The statistics window, created on first use, shown modally.
    virtual bool ShowTlgStat(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // Re-reads the telegram list, only while its window exists.
    virtual void RefreshTlgList(int flag) { (void)flag; }
    virtual void SetTlgPayment(int tlgId, int paymentId)
    {
        (void)tlgId;
        (void)paymentId;
    }
    // Writes the telegram form's row: its id, 0 on failure.
    virtual int WriteTlgToDB() { return 0; }
};

} // namespace workstation
