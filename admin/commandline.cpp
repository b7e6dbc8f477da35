// Quarim's program file. A command line without a window to show (a scheduler's
// "quarim /dump dumpname=Nightly") runs here, on Qt Core and the access layer
// alone. Everything with a window, the main window and a dump's progress window,
// is the window program beside this file (quarim_windows.so, main.cpp), loaded
// only then: its Qt Gui and Widgets and what they bring (X, fonts, OpenGL, TLS,
// D-Bus) are sixty libraries, whose loading was most of a command-line run.
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/settingswrittenatend.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/utils/getfilever.h"
#include "platform/uiservice.h"

#include <QCoreApplication>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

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

// The texts of a run without a display go to UI_LOG, or nowhere; the runner
// writes its own to stderr.
int runCommandLine(int argc, char** argv)
{
    // The patterns of a run each match a few short texts (the server's version, a
    // column's type): compiled to machine code first, they cost more than they save,
    // a twentieth of a one-table dump.
    if (!qEnvironmentVariableIsSet("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quarim"));
    platform::ProgramUi ui(platform::makeLogUiService(qEnvironmentVariable("UI_LOG", QStringLiteral("/dev/null"))));
    quarim::SettingsStore store(quarim::SettingsStore::defaultFilePath());
    if (!store.load())
        std::fprintf(stderr, "quarim: %s\n", qPrintable(store.errorText()));
    const quarim::SettingsWrittenAtEnd settings{
        std::make_shared<quarim::TAdminSettings>(store, QCoreApplication::applicationDirPath())};
    for (const QString& problem : settings.settings->LoadProblems())
        std::fprintf(stderr, "quarim: %s\n", qPrintable(problem));
    const std::unique_ptr<mysqlaccess::MySqlClient> client = mysqlaccess::makeMariaDbClient();
    mysqlaccess::AccessServices access(*client, ui);
    access.modelSettings = settings.settings;
    quarim::TDumpCommandLine runner(settings.settings->DumpProfiles, settings.settings->Display, access);
    return runner.RunCommandLine(QCoreApplication::arguments().mid(1));
}

// The window program lies beside this file, as an installation puts it.
std::string programFolder()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    const std::string file(path, size_t(length));
    return file.substr(0, file.rfind('/'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && !quarim::TDumpCommandLine::ShowsProgressWindow(argc, argv))
        return runCommandLine(argc, argv);
    const std::string windows = programFolder() + "/quarim_windows.so";
    // Bound as each call is first made, as a program linked to its libraries is: bound
    // at once, the window libraries' thousands of calls a start never makes were looked
    // up before the first window. Linked with --no-undefined, none can be missing.
    void* module = ::dlopen(windows.c_str(), RTLD_LAZY | RTLD_LOCAL);
    using Entry = int (*)(int, char**);
    const auto entry = module ? reinterpret_cast<Entry>(::dlsym(module, "quarimWindowsMain")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "quarim: cannot load the window program: %s\n", ::dlerror());
        // A scheduled dump still runs, its progress printed instead of shown.
        return argc > 1 ? runCommandLine(argc, argv) : 1;
    }
    return entry(argc, argv);
}
