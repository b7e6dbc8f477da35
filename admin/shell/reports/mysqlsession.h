#pragma once

#include "mysqlaccess/dataset/dbtypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace mysqlaccess {
struct AccessServices;
class TField;
class TMySQLDataset;
class TMySQLServer;
} // namespace mysqlaccess

namespace quarim {

// The report data layer's choices: the database kind and the SQL dialect the
// query builder writes.
enum class TppDatabaseType { dtMySQL };
enum class TppSQLType { sqBDELocal, sqSQL1, sqSQL2 };
enum class TppDataType {
    dtString,
    dtInteger,
    dtLargeInt,
    dtDouble,
    dtBoolean,
    dtDate,
    dtTime,
    dtDateTime,
    dtMemo,
    dtBLOB,
    dtNotKnown
};

inline const QString kThisDB = QStringLiteral("ThisDB");
inline const QString kDefaultServerName = QStringLiteral("DefaultMySQLDatabase");

// A connection the program offers to reports under its component name ("ThisDB").
struct TNamedServer {
    QString Name;
    mysqlaccess::TMySQLServer* Server = nullptr;
};

// The servers reports can reach: those the program's windows offer, found by name
// or by the database they are set to; any other name gets the default server.
class TReportServers {
public:
    // findComponents lists what the program's windows offer; the list grows with
    // what it finds and is never emptied.
    // The default server is made with the program's access services.
    explicit TReportServers(const mysqlaccess::AccessServices& access,
                            std::function<std::vector<TNamedServer>()> findComponents = {});
    ~TReportServers();

    mysqlaccess::TMySQLServer& GetServerByName(const QString& name);
    // Asks the windows again and keeps every server not known yet.
    void FindComponents(QStringList* names = nullptr);
    const std::vector<TNamedServer>& KnownServers() const { return m_known; }
    // Created on first use with the connection's own defaults.
    mysqlaccess::TMySQLServer& DefaultMySQLServer();

    // Table names the designer has listed, per database name; dropped when a
    // database window points the designer at another database.
    QStringList* CachedTables(const QString& databaseName);
    void CacheTables(const QString& databaseName, const QStringList& names);
    void ClearMetaData() { m_tables.clear(); }

private:
    const mysqlaccess::AccessServices& m_access;
    std::function<std::vector<TNamedServer>()> m_findComponents;
    std::vector<TNamedServer> m_known;
    std::unique_ptr<mysqlaccess::TMySQLServer> m_default;
    std::vector<std::pair<QString, QStringList>> m_tables;
};

// The MySQL session of the report designer: names, lists, formats and vocabulary.
class TdaMySQLSession {
public:
    explicit TdaMySQLSession(TReportServers& servers);

    static QString ClassDescription() { return QStringLiteral("MySQLSession"); }
    static QString DataSetClassName() { return QStringLiteral("TdaMySQLDataset"); }
    static QString DatabaseClassName() { return QStringLiteral("TMySQLServer"); }

    // Giving the session its owner lists the database names once (filling KnownServers).
    void SetOwner(bool hasOwner);
    bool IsSQLFunction(const QString& text, TppDatabaseType type = TppDatabaseType::dtMySQL) const;
    TppSQLType DefaultSQLType(TppDatabaseType type = TppDatabaseType::dtMySQL) const;
    void GetDatabaseNames(QStringList& list);
    TppDatabaseType GetDatabaseType(const QString& databaseName) const;
    // Connects the named server when needed; a connect error passes on. The names
    // are kept until the servers' meta data is cleared.
    void GetTableNames(const QString& databaseName, QStringList& list);
    bool IsReservedWord(const QString& word, TppDatabaseType type = TppDatabaseType::dtMySQL) const;
    std::vector<TppDatabaseType> ValidDatabaseTypes() const { return {TppDatabaseType::dtMySQL}; }
    // The version of the server found for "ThisDB".
    quint32 ServerVersion() const;
    QString GetSearchCriteriaDateFormat(TppDatabaseType type = TppDatabaseType::dtMySQL) const;
    QString GetSearchCriteriaTimeFormat(TppDatabaseType type = TppDatabaseType::dtMySQL) const;

    static const QStringList& ReservedWords();
    static const QStringList& FunctionNames();

    TReportServers& Servers() const { return m_servers; }

private:
    TReportServers& m_servers;
    bool m_hasOwner = false;
};

// A field of the designer's data layer, made from a dataset field.
struct TppField {
    QString FieldAlias; // the column's display name, table-qualified where needed
    QString FieldName;
    QString TableName;
    QString TableAlias;
    TppDataType DataType = TppDataType::dtNotKnown;
    int DisplayWidth = 0;
    int FieldLength = 0;
    bool RightAligned = false;
    bool Linkable = false;
    bool Selectable = false;
    bool Searchable = false;
    bool Sortable = false;
};

// Field lists of a table or of an SQL text for the designer.
class TdaMySQLDataset {
public:
    explicit TdaMySQLDataset(TReportServers& servers);
    ~TdaMySQLDataset();

    static QString ClassDescription() { return QStringLiteral("MySQLDataset"); }
    // The statement that gives a table's columns and no rows.
    static QString ProbeSQL(const mysqlaccess::TMySQLServer& server, const QString& tableName);

    void SetDatabaseName(const QString& name);
    const QString& DatabaseName() const { return m_databaseName; }
    void SetDataName(const QString& tableName);
    bool Active() const;
    void SetActive(bool value);
    // Opens the probe when closed; one field per result column, in order.
    void BuildFieldList(std::vector<TppField>& fields);
    // Run the SQL to learn its columns; errors pass on.
    void GetFieldNamesForSQL(QStringList& list, const QStringList& sql);
    void GetFieldsForSQL(std::vector<TppField>& fields, const QStringList& sql);
    // The private dataset, made on first use and pointed at the named server.
    mysqlaccess::TMySQLDataset& Query();

private:
    TReportServers& m_servers;
    QString m_databaseName;
    QString m_dataName;
    std::unique_ptr<mysqlaccess::TMySQLDataset> m_query;
};

// One pack field for each field of an open dataset.
void MakeFields(const mysqlaccess::TMySQLDataset& dataset, std::vector<TppField>& fields);
TppDataType PackDataType(mysqlaccess::TFieldType type);

// The designer's query data view: the query its SQL runs in.
class TdaMySQLQueryDataView {
public:
    TdaMySQLQueryDataView(TReportServers& servers, const QString& databaseName);
    ~TdaMySQLQueryDataView();

    static QString PreviewDialogClassName() { return QStringLiteral("TdaPreviewDataDialog"); }
    // The query is closed and pointed at the server of databaseName again.
    void SQLChanged(const QString& databaseName, const QString& sqlText);
    mysqlaccess::TMySQLDataset& Query() { return *m_query; }

private:
    TReportServers& m_servers;
    std::unique_ptr<mysqlaccess::TMySQLDataset> m_query;
};

} // namespace quarim
