#pragma once

#include "importplugin/myschema.h"
#include "importplugin/ocschema.h"
#include "importplugin/sourcevalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace mysqlaccess {
class ServerWatch;
class TMySQLServer;
} // namespace mysqlaccess

namespace ilquent {

class Catalog;
class ErrorLog;
struct RowPlan;
namespace odbc {
class Connection;
class Statement;
} // namespace odbc

// Overall text, table text, overall percent, table percent; "*" and -1 leave the
// shown text or percent as it is.
using ProgressEvent = std::function<void(const QString& overall, const QString& table, int overallPercent, int tablePercent)>;

// Copies tables of an ODBC data source into the current database of a MySQL
// connection: structure from the catalog, then the rows as INSERTs of many rows,
// made on a thread of their own while the ones before go to the server.
class Toc2my {
public:
    static constexpr int kRowsPerReport = 1000;
    static constexpr int kRowsPerBatchStep = 10000;
    static constexpr const char* kLogFileName = "odbc2mysql.log";

    Toc2my();
    ~Toc2my();

    TocTables Sources;
    TmyTables Targets;
    // The names asked for that name no table of the source, or several; set by
    // Prepare, each named in the log by Execute.
    QStringList NotFound;
    QString QuoteChar;
    // The source's SQL_DBMS_NAME, set by Prepare: SQLite's integer types all hold
    // 64 bits whatever their declared size.
    QString SourceDbms;
    ProgressEvent OnProgress;
    bool Stop = false;
    // A source or target that does not answer for this long ends the transfer,
    // named, with what was written before kept.
    unsigned SilenceSeconds = 30;

    // The MySQL type name for an ODBC SQL type code; empty when unmapped.
    static QString TypeMap(int dataType);

    void Clear();
    void Prepare(Catalog& catalog, const QStringList& names);
    void ReadCatalog(Catalog& catalog, const QStringList& names);
    void Convert();
    void ConvertColumn(const TocColumn& source, TmyColumn& target) const;
    void ConvertIndex(const TocIndex& source, TmyIndex& target) const;
    // A time or date-and-time column with more digits of a second than it has.
    static void SetFractionDigits(TmyColumn& column, int digits);
    QString BuildCreateTable(const TmyTable& table) const;
    QString BuildColumnDef(const TmyColumn& column) const;
    // The column's type as BuildColumnDef writes it ("decimal(10,2)", "integer(10) unsigned").
    QString BuildColumnType(const TmyColumn& column) const;
    QString BuildIndexDef(const TmyIndex& index) const;
    // "insert into <name> values ", before the rows of a table.
    static QByteArray InsertHead(const TmyTable& table);
    // The literal for a value, followed by ", ". A value the target cannot hold
    // (a broken date, an infinity) is NULL, and problem gets the value as shown.
    QByteArray FormatValue(const SourceValue& value, const TmyColumn& column, QString* problem = nullptr) const;

    void Execute(odbc::Connection& source, mysqlaccess::TMySQLServer& server);
    void DoProgress(const QString& overall, const QString& table, int overallPercent, int tablePercent);

