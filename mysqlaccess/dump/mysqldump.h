#pragma once

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/dumpoptions.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/utils/formatdatetime.h"
#include "platform/journalfile.h"
#include "platform/outcome.h"

#include <QByteArrayList>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace platform {
class ReplacingFile;
}

namespace common {
enum class Utf8;
}

namespace mysqlaccess {

class TMySQLRowReader;
class ServerWatch;

using TMySQLDumpSrcOptions = quint8;
using TMySQLDumpTrgOptions = quint16;

constexpr TMySQLDumpSrcOptions optionBit(TMySQLDumpSrcOption option)
{
    return static_cast<TMySQLDumpSrcOptions>(1u << option);
}
constexpr TMySQLDumpTrgOptions optionBit(TMySQLDumpTrgOption option)
{
    return static_cast<TMySQLDumpTrgOptions>(1u << option);
}

class EDumpError : public Exception {
public:
    static constexpr int kStatementFailed = 10;
    // The run went on past statements the target refused, as asked, and says how many.
    // The run completed but not all of it as the source holds it, and says so:
    // statements the target refused and the run went on past (as asked), views the
    // source finds invalid, values the target changed as it stored them.
    static constexpr int kStatementsIgnored = 11;
    // The connection to the target ended under a statement (lost, killed, the
    // server going down): no refusal of the statement, never ignored.
    static constexpr int kTargetLost = 12;
    // A server answered neither the run nor its watch for the silence.
    static constexpr int kServerSilent = 13;
    EDumpError(const QString& message, int errorCode)
        : Exception(message)
        , ErrorCode(errorCode)
    {
    }
    int ErrorCode;
};

using TDumpProgressEvent = std::function<void(const QString& message, qint64 maximum, qint64 position)>;

// Copies chosen tables of one source database into a script file, into a database
// of a target server, or both. The script is always written whole first: beside
// the script file, which it replaces only when complete, or into a private work
// file when only a server gets it; then it is replayed statement by statement.
// One object serves one run of Execute.
class TMySQLDump {
public:
    static constexpr int kGroupRows = 1000;
    static constexpr int kSpillLines = 1000;
    // The statement list is spilled also when its lines pass this many bytes, so
    // large rows never pile up in memory; below one full statement, so each full
    // statement is written at once and its buffer used again.
    static constexpr qsizetype kSpillBytes = 1 << 19;
    static constexpr qsizetype kMaxStatementBytes = 1 << 20;
    static constexpr qsizetype kSmallStatementBytes = 1 << 16;
    static constexpr quint32 kFirstWithCharacterSets = 40100;     // 4.1.0
    static constexpr quint32 kFirstWithTimeZones = 40103;         // 4.1.3
    static constexpr quint32 kFirstWithRoutinesTable = 50003;     // 5.0.3
    static constexpr quint32 kFirstWithTriggersTable = 50010;     // 5.0.10
    static constexpr quint32 kFirstWithEventsTable = 50106;       // 5.1.6
    static constexpr quint32 kFirstWithInformationSchema = 50003; // 5.0.3
    // The load's own TIMESTAMP rule and its restoring (MariaDB from 10.1.8).
    static constexpr const char* kExplicitDefaultsOn
        = "/*M!100108 set @old_explicit_defaults_for_timestamp = @@explicit_defaults_for_timestamp, "
          "explicit_defaults_for_timestamp = 1 */ ;";
    static constexpr const char* kExplicitDefaultsRestored
        = "/*M!100108 set explicit_defaults_for_timestamp = @old_explicit_defaults_for_timestamp */ ;";

    // Both connections are made with the program's services.
    explicit TMySQLDump(const AccessServices& services);
    ~TMySQLDump();
    TMySQLDump(const TMySQLDump&) = delete;
    TMySQLDump& operator=(const TMySQLDump&) = delete;

    QString CommentLine;
    QString StructureComment;
    QString RecordsComment;
    QString NoRecordsComment;
    QString StructureProgress;
    QString RecordsProgress;
    QString SaveProgress;
    QString ServerProgress;

    TMySQLServer& Source() { return *m_source; }
    TMySQLServer& Target() { return *m_target; }

