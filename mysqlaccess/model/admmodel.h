#pragma once

#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqlserver.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace mysqlaccess {

class TAdmServer;
class TAdmDatabase;

// Statement kinds of a saved query, from the text GetSQLType gives.
enum TAdmQueryType : quint8 {
    qtNone = 0,
    qtSelect = 1,
    qtInsert = 2,
    qtReplace = 3,
    qtLoad = 4,
    qtUpdate = 5,
    qtDelete = 6,
    qtScript = 7,
};

// Per-database login and display settings of a connection.
struct TAdmShowDbProps {
    QString UserName;
    QString Password;
    bool AutoOpen = false;
    bool Show = false;
};

struct TAdmQuery {
    QString Name;
    QString FileName;
    QStringList SQL;
    quint8 QueryType = qtNone;
    TAdmDatabase* Database = nullptr;

    // The lines, read from the file first when there are none yet; a file that is
    // refused (a link, pipe, device, folder, or too large) throws with the reason.
    const QStringList& GetSQL();
    // A kind text not in the table leaves QueryType as it is.
    void SetQueryType(const QString& kind);
};

class TAdmQueries : public TAdmCollection<TAdmQuery> {
public:
    TAdmQuery* AddItem(TAdmDatabase* owner);
};

struct TAdmReport {
    QString Name;
    QString FileName;
    TAdmDatabase* Database = nullptr;
};

class TAdmReports : public TAdmCollection<TAdmReport> {
public:
    TAdmReport* AddItem(TAdmDatabase* owner);
};

// One database of a connection, with a connection of its own.
class TAdmDatabase {
    // Made first: the table list is made over it.
    std::unique_ptr<TMySQLServer> m_server;

public:
    explicit TAdmDatabase(TAdmServer& owner);
    ~TAdmDatabase();

    TAdmTables Tables;
    TAdmQueries Queries;
    TAdmReports Reports;
    QString Name;
    TMySQLServer& Server() { return *m_server; }
    TAdmServer* AdmServer() const { return m_admServer; }

    bool Active() const { return m_server->Connected(); }
    void SetActive(bool value);
    void Close();
    void LoadTables();
    void LoadQueries();
    void LoadReports();
    TAdmTable* FindTable(const QString& name) const;
    TAdmQuery* FindQuery(const QString& name) const;
    TAdmReport* FindReport(const QString& name) const;
    TAdmReport* FindReportByFile(const QString& fileName) const;
    bool DropTable(const QString& name);
    bool EmptyTable(const QString& name);
    bool DeleteQuery(const QString& name);
    bool DeleteReport(const QString& name);
    // A window that keeps the table holds it: a reload or close that drops the
    // table from Tables keeps it alive until its last holder releases it.
    void HoldTable(TAdmTable* table);
    // True when the release freed the table.
    bool ReleaseTable(TAdmTable* table);
    // A held table that left the list comes back into it (after it was created
    // under a name no listed table has).
    void KeepTable(TAdmTable* table);
    // Expires with the database: windows that outlive it check it before releasing.
    std::weak_ptr<const int> AliveToken() const { return m_alive; }

    // This database's folder of saved queries and reports.
    QString SaveFolder() const;

private:
    void clearLists();
    void dropTableItem(int index);
    bool runStatement(const QString& statement);

    TAdmServer* m_admServer;
    std::vector<std::unique_ptr<TAdmTable>> m_heldOutside;
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};

class TAdmDatabases : public TAdmCollection<TAdmDatabase> {
public:
    TAdmDatabase* AddItem(TAdmServer* owner);
    // Exact, case-sensitive.
    TAdmDatabase* FindByName(const QString& name) const;
    TAdmDatabase* DatabaseByName(const QString& name) const { return FindByName(name); }
};

// One configured connection and its databases.
class TAdmServer {
public:
    // Its connection and every database's are made with the program's services.
    explicit TAdmServer(const AccessServices& services);
    ~TAdmServer();

    QString ConnectionName;
    // Holds one folder per database (named by SavePathComponent) with its saved
    // queries and reports.
    QString QuerySavePath;
    TMySQLServer& Server() { return *m_server; }
    TAdmDatabases Databases;
    bool AskPassword = false;
    bool AutoConnect = false;
    bool UseAdvSettings = false;
    bool ShowAllDBs = false;
    // Database names in sorted order, each with optional settings.
    std::vector<std::pair<QString, std::unique_ptr<TAdmShowDbProps>>> DbProps;
    void AddDbProps(const QString& name, std::unique_ptr<TAdmShowDbProps> props = nullptr);

    bool Active() const { return m_server->Connected(); }
    void SetActive(bool value);
    void LoadDatabases();
    bool RefreshDatabases();
    bool CreateDatabase(const QString& name);
    bool DropDatabase(const QString& name);
    // word: "privileges", "hosts", "tables", "status" or "logs".
    void Flush(const QString& word);

private:
    TAdmDatabase* addDatabase(const QString& name, bool withCompression);

    std::unique_ptr<TMySQLServer> m_server;
};

class TAdmServers : public TAdmCollection<TAdmServer> {
public:
    TAdmServer* AddItem(const AccessServices& services);
};

// Host, user name, password, compression and port, and no login prompt.
void CopyServerSettings(TMySQLServer& from, TMySQLServer& to);

// A connection or database name as one folder name: "/" and "%" are written as
// %2F and %25, and "." and ".." as %2E and %2E%2E, so no name leaves its folder.
QString SavePathComponent(const QString& name);

} // namespace mysqlaccess
