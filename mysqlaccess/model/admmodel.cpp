/*
 * Models a connection (TAdmServer), its databases (TAdmDatabase) and each database's tables, saved
 * queries and reports. A server makes one TAdmDatabase per name, either every name the server
 * lists or the sorted DbProps entries. Each database gets its own TMySQLServer with the host,
 * port, user and password copied from the server's connection. A database fills Tables from "show
 * tables" and "show table status", and fills Queries and Reports from the .sql and .rtm files in
 * its folder under QuerySavePath. Actions the user starts show any std::exception in an error box
 * and return false.
 */
#include "mysqlaccess/model/admmodel.h"

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "mysqlaccess/readonlyquery.h"
#include "mysqlaccess/utils/econverterror.h"
#include "mysqlaccess/utils/fileutils.h"
#include "platform/files.h"
#include "platform/textencoding.h"
#include "platform/uiservice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace mysqlaccess {
namespace {

// Compared with IntVer, which writes a version as major*10000 + minor*100 + patch: 3*10000 +
// 22*100 + 9 = 32209.
constexpr quint32 kFirstWithFlushQuestion = 32209; // 3.22.9

// Flush fills "%s" with a plain text replace, not with QString::arg.
const QString kVersionMessage = QStringLiteral("This feature is only supported on MySQL Server verions %s and above.");

// The program's Exception and EConvertError carry their own message text; any other std::exception
// falls back to what(), read as UTF-8.
QString exceptionText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->message();
    if (const auto* convert = dynamic_cast<const EConvertError*>(&e))
        return convert->Message();
    return QString::fromUtf8(e.what());
}

// Sets or clears only the coInteractive bit, following the model settings; every other option bit
// keeps its value.
void applyInteractiveFlag(TMySQLServer& server)
{
    const TMySQLServerOptions options = server.Options();
    server.SetOptions(server.services().modelSettings->useInteractiveClient() ? (options | coInteractive)
                                                                              : (options & ~coInteractive));
}

// A saved query's lines, or why its file was refused (none for a missing one).
struct QueryFileRead {
    QStringList lines;
    QString error;
};

// The cap is 256 << 20 = 268,435,456 bytes. CRLF becomes LF before the split, so "a\r\nb\r\n"
// gives ["a", "b"]: the empty piece after the last newline is dropped. A lone CR stays inside its
// line.
QueryFileRead readQueryFile(const QString& fileName)
{
    // A saved query is a text; a link, a pipe or a device under its name is not read.
    constexpr qint64 kMaxQueryFile = qint64(256) << 20;
    const platform::SmallFileRead read = platform::readSmallFile(fileName, kMaxQueryFile);
    if (!read.ok())
        return {{}, QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, read.error)};
    const platform::DecodedText decoded = platform::decodeUtf8File(read.content);
    if (!decoded.ok())
        return {{}, QStringLiteral("Cannot read file \"%1\": %2").arg(fileName, decoded.fault())};
    QString text = decoded.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return {lines, {}};
}

// Saved files are touched only inside the folder of saved queries.
bool insideFolder(const QString& fileName, const QString& folder)
{
    // An empty folder refuses every file. The trailing "/" keeps a save path of "/q/db" from
    // accepting "/q/dbx/f.sql", and it refuses the folder itself. cleanPath resolves ".." in the
    // text only; it does not follow links.
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(fileName).absoluteFilePath()).startsWith(root);
}

} // namespace

// "%" is escaped first, so a name that already holds "%2F" becomes "%252F". That keeps distinct
// names in distinct folders: "a/b" gives "a%2Fb", and "a%2Fb" gives "a%252Fb".
QString SavePathComponent(const QString& name)
{
    if (name == QLatin1String("."))
        return QStringLiteral("%2E");
    if (name == QLatin1String(".."))
        return QStringLiteral("%2E%2E");
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%25");
        else if (c == QLatin1Char('/'))
            out += QStringLiteral("%2F");
        else if (c == QChar(0))
            out += QStringLiteral("%00");
        else
            out += c;
    }
    return out;
}

// The database name and the options are not copied, and the target never prompts for a login.
void CopyServerSettings(TMySQLServer& from, TMySQLServer& to)
{
    to.SetHost(from.Host());
    to.SetUserName(from.UserName());
    to.SetPassword(from.Password());
    to.SetCompression(from.Compression());
    to.SetPort(from.Port());
    to.SetLoginPrompt(false);
}