    QString DumpFile;
    QString TargetDatabase;
    QStringList Tables;
    TMySQLDumpSrcOptions SourceOptions = 0;
    TMySQLDumpTrgOptions TargetOptions = 0;
    TDumpProgressEvent OnProgress;
    // Set by the caller to ask for a stop; after Execute it tells a stopped run.
    bool Stop = false;
    // After Execute: the statements the target refused and the run went on past
    // (toIgnoreErrors).
    qint64 FailedStatements = 0;
    // After Execute: what the target server changed of the values the copy sent (its
    // warnings), and in how many statements.
    ServerChanges TargetChanges;
    qint64 ChangedStatements = 0;
    QString LogFileName;
    bool ShowErrors = true;
    // A server that answers neither the run's statement nor a connection of the
    // run's watch for this long ends the run (a copy's statement may rightly run
    // longer while the server answers).
    static constexpr unsigned kSilenceSeconds = 30;
    unsigned SilenceSeconds = kSilenceSeconds;
    // Separators and formats of the log's and the header's dates.
    TFormatSettings FormatSettings = TFormatSettings::System();

    bool PumpMessages() const { return m_pumpMessages; }
    bool has(TMySQLDumpTrgOption option) const { return (TargetOptions & optionBit(option)) != 0; }
    bool has(TMySQLDumpSrcOption option) const { return (SourceOptions & optionBit(option)) != 0; }

    // Done, or the failure as shown in its box; with ShowErrors off a failure is
    // thrown instead. A stopped run is done; Stop tells it. A run that went on past
    // statements the target refused fails with their count (EDumpError
    // kStatementsIgnored), never as done.
    platform::Outcome Execute(bool pump);
    bool CheckStop();
    void Progress(const QString& message, qint64 maximum, qint64 position);
    void Log(const QString& text, bool ok);

    // The value text of one column of a row, appended to out.
    void FieldValueText(QByteArray& out, const ColumnInfo& column, const char* value, unsigned long length);
    // A text value whose utf8mb4 text would not give its bytes back, with its
    // character set's introducer.
    static void OwnCharsetValueText(QByteArray& out, const QString& charset, QByteArrayView bytes);

    // "%s" in order, "%%" for a percent sign.
    static QString FormatText(const QString& format, const QStringList& args);
    // The file the script is written into while Execute runs (for the tests of its cleanup).
    QString WorkFileName() const;
    // Where a run that writes the script file and copies it too keeps the complete
    // new script until the copy has succeeded: only then does it take the script
    // file's place. A copy that fails leaves it there, named in the log's last line.
    QString KeptScriptName() const { return DumpFile + QStringLiteral(".new"); }

private:
    // What the rows of one table are read with and written into.
    struct RowSource {
        // Over a prepared statement, which gives each FLOAT exact; over text, where
        // the server's FLOAT text is too short, FLOAT columns are read as doubles.
        QString binarySelect, select;
        // The columns the rows are written for, in the order they are read.
        QStringList names;
        // Whether the INSERT head must name them (some columns are left out).
        bool partial = false;
        // Columns read as doubles over text that hold single-precision values.
        std::vector<bool> singles;
        // Per column: its character set where the value's own bytes are read too, as
        // one more column after the values, for the values utf8mb4 cannot give back.
        QStringList ownBytesCharsets;
        // Per column: an ENUM without a '' member, whose '' is its error value. That
        // loads as it was, but never without a warning.
        std::vector<bool> emptyErrorValue;
        // Per column: an ENUM with a '' member, whose error value reads as '' too; one
        // more column after the values tells which of the two a row holds.
        std::vector<bool> errorValueFlagged;
        // The columns the server computes, left out of the rows.
        QStringList generated;
    };

    struct ColumnRow {
        QString field, type, collation, defaultValue, extra, comment;
        bool notNull = false, hasDefault = false;
        // Computed by the server, which refuses values for it: "VIRTUAL GENERATED",
        // "STORED GENERATED" (a system-versioned table's own row start and end too;
        // older servers: "VIRTUAL", "PERSISTENT").
        bool generated() const;
        // Left out of "select *".
        bool invisible() const { return extra.contains(QLatin1String("invisible")); }
    };

