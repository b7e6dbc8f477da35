#include "workstation/telegrams/services/tlgscanhooks.h"

namespace {
bool g_scanInAllowed = false;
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
