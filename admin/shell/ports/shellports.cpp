/*
 * Null objects of the shell's ports and the services that start with them. The command line port
 * only prints its usage line to standard error and returns 1. Each child-window operation shows
 * the not-installed message through the program's UI service and creates nothing, returning
 * nullptr where a window is expected. ShellServices starts out with such a child-windows port
 * built on that same UI service.
 */
#include "admin/shell/ports/childwindowsport.h"
#include "admin/shell/ports/commandlineport.h"
#include "admin/shell/shellservices.h"

#include "platform/journaltext.h"
#include "platform/uiservice.h"

namespace quarim {

// The arguments are ignored; exit code 1 tells the caller that nothing ran.
int CommandLinePort::RunCommandLine(const QStringList&)
{
    platform::writeStandardLine(platform::StandardStream::Error,
                                platform::JournalLine(QStringLiteral("usage: quarim /dump dumpname=<profile> [/showprog]")));
    return 1;
}

ShellServices::ShellServices(platform::UiService& programUi)
    : ui(programUi)
    , childWindows(std::make_shared<ChildWindowsPort>(programUi))
{
}

ChildWindowsPort::ChildWindowsPort(platform::UiService& ui)
    : m_ui(ui)
{
}

// Every operation of this port ends here, so each shows the same information box.
void ChildWindowsPort::notInstalled()
{
    m_ui.messageBox(QStringLiteral("Quarim"), kNotInstalled, platform::MsgIcon::Information);
}

QWidget* ChildWindowsPort::CreateDatabaseWindow(QWidget*, mysqlaccess::TAdmDatabase&)
{
    notInstalled();
    return nullptr;
}

QWidget* ChildWindowsPort::CreateSQLWindow(QWidget*, mysqlaccess::TAdmDatabase&)
{
    notInstalled();
    return nullptr;
}

QWidget* ChildWindowsPort::CreateSecurityWindow(mysqlaccess::TAdmServer&)
{
    notInstalled();
    return nullptr;
}

QWidget* ChildWindowsPort::CreateServerMonitor(QWidget*)
{
    notInstalled();
    return nullptr;
}

void ChildWindowsPort::RunDumpDialog(QWidget*, const DumpSource&)
{
    notInstalled();
}

void ChildWindowsPort::RunOptionsDialog(QWidget*)
{
    notInstalled();
}

void ChildWindowsPort::RunExToolsDialog(QWidget*)
{
    notInstalled();
}

} // namespace quarim