// --- Queries and reports ----------------------------------------------------------------

const QStringList& TAdmQuery::GetSQL()
{
    // The file is read only when SQL is still empty, the query has a database and server, and the
    // file lies inside the save folder. In every other case the current lines are returned
    // unchanged. A file that reads as empty leaves SQL empty, so the next call reads it again.
    if (SQL.isEmpty() && Database && Database->AdmServer() && insideFolder(FileName, Database->AdmServer()->QuerySavePath)) {
        QueryFileRead read = readQueryFile(FileName);
        // Not shown as an empty query: a save would then write over what was never read.
        if (!read.error.isEmpty())
            throw Exception(read.error);
        SQL = std::move(read.lines);
    }
    return SQL;
}

void TAdmQuery::SetQueryType(const QString& kind)
{
    // The position in this list is the TAdmQueryType value: "UPDATE" is at index 5, which is
    // qtUpdate. The match is case-sensitive, so "update" is not found.
    static const QStringList kinds = {"NONE", "SELECT", "INSERT", "REPLACE", "LOAD", "UPDATE", "DELETE", "SCRIPT"};
    const qsizetype index = kinds.indexOf(kind);
    if (index >= 0)
        QueryType = quint8(index);
}

TAdmQuery* TAdmQueries::AddItem(TAdmDatabase* owner)
{
    auto item = std::make_unique<TAdmQuery>();
    item->Database = owner;
    return append(std::move(item));
}

TAdmReport* TAdmReports::AddItem(TAdmDatabase* owner)
{
    auto item = std::make_unique<TAdmReport>();
    item->Database = owner;
    return append(std::move(item));
}

// --- Databases ----------------------------------------------------------------------

TAdmDatabase::TAdmDatabase(TAdmServer& owner)
    : m_server(std::make_unique<TMySQLServer>(owner.Server().services()))
    , Tables(m_server.get())
    , m_admServer(&owner)
{
    // The connection quotes names using this list of reserved words.
    m_server->SetReservedWords(m_server->services().modelSettings->reservedWords());
    m_server->SetLoginPrompt(false);
    applyInteractiveFlag(*m_server);
}

TAdmDatabase::~TAdmDatabase() = default;

// A table some window still holds is moved to m_heldOutside instead of being deleted, so the
// holders' pointers stay valid. A table nobody holds is destroyed.
void TAdmDatabase::dropTableItem(int index)
{
    TAdmTable* table = Tables.GetItem(index);
    if (table->Holders > 0)
        m_heldOutside.push_back(Tables.Take(table));
    else
        Tables.Delete(index);
}

void TAdmDatabase::HoldTable(TAdmTable* table)
{
    if (table)
        ++table->Holders;
}

// Returns true only when this release takes the count to zero and the table had already left
// Tables, which destroys it here. A table still listed stays in Tables with Holders at 0.
bool TAdmDatabase::ReleaseTable(TAdmTable* table)
{
    if (!table || table->Holders <= 0)
        return false;
    if (--table->Holders > 0)
        return false;
    for (auto at = m_heldOutside.begin(); at != m_heldOutside.end(); ++at)
        if (at->get() == table) {
            m_heldOutside.erase(at);
            return true;
        }
    return false;
}

// Acts only on a table in m_heldOutside. If a listed table already has its name (compared ignoring
// case), the held one stays outside.
void TAdmDatabase::KeepTable(TAdmTable* table)
{
    for (auto at = m_heldOutside.begin(); at != m_heldOutside.end(); ++at)
        if (at->get() == table) {
            if (FindTable(table->Name))
                return;
            Tables.Adopt(std::move(*at));
            m_heldOutside.erase(at);
            return;
        }
}

void TAdmDatabase::clearLists()
{
    // Runs from the end so removing an item does not shift the indexes still to be visited.
    for (int i = Tables.Count() - 1; i >= 0; --i)
        dropTableItem(i);
    Queries.Clear();
    Reports.Clear();
}

// Whenever the connection ends up closed, for whatever reason, the table, query and report lists
// are cleared.
void TAdmDatabase::SetActive(bool value)
{
    m_server->SetConnected(value);
    if (!m_server->Connected())
        clearLists();
}

void TAdmDatabase::Close()
{
    // Closing an unconnected database does nothing and leaves the lists as they are.
    if (!m_server->Connected())
        return;
    m_server->Close();
    clearLists();
}

