#include "admin/programentries.h"
#include "admin/shell/dumpcommandline.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/settingswrittenatend.h"
#include "admin/shell/shellservices.h"
#include "admin/shell/widgets/childwindows.h"
#include "admin/shell/widgets/dumpchildwindows.h"
#include "admin/shell/widgets/mainform/tfrmmain.h"
#include "admin/shell/widgets/tfrmdumpprog.h"
#include "admin/shell/widgets/tveltrosplash.h"
#include "admin/tools/widgets/toolschildwindows.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/client/mariadbclient.h"
#include "mysqlaccess/widgets/statementwaitdialog.h"
#include "mysqlaccess/widgets/tmysqllogindialog.h"
#include "mysqlaccess/widgets/waitcursor.h"
#include "platform/journaltext.h"
#include "platform/termination.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/qtuiservice.h"
#include "platform/widgets/sessionend.h"

#include <QApplication>
#include <QStringList>

#include <csignal>
#include <memory>
#include <optional>

namespace {

// The client library every connection of the program talks through.
std::unique_ptr<mysqlaccess::MySqlClient> programClient()
{
    // A server that does not answer must not freeze the windows.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return mysqlaccess::makeMariaDbClient(mysqlaccess::makeStatementWaitDialog());
    return mysqlaccess::makeMariaDbClient();
}

// The access layer's client, windows and settings; under UI_LOG its defaults log
// every request instead of showing a dialog.
mysqlaccess::AccessServices accessServices(mysqlaccess::MySqlClient& client, platform::UiService& ui,
                                           const std::shared_ptr<quarim::TAdminSettings>& settings)
{
    mysqlaccess::AccessServices services(client, ui);
    services.busyCursor = mysqlaccess::makeWaitCursor();
    services.modelSettings = settings;
    if (qEnvironmentVariableIsEmpty("UI_LOG"))
        services.loginDialog = mysqlaccess::makeWindowLoginDialog();
    return services;
}

// What the shell takes from the rest of the program: the program's UI service,
// security and external tools here; the database window, dump and command-line
// runner are wrapped around it in main. Windows not part of this version keep their
// null objects.
quarim::ShellServices shellServices(platform::UiService& ui, quarim::TAdminSettings& settings,
                                    const mysqlaccess::AccessServices& access)
{
    quarim::ShellServices services(ui);
    services.childWindows = std::make_shared<quarim::TChildWindows>(settings, access);
    return services;
}

} // namespace

// The window program, entered from the program file (program.cpp) for the main
// window, or for a dump's progress window ("/showprog" with a display).
extern "C" Q_DECL_EXPORT int quarimWindowsMain(int argc, char** argv)
{
    // Qt's messages keep what they quote on their own line, wherever they are raised.
    platform::installJournalMessageHandler();
    // A command line comes here only to show its progress.
    const bool commandLine = argc > 1;
    QApplication gui(argc, argv);
    platform::GuiProgram guiProgram(QStringLiteral("Quarim"), platform::ProgramLanguage::English);
    std::optional<platform::ProgramUi> ui;
    ui.emplace(platform::makeProgramUiService());
    // Made before the window is built, so a logout while the program starts is kept
    // until the window can end the session instead of killing the process.
    std::optional<platform::TerminationRequests> endRequests;
    if (!commandLine) {
        endRequests.emplace();
        endRequests->meanwhile(platform::closeQuestionsFromNowOn);
    }

    quarim::SettingsStore store(quarim::SettingsStore::defaultFilePath());
    QStringList notRead;
    if (!store.load())
        notRead << store.errorText();
    const quarim::SettingsWrittenAtEnd settings{
        std::make_shared<quarim::TAdminSettings>(store, QCoreApplication::applicationDirPath())};
    notRead << settings.settings->LoadProblems();
    // Files that were refused or not understood stay as they are; the user hears of
    // them once, before the first window.
    if (!notRead.isEmpty() && !commandLine)
        ui->messageBox(QStringLiteral("Quarim"), notRead.join(QStringLiteral("\n\n")), platform::MsgIcon::Error);
    const std::unique_ptr<mysqlaccess::MySqlClient> client = programClient();
    const mysqlaccess::AccessServices access = accessServices(*client, *ui, settings.settings);
    quarim::ShellServices services = shellServices(*ui, *settings.settings, access);
    auto dumpRunner
        = std::make_shared<quarim::TDumpCommandLine>(settings.settings->DumpProfiles, settings.settings->Display, access);
    std::unique_ptr<quarim::TfrmDumpProg> progress;
    if (commandLine)
        dumpRunner->SetProgressSink(
            [&progress](mysqlaccess::TMySQLDump& dump, const QString& message, qint64 maximum, qint64 position) {
                if (!progress) {
                    progress = std::make_unique<quarim::TfrmDumpProg>();
                    progress->Dump = &dump;
                    progress->show();
                }
                progress->ShowProgress(message, maximum, position);
            });
    services.commandLine = dumpRunner;
    services.childWindows = std::make_shared<quarim::ToolsChildWindows>(store, *settings.settings, *ui, services.childWindows);
    services.childWindows = std::make_shared<quarim::DumpChildWindows>(*settings.settings, access, services.childWindows);

    if (commandLine) {
        for (const QString& problem : std::as_const(notRead))
            platform::writeStandardLine(platform::StandardStream::Error,
                                        platform::JournalLine(QStringLiteral("quarim: ") + problem));
        const int exitCode = services.commandLine->RunCommandLine(QCoreApplication::arguments().mid(1));
        progress.reset();
        return exitCode;
    }

    auto splash = std::make_unique<quarim::TVeltroSplash>();
    quarim::ShowProgramSplash(*splash, QCoreApplication::applicationFilePath());

    quarim::TfrmMain window(store, *settings.settings, services, access, QCoreApplication::applicationDirPath(), splash.get());
    splash.reset();
    window.show();
    // SIGTERM, SIGINT or SIGHUP (a logout's last word, after the window kept its work
    // when the session asked): nobody is there to answer a box any more. The window
    // keeps the unsaved work and closes as the user would (the settings are written
    // as it goes); the process ends even when a child refuses to close.
    endRequests->ready([&window, &ui] {
        ui->endInteraction();
        window.EndSession([] { QCoreApplication::exit(0); });
    });
    const int exitCode = QApplication::exec();
    // The session has ended, its work kept: a signal that follows (the terminal's
    // SIGTERM after Ctrl+C) finds nothing more to end, and must not turn the exit
    // that is under way into a death by signal.
    endRequests.reset();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        std::signal(sig, SIG_IGN);
    return exitCode;
}