    struct StoredObject {
        QString kind; // function, procedure, package, package body, event; lower case
        QString name;
        QString table;
        // SQL SECURITY INVOKER: runs with its caller's rights, not its definer's.
        bool invokerRights = false;
    };
    struct StoredDefinition {
        // As the server keeps it, in the client character set it was made in (a
        // literal may hold bytes of any other); and as text, for finding names in it.
        QByteArray bytes;
        QString create;
        // The account its head named as definer (left out of bytes and create).
        QString definer;
        QString sqlMode, timeZone;
        // The session it was made in, which it keeps (the collation of its text's
        // literals, the character set its body is read in again).
        QString characterSetClient, collationConnection;
        // A stored program's database's collation when it was made: what its
        // parameters and variables declared without a character set take.
        QString databaseCollation;
    };

    // A table's engine and options: for the rows (which engines take "insert
    // delayed", which read in key order) and for the structure put together on
    // servers before "show create table".
    struct TableStatus {
        bool found = false;
        QString engine;
        QString createOptions;
        QString comment;
        QString collation;
        QString autoIncrement;
    };

    struct DatabaseFacts {
        bool read = false;
        // Tables, sequences and views alike.
        QStringList allTables;
        QStringList views;
        QStringList sequences;
        // Tables that keep their rows' past versions (WITH SYSTEM VERSIONING).
        QStringList versioned;
        // Each table's options, all but its counter (which opens the table).
        QHash<QString, TableStatus> status;
        bool routinesRead = false;
        std::vector<StoredObject> routines;
        QHash<QString, QStringList> triggers; // by table, in firing order
        bool eventsRead = false;
        std::vector<StoredObject> events;
        QHash<QString, StoredDefinition> definitions; // kind + NUL + name
    };

    class RunFailure;
    // The state of one run, as Execute starts it.
    void resetRun();
    // The run's steps in order, each while no Stop ended it.
    void runSteps();
    // The steps; how they failed, their end already logged; none when done or stopped.
    std::optional<RunFailure> runCaught();
    // What every run's end does: files and watches gone, the log flushed (its
    // failure fails a run that had none).
    void closeRun(std::optional<RunFailure>& failure);
    void BeginDump();
    void FlushLogs();
    void LockTables();
    void UnlockTables();
    void DumpTables();
    // Fails the run, naming the privileges, where the user may not see every kind
    // of object the dump is to carry.
    void checkObjectsVisible();
    // Fails a run that would dump nothing: no table chosen of a database that has some.
    void checkSomethingChosen();
    void SaveScript();
    // Puts the kept script in the script file's place once the copy succeeded.
    void placeKeptScript();
    // Where the new script was left, for the last line of a run that did not end
    // as asked; empty when none was.
    QString keptScriptNote() const;
    // The run ended at a Stop: the log and the progress say so.
    void endStopped();
    void DumpToServer();
    void DumpFinished();
    // Statements refused, views invalid or values changed: not all as the source holds it.
    bool completedShort() const;
    QString failedStatementsText() const;
    // An object written without the definer the source names: logged, and counted
    // for the last line, unless a copy's own account is that definer.
    void noteDefinerLeftOut(const QString& kind, const QString& name, const QString& definer, bool definerRights);
    // The last line's sentence on them; empty when every owner arrives as it was.
    QString definersNote() const;
    // The account the target server makes a copy's objects with ("user@host").
    QString targetAccount();