// With QuerySavePath "/q" and Name "a/b", this gives "/q/a%2Fb".
QString TAdmDatabase::SaveFolder() const
{
    const QString root = m_admServer ? m_admServer->QuerySavePath : QString();
    return root + QLatin1Char('/') + SavePathComponent(Name);
}

// Brings Tables in line with the server without replacing objects that are still listed. Tables
// the server no longer lists are dropped (held ones survive outside the list), and new names are
// added in case-insensitive order.
void TAdmDatabase::LoadTables()
{
    if (!Active())
        return;
    QStringList names;
    TMySQLDataset ds;
    SetUpReadOnlyQuery(ds, {.database = Name});
    ds.SetServer(m_server.get());
    ds.SetSQL(QStringLiteral("show tables"));
    ds.Open();
    for (; !ds.Eof(); ds.Next())
        names << ds.Fields(0)->AsString();
    ds.Close();
    // Names are compared ignoring case, so a table listed as "Orders" keeps an item named
    // "orders".
    const auto listed = [&names](const QString& name) { return names.contains(name, Qt::CaseInsensitive); };
    names.sort(Qt::CaseInsensitive);
    // removeDuplicates compares exactly. FindTable, below, keeps a name that differs only in case
    // from being added twice.
    names.removeDuplicates();

    for (int i = Tables.Count() - 1; i >= 0; --i)
        if (!listed(Tables.GetItem(i)->Name))
            dropTableItem(i);
    for (const QString& name : std::as_const(names))
        if (!FindTable(name))
            Tables.AddItem(this)->Name = name;

    // Servers older than kFirstWithTableStatus have no table status, so the loader stops after the
    // names.
    if (m_server->IntVer() < TMySQLServer::kFirstWithTableStatus)
        return;
    try {
        ds.SetSQL(QStringLiteral("show table status"));
        ds.Open();
        for (; !ds.Eof(); ds.Next()) {
            TField* nameField = ds.FindField(QStringLiteral("Name"));
            TAdmTable* table = nameField ? FindTable(nameField->AsString()) : nullptr;
            if (table)
                copyTableStatus(*table, ds);
        }
    } catch (const std::exception&) {
        // Status is extra: a server that refuses it still lists its tables.
    }
}

// Each *.sql file that is not a folder becomes a query named after its file name without the
// extension. The lines are read at once, and the statement kind is worked out from them.
void TAdmDatabase::LoadQueries()
{
    if (!Active() || !m_admServer)
        return;
    const QString folder = SaveFolder();
    const std::optional<TFileSearchList> files = FindFiles(folder + QStringLiteral("/*.sql"), faAnyFile);
    if (!files)
        return;
    for (const TFileSearch& file : *files) {
        if (file.Attr & faDirectory)
            continue;
        TAdmQuery* query = Queries.AddItem(this);
        query->Name = SplitFileExt(file.Name).Name;
        query->FileName = folder + QLatin1Char('/') + file.Name;
        // A refused file lists with no text; opening the query says why.
        query->SQL = readQueryFile(query->FileName).lines;
        query->SetQueryType(GetSQLType(query->SQL));
    }
}

void TAdmDatabase::LoadReports()
{
    if (!Active() || !m_admServer)
        return;
    const QString folder = SaveFolder();
    const std::optional<TFileSearchList> files = FindFiles(folder + QStringLiteral("/*.rtm"), faAnyFile);
    if (!files)
        return;
    for (const TFileSearch& file : *files) {
        if (file.Attr & faDirectory)
            continue;
        TAdmReport* report = Reports.AddItem(this);
        report->Name = SplitFileExt(file.Name).Name;
        report->FileName = folder + QLatin1Char('/') + file.Name;
    }
}

// Matches by upper-casing both sides and returns the first hit, so the order of Tables decides
// between names that differ only in case.
TAdmTable* TAdmDatabase::FindTable(const QString& name) const
{
    for (int i = 0; i < Tables.Count(); ++i)
        if (Tables.GetItem(i)->Name.toUpper() == name.toUpper())
            return Tables.GetItem(i);
    return nullptr;
}

TAdmQuery* TAdmDatabase::FindQuery(const QString& name) const
{
    for (int i = 0; i < Queries.Count(); ++i)
        if (Queries.GetItem(i)->Name.toUpper() == name.toUpper())
            return Queries.GetItem(i);
    return nullptr;
}

