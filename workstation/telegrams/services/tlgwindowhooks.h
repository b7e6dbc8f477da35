#pragma once

class QWidget;

namespace workstation {

// The telegram windows as the telegram services reach them: the list window, made
// once and shown modally, the statistics window, and the entry form while it is open. The null object
// has no windows.
class TlgWindowHooks {
public:
    virtual ~TlgWindowHooks() = default;

    // False when there is no list window.
    virtual bool ShowAllTlgForm(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // The statistics window; false when there is none.
    virtual bool ShowTlgStat(QWidget* owner)
    {
        (void)owner;
        return false;
    }
    // Only while the list window exists.
    virtual void RefreshTlgList(int flag) { (void)flag; }
    // The open entry form's row: its id, 0 on failure or without a form.
    virtual int WriteTlgToDB() { return 0; }
};

} // namespace workstation
