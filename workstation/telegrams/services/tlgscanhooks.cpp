/*
 * Holds process-wide telegram state: the installed window hooks, which fall back to a do-nothing
 * object, and a flag that gates the received-file scan until AllowScanInTlgFiles sets it.
 */
#include "workstation/telegrams/services/tlgscanhooks.h"

#include "workstation/telegrams/services/tlgwindowhooks.h"

namespace {
bool g_scanInAllowed = false;
TlgWindowHooks g_noWindows;
TlgWindowHooks* g_windows = &g_noWindows;
} // namespace

TlgWindowHooks& TlgWindows()
{
    return *g_windows;
}

void SetTlgWindows(TlgWindowHooks* hooks)
{
    // Passing null reinstalls the null object, so TlgWindows() always has an object to return.
    g_windows = hooks ? hooks : &g_noWindows;
}

int ScanInTlgFiles(TlgScanHooks& hooks)
{
    return g_scanInAllowed ? hooks.ScanReceivedTlgFiles() : 0;
}

void AllowScanInTlgFiles(bool allowed)
{
    g_scanInAllowed = allowed;
}

bool ScanInTlgFilesAllowed()
{
    return g_scanInAllowed;
}
