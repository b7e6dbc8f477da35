#pragma once

#include "admin/shell/dumpprofiles.h"
#include "mysqlaccess/dump/mysqldump.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

struct DisplayFormats;

// A port box's text for a dump connection: 3306 when it is not a number;
// mysqlaccess::Exception when it is a number that is no port.
quint16 DumpPortFromText(const QString& text);

// Both option sets of a profile as the engine takes them.
mysqlaccess::TMySQLDumpSrcOptions EngineSourceOptions(const TMySQLDumpOptions& values);
mysqlaccess::TMySQLDumpTrgOptions EngineTargetOptions(const TMySQLDumpOptions& values);

// Why a dump with these values would write nothing it was asked for (neither a
// file nor a server, a file or log without its name); empty when it can run.
QString DumpTargetProblem(const TMySQLDumpOptions& values);

// Gives an engine its options, tables, files and connections from profile values:
// the source connection always, the target only when dumping to a server (it is
// left untouched otherwise). Ports as DumpPortFromText; nothing is opened. Values
// with a DumpTargetProblem raise mysqlaccess::Exception with it. The header and the
// log show dates in `formats`.
void SetUpDumpEngine(mysqlaccess::TMySQLDump& dump, const TMySQLDumpOptions& values, const QStringList& tables,
                     const DisplayFormats& formats);

// A dump file or log file chosen in a save dialog titled `title`. A name that
// holds no regular file (a link, a folder, a pipe, a device) is refused there, in
// an error box that says why, as the dump itself would refuse it: nothing when
// cancelled or refused. `what` names the file in the box ("Cannot create the dump
// file").
std::optional<QString> ChooseDumpFile(platform::UiService& ui, const QString& title, const QString& what);

// A new profile's name: a letter or "_" first, then letters, digits and "_", and
// no profile of that name (case-insensitive) yet.
bool IsValidNewProfileName(const QString& name, const TMySQLDumpOptionList& profiles);
QString ProfileNameRefusedText(const QString& name);

// The option check boxes of a dump's target and the rules that tie them: no
// table options without "create tables", no record styles without "create
// records", no insert locks with delayed inserts. A rule that disables a box also
// clears it, and a disabled box cannot be checked.
class DumpOptionBoxes {
public:
    static constexpr int kCount = mysqlaccess::toCreateDatabase + 1;

    DumpOptionBoxes();
    void Set(mysqlaccess::TMySQLDumpTrgOption option, bool checked);
    bool Checked(mysqlaccess::TMySQLDumpTrgOption option) const { return m_checked[option]; }
    bool Enabled(mysqlaccess::TMySQLDumpTrgOption option) const { return m_enabled[option]; }
    // Sets the target page's boxes from a profile's options, in the order the
    // dialogs load them; other boxes keep their state.
    void Load(const TMySQLDumpTrgOptions& options);
    // The checked boxes as a profile's set ("create database" has no box).
    TMySQLDumpTrgOptions Options() const;

private:
    std::array<bool, kCount> m_checked{};
    std::array<bool, kCount> m_enabled{};
};

// The options a dialog's target page shows, in the order it loads them.
inline constexpr std::array kTargetPageOptions = {
    mysqlaccess::toCreateTables,  mysqlaccess::toTableCreateOptions, mysqlaccess::toDropTables,     mysqlaccess::toCreateRecords,
    mysqlaccess::toDelayedInsert, mysqlaccess::toCompleteInsert,     mysqlaccess::toExtendedInsert, mysqlaccess::toLockTables,
    mysqlaccess::toDumpToFile,    mysqlaccess::toDumpToServer,       mysqlaccess::toIgnoreErrors,
};

} // namespace quarim
