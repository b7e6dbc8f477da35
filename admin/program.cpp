// Quarim's program file: it links nothing but the C library and loads, from beside
// itself as an installation puts them, the library of what the command asks for: a
// command line without a window (quarim_commandline.so, on Qt Core and the MariaDB
// client) or the windows (quarim_windows.so). Neither pays at start for the other's
// libraries, nor for looking up symbols among them.
#include "admin/programentries.h"
#include "mysqlaccess/utils/versionresource.h"
#include "platform/standardstreams/standardstreams.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string.h>

// Here, in the program file, where the splash and "About" read it.
WINZELK_VERSION_RESOURCE(quarimVersion,
                         "Translation\0"
                         "040904E4\0"
                         "CompanyName\0Veltro\0"
                         "FileDescription\0Quarim MySQL Administrator\0"
                         "FileVersion\0"
                         "1.0.0.1\0"
                         "InternalName\0Quarim\0"
                         "OriginalFilename\0quarim\0"
                         "ProductName\0Quarim\0"
                         "ProductVersion\0"
                         "1.0\0");

namespace {

void tellNotLoaded(const char* what, const char* reason)
{
    char line[PATH_MAX + 128];
    std::snprintf(line, sizeof line, "quarim: cannot load the %s: %s", what, reason);
    platform::writeStandardLine(platform::StandardStream::Error, line);
}

// The entry of a library beside the program file, or null with the reason told.
// Bound as each call is first made, as a program linked to its libraries is: bound
// at once, the thousands of calls a run never makes were looked up before it
// started. Both are linked with --no-undefined, so none can be missing.
void* entryOf(const char* library, const char* entry, const char* what)
{
    // Plain C: the C++ library alone would add a twentieth to a scheduled dump.
    char file[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", file, sizeof file);
    const bool whole = length > 0 && size_t(length) < sizeof file;
    const char* slash = whole ? static_cast<const char*>(::memrchr(file, '/', size_t(length))) : nullptr;
    const size_t folder = slash ? size_t(slash - file) : 0;
    if (!slash || folder + 1 + std::strlen(library) >= sizeof file) {
        tellNotLoaded(what, "the program's folder is unknown");
        return nullptr;
    }
    std::snprintf(file + folder, sizeof file - folder, "/%s", library);
    void* module = ::dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    void* found = module ? ::dlsym(module, entry) : nullptr;
    if (!found)
        tellNotLoaded(what, ::dlerror());
    return found;
}

using CommandLineEntry = int (*)(int, char**, int);
using WindowsEntry = int (*)(int, char**);

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) then fails the write with EFBIG, which the dump
    // reports and cleans up after as a full disk, instead of killing the run unheard
    // with its partial file left.
    ::signal(SIGXFSZ, SIG_IGN);
    CommandLineEntry commandLine = nullptr;
    if (argc > 1) {
        commandLine
            = reinterpret_cast<CommandLineEntry>(entryOf("quarim_commandline.so", "quarimCommandLineMain", "command line"));
        if (!commandLine)
            return kQuarimCannotLoad;
        if (const int status = commandLine(argc, argv, 0); status != kQuarimShowWindows)
            return status;
    }
    const auto windows = reinterpret_cast<WindowsEntry>(entryOf("quarim_windows.so", "quarimWindowsMain", "window program"));
    if (windows)
        return windows(argc, argv);
    // A scheduled dump still runs, its progress printed instead of shown.
    return commandLine ? commandLine(argc, argv, 1) : 1;
}
