#pragma once

#include "admin/shell/dumpprofiles.h"
#include "admin/shell/ports/commandlineport.h"
#include "mysqlaccess/dump/mysqldump.h"

#include <QString>

#include <functional>
#include <optional>

namespace quarim {

struct DisplayFormats;

// The process's exit codes; schedulers test for 1.
enum DumpExitCode {
    kExitDone = 1,
    kExitUsage = 2,
    kExitNoProfile = 3,
    kExitSetUpFailed = 4,
    kExitDumpFailed = 5,
    kExitStopped = 6,
    // Went on past statements the target refused ("ignore errors"), as asked,
    // dumped a view the source itself finds invalid, or copied values the target
    // server changed as it stored them.
    kExitStatementsFailed = 7,
};

extern const QString kDumpUsageText;

// What "/dump dumpname=<profile> [/showprog]" asks for: the profile named after the
// first "=" of the second argument (the word before it is not checked), and the
// progress on stdout. Nothing without a second argument: the usage is shown.
struct DumpRequest {
    QString profile;
    bool showProgress = false;
};
std::optional<DumpRequest> ParseDumpCommand(const QStringList& arguments);

// Runs "quarim /dump dumpname=<profile> [/showprog]" with a stored dump profile.
// There is no display on a command-line run: the texts of the usage, a missing
// profile and a failed set-up go to stderr, and "/showprog" writes the progress
// texts to stdout instead of showing a window.
class TDumpCommandLine final : public CommandLinePort {
public:
    using ProgressSink
        = std::function<void(mysqlaccess::TMySQLDump& dump, const QString& message, qint64 maximum, qint64 position)>;

    // Both are the settings': a run shows dates in their formats. The dump's
    // connections are made with the program's access services.
    TDumpCommandLine(const TMySQLDumpOptionList& profiles, const DisplayFormats& formats,
                     const mysqlaccess::AccessServices& access);

    // Whether a command line shows its progress in a window: "/showprog" where a
    // display can show one; without one the progress is printed.
    static bool ShowsProgressWindow(int argc, char** argv);

    int RunCommandLine(const QStringList& arguments) override;
    int RunDumpCommand(const QStringList& arguments);

    // Where "/showprog" sends the progress; the default prints each new text.
    void SetProgressSink(ProgressSink sink) { m_progressSink = std::move(sink); }

private:
    const TMySQLDumpOptionList& m_profiles;
    const DisplayFormats& m_formats;
    const mysqlaccess::AccessServices& m_access;
    ProgressSink m_progressSink;
};

} // namespace quarim
