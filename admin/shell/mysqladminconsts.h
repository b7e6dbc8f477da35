#pragma once

#include "admin/shell/codetemplates.h"
#include "admin/shell/displayformats.h"
#include "admin/shell/dumpprofiles.h"
#include "admin/shell/extools.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/settypes.h"
#include "admin/shell/syntaxscheme.h"
#include "mysqlaccess/ports/modelsettings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace quarim {

inline const QString RegKeyBase = QStringLiteral("Software/Veltro/Quarim");
inline const QString RegKeyServers = RegKeyBase + QStringLiteral("/Servers");
inline const QString RegKeyDumpOptions = RegKeyBase + QStringLiteral("/DumpOptions");
inline const QString RegKeyDumpProfiles = RegKeyBase + QStringLiteral("/DumpOptions/Profiles");

// The program-wide settings: made before any window, loaded from the store and the
// files beside the program, and written back when the process ends (Finish).
class TAdminSettings : public mysqlaccess::ModelSettings {
public:
    // programFolder holds "Quarim.sch" and "CodeTemplates.txt".
    TAdminSettings(SettingsStore& store, QString programFolder);

    void LoadSettings();
    // Into the store and the templates file; the store file itself is saved by Finish.
    // A failure's reason names the file. A templates file that was not read at start
    // is never written over: templates changed in this run are then a failure.
    platform::Outcome SaveSettings();
    // SaveSettings, the external tools when they were used, and the store file; a
    // failure's reason has one line per file not written, each naming it.
    platform::Outcome Finish();
    void LoadSyntaxScheme();
    // Read from the store at the first call.
    TExTools& GetExTools();
    SettingsStore& Store() { return m_store; }
    const SettingsStore& Store() const { return m_store; }
    // The folder of "Quarim.sch" and "CodeTemplates.txt".
    const QString& ProgramFolder() const { return m_programFolder; }
    // The files beside the program that were not read at start, one text each that
    // names the file, says why and what becomes of it: for the user, once.
    const QStringList& LoadProblems() const { return m_loadProblems; }

    QStringList reservedWords() const override { return ReservedWordList; }
    bool useInteractiveClient() const override { return (UseInteractiveClient & 1) != 0; }

    TMemoOptions SQLMemoOptions;
    TStringsOptions SQLMemoStringsOptions;
    QString SQLMemoBlockIndent;
    QString SQLMemoTabStops;
    bool SQLMemoWordWrap = false;
    TInterfaceOptions InterfaceOptions;
    QString DateSeparator;
    QString TimeSeparator;
    QString FormatDate;
    QString FormatTime;
    QString FormatInteger;
    QString FormatFloat;
    QString SystemDateSeparator;
    QString SystemTimeSeparator;
    QString SystemDateFormat;
    QString SystemTimeFormat;
    quint8 UseInteractiveClient = 1;
    TSyntaxScheme SyntaxScheme;
    QStringList ReservedWordList;
    TCodeTemplates CodeTemplates;
    TMySQLDumpOptionList DumpProfiles;
    TMySQLDumpOptions DefaultDumpProfile;
    // How dates and times show in this run: the system's, with the stored formats
    // and separators over them.
    DisplayFormats Display = DisplayFormats::system();

    static TMemoOptions DefaultMemoOptions();
    static TStringsOptions DefaultStringsOptions();
    static TInterfaceOptions DefaultInterfaceOptions();

private:
    void applyDisplayFormats();

    QString templatesFile() const;

    SettingsStore& m_store;
    QString m_programFolder;
    QStringList m_loadProblems;
    // Why "CodeTemplates.txt" was not read at start (then it is never written), and
    // the templates as the start left them then.
    QString m_templatesRefusal;
    QString m_templatesAtStart;
    // The templates as the file holds them (none: no such file), so an exit that
    // changed none writes nothing.
    std::optional<QString> m_templatesOnDisk;
    std::unique_ptr<TExTools> m_exTools;
};

} // namespace quarim