TAdmReport* TAdmDatabase::FindReport(const QString& name) const
{
    for (int i = 0; i < Reports.Count(); ++i)
        if (Reports.GetItem(i)->Name.toUpper() == name.toUpper())
            return Reports.GetItem(i);
    return nullptr;
}

TAdmReport* TAdmDatabase::FindReportByFile(const QString& fileName) const
{
    for (int i = 0; i < Reports.Count(); ++i)
        if (Reports.GetItem(i)->FileName.toUpper() == fileName.toUpper())
            return Reports.GetItem(i);
    return nullptr;
}

// Connects first when needed. Any failure, in the connect or in the statement, is shown to the
// user and reported as false.
bool TAdmDatabase::runStatement(const QString& statement)
{
    try {
        if (!Active())
            SetActive(true);
        m_server->ExecSQL(statement);
        return true;
    } catch (const std::exception& e) {
        platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
        return false;
    }
}

bool TAdmDatabase::DropTable(const QString& name)
{
    return runStatement(QStringLiteral("drop table ") + AdmQuoteName(m_server.get(), name));
}

bool TAdmDatabase::EmptyTable(const QString& name)
{
    return runStatement(QStringLiteral("delete from ") + AdmQuoteName(m_server.get(), name));
}

// Returns true whether or not a file was removed, and the query stays in Queries. Only a file
// inside the save folder is touched.
bool TAdmDatabase::DeleteQuery(const QString& name)
{
    try {
        if (!Active())
            SetActive(true);
        const TAdmQuery* query = FindQuery(name);
        if (query && QFile::exists(query->FileName) && m_admServer && insideFolder(query->FileName, m_admServer->QuerySavePath))
            (void)platform::removeRegularFile(query->FileName);
        return true;
    } catch (const std::exception& e) {
        platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
        return false;
    }
}

bool TAdmDatabase::DeleteReport(const QString& name)
{
    try {
        if (!Active())
            SetActive(true);
        const TAdmReport* report = FindReport(name);
        if (report && QFile::exists(report->FileName) && m_admServer
            && insideFolder(report->FileName, m_admServer->QuerySavePath))
            (void)platform::removeRegularFile(report->FileName);
        return true;
    } catch (const std::exception& e) {
        platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
        return false;
    }
}

TAdmDatabase* TAdmDatabases::AddItem(TAdmServer* owner)
{
    return append(std::make_unique<TAdmDatabase>(*owner));
}

TAdmDatabase* TAdmDatabases::FindByName(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Name == name)
            return GetItem(i);
    return nullptr;
}

// --- Servers ------------------------------------------------------------------------

TAdmServer::TAdmServer(const AccessServices& services)
    : m_server(std::make_unique<TMySQLServer>(services))
{
    m_server->SetLoginPrompt(false);
    applyInteractiveFlag(*m_server);
}

TAdmServer::~TAdmServer()
{
    // The databases' connections go first: they share this one's client.
    Databases.Clear();
}

// The binary search keeps DbProps sorted ignoring case. For example, "b" goes between "A" and "C".
// An equal name is inserted before the one already there.
void TAdmServer::AddDbProps(const QString& name, std::unique_ptr<TAdmShowDbProps> props)
{
    const auto at = std::lower_bound(DbProps.begin(), DbProps.end(), name, [](const auto& entry, const QString& n) {
        return entry.first.compare(n, Qt::CaseInsensitive) < 0;
    });
    DbProps.insert(at, {name, std::move(props)});
}

// Closing clears the databases before the connection they copied settings from. Opening also loads
// the database list.
void TAdmServer::SetActive(bool value)
{
    if (m_server->Connected() && !value) {
        Databases.Clear();
        m_server->Close();
    } else if (value && !m_server->Connected()) {
        m_server->Open();
        LoadDatabases();
    }
}

// The new database's connection copies the host, port, user and password, and the compression
// setting only when asked. Its database name is not set here.
TAdmDatabase* TAdmServer::addDatabase(const QString& name, bool withCompression)
{
    TAdmDatabase* database = Databases.AddItem(this);
    database->Name = name;
    TMySQLServer& target = database->Server();
    target.SetHost(m_server->Host());
    target.SetPort(m_server->Port());
    target.SetUserName(m_server->UserName());
    target.SetPassword(m_server->Password());
    if (withCompression)
        target.SetCompression(m_server->Compression());
    return database;
}