    int ErrorCount() const { return m_errorCount; }
    // $XDG_STATE_HOME/quarim/odbc2mysql.log, ~/.local/state when unset.
    static QString LogFilePath();

private:
    // The first of name_2, name_3… (cut to fit) that taken says is free.
    static QString freeName(const QString& name, const std::function<bool(const QString&)>& taken);
    static QString renamedNote(const TmyTable& table);
    // A renamed table whose new name the target database already holds is named
    // anew: its rows would go into that table.
    void renameAroundTargetTables(mysqlaccess::TMySQLServer& server);
    bool isSqliteSource() const;
    bool isPostgresSource() const;
    // The sizes of numerics and bit strings as PostgreSQL declares them.
    void readPostgresSizes(odbc::Connection& source);
    // Leaves out a key over an expression and makes one over some rows not unique.
    void refineSourceIndexes(odbc::Connection& source);
    // A PostgreSQL type its driver misreports, as a type that holds its values; false
    // for the others.
    bool convertPostgresColumn(const TocColumn& source, TmyColumn& target) const;
    // The columns of the table as read from PostgreSQL, each as the server writes it.
    QString postgresSelectList(int tableIndex) const;
    void widenForServer(TmyTable& table) const;
    void readSourceTraits(odbc::Connection& source);
    // tagged: the declared kind of each of the reader's columns when they come as
    // SqliteTagged values; empty when the reader gives the source's own columns.
    bool openReader(odbc::Statement& reader, int tableIndex, ErrorLog& log, std::vector<ValueKind>& tagged);
    bool namesRefused(const TmyTable& table, ErrorLog& log);
    // The table as a statement on the source names it, schema-qualified where it has one.
    QString sourceTableText(const TmyTable& table) const;
    // A table with no columns, or one with a column the target narrows: logged.
    bool noColumns(int tableIndex, ErrorLog& log);
    // Also names, as a note, every column whose type is not the source's.
    void logNarrowed(int tableIndex, ErrorLog& log);
    void keyColumnsNotNull(TmyTable& table);
    // A key over a column the server cannot key whole (a longtext, a longblob, a
    // long varchar) takes a prefix as long as the column's longest value, within
    // the server's key length; each such prefix is a note in the log.
    void fitKeysToServer(odbc::Connection& source, int tableIndex, ErrorLog& log);
    // The text columns of a unique key compare as the source's do (bytes where the
    // source compares bytes), so that no source row is refused as a duplicate.
    void collateKeys(mysqlaccess::TMySQLServer& server, int tableIndex);
    // The target's utf8mb4 collations, asked once.
    const QStringList& targetCollations(mysqlaccess::TMySQLServer& server);
    // A MySQL-like source's collation of every text column of its database.
    void readSourceCollations(odbc::Connection& source);
    // A text column of the binary character set (an ENUM or SET of a binary table)
    // holds bytes, which its driver gives as such: the target keeps them as bytes.
    void binaryTextAsBytes(int tableIndex);
    // The bytes of the column's longest value in the source; -1 when the source
    // cannot tell.
    qint64 longestSourceValue(odbc::Connection& source, const TmyTable& table, const TmyColumn& column);
    // Some drivers (MariaDB's) give a column's digits of a second only with its rows.
    void fractionsFromReader(TmyTable& table, odbc::Statement& reader);
    // Which source column each target column takes and how; a target column the
    // rows lack is logged.
    RowPlan planRows(const TmyTable& table, odbc::Statement& reader, const std::vector<ValueKind>& tagged, ErrorLog& log);
    // The table's CREATE TABLE and its rows, read on a thread of their own.
    void transferRows(mysqlaccess::TMySQLServer& server, const TmyTable& table, odbc::Statement& reader, const RowPlan& plan,
                      int overallPercent, ErrorLog& log);
    void countError(ErrorLog& log, const QString& line);
    // After a failed statement: when the connection itself failed, the transfer
    // ends here with the reason logged once (true); no further row could go.
    bool targetLost(mysqlaccess::TMySQLServer& server, const QString& error, ErrorLog& log);
    bool targetIsTransactional(mysqlaccess::TMySQLServer& server, const TmyTable& table);
    // Whether the source stopped answering and its connection was cut: the transfer
    // ends here with the server named once in the log (true).
    bool sourceSilent(odbc::Connection& source, ErrorLog& log);
    // After a failure: whether the source's connection is gone (its server ended the
    // session); the transfer ends here with the server named once in the log (true).
    bool sourceLost(odbc::Connection& source, ErrorLog& log);
    // The source as the log names it: its server's address and data source.
    static QString sourceName(const odbc::Connection& source);
    // A server found silent: the transfer stops, and the log says so once.
    void stopForSilence(const QString& server, ErrorLog& log);
    // The transfer stops for why (a server named); the log says so once.
    void stopFor(const QString& why, ErrorLog& log);

    int m_errorCount = 0;
    // Lines of the log naming a changed column type, not counted as errors.
    int m_noteCount = 0;
    // Why the target server could not be reached; empty while it could.
    QString m_targetLost;
    // Why the transfer stopped on a server: "the target server 127.0.0.1:3306 did not
    // answer within 30 seconds", "the source server … closed the connection"; empty while both answer.
    QString m_silentServer;
    // The errors counted when the source's connection was last looked at.
    int m_errorsSeen = 0;
    // The last failure of a source table's opening or reading, for sourceLost.
    QString m_sourceFailure;
    // A SQLite source: a file, whose loss no connection tells.
    bool m_sqliteSource = false;
    // The target's watch while Execute runs.
    mysqlaccess::ServerWatch* m_targetWatch = nullptr;
    // SQLite's values are read through sqliteTaggedExpression, its reals exactly
    // when it has log2 and pow.
    bool m_sqliteTagged = false;
    bool m_sqliteExactReals = false;
    // A MySQL source's text is read as the bytes of its result character set.
    bool m_textAsBytes = false;
    // The character set of CharsetText values.
    QByteArray m_textIntroducer = "_utf8mb4";
    qsizetype m_batchBytes = 1 << 20;
    // (table, column) to the source's collation; empty for a source that names none.
    std::map<std::pair<QString, QString>, QString> m_sourceCollations;
    // Table options for a target database whose default character set is not
    // utf8mb4, so that no text column takes a set that cannot hold every value.
    QString m_tableCharset;
    // The target's utf8mb4 collations, read once a key needs one.
    QStringList m_targetCollations;
    bool m_targetCollationsRead = false;
};

} // namespace ilquent