    // role: "Source" or "Target", for the failure's message.
    void openServer(TMySQLServer& server, const char* role);
    // What names the server found silent; empty while none was.
    QString silentServerText();
    static void setSessionWhereKnown(TMySQLServer& server, const QByteArray& statement);
    void openLog();
    void openScript();
    void WriteHeader();
    void DumpStructure(const QString& table);
    // The lines of a table's or sequence's create statement, without its ";".
    QStringList shownDefinition(const QString& table);
    QStringList rebuiltDefinition(const QString& table);
    // The sequences whose values a table's defaults take, as its definition names them.
    static QStringList sequencesNamed(const QString& columns);
    QStringList sequencesTaken(const QString& table);
    // bytes: the text is a definition's bytes, one character each.
    QString withOwnSequencesAlone(QString text, bool bytes) const;
    QString withExactDefaults(const QString& table, const QString& columns);
    QString withOwnColumnsAlone(const QString& bytes) const;
    // A view's definition (its bytes, one character each) with the package routines
    // of the dumped database it calls named in the target database.
    QString withOwnPackagesTargeted(const QString& bytes) const;
    void DumpSequencePosition(const QString& sequence);
    // The script carries a system-versioned table's current rows alone: the past
    // versions it leaves out are logged and told in the last line.
    void noteHistoryLeftOut(const QString& table);
    void DumpView(const QString& view);
    // Reads done with the definitions' bytes as the server keeps them, not converted.
    void readAsStored(const std::function<void()>& reads);
    // "show create …" of a view or stored object as the server keeps it.
    StoredDefinition storedDefinitionRow(TMySQLRowReader& reader, const char* createColumn);
    // Around a definition: its own client character set and collation, then the script's again.
    void addOwnSession(const StoredDefinition& definition);
    void addScriptSession(const StoredDefinition& definition);
    // Around a stored program: the database it is made in takes the program's own
    // database collation where its own differs, and its own again afterwards.
    void addOwnDatabaseCollation(const StoredDefinition& definition);
    void addScriptDatabaseCollation(const StoredDefinition& definition);
    // A trigger's or view's bytes with the database its head names (the server keeps
    // a trigger's as it was written) turned into the one the script loads into;
    // fails the run, naming the object, where that cannot be done.
    QByteArray withHeadInTarget(const QByteArray& bytes, const StoredDefinition& definition, const char* keyword,
                                const QString& kind, const QString& name) const;
    // The one column of interest of a SHOW CREATE statement's row.
    QString showCreateText(const QString& statement, const char* column);
    // The same as the server sent it.
    QByteArray showCreateBytes(const QString& statement, const char* column);
    QStringList viewsInReadingOrder(const QStringList& views);
    void WriteFooter();
    void readStoredObjects(DatabaseFacts& facts);
    // The rows of a list of stored programs, none on servers before firstVersion.
    void readObjectRows(quint32 firstVersion, const QString& sql, const std::function<void(TMySQLRowReader&)>& each);
    const std::vector<StoredObject>& routines();
    const std::vector<StoredObject>& events();
    bool wholeDatabase();
    void readStoredDefinitions(const QString& kind, const QStringList& names);
    QString storedDefinition(const QString& kind, const QString& name);
    void DumpStoredObject(const QString& kind, const QString& name);
    void DumpTriggers(const QString& table);
    void DumpRoutines(bool whole);
    void DumpEvents();
    const std::vector<ColumnRow>& columnRows(const QString& table);
    const DatabaseFacts& databaseFacts();
    QString schemaCondition(const char* column);
    // The source database's character set and collation as the clause of its
    // "create database" line; empty for servers without character sets.
    QString databaseDefaults();
    RowSource rowSource(const QString& table);
    // Before the copy sends anything: fails the run, naming each, where the target
    // database holds a trigger of a name the copy gives a trigger of another table.
    void refuseTriggerClashes();
    // Of `generated`, the columns the target's own table `table` keeps as plain
    // values: the copy leaves them out, so they take their defaults there. Each is named.
    [[nodiscard]] QStringList plainOnTarget(const QString& table, const QStringList& generated);
    // Before the copy sends anything: fails the run, naming each, where the target
    // folds names to one case and two of the copy's tables or triggers would be one.
    void refuseFoldedNameClashes();
    // Whether the target folds table names to one case (lower_case_table_names).
    [[nodiscard]] bool targetFoldsNames();
    // Its lower_case_table_names where it folds them; empty where it does not.
    [[nodiscard]] QString targetNameFolding();
    // Empty when the target holds no trigger `name`; else why the copy's account
    // cannot tell whose it is.
    [[nodiscard]] QString hiddenTrigger(const QString& name);
    void runOnTarget(const QByteArray& statement);
    // The last statement's warnings and notes on the target, "1265 - Data truncated…",
    // but those `expected` names by their message (each once) and, of a statement of
    // no rows, the notes of a drop of what is not there.
    [[nodiscard]] QStringList targetWarnings(unsigned count, const QSet<QString>& expected, bool rows);
    // The target's connection ended under the last statement, or the server went
    // silent: no refusal of the statement.
    bool targetLost();
    void writeScript(std::span<const QByteArrayView> pieces);
    class TableRows;
    void DumpRecords(const QString& table);
    // The comment lines before a table's rows, or before the word that it has none;
    // the lock taken for them.
    void addRecordsHead(const QString& table, bool any, const QString& lock);
    // The lock statement's list for a table's rows; empty without toLockTables.
    QString recordsLock(const QString& table);
    QStringList indexLines(const QString& table);
    QString optionLine(const TableStatus& status);
    TableStatus tableStatus(const QString& table, bool withCounter);
    TableStatus shownTableStatus(const QString& table);
    bool acceptsDelayed(const QString& table);
    QByteArray insertHead(const QString& table, const RowSource& source, bool delayed);

