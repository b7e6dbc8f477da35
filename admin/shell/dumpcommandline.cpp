#include "admin/shell/dumpcommandline.h"

#include "admin/shell/dumpsetup.h"
#include "common/commatext/commatext.h"
#include "platform/journaltext.h"

namespace quarim {
namespace {

// Every line of the run's output goes through the standard streams' one writer: the profile's
// name, table names and the server's words in it stay on that line, whatever they hold.
void printError(const QString& text)
{
    platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(text));
}

void printUsage()
{
    for (const QString& line : kDumpUsageText.split(QStringLiteral("\r\n")))
        platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(line));
}

void printProgress(mysqlaccess::TMySQLDump&, const QString& message, qint64 maximum, qint64 position)
{
    if (maximum > 0)
        platform::writeStandardLine(platform::StandardStream::Output,
                                    platform::JournalLine(QStringLiteral("%1 (%2/%3)").arg(message).arg(position).arg(maximum)));
    else
        platform::writeStandardLine(platform::StandardStream::Output, platform::JournalLine(message));
}

QString argument(const QStringList& arguments, int index)
{
    return index < arguments.size() ? arguments.at(index) : QString();
}

} // namespace

const QString kDumpUsageText = QStringLiteral("Quarim's dump usage options are:\r\n"
                                              "Quarim /dump dumpname=DumpProfileName [/ShowProg]\r\n"
                                              "\r\n"
                                              "DumpProfileName - The name of the dump profile\r\n"
                                              "ShowProg - Shows a progress bar");

TDumpCommandLine::TDumpCommandLine(const TMySQLDumpOptionList& profiles, const DisplayFormats& formats,
                                   const mysqlaccess::AccessServices& access)
    : m_profiles(profiles)
    , m_formats(formats)
    , m_access(access)
    , m_progressSink(printProgress)
{
}

bool TDumpCommandLine::ShowsProgressWindow(int argc, char** argv)
{
    if (argc < 4 || QByteArray(argv[3]).toLower() != "/showprog")
        return false;
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (!platformName.isEmpty())
        return platformName == "xcb" || platformName == "wayland" || platformName == "offscreen";
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int TDumpCommandLine::RunCommandLine(const QStringList& arguments)
{
    // "--dump" and "-dump", as other programs' switches are written, mean the dump
    // too: run as any other command, a scheduler's dump would end at once with the
    // success code and nothing dumped.
    const QString command = argument(arguments, 0).toLower();
    if (command == QLatin1String("/dump") || command == QLatin1String("--dump") || command == QLatin1String("-dump"))
        return RunDumpCommand(arguments);
    // Any other command ("/printreport" too) is accepted and does nothing: the
    // success code schedulers expect, and no text.
    return kExitDone;
}

std::optional<DumpRequest> ParseDumpCommand(const QStringList& arguments)
{
    const QString second = argument(arguments, 1);
    if (second.isEmpty())
        return std::nullopt;
    // The word before "=" is not checked: "x=Nightly" names the profile too.
    return DumpRequest{second.section(u'=', 1, 1), argument(arguments, 2).toLower() == QLatin1String("/showprog")};
}

int TDumpCommandLine::RunDumpCommand(const QStringList& arguments)
{
    const std::optional<DumpRequest> request = ParseDumpCommand(arguments);
    if (!request) {
        printUsage();
        return kExitUsage;
    }
    const TMySQLDumpOptions* profile = m_profiles.FindProfile(request->profile);
    if (!profile) {
        printError(QStringLiteral("Could not find dump profile %1.").arg(request->profile));
        return kExitNoProfile;
    }
    const bool showProgress = request->showProgress;

    mysqlaccess::TMySQLDump dump(m_access);
    dump.ShowErrors = false;
    try {
        SetUpDumpEngine(dump, *profile, common::splitCommaText(profile->SourceTables), m_formats);
    } catch (const std::exception& e) {
        const auto* own = dynamic_cast<const mysqlaccess::Exception*>(&e);
        printError(own ? own->message() : QString::fromLocal8Bit(e.what()));
        return kExitSetUpFailed;
    }
    if (showProgress)
        dump.OnProgress = [this, &dump](const QString& message, qint64 maximum, qint64 position) {
            m_progressSink(dump, message, maximum, position);
        };
    try {
        // Shown errors are off here: a failure comes as an exception.
        if (const platform::Outcome done = dump.Execute(showProgress); !done)
            throw mysqlaccess::Exception(done.reason());
    } catch (const std::exception& e) {
        // The engine has reported the failure to its progress and its log; the log
        // may be the file that failed, so the cause goes to the caller too.
        const auto* dumpError = dynamic_cast<const mysqlaccess::EDumpError*>(&e);
        if (dumpError && dumpError->ErrorCode == mysqlaccess::EDumpError::kStatementsIgnored) {
            printError(dumpError->message());
            return kExitStatementsFailed;
        }
        printError(QStringLiteral("Dump failed: ") + mysqlaccess::MessageOf(e));
        return kExitDumpFailed;
    }
    return dump.Stop ? kExitStopped : kExitDone;
}

} // namespace quarim
