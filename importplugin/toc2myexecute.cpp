#include "importplugin/toc2my.h"

#include "importplugin/errorlog.h"
#include "importplugin/myconsts.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/tablerows.h"
#include "importplugin/targetfit.h"
#include "importplugin/typechange.h"
#include "importplugin/valueliteral.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/serverwatch.h"
#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/mysqlserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <vector>

namespace ilquent {

using namespace mysqlaccess;

namespace {

constexpr const char* kOpenTableError = " - Error opening table ";
constexpr const char* kReadTableError = " - Error reading table ";
constexpr const char* kStatementError = " - Error executing statement: ";
// A multi-row INSERT stays below the server's packet limit and near this: the
// server takes a quarter of the time for a table's rows in statements of 1 MiB as
// in statements of 16 MiB.
constexpr qsizetype kMaxBatchBytes = 1 << 20;
// Batches made ahead of the one being sent.
constexpr std::size_t kQueuedBatches = 3;
// How long the sending waits for the next batch before it lets the window paint.
constexpr int kProgressWaitMs = 100;
constexpr qsizetype kPacketMargin = 1024;

// The bare name as a generic reader opens it: between double quotes when it holds a
// blank or "$" and is no expression.
QString bareTableText(const QString& name)
{
    const QString upper = name.toUpper();
    const bool needsQuotes = name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('$'));
    const bool expression
        = name.contains(QLatin1Char('"')) || upper.contains(QLatin1String(" AS ")) || upper.contains(QLatin1String("{FN "));
    return needsQuotes && !expression ? QLatin1Char('"') + name + QLatin1Char('"') : name;
}

// Runs one statement; a failure comes back as the text the log shows, and what the
// server changed of the values as it stored them in changes (its count comes with
// the server's answer; the first warning is asked only when there is one).
bool runStatement(TMySQLServer& server, const QByteArray& statement, QString& error, ServerChanges* changes = nullptr)
{
    try {
        const WriteOutcome outcome = server.ExecWrite(statement);
        if (changes)
            *changes = outcome.changes;
        return true;
    } catch (const mysqlaccess::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

// The first value of a one-row query; empty when it fails or gives none.
QString singleValue(TMySQLServer& server, const QString& sql)
{
    try {
        TMySQLRowReader reader(server);
        reader.Open(sql);
        if (!reader.Next() || reader.ColumnCount() == 0 || reader.IsNull(0))
            return {};
        const QString value = server.decode(reader.Raw(0));
        while (reader.Next()) {}
        return value;
    } catch (const std::exception&) {
        return {};
    }
}

// The SQLite driver ends its message with SQLite's result code: "… malformed (11)".
// Those of a file that cannot be read as the database it was: busy, locked, I/O
// error, corrupt, cannot open, not a database (their extended codes too).
bool sqliteFileLost(const QString& failure)
{
    static const QRegularExpression code(QStringLiteral("\\((\\d{1,6})\\)\\s*$"));
    const QRegularExpressionMatch match = code.match(failure);
    if (!match.hasMatch())
        return false;
    const int primary = match.captured(1).toInt() & 0xff;
    return primary == 5 || primary == 6 || primary == 10 || primary == 11 || primary == 14 || primary == 26;
}

QString countedErrors(int count)
{
    return count == 1 ? QStringLiteral("1 error") : QStringLiteral("%1 errors").arg(count);
}

QString quotedSourceName(const QString& quote, const QString& name)
{
    return quote.isEmpty() ? name : quote + QString(name).replace(quote, quote + quote) + quote;
}

} // namespace

QString Toc2my::sourceTableText(const TmyTable& table) const
{
    const QString quote = QuoteChar.trimmed();
    // Qualified, so that no table of the same name in the current schema is read in its place.
    const QString name = quotedSourceName(quote, table.SourceName);
    return table.SourceSchema.isEmpty() ? name : quotedSourceName(quote, table.SourceSchema) + QLatin1Char('.') + name;
}

void Toc2my::renameAroundTargetTables(TMySQLServer& server)
{
    bool anyRenamed = false;
    for (const TmyTable& table : Targets)
        anyRenamed = anyRenamed || !table.Renamed.isEmpty();
    if (!anyRenamed)
        return;
    QStringList existing;
    try {
        server.GetTableNames(QString(), existing);
    } catch (const std::exception&) {
        // Unread, each renamed table's create fails where its name is taken, and its rows are named.
        return;
    }
    const auto taken = [&](const QString& name, const TmyTable* self) {
        if (existing.contains(name, Qt::CaseInsensitive))
            return true;
        for (const TmyTable& other : Targets)
            if (&other != self && other.Name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (TmyTable& table : Targets) {
        if (table.Renamed.isEmpty() || !taken(table.Name, &table))
            continue;
        table.Name = freeName(table.SourceName, [&](const QString& name) { return taken(name, &table); });
        table.Renamed = renamedNote(table);
    }
}

QString Toc2my::LogFilePath()
{
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty())
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/quarim/") + QLatin1String(kLogFileName);
}

void Toc2my::DoProgress(const QString& overall, const QString& table, int overallPercent, int tablePercent)
{
    if (!OnProgress)
        return;
    OnProgress(overall, table, overallPercent, tablePercent);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void Toc2my::readSourceTraits(odbc::Connection& source)
{
    m_sqliteTagged = false;
    m_sqliteSource = false;
    m_sqliteExactReals = false;
    m_textAsBytes = false;
    m_textIntroducer = "_utf8mb4";
    m_sourceCollations.clear();
    m_targetCollations.clear();
    m_targetCollationsRead = false;
    const QString dbms = source.infoText(SQL_DBMS_NAME);
    // The MariaDB driver cuts a text at its first NUL when it widens it; the bytes
    // of the session's result character set come whole.
    if (dbms.compare(QLatin1String("MariaDB"), Qt::CaseInsensitive) == 0
        || dbms.compare(QLatin1String("MySQL"), Qt::CaseInsensitive) == 0) {
        try {
            odbc::Statement charset(source);
            charset.execDirect(QStringLiteral("select @@character_set_results"));
            const QString name = charset.fetch() ? charset.text(1) : QString();
            static const QRegularExpression plainName(QStringLiteral("^[a-z0-9_]+$"));
            if (plainName.match(name).hasMatch() && name != QLatin1String("binary")) {
                m_textAsBytes = true;
                m_textIntroducer = "_" + name.toLatin1();
            }
        } catch (const odbc::OdbcError&) {
        }
        readSourceCollations(source);
        return;
    }
    // The SQLite driver cuts a text at its first NUL, a real to 15 digits, and gives
    // a text in a numeric column as NULL: the engine reads every value itself.
    if (dbms.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return;
    m_sqliteSource = true;
    QString encoding;
    try {
        odbc::Statement pragma(source);
        pragma.execDirect(QStringLiteral("PRAGMA encoding"));
        if (pragma.fetch())
            encoding = pragma.text(1).toLower();
    } catch (const odbc::OdbcError&) {
        return;
    }
    if (encoding == QLatin1String("utf-16le"))
        m_textIntroducer = "_utf16le";
    else if (encoding == QLatin1String("utf-16be"))
        m_textIntroducer = "_utf16";
    else if (encoding != QLatin1String("utf-8"))
        return;
    m_sqliteTagged = true;
    try {
        // log2 and pow are SQLite's only when it is built with its math functions.
        odbc::Statement probe(source);
        probe.execDirect(QStringLiteral("select log2(8) = 3 and pow(2, -1074) > 0"));
        m_sqliteExactReals = probe.fetch() && probe.text(1) == QLatin1String("1");
    } catch (const odbc::OdbcError&) {
    }
}

bool Toc2my::openReader(odbc::Statement& reader, int tableIndex, ErrorLog& log, std::vector<ValueKind>& tagged)
{
    const TmyTable& table = Targets[tableIndex];
    const QString quoted = sourceTableText(table);
    tagged.clear();
    if (m_sqliteTagged && tableIndex < Sources.Count()) {
        // The columns by name, each value with its storage class.
        const TocTable& source = Sources[tableIndex];
        QStringList list;
        for (const TocColumn& column : source.Columns) {
            const QString name = quotedSourceName(QStringLiteral("\""), column.Name);
            list << sqliteTaggedExpression(name, m_sqliteExactReals, m_textIntroducer == "_utf8mb4") + QStringLiteral(" as ")
                    + name;
            tagged.push_back(valueKindOf(SQLSMALLINT(column.DataType)));
        }
        try {
            reader.execDirect(QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + quoted);
            return true;
        } catch (const odbc::OdbcError& e) {
            SQLFreeStmt(reader.handle(), SQL_CLOSE);
            countError(log,
                       e.message()
                           + QStringLiteral(" - Table %1 is read through the driver's own conversions, which may change "
                                            "its values")
                                 .arg(table.ShownName));
        }
        tagged.clear();
    }
    // PostgreSQL's values as the server writes them, where its driver would change them.
    const QString columns = isPostgresSource() && tableIndex < Sources.Count() ? postgresSelectList(tableIndex) : QString();
    try {
        reader.execDirect(QStringLiteral("SELECT ") + (columns.isEmpty() ? QStringLiteral("*") : columns)
                          + QStringLiteral(" FROM ") + quoted);
        return true;
    } catch (const odbc::OdbcError&) {
    }
    try {
        SQLFreeStmt(reader.handle(), SQL_CLOSE);
        reader.execDirect(QStringLiteral("SELECT * FROM ") + bareTableText(table.SourceName));
        return true;
    } catch (const odbc::OdbcError& e) {
        m_sourceFailure = e.message();
        countError(log, e.message() + QLatin1String(kOpenTableError) + table.ShownName);
    }
    return false;
}

void Toc2my::countError(ErrorLog& log, const QString& line)
{
    ++m_errorCount;
    log.writeLine(platform::JournalLine(line));
}

bool Toc2my::targetLost(TMySQLServer& server, const QString& error, ErrorLog& log)
{
    if (!m_targetLost.isEmpty())
        return true;
    // The watch cut the connection, whose own error says only that it was lost.
    if (m_targetWatch && m_targetWatch->silent()) {
        stopForSilence(QStringLiteral("the target server %1:%2").arg(server.Host()).arg(server.Port()), log);
        m_targetLost = m_silentServer;
        return true;
    }
    if (!server.ConnectionFailed())
        return false;
    // A connection that could not be made is told by user and host; the library's
    // own reason is what the user can act on.
    m_targetLost = error;
    if (!server.GetHandle() && !server.ConnectFailure().isEmpty() && !error.contains(server.ConnectFailure()))
        m_targetLost += QStringLiteral(" (%1)").arg(server.ConnectFailure());
    countError(log, QStringLiteral("The target server cannot be reached; the transfer stops: ") + m_targetLost);
    return true;
}

QString Toc2my::sourceName(const odbc::Connection& source)
{
    const QString address = source.serverAddress();
    return address.isEmpty() ? QStringLiteral("the source (data source %1)").arg(source.dataSourceName())
                             : QStringLiteral("the source server %1 (data source %2)").arg(address, source.dataSourceName());
}

bool Toc2my::sourceSilent(odbc::Connection& source, ErrorLog& log)
{
    if (!m_silentServer.isEmpty())
        return true;
    if (!source.wentSilent())
        return false;
    stopForSilence(sourceName(source), log);
    return true;
}

bool Toc2my::sourceLost(odbc::Connection& source, ErrorLog& log)
{
    if (!m_silentServer.isEmpty())
        return true;
    // Only a failure can have lost it, and some drivers ask their server.
    if (m_errorCount == m_errorsSeen)
        return false;
    m_errorsSeen = m_errorCount;
    // A SQLite file overwritten, cut, unreadable or held locked by another process
    // fails every table after it alike.
    if (m_sqliteSource && sqliteFileLost(m_sourceFailure)) {
        stopFor(QStringLiteral("%1 cannot be read (%2)").arg(sourceName(source), m_sourceFailure), log);
        return true;
    }
    if (!source.connectionDead())
        return false;
    stopFor(QStringLiteral("%1 closed the connection").arg(sourceName(source)), log);
    return true;
}

void Toc2my::stopForSilence(const QString& server, ErrorLog& log)
{
    stopFor(QStringLiteral("%1 did not answer within %2 seconds").arg(server).arg(SilenceSeconds), log);
}

void Toc2my::stopFor(const QString& why, ErrorLog& log)
{
    m_silentServer = why;
    countError(log, QStringLiteral("Stopped: %1; the tables and rows written before it stay in the target").arg(m_silentServer));
}

bool Toc2my::namesRefused(const TmyTable& table, ErrorLog& log)
{
    const auto refused = [&](const QString& what, const QString& name) {
        const QString problem = IdentifierProblem(name);
        if (problem.isEmpty())
            return false;
        countError(log,
                   QStringLiteral("Table %1 is not imported: MySQL takes no %2 named \"%3\" (%4)")
                       .arg(table.ShownName, what, name, problem));
        return true;
    };
    if (refused(QStringLiteral("table"), table.Name))
        return true;
    for (const TmyColumn& column : table.Columns)
        if (refused(QStringLiteral("column"), column.Name))
            return true;
    for (const TmyIndex& index : table.Indexes)
        if (index.Name.compare(QLatin1String(kKeywordPrimary), Qt::CaseInsensitive) != 0
            && refused(QStringLiteral("index"), index.Name))
            return true;
    return false;
}

bool Toc2my::noColumns(int tableIndex, ErrorLog& log)
{
    const TmyTable& table = Targets[tableIndex];
    if (table.Columns.Count() != 0)
        return false;
    const QString reason = tableIndex < Sources.Count() ? Sources[tableIndex].CatalogError : QString();
    countError(log,
               QStringLiteral("Table %1 is not imported: the source's catalog gives no columns for it%2")
                   .arg(table.ShownName, reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason)));
    return true;
}

void Toc2my::logNarrowed(int tableIndex, ErrorLog& log)
{
    const TmyTable& table = Targets[tableIndex];
    if (!table.Renamed.isEmpty()) {
        ++m_noteCount;
        log.writeLine(platform::JournalLine(QStringLiteral("Note: table %1: %2").arg(table.ShownName, table.Renamed)));
    }
    for (const TmyColumn& column : table.Columns)
        if (!column.Narrowed.isEmpty())
            countError(log, QStringLiteral("Table %1, column %2: %3").arg(table.ShownName, column.SourceName, column.Narrowed));
    const TocColumns* sourceColumns = tableIndex < Sources.Count() ? &Sources[tableIndex].Columns : nullptr;
    if (tableIndex < Sources.Count())
        for (const QString& note : Sources[tableIndex].KeyNotes) {
            ++m_noteCount;
            log.writeLine(platform::JournalLine(note));
        }
    for (int k = 0; k < table.Columns.Count(); ++k) {
        const TmyColumn& column = table.Columns[k];
        QStringList changes;
        // What narrows a type is an error above; any other change of its type is a note.
        if (sourceColumns && k < sourceColumns->Count() && column.Narrowed.isEmpty())
            changes << TypeChangeNote((*sourceColumns)[k], BuildColumnType(column));
        changes << column.Changed;
        changes.removeAll(QString());
        if (changes.isEmpty())
            continue;
        ++m_noteCount;
        log.writeLine(platform::JournalLine(QStringLiteral("Note: table %1, column %2: %3")
                                                .arg(table.ShownName, column.SourceName, changes.join(QStringLiteral("; ")))));
    }
}

void Toc2my::fractionsFromReader(TmyTable& table, odbc::Statement& reader)
{
    try {
        const int count = reader.columnCount();
        for (TmyColumn& column : table.Columns) {
            if (targetClassOf(column) != TargetClass::Temporal || column.TypeName == QLatin1String(kTypeDate))
                continue;
            for (int c = 1; c <= count; ++c)
                if (reader.columnName(c).compare(column.SourceName, Qt::CaseInsensitive) == 0) {
                    SetFractionDigits(column, reader.columnDigits(c));
                    break;
                }
        }
    } catch (const odbc::OdbcError&) {
        // Without the description the catalog's digits stand.
    }
}

QByteArray Toc2my::InsertHead(const TmyTable& table)
{
    return QString::asprintf(kFormat2, kKeywordInsert, kKeywordInto).toUtf8() + QuoteIdent(table.Name).toUtf8() + " "
        + kKeywordValues + " ";
}

RowPlan Toc2my::planRows(const TmyTable& table, odbc::Statement& reader, const std::vector<ValueKind>& tagged, ErrorLog& log)
{
    RowPlan plan;
    plan.tableName = table.ShownName;
    plan.head = InsertHead(table);
    plan.end = QByteArray(" ") + kSemicolon;
    plan.batchBytes = m_batchBytes;
    const int sourceCount = reader.columnCount();
    std::vector<QString> sourceNames;
    for (int c = 1; c <= sourceCount; ++c) {
        sourceNames.push_back(reader.columnName(c));
        if (size_t(c - 1) < tagged.size()) {
            plan.kinds.push_back(ValueKind::SqliteTagged);
            plan.declared.push_back(tagged[size_t(c - 1)]);
            continue;
        }
        ValueKind kind = valueKindOf(reader.columnType(c));
        if (m_textAsBytes && (kind == ValueKind::Text || kind == ValueKind::LongText))
            kind = ValueKind::CharsetText;
        plan.kinds.push_back(kind);
        plan.declared.push_back(kind);
    }
    plan.needed.assign(std::size_t(sourceCount), false);
    for (const TmyColumn& column : table.Columns) {
        int found = -1;
        for (int c = 0; c < sourceCount && found < 0; ++c)
            if (sourceNames[std::size_t(c)] == column.SourceName)
                found = c;
        for (int c = 0; c < sourceCount && found < 0; ++c)
            if (sourceNames[std::size_t(c)].compare(column.SourceName, Qt::CaseInsensitive) == 0)
                found = c;
        plan.sourceOf.push_back(found);
        plan.targets.push_back(TargetFit::of(column));
        plan.columnNames.append(column.SourceName);
        if (found >= 0)
            plan.needed[std::size_t(found)] = true;
        else
            countError(log,
                       QStringLiteral("Column %1 of table %2 is not in the source's rows; its values are written as NULL")
                           .arg(column.SourceName, table.ShownName));
    }
    return plan;
}

bool Toc2my::targetIsTransactional(TMySQLServer& server, const TmyTable& table)
{
    const QString sql = QStringLiteral("select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
                                       "on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = database() and t.TABLE_NAME = '")
        + server.EscapeString(table.Name) + QLatin1Char('\'');
    return singleValue(server, sql).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

namespace {

// The reading's progress as every 1000th row told it: the table percent runs from 10
// to 100 per 10000 rows and the batch number grows every 10000 rows.
struct RetrievalStep {
    int batch;
    int percent;
};

RetrievalStep retrievalStep(qint64 thousands)
{
    const qint64 counter = thousands * Toc2my::kRowsPerReport;
    const qint64 inStep = counter % Toc2my::kRowsPerBatchStep;
    return {int(1 + counter / Toc2my::kRowsPerBatchStep), int(inStep == 0 ? 100 : inStep * 100 / Toc2my::kRowsPerBatchStep)};
}

} // namespace

void Toc2my::transferRows(TMySQLServer& server, const TmyTable& table, odbc::Statement& reader, const RowPlan& plan,
                          int overallPercent, ErrorLog& log)
{
    QString error;
    ServerChanges changes;
    // A server out of strict mode stores a value it cannot hold otherwise than sent
    // (a text into a latin1 column of a table that was there): named, never a success.
    const auto tellChanges = [&] {
        if (changes.any())
            countError(log, QStringLiteral("Table %1: %2").arg(table.ShownName, changes.text()));
    };
    const auto run = [&](const QByteArray& statement, bool rows) {
        if (!m_targetLost.isEmpty())
            return;
        if (runStatement(server, statement, error, &changes)) {
            if (rows)
                tellChanges();
            return;
        }
        if (targetLost(server, error, log))
            return;
        countError(log,
                   error + QLatin1String(kStatementError) + QLatin1Char('"') + QString::fromUtf8(statement) + QLatin1Char('"'));
    };
    const auto runAlone = [&](QByteArrayView row) {
        QByteArray single = plan.head;
        single += row;
        single += plan.end;
        run(single, true);
    };

    BatchQueue queue(kQueuedBatches);
    const RowPipeline pipeline(statementRows(reader, plan), plan, ValueLiterals(m_textIntroducer), queue);
    // The table is made when its first rows are there, so a stop before leaves nothing.
    bool created = false;
    // A failed multi-row INSERT leaves a transactional table as it was, so its rows
    // can go again one by one; into any other table every row goes alone.
    bool batches = false;
    const auto create = [&] {
        created = true;
        run(BuildCreateTable(table).toUtf8(), false);
        batches = targetIsTransactional(server, table);
    };
    qint64 thousandsTold = 0;
    qint64 done = 0;
    // The reading's progress at each 1000th row read, as far as the rows at hand.
    const auto tellRead = [&](qint64 rowsRead) {
        const qint64 thousands = (rowsRead + 1) / kRowsPerReport;
        if (thousands == thousandsTold)
            return;
        thousandsTold = thousands;
        const RetrievalStep step = retrievalStep(thousands);
        DoProgress(QStringLiteral("*"),
                   QStringLiteral("Retrieving table data (batch %1 in batches of %2)").arg(step.batch).arg(kRowsPerReport), -1,
                   step.percent);
    };
    // Once every row is read, the sending's.
    const auto tellSent = [&] {
        if (queue.readingFinished())
            DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent,
                       int(done * 100 / std::max<qint64>(queue.rowsRead(), 1)));
    };
    while (!Stop && m_targetLost.isEmpty()) {
        RowBatch batch;
        const BatchQueue::Next next = queue.take(batch, kProgressWaitMs);
        if (next == BatchQueue::Next::Finished)
            break;
        tellRead(next == BatchQueue::Next::Batch ? batch.lastRow : queue.rowsRead());
        if (next == BatchQueue::Next::Waiting || Stop)
            continue;
        if (!created)
            create();
        for (const QString& problem : std::as_const(batch.problems))
            countError(log, problem);
        if (batches && batch.rows.size() > 1 && runStatement(server, batch.statement, error, &changes)) {
            tellChanges();
            done += qint64(batch.rows.size());
            tellSent();
            continue;
        }
        if (batches && batch.rows.size() > 1 && targetLost(server, error, log))
            break;
        // Every row alone: into a table without transactions, or again after the
        // batch failed, so that each failing row is counted and logged.
        for (const auto& [offset, length] : batch.rows) {
            runAlone(QByteArrayView(batch.statement).sliced(offset, length));
            if (++done % kRowsPerReport == 0)
                tellSent();
            if (Stop || !m_targetLost.isEmpty())
                break;
        }
    }
    if (Stop || !m_targetLost.isEmpty())
        return;
    if (!created)
        create();
    const QString readError = queue.readError();
    if (!readError.isEmpty()) {
        m_sourceFailure = readError;
        countError(log, readError + QLatin1String(kReadTableError) + table.ShownName);
    }
    tellSent();
}

void Toc2my::Execute(odbc::Connection& source, TMySQLServer& server)
{
    Stop = false;
    m_errorCount = 0;
    m_noteCount = 0;
    m_targetLost.clear();
    m_silentServer.clear();
    m_errorsSeen = 0;
    m_sourceFailure.clear();
    source.setSilenceSeconds(SilenceSeconds);
    QString logFailure;
    {
        ErrorLog log(LogFilePath());
        if (!log.isOpen()) {
            m_errorCount = 1;
            logFailure = log.failureText();
        } else {
            // A target that takes the connection and never greets is given up
            // within the silence too, before the watch below has a connection. The
            // client library waits out its connect timeout twice on such a server
            // (measured: 8 s for 4), so it is given half.
            const unsigned connectTimeout = server.ConnectTimeout();
            server.SetConnectTimeout(std::max(1U, (SilenceSeconds + 1) / 2));
            const auto restoreTimeout = qScopeGuard([&] { server.SetConnectTimeout(connectTimeout); });
            try {
                // Without a target nothing of the source is worth reading.
                server.CheckConnected();
            } catch (const std::exception& e) {
                targetLost(server, MessageOf(e), log);
            }
            // Statements on the target may rightly run long: a connection of the
            // watch's own tells a silent server from a busy one. It finds one within
            // 4/3 of its own silence: given 3/4 of ours, no statement waits past ours.
            const unsigned watchSeconds
                = std::max(1U, SilenceSeconds * ServerWatch::kProbesPerSilence / (ServerWatch::kProbesPerSilence + 1));
            ServerWatch targetWatch(server, watchSeconds);
            m_targetWatch = &targetWatch;
            const auto forgetWatch = qScopeGuard([this] { m_targetWatch = nullptr; });
            for (const QString& name : std::as_const(NotFound))
                countError(log,
                           QStringLiteral("Table %1 is not imported: the source has no table of that name, or several "
                                          "differing only in case")
                               .arg(name));
            readSourceTraits(source);
            renameAroundTargetTables(server);
            // Text goes as utf8mb4; a database of another default would store what its
            // set lacks as "?" on a server that does not refuse it.
            const QString databaseCharset = singleValue(server, QStringLiteral("select @@character_set_database"));
            m_tableCharset = databaseCharset.isEmpty() || databaseCharset == QLatin1String("utf8mb4")
                ? QString()
                : QStringLiteral(" default character set utf8mb4");
            bool ok = false;
            const qsizetype packet = singleValue(server, QStringLiteral("select @@max_allowed_packet")).toLongLong(&ok);
            m_batchBytes = ok && packet > 2 * kPacketMargin ? std::min(packet - kPacketMargin, kMaxBatchBytes) : kPacketMargin;
            const int tableCount = Targets.Count();
            for (int i = 1;
                 i <= tableCount && !Stop && m_targetLost.isEmpty() && !sourceSilent(source, log) && !sourceLost(source, log);
                 ++i) {
                const TmyTable& table = Targets[i - 1];
                const int overallPercent = i * 100 / tableCount;
                DoProgress(QStringLiteral("Busy with table %1, number %2 of %3.").arg(table.Name).arg(i).arg(tableCount),
                           QStringLiteral("Processing table structure"), overallPercent, 0);
                if (namesRefused(table, log) || noColumns(i - 1, log))
                    continue;
                binaryTextAsBytes(i - 1);
                collateKeys(server, i - 1);
                fitKeysToServer(source, i - 1, log);
                DoProgress(QStringLiteral("*"), QStringLiteral("Retrieving table data"), overallPercent, 0);

                odbc::Statement reader(source);
                std::vector<ValueKind> tagged;
                if (!openReader(reader, i - 1, log, tagged))
                    continue;
                if (tagged.empty())
                    fractionsFromReader(Targets[i - 1], reader);
                logNarrowed(i - 1, log);
                RowPlan plan;
                try {
                    plan = planRows(table, reader, tagged, log);
                } catch (const odbc::OdbcError& e) {
                    m_sourceFailure = e.message();
                    countError(log, e.message() + QLatin1String(kReadTableError) + table.ShownName);
                    continue;
                }
                transferRows(server, table, reader, plan, overallPercent, log);
            }
            // The last table's reading may have been the one cut.
            if (!sourceSilent(source, log))
                sourceLost(source, log);
            if (!log.commit())
                logFailure = log.failureText();
        }
    }
    if (Stop)
        DoProgress(QStringLiteral("Stopped before completing"), QString(), 0, 0);
    else if (!m_silentServer.isEmpty())
        DoProgress(QStringLiteral("Stopped: %1; what was written before is kept (see %2)").arg(m_silentServer, LogFilePath()),
                   QStringLiteral("Transfer stopped"), 100, 0);
    else if (!m_targetLost.isEmpty())
        DoProgress(QStringLiteral("Stopped: the target server cannot be reached: %1").arg(m_targetLost),
                   QStringLiteral("Transfer stopped"), 100, 0);
    else if (!logFailure.isEmpty())
        DoProgress(QStringLiteral("Finished with %1 (the log %2 cannot be written: %3)")
                       .arg(countedErrors(m_errorCount), LogFilePath(), logFailure),
                   QStringLiteral("Transfer finished"), 100, 100);
    else if (m_errorCount == 0 && m_noteCount > 0)
        DoProgress(QStringLiteral("Finished; changed column types are named in %1").arg(LogFilePath()),
                   QStringLiteral("Transfer finished"), 100, 100);
    else if (m_errorCount == 0)
        DoProgress(QStringLiteral("Finished"), QStringLiteral("Transfer finished"), 100, 100);
    else
        DoProgress(QStringLiteral("Finished with %1 (see %2)").arg(countedErrors(m_errorCount), LogFilePath()),
                   QStringLiteral("Transfer finished"), 100, 100);
}

} // namespace ilquent