    void pump();
    void beginUpdate() { ++m_updateCount; }
    void endUpdate();
    void add(const QString& line) { add(line.toUtf8()); }
    // lines: how many script lines the text holds (a whole statement may hold
    // several, joined by CR LF).
    void add(QByteArray line, int lines = 1)
    {
        m_statementBytes += line.size();
        m_statementLines += lines;
        m_statements << std::move(line);
    }
    void FlushStatements();
    void spillStatements();
    QString quoted(const QString& name) const;
    QString sourceQuoted(const QString& name) const;
    QString escaped(const QString& text);
    // A value's text inside its quotes; false (nothing appended) for text that
    // should be well-formed UTF-8 and is not.
    [[nodiscard]] bool appendEscaped(QByteArray& out, QByteArrayView bytes, common::Utf8 check);
    QString nowText(const QString& format) const;
    QString logFailure() const;
    void discardFiles();

    std::unique_ptr<TMySQLServer> m_source;
    TMySQLServer* m_namingServer = nullptr;
    std::unique_ptr<TMySQLServer> m_target;
    std::unique_ptr<ServerWatch> m_sourceWatch, m_targetWatch;
    QString m_delayedWord;
    bool m_pumpMessages = false;
    bool m_plainEscape = false; // the source talks UTF-8 with backslash escapes
    QByteArrayList m_statements;
    // The extended INSERT being built, kept from table to table.
    QByteArray m_statementBuffer;
    qsizetype m_statementBytes = 0;
    qsizetype m_statementLines = 0;
    int m_updateCount = 0;
    // The script being written: beside DumpFile, or a work file for a server alone.
    std::unique_ptr<platform::ReplacingFile> m_script;
    // The complete script, where the copy reads it.
    QString m_scriptPath;
    // The new script was kept beside the script file and not put in its place.
    bool m_scriptKept = false;
    std::unique_ptr<platform::JournalFile> m_logFile;
    // The file the log is written into: LogFileName, or the fresh file made beside it.
    QString m_logPath;
    DatabaseFacts m_facts;
    QHash<QString, StoredDefinition> m_viewDefinitions;
    // Dumped views the source server itself finds invalid.
    QStringList m_invalidViews;
    // System-versioned tables whose past rows the script does not carry, each with
    // their count ("h1: 7 row versions").
    QStringList m_historyLeftOut;
    // The script's row statements in order, and of those that carry ENUM error values
    // the (column, row) of each, as the server names the warning it loads with: every
    // other warning or note a row statement leaves is a change of the target's.
    qint64 m_rowStatementsWritten = 0;
    qint64 m_rowStatementsSent = 0;
    QHash<qint64, QSet<QString>> m_errorValueWarnings;
    struct DefinerLeftOut {
        QString kind, name, definer;
        bool definerRights = true;
    };
    std::vector<DefinerLeftOut> m_definersLeftOut;
    QString m_targetAccount;
    // The triggers the script makes, by name: their tables.
    QHash<QString, QString> m_writtenTriggers;
    QHash<QString, QStringList> m_sequencesTaken;
    QString m_columnsTable;
    std::vector<ColumnRow> m_columns;
};

} // namespace mysqlaccess
