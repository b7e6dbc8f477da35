#pragma once

#include "importplugin/myschema.h"
#include "importplugin/ocschema.h"
#include "importplugin/sourcevalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace mysqlaccess {
class TMySQLServer;
}

namespace ilquent {

class Catalog;
class WorkFile;
class ErrorLog;
namespace odbc {
class Connection;
class Statement;
} // namespace odbc

// Overall text, table text, overall percent, table percent; "*" and -1 leave the
// shown text or percent as it is.
using ProgressEvent = std::function<void(const QString& overall, const QString& table, int overallPercent, int tablePercent)>;

// Copies tables of an ODBC data source into the current database of a MySQL
// connection: structure from the catalog, then one INSERT per row through a work file.
class Toc2my {
public:
    static constexpr int kRowsPerReport = 1000;
    static constexpr int kRowsPerBatchStep = 10000;
    static constexpr int kLinesPerTransaction = 1000;
    static constexpr const char* kLogFileName = "odbc2mysql.log";

    Toc2my();
    ~Toc2my();

    TocTables Sources;
    TmyTables Targets;
    QString QuoteChar;
    ProgressEvent OnProgress;
    bool Stop = false;

    // The MySQL type name for an ODBC SQL type code; empty when unmapped.
    static QString TypeMap(int dataType);

    void Clear();
    void Prepare(Catalog& catalog, const QStringList& names);
    void ReadCatalog(Catalog& catalog, const QStringList& names);
    void Convert();
    void ConvertColumn(const TocColumn& source, TmyColumn& target) const;
    void ConvertIndex(const TocIndex& source, TmyIndex& target) const;
    QString BuildCreateTable(const TmyTable& table) const;
    QString BuildColumnDef(const TmyColumn& column) const;
    QString BuildIndexDef(const TmyIndex& index) const;
    // The literal for a value, followed by ", ".
    QByteArray FormatValue(const SourceValue& value, const TmyColumn& column) const;

    void Execute(odbc::Connection& source, mysqlaccess::TMySQLServer& server);
    void DoProgress(const QString& overall, const QString& table, int overallPercent, int tablePercent);

    int ErrorCount() const { return m_errorCount; }
    // $XDG_STATE_HOME/quarim/odbc2mysql.log, ~/.local/state when unset.
    static QString LogFilePath();

private:
    void widenForServer(TmyTable& table) const;
    bool openReader(odbc::Statement& reader, const TmyTable& table, ErrorLog& log);
    void DumpRows(const TmyTable& table, odbc::Statement& reader, WorkFile& work, ErrorLog& log);
    QByteArray escaped(const QString& text) const;
    void countError(ErrorLog& log, const QByteArray& line);
    void runLines(mysqlaccess::TMySQLServer& server, WorkFile& work, qint64 lineCount, int overallPercent, ErrorLog& log);

    std::unique_ptr<mysqlaccess::TMySQLServer> m_escapeServer;
    int m_errorCount = 0;
};

} // namespace ilquent
