// A command line without a window to show (a scheduler's "quarim /dump
// dumpname=Nightly"), loaded by the program file as quarim_commandline.so: it runs on
// Qt Core and the access layer alone. Everything with a window, the main window and
// a dump's progress window, is the window program (quarim_windows.so, main.cpp): its
// Qt Gui and Widgets and what they bring (X, fonts, OpenGL, TLS, D-Bus) are sixty
// libraries, whose loading was most of a command-line run.
#include "admin/programentries.h"
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/settingswrittenatend.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "platform/journaltext.h"
#include "platform/uiservice.h"

#include <QCoreApplication>

#include <memory>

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
        platform::writeStandardLine(platform::StandardStream::Error,
                                    platform::JournalLine(QStringLiteral("quarim: ") + store.errorText()));
    const quarim::SettingsWrittenAtEnd settings{
        std::make_shared<quarim::TAdminSettings>(store, QCoreApplication::applicationDirPath())};
    for (const QString& problem : settings.settings->LoadProblems())
        platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(QStringLiteral("quarim: ") + problem));
    const std::unique_ptr<mysqlaccess::MySqlClient> client = mysqlaccess::makeMariaDbClient();
    mysqlaccess::AccessServices access(*client, ui);
    access.modelSettings = settings.settings;
    quarim::TDumpCommandLine runner(settings.settings->DumpProfiles, settings.settings->Display, access);
    return runner.RunCommandLine(QCoreApplication::arguments().mid(1));
}

} // namespace

extern "C" Q_DECL_EXPORT int quarimCommandLineMain(int argc, char** argv, int printProgress)
{
    // Qt's messages keep what they quote on their own line, wherever they are raised.
    platform::installJournalMessageHandler();
    if (!printProgress && quarim::TDumpCommandLine::ShowsProgressWindow(argc, argv))
        return kQuarimShowWindows;
    return runCommandLine(argc, argv);
}