// When the connection is closed, the database list is cleared and the connection is opened again.
// If it still is not connected, the list stays empty.
void TAdmServer::LoadDatabases()
{
    if (!m_server->Connected()) {
        Databases.Clear();
        m_server->Open();
    }
    if (!m_server->Connected())
        return;
    // With ShowAllDBs, every name the server gives is added. Otherwise the DbProps names are added
    // in their sorted order, and an entry with a user name overrides the login.
    if (ShowAllDBs) {
        QStringList names;
        try {
            m_server->GetDatabaseNames(names);
        } catch (const std::exception&) {
            // The names read so far still count.
        }
        for (const QString& name : std::as_const(names))
            addDatabase(name, true);
        return;
    }
    for (const auto& [name, props] : DbProps) {
        TAdmDatabase* database = addDatabase(name, true);
        if (props && !props->UserName.isEmpty()) {
            database->Server().SetUserName(props->UserName);
            database->Server().SetPassword(props->Password);
        }
    }
}

// Returns false when it had to load from a closed state and true when ShowAllDBs is off. Otherwise
// it returns true only if a name was new. Databases the server no longer lists are not removed.
bool TAdmServer::RefreshDatabases()
{
    if (!m_server->Connected()) {
        LoadDatabases();
        return false;
    }
    if (!ShowAllDBs)
        return true;
    QStringList names;
    m_server->GetDatabaseNames(names);
    bool added = false;
    for (const QString& name : std::as_const(names)) {
        if (Databases.FindByName(name))
            continue;
        TAdmDatabase* database = addDatabase(name, false);
        // A newly found database gets its name and is left disconnected until it is opened.
        database->Server().SetDatabaseName(name);
        database->Server().SetConnected(false);
        added = true;
    }
    return added;
}

bool TAdmServer::CreateDatabase(const QString& name)
{
    try {
        if (!Active())
            SetActive(true);
        m_server->ExecSQL(QStringLiteral("create database ") + AdmQuoteName(m_server.get(), name));
        return true;
    } catch (const std::exception& e) {
        platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
        return false;
    }
}

bool TAdmServer::DropDatabase(const QString& name)
{
    try {
        if (!Active())
            SetActive(true);
        m_server->ExecSQL(QStringLiteral("drop database ") + AdmQuoteName(m_server.get(), name));
        // The item is removed only after the server has dropped the database.
        if (TAdmDatabase* database = Databases.FindByName(name))
            Databases.Remove(database);
        return true;
    } catch (const std::exception& e) {
        platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
        return false;
    }
}

// Opens the connection only for the flush and restores the earlier state at the end. A failed open
// is shown and ends the call. A word not in kQuestions asks an empty question. Both No and Cancel
// skip the flush.
void TAdmServer::Flush(const QString& word)
{
    const bool wasConnected = m_server->Connected();
    if (!wasConnected) {
        try {
            m_server->Open();
        } catch (const std::exception& e) {
            platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
            return;
        }
    }
    if (m_server->IntVer() >= kFirstWithFlushQuestion) {
        static const std::pair<const char*, const char*> kQuestions[] = {
            {"privileges", "This will reload the privileges from the grant tables. Continue?"},
            {"hosts", "This will empty the host cache tables. Continue?"},
            {"tables", "This will close all open tables and force all tables in use to be closed. Continue?"},
            {"status", "This will reset most status variables to zero. Continue?"},
            {"logs", "This will close and reopen the standard and update log files. Continue?"},
        };
        QString question;
        for (const auto& [known, text] : kQuestions)
            if (word == QLatin1String(known))
                question = QLatin1String(text);
        const platform::MsgButton answer
            = m_server->services().ui.messageBox(QString(), question, platform::MsgIcon::Question,
                                                 platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
        if (answer == platform::MsgYes) {
            try {
                // The word is sent as given, without quoting.
                m_server->ExecSQL(QStringLiteral("flush ") + word + QLatin1Char(' '));
            } catch (const std::exception& e) {
                platform::errorBox(m_server->services().ui, QString(), exceptionText(e));
            }
        }
    } else {
        QString message = kVersionMessage;
        message.replace(QLatin1String("%s"), QLatin1String("3.22.9"));
        m_server->services().ui.messageBox(QString(), message, platform::MsgIcon::None, platform::MsgOk);
    }
    // Closes again when the call opened the connection itself.
    m_server->SetConnected(wasConnected);
}

TAdmServer* TAdmServers::AddItem(const AccessServices& services)
{
    return append(std::make_unique<TAdmServer>(services));
}

} // namespace mysqlaccess
