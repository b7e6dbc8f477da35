/*
 * Holds the dump dialog's state and steps apart from its widgets. The source connection m_source
 * is owned here and opened when the user connects, selects a profile, or starts from a selected
 * connection. DatabaseNames and TableItems are refreshed from it, and m_listedDatabase records
 * which database the table list belongs to. Values and Boxes hold the edited profile: SaveProfile
 * copies them into the current profile, while Go checks them, asks for confirmation, and runs a
 * TMySQLDump. During the run, m_running lets RequestStop reach the dump. m_loadingProfile keeps
 * SourceChanged from closing the connection while SelectProfile fills the fields.
 */
#include "admin/shell/dumpdialogwork.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/vxdialogs.h"
#include "common/commatext/commatext.h"
#include "mysqlaccess/databaseerror.h"
#include "platform/uiservice.h"

#include <algorithm>

namespace quarim {
namespace {

using namespace mysqlaccess;

// A message box with no title, no icon and only OK; SelectProfile uses it when the profile's
// source cannot be reached but the profile still loads.
void plainBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(QString(), text, platform::MsgIcon::None, platform::MsgOk);
}

// Sort order for profile, database and table names: case-insensitive.
bool lessNoCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

const QString DumpDialogWork::kDefaultPortText = QStringLiteral("3306");

// m_source is created here and lives as long as the dialog; its login prompt is turned off, and
// the interactive-client option follows the settings.
DumpDialogWork::DumpDialogWork(TAdminSettings& settings, const mysqlaccess::AccessServices& access)
    : m_ui(access.ui)
    , m_settings(settings)
    , m_access(access)
    , m_source(std::make_unique<TMySQLServer>(access))
{
    m_source->SetLoginPrompt(false);
    if (m_settings.useInteractiveClient())
        m_source->SetOptions(m_source->Options() | coInteractive);
    // Both port edits start at the default port text.
    Values.SourcePort = kDefaultPortText;
    Values.TargetPort = kDefaultPortText;
}

DumpDialogWork::~DumpDialogWork() = default;

QStringList DumpDialogWork::ProfileNames() const
{
    QStringList names;
    for (int i = 0; i < m_settings.DumpProfiles.Count(); ++i)
        names << m_settings.DumpProfiles.GetItem(i)->Name;
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

// Empties the source fields and takes the target fields from the default profile. The log-to-file
// box is saved before Boxes.Load and restored after it, so loading defaults does not change it.
void DumpDialogWork::LoadDefaults()
{
    const TMySQLDumpOptions& d = m_settings.DefaultDumpProfile;
    Values.SourceOptions.reset();
    Values.SourceServer.clear();
    Values.SourceUserName.clear();
    Values.SourcePwd.clear();
    Values.SourcePort = kDefaultPortText;
    Values.SourceCompression = false;
    const bool logToFile = Boxes.Checked(toLogToFile);
    Boxes.Load(d.TargetOptions);
    Boxes.Set(toLogToFile, logToFile);
    Values.DumpFile = d.DumpFile;
    Values.TargetServer = d.TargetServer;
    Values.TargetPort = d.TargetPort;
    Values.TargetUserName = d.TargetUserName;
    Values.TargetPwd = d.TargetPwd;
    Values.TargetCompression = d.TargetCompression;
    Values.TargetDatabase = d.TargetDatabase;
}

// Clearing m_listedDatabase marks no database as listed, so Go will list whatever database is
// typed.
void DumpDialogWork::clearLists()
{
    DatabaseNames.clear();
    TableItems.clear();
    m_listedDatabase.clear();
}

void DumpDialogWork::readDatabaseNames()
{
    QStringList names;
    try {
        m_source->GetDatabaseNames(names);
    } catch (const std::exception&) {
        // The database box then offers what was read; the name can still be typed.
    }
    // Sorted case-insensitively before it replaces DatabaseNames.
    std::sort(names.begin(), names.end(), lessNoCase);
    DatabaseNames = names;
}

// Rebuilds TableItems and records databaseName as listed. The tables come from m_source's current
// database, so callers set that database first. A table is checked when checkAll is set or when
// checkedNames holds it, compared without case.
void DumpDialogWork::listTables(const QString& databaseName, const QStringList& checkedNames, bool checkAll)
{
    TableItems.clear();
    m_listedDatabase = databaseName;
    // An empty name gives an empty list but still counts as listed.
    if (databaseName.isEmpty())
        return;
    QStringList names;
    // A failure here is not caught; it passes to the caller's handler.
    m_source->GetTableNames(QString(), names);
    std::sort(names.begin(), names.end(), lessNoCase);
    for (const QString& name : names)
        TableItems.push_back({name, checkAll || checkedNames.contains(name, Qt::CaseInsensitive)});
}

// Starts from the defaults. Only when opened from a selected connection that has a host does it
// copy that login into m_source and the fields, then try to list databases and tables.
void DumpDialogWork::SetupWindow(const DumpSource& source)
{
    LoadDefaults();
    SelectedProfile.clear();
    if (!source.fromSelection || source.host.isEmpty())
        return;
    m_source->SetCompression(source.compression);
    m_source->SetUserName(source.userName);
    m_source->SetPassword(source.password);
    m_source->SetHost(source.host);
    m_source->SetPort(source.port);
    m_source->SetDatabaseName(source.databaseName);
    Values.SourceServer = source.host;
    Values.SourcePort = QString::number(source.port);
    Values.SourceUserName = source.userName;
    Values.SourcePwd = source.password;
    Values.SourceCompression = source.compression;
    try {
        readDatabaseNames();
        // With no database chosen, the first listed one in sorted order is taken.
        if (m_source->DatabaseName().isEmpty() && !DatabaseNames.isEmpty())
            m_source->SetDatabaseName(DatabaseNames.first());
        Values.SourceDatabase = m_source->DatabaseName();
        if (!Values.SourceDatabase.isEmpty()) {
            // Opened only once a database is known; with none, the table list stays empty.
            m_source->Open();
            listTables(Values.SourceDatabase, {}, true);
        }
    } catch (const std::exception& e) {
        // On failure the dialog keeps whatever was filled before the error.
        platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
    }
}

void DumpDialogWork::Connect()
{
    // Does nothing while connected. SourceChanged closes the connection when a source field
    // changes, so the next Connect uses the edited fields.
    if (m_source->Connected())
        return;
    clearLists();
    try {
        m_source->SetHost(Values.SourceServer);
        m_source->SetUserName(Values.SourceUserName);
        m_source->SetPassword(Values.SourcePwd);
        m_source->SetPort(DumpPortFromText(Values.SourcePort));
        m_source->SetCompression(Values.SourceCompression);
        m_source->Open();
        readDatabaseNames();
        // A non-empty listing replaces the typed database with the first one listed; with none
        // listed, the typed name is kept.
        if (!DatabaseNames.isEmpty())
            Values.SourceDatabase = DatabaseNames.first();
        m_source->SetDatabaseName(Values.SourceDatabase);
        listTables(Values.SourceDatabase, {}, true);
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
    }
}

void DumpDialogWork::DatabaseChanged()
{
    // Exceptions from setting the database or listing pass to the caller; Go catches them.
    m_source->SetDatabaseName(Values.SourceDatabase);
    listTables(Values.SourceDatabase, {}, true);
}

void DumpDialogWork::SourceChanged()
{
    // Ignored when not connected, or while a profile is loading, so filling fields from a profile
    // does not close the connection that SelectProfile just opened.
    if (!m_source->Connected() || m_loadingProfile)
        return;
    m_source->Close();
    clearLists();
}

// Unknown names are ignored. The source is reopened with the profile's login, and its tables are
// listed with the profile's saved tables checked. If that fails, a plain message is shown and the
// profile's values still load afterwards.
void DumpDialogWork::SelectProfile(const QString& name)
{
    TMySQLDumpOptions* profile = m_settings.DumpProfiles.FindProfile(name);
    if (!profile)
        return;
    // Set before any field changes and cleared only at the end of the method.
    m_loadingProfile = true;
    m_currentProfile = profile;
    SelectedProfile = profile->Name;
    try {
        m_source->Close();
        clearLists();
        m_source->SetHost(profile->SourceServer);
        m_source->SetPort(DumpPortFromText(profile->SourcePort));
        m_source->SetUserName(profile->SourceUserName);
        m_source->SetPassword(profile->SourcePwd);
        m_source->SetCompression(profile->SourceCompression);
        m_source->SetDatabaseName(profile->SourceDatabase);
        m_source->Open();
        readDatabaseNames();
        listTables(profile->SourceDatabase, common::splitCommaText(profile->SourceTables), false);
    } catch (const std::exception& e) {
        plainBox(m_ui, mysqlaccess::MessageOf(e));
    }
    Values = *profile;
    Boxes.Load(profile->TargetOptions);
    Boxes.Set(toLogToFile, profile->TargetOptions.test(toLogToFile));
    m_loadingProfile = false;
}

// Asks for a name, refuses an invalid or taken one with an error box, and adds the profile to the
// settings as the current one. Returns null on cancel or refusal.
TMySQLDumpOptions* DumpDialogWork::askNewProfile()
{
    QString name;
    if (!InputQueryExDef(m_ui, QStringLiteral("New Dump Profile"), QStringLiteral("Dump Profile Name?"), QString(), QChar(),
                         name))
        return nullptr;
    if (!IsValidNewProfileName(name, m_settings.DumpProfiles)) {
        platform::errorBox(m_ui, QString(), ProfileNameRefusedText(name));
        return nullptr;
    }
    m_currentProfile = m_settings.DumpProfiles.AddProfile(name);
    SelectedProfile = name;
    return m_currentProfile;
}

void DumpDialogWork::NewProfile()
{
    // The new profile is already in the settings, but its values are filled only by SaveProfile.
    if (!askNewProfile())
        return;
    LoadDefaults();
}

void DumpDialogWork::DeleteProfile()
{
    // Deletes the first profile whose name matches the selection without regard to case. The
    // current-profile pointer is cleared along with the selection.
    if (SelectedProfile.isEmpty())
        return;
    TMySQLDumpOptionList& profiles = m_settings.DumpProfiles;
    for (int i = 0; i < profiles.Count(); ++i)
        if (profiles.GetItem(i)->Name.compare(SelectedProfile, Qt::CaseInsensitive) == 0) {
            profiles.Delete(i);
            break;
        }
    SelectedProfile.clear();
    m_currentProfile = nullptr;
}

QStringList DumpDialogWork::checkedTables() const
{
    QStringList names;
    for (const DumpTableItem& item : TableItems)
        if (item.checked)
            names << item.name;
    return names;
}

void DumpDialogWork::SaveProfile()
{
    // With no current profile, a new one is asked for first; a cancel saves nothing.
    if (!m_currentProfile && !askNewProfile())
        return;
    TMySQLDumpOptions& p = *m_currentProfile;
    // The name is kept across the assignment because runValues carries the name held in Values,
    // which can differ from the profile's name.
    const QString name = p.Name;
    p = runValues();
    p.Name = name;
    // The stored profile drops the create-database option, and the checked tables are stored as
    // comma text.
    p.TargetOptions.reset(toCreateDatabase);
    p.SourceTables = common::joinCommaText(checkedTables());
}

void DumpDialogWork::CheckAll(bool checked)
{
    for (DumpTableItem& item : TableItems)
        item.checked = checked;
}

// Values with the target options taken from the checkboxes, which are kept separately in Boxes.
TMySQLDumpOptions DumpDialogWork::runValues() const
{
    TMySQLDumpOptions values = Values;
    values.TargetOptions = Boxes.Options();
    return values;
}

// Returns the first problem found, as the text to show, or empty text when the run may go ahead.
QString DumpDialogWork::GoError() const
{
    if (Values.SourceDatabase.isEmpty())
        return QStringLiteral("The Source database name must be provided.");
    if (Values.TargetDatabase.isEmpty())
        return QStringLiteral("The Target database name must be provided.");
    if (Boxes.Checked(toDumpToFile) && Values.DumpFile.isEmpty())
        return QStringLiteral("The dump file must be provided.");
    if (Boxes.Checked(toDumpToServer) && Values.TargetServer.isEmpty())
        return QStringLiteral("The Target server name must be provided.");
    // The list shows every table of the database; none checked would dump nothing.
    if (Values.SourceDatabase == m_listedDatabase && !TableItems.empty() && checkedTables().isEmpty())
        return QStringLiteral("No table is checked: check the tables to dump.");
    // A run that would write nothing is refused before the question, not after.
    return DumpTargetProblem(runValues());
}

QString DumpDialogWork::ConfirmText() const
{
    // With its port: two servers of one host are two servers, not one.
    const auto where = [](const QString& server, const QString& port, const QString& database) {
        // An empty port shows as the default port text, so the confirmation always names a port.
        return OneRowName(server) + QLatin1Char(':') + OneRowName(port.isEmpty() ? kDefaultPortText : port) + QLatin1Char('.')
            + OneRowName(database);
    };
    const QString source = where(Values.SourceServer, Values.SourcePort, Values.SourceDatabase);
    QStringList targets;
    // With both boxes checked, the file target and the server target are joined by "and".
    if (Boxes.Checked(toDumpToFile))
        targets << QStringLiteral("the file ") + OneRowName(Values.DumpFile);
    if (Boxes.Checked(toDumpToServer))
        targets << where(Values.TargetServer, Values.TargetPort, Values.TargetDatabase);
    return QStringLiteral("Do you want to continue with the dump from ") + source + QStringLiteral(" to ")
        + targets.join(QStringLiteral(" and ")) + QLatin1Char('?');
}

bool DumpDialogWork::Go()
{
    // A second run is refused while one is going.
    if (m_running)
        return false;
    if (const QString error = GoError(); !error.isEmpty()) {
        platform::errorBox(m_ui, QString(), error);
        return false;
    }
    // A database typed but not yet listed becomes the listed one first.
    if (Values.SourceDatabase != m_listedDatabase) {
        try {
            DatabaseChanged();
        } catch (const std::exception& e) {
            platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
            return false;
        }
    }
    if (m_ui.messageBox(QString(), ConfirmText(), platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo,
                        platform::MsgNo)
        != platform::MsgYes)
        return false;

    TMySQLDump dump(m_access);
    try {
        // Set-up uses the dialog's values, its checked tables and the settings' display formats.
        SetUpDumpEngine(dump, runValues(), checkedTables(), m_settings.Display);
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
        return false;
    }
    // The dialog has no box for it: a run from here never creates the database.
    dump.TargetOptions &= static_cast<mysqlaccess::TMySQLDumpTrgOptions>(~optionBit(toCreateDatabase));
    // Progress goes to the dialog's callback, and the engine's shown errors are turned on.
    dump.OnProgress = OnProgress;
    dump.ShowErrors = true;
    // A scope guard that marks the run as active for the duration of Execute and clears it on
    // every exit, an exception included. It is declared after dump, so it is destroyed first, and
    // m_running is cleared before the dump goes away.
    struct RunState {
        DumpDialogWork& work;
        RunState(DumpDialogWork& w, TMySQLDump& d)
            : work(w)
        {
            work.m_running = &d;
            if (work.OnRunState)
                work.OnRunState(true);
        }
        ~RunState()
        {
            work.m_running = nullptr;
            if (work.OnRunState)
                work.OnRunState(false);
        }
    } state(*this, dump);
    try {
        // A stopped run returns false even when Execute succeeded.
        return dump.Execute(true).ok() && !dump.Stop;
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, QString(), mysqlaccess::MessageOf(e));
        return false;
    }
}

void DumpDialogWork::RequestStop()
{
    // Only sets the running dump's Stop flag; with no run going, nothing happens.
    if (m_running)
        m_running->Stop = true;
}

} // namespace quarim
