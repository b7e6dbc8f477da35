#pragma once

class QWidget;

// The telegram windows other parts reach: the telegram list of the shift, the
// telegraph statistics, and the telegram form's row. The base has no windows (the
// show calls answer false, so the caller can say the function is not installed);
// the telegram subsystem installs its own with SetTlgWindows.
class TlgWindowHooks {
public:
    virtual ~TlgWindowHooks() = default;
    // TAllTlgForm: created once with the application as owner, shown modally.
    virtual bool ShowAllTlgForm(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // ShowTlgStat: the statistics window, created on first use, shown modally.
    virtual bool ShowTlgStat(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // TAllTlgForm::RefreshTlgList, only while the list window exists.
    virtual void RefreshTlgList(int flag) { (void)flag; }
    // TAllTlgForm::SetTlgPayment.
    virtual void SetTlgPayment(int tlgId, int paymentId)
    {
        (void)tlgId;
        (void)paymentId;
    }
    // TTlgForm::WriteTlgToDB: the row id, 0 on failure.
    virtual int WriteTlgToDB() { return 0; }
};

TlgWindowHooks& TlgWindows();
// Not owned; nullptr puts the do-nothing base back.
void SetTlgWindows(TlgWindowHooks* hooks);
