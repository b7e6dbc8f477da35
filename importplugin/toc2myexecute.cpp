#include "importplugin/toc2my.h"

#include "importplugin/myconsts.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/workfile.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/mysqlserver.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <vector>

namespace ilquent {

using namespace mysqlaccess;

namespace {

constexpr const char* kOpenTableError = " - Error opening table ";
constexpr const char* kReadTableError = " - Error reading table ";
constexpr const char* kStatementError = " - Error executing statement: ";
// A multi-row INSERT stays below the server's packet limit and below this.
constexpr qsizetype kMaxBatchBytes = 16 << 20;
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

// Runs one statement; a failure comes back as the text the log shows.
bool runStatement(TMySQLServer& server, const QByteArray& statement, QString& error)
{
    try {
        server.ExecSQL(statement);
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

QString quotedSourceName(const QString& quote, const QString& name)
{
    return quote.isEmpty() ? name : quote + QString(name).replace(quote, quote + quote) + quote;
}

} // namespace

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
    m_textAsHex = false;
    // The SQLite driver cuts a text at its first NUL; its hex() gives every byte.
    if (source.infoText(SQL_DBMS_NAME).compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
        return;
    QString encoding;
    try {
        odbc::Statement pragma(source);
        pragma.execDirect(QStringLiteral("PRAGMA encoding"));
        if (pragma.fetch())
            encoding = pragma.text(1).toLower();
    } catch (const odbc::OdbcError&) {
        return;
    }
    m_textAsHex = true;
    if (encoding == QLatin1String("utf-16le"))
        m_hexTextIntroducer = "_utf16le";
    else if (encoding == QLatin1String("utf-16be"))
        m_hexTextIntroducer = "_utf16";
    else if (encoding == QLatin1String("utf-8"))
        m_hexTextIntroducer = "_utf8mb4";
    else
        m_textAsHex = false;
}

bool Toc2my::openReader(odbc::Statement& reader, int tableIndex, ErrorLog& log, std::vector<bool>& hexColumns)
{
    const TmyTable& table = Targets[tableIndex];
    const QString quoted = quotedSourceName(QuoteChar.trimmed(), table.SourceName);
    hexColumns.clear();
    if (m_textAsHex && tableIndex < Sources.Count()) {
        // The columns by name, the text ones as the hex digits of their bytes.
        const TocTable& source = Sources[tableIndex];
        QStringList list;
        bool anyText = false;
        for (const TocColumn& column : source.Columns) {
            const ValueKind kind = valueKindOf(SQLSMALLINT(column.DataType));
            const bool text = kind == ValueKind::Text || kind == ValueKind::LongText;
            const QString name = quotedSourceName(QStringLiteral("\""), column.Name);
            list << (text ? QStringLiteral("case when %1 is null then null else hex(%1) end as %1").arg(name) : name);
            hexColumns.push_back(text);
            anyText = anyText || text;
        }
        if (anyText) {
            try {
                reader.execDirect(QStringLiteral("SELECT ") + list.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                                  + quoted);
                return true;
            } catch (const odbc::OdbcError&) {
                SQLFreeStmt(reader.handle(), SQL_CLOSE);
            }
        }
        hexColumns.clear();
    }
    try {
        reader.execDirect(QStringLiteral("SELECT * FROM ") + quoted);
        return true;
    } catch (const odbc::OdbcError&) {
    }
    try {
        SQLFreeStmt(reader.handle(), SQL_CLOSE);
        reader.execDirect(QStringLiteral("SELECT * FROM ") + bareTableText(table.SourceName));
        return true;
    } catch (const odbc::OdbcError& e) {
        countError(log, e.message() + QLatin1String(kOpenTableError) + table.SourceName);
    }
    return false;
}

void Toc2my::countError(ErrorLog& log, const QString& line)
{
    ++m_errorCount;
    log.writeLine(line);
}

bool Toc2my::namesRefused(const TmyTable& table, ErrorLog& log)
{
    const auto refused = [&](const QString& what, const QString& name) {
        const QString problem = IdentifierProblem(name);
        if (problem.isEmpty())
            return false;
        countError(log,
                   QStringLiteral("Table %1 is not imported: MySQL takes no %2 named \"%3\" (%4)")
                       .arg(table.SourceName, what, name, problem));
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

QByteArray Toc2my::InsertHead(const TmyTable& table)
{
    return QString::asprintf(kFormat2, kKeywordInsert, kKeywordInto).toUtf8() + QuoteIdent(table.Name).toUtf8() + " "
        + kKeywordValues + " ";
}

void Toc2my::DumpRows(const TmyTable& table, odbc::Statement& reader, const std::vector<bool>& hexColumns, WorkFile& work,
                      ErrorLog& log)
{
    const int sourceCount = reader.columnCount();
    std::vector<QString> sourceNames;
    std::vector<ValueKind> kinds;
    for (int c = 1; c <= sourceCount; ++c) {
        sourceNames.push_back(reader.columnName(c));
        const bool hex = size_t(c - 1) < hexColumns.size() && hexColumns[size_t(c - 1)];
        kinds.push_back(hex ? ValueKind::HexText : valueKindOf(reader.columnType(c)));
    }
    // Source column (from 0) of each target column, -1 when the reader has none.
    std::vector<int> sourceOf;
    std::vector<bool> needed(static_cast<std::size_t>(sourceCount), false);
    for (const TmyColumn& column : table.Columns) {
        int found = -1;
        for (int c = 0; c < sourceCount && found < 0; ++c)
            if (sourceNames[std::size_t(c)] == column.SourceName)
                found = c;
        for (int c = 0; c < sourceCount && found < 0; ++c)
            if (sourceNames[std::size_t(c)].compare(column.SourceName, Qt::CaseInsensitive) == 0)
                found = c;
        sourceOf.push_back(found);
        if (found >= 0)
            needed[std::size_t(found)] = true;
        else
            countError(log,
                       QStringLiteral("Column %1 of table %2 is not in the source's rows; its values are written as NULL")
                           .arg(column.SourceName, table.SourceName));
    }

    std::vector<SourceValue> values(static_cast<std::size_t>(sourceCount));
    const SourceValue missing;
    int counter = 1;
    int batch = 1;
    qint64 rowNumber = 0;
    QByteArray row;
    QString problem;
    while (reader.fetch()) {
        ++rowNumber;
        // Drivers may give a row's values only in column order.
        for (int c = 0; c < sourceCount; ++c)
            if (needed[std::size_t(c)])
                readSourceValue(reader, c + 1, kinds[std::size_t(c)], values[std::size_t(c)]);
        row.resize(0);
        row += kOpenParenthesis;
        int position = 0;
        for (const TmyColumn& column : table.Columns) {
            const int source = sourceOf[std::size_t(position++)];
            problem.clear();
            row += FormatValue(source < 0 ? missing : values[std::size_t(source)], column, &problem);
            if (!problem.isEmpty())
                countError(log,
                           QStringLiteral("Table %1, row %2, column %3: the value %4 cannot be stored; written as NULL")
                               .arg(table.SourceName)
                               .arg(rowNumber)
                               .arg(column.SourceName, problem));
        }
        row.chop(2);
        row += kCloseParenthesis;
        if (!work.write(row))
            throw odbc::OdbcError(
                QStringLiteral("HY000"),
                QStringLiteral("The work file \"%1\" cannot be written: %2").arg(work.path(), work.errorText()));

        ++counter;
        if (counter % kRowsPerReport == 0) {
            if (counter >= kRowsPerBatchStep)
                ++batch;
            DoProgress(QStringLiteral("*"),
                       QStringLiteral("Retrieving table data (batch %1 in batches of %2)").arg(batch).arg(kRowsPerReport), -1,
                       counter * 100 / kRowsPerBatchStep);
            if (counter >= kRowsPerBatchStep)
                counter = 0;
        }
        if (Stop)
            return;
    }
}

bool Toc2my::targetIsTransactional(TMySQLServer& server, const TmyTable& table)
{
    const QString sql = QStringLiteral("select e.TRANSACTIONS from information_schema.TABLES t join information_schema.ENGINES e "
                                       "on e.ENGINE = t.ENGINE where t.TABLE_SCHEMA = database() and t.TABLE_NAME = '")
        + server.EscapeString(table.Name) + QLatin1Char('\'');
    return singleValue(server, sql).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

void Toc2my::runRows(TMySQLServer& server, const TmyTable& table, WorkFile& work, int overallPercent, ErrorLog& log)
{
    const auto logFailure = [&](const QString& error, const QByteArray& statement) {
        countError(log,
                   error + QLatin1String(kStatementError) + QLatin1Char('"') + QString::fromUtf8(statement) + QLatin1Char('"'));
    };
    QByteArray record;
    if (!work.read(record))
        return;
    QString error;
    if (!runStatement(server, record, error))
        logFailure(error, record);

    // A failed multi-row INSERT leaves a transactional table as it was, so its rows
    // can go again one by one; into any other table every row goes alone.
    const bool batches = targetIsTransactional(server, table);
    const QByteArray head = InsertHead(table);
    const qint64 rowCount = work.count() - 1;
    const QByteArray end = QByteArray(" ") + kSemicolon;
    // One buffer for every batch of the table: a fresh one would be faulted in page by page.
    QByteArray statement;
    statement.reserve(m_batchBytes + head.size() + end.size());
    std::vector<std::pair<qsizetype, qsizetype>> rows; // each row's place in the statement
    qint64 done = 0;
    const auto runAlone = [&](QByteArrayView row) {
        QByteArray single = head;
        single += row;
        single += end;
        if (!runStatement(server, single, error))
            logFailure(error, single);
    };
    const auto flush = [&] {
        if (rows.empty())
            return;
        statement += end;
        if (rows.size() == 1 || !runStatement(server, statement, error)) {
            // Every row again alone, so each failing one is counted and logged.
            for (const auto& [offset, length] : rows)
                runAlone(QByteArrayView(statement.constData() + offset, length));
        }
        done += qint64(rows.size());
        rows.clear();
        statement.resize(0);
        DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent,
                   int(done * 100 / std::max<qint64>(rowCount, 1)));
    };
    while (!Stop && work.read(record)) {
        if (!batches) {
            runAlone(record);
            if (++done % kRowsPerReport == 0)
                DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent,
                           int(done * 100 / std::max<qint64>(rowCount, 1)));
            continue;
        }
        if (!rows.empty() && statement.size() + 2 + record.size() + end.size() > m_batchBytes)
            flush();
        statement += rows.empty() ? head : QByteArray(", ");
        rows.emplace_back(statement.size(), record.size());
        statement += record;
    }
    if (!Stop)
        flush();
}

void Toc2my::Execute(odbc::Connection& source, TMySQLServer& server)
{
    Stop = false;
    m_errorCount = 0;
    QString logFailure;
    {
        ErrorLog log(LogFilePath());
        if (!log.isOpen()) {
            m_errorCount = 1;
            logFailure = log.failureText();
        } else {
            readSourceTraits(source);
            bool ok = false;
            const qsizetype packet = singleValue(server, QStringLiteral("select @@max_allowed_packet")).toLongLong(&ok);
            m_batchBytes = ok && packet > 2 * kPacketMargin ? std::min(packet - kPacketMargin, kMaxBatchBytes) : kPacketMargin;
            const int tableCount = Targets.Count();
            for (int i = 1; i <= tableCount && !Stop; ++i) {
                const TmyTable& table = Targets[i - 1];
                const int overallPercent = i * 100 / tableCount;
                DoProgress(QStringLiteral("Busy with table %1, number %2 of %3.").arg(table.Name).arg(i).arg(tableCount),
                           QStringLiteral("Processing table structure"), overallPercent, 0);
                WorkFile work;
                if (!work.isOpen()) {
                    countError(log, work.errorText() + QLatin1String(kOpenTableError) + table.SourceName);
                    continue;
                }
                if (table.Columns.Count() == 0 || namesRefused(table, log))
                    continue;
                if (!work.write(BuildCreateTable(table).toUtf8())) {
                    countError(
                        log,
                        QStringLiteral("The work file \"%1\" cannot be written: %2. Table: ").arg(work.path(), work.errorText())
                            + table.SourceName);
                    continue;
                }
                DoProgress(QStringLiteral("*"), QStringLiteral("Retrieving table data"), overallPercent, 0);

                odbc::Statement reader(source);
                std::vector<bool> hexColumns;
                if (!openReader(reader, i - 1, log, hexColumns))
                    continue;
                try {
                    DumpRows(table, reader, hexColumns, work, log);
                } catch (const odbc::OdbcError& e) {
                    // The rows read so far still go to the server.
                    countError(log, e.message() + QLatin1String(kReadTableError) + table.SourceName);
                }
                if (Stop)
                    break;
                DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent, 0);
                if (!work.rewind()) {
                    countError(log,
                               QStringLiteral("Work file cannot be read") + QLatin1String(kReadTableError) + table.SourceName);
                    continue;
                }
                runRows(server, table, work, overallPercent, log);
            }
            if (!log.commit())
                logFailure = log.failureText();
        }
    }
    if (Stop)
        DoProgress(QStringLiteral("Stopped before completing"), QString(), 0, 0);
    else if (!logFailure.isEmpty())
        DoProgress(QStringLiteral("Finished with %1 errors (the log %2 cannot be written: %3)")
                       .arg(m_errorCount)
                       .arg(LogFilePath(), logFailure),
                   QStringLiteral("Transfer finished"), 100, 100);
    else if (m_errorCount == 0)
        DoProgress(QStringLiteral("Finished"), QStringLiteral("Transfer finished"), 100, 100);
    else
        DoProgress(QStringLiteral("Finished with %1 errors (see %2)").arg(m_errorCount).arg(LogFilePath()),
                   QStringLiteral("Transfer finished"), 100, 100);
}

} // namespace ilquent
