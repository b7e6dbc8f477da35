#pragma once

// The telegram subsystem's parts that the main window calls: the folder scans of
// the check timer. Each base does nothing;
// the telegram subsystem installs its own.
class TlgScanHooks {
public:
    virtual ~TlgScanHooks() = default;
    // Applies the states of the outgoing files that the link program renamed.
    virtual void ScanOutTlgFiles() {}
    // Registers received telegram files; called only once the scan is allowed.
    virtual int ScanReceivedTlgFiles() { return 0; }
};

// ScanInTlgFiles: does nothing and returns 0 until the main window's first check
// tick has allowed it.
int ScanInTlgFiles(TlgScanHooks& hooks);
void AllowScanInTlgFiles(bool allowed = true);
bool ScanInTlgFilesAllowed();
