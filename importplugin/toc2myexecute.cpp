#include "importplugin/toc2my.h"

#include "importplugin/myconsts.h"
#include "importplugin/odbc/odbc.h"
#include "importplugin/workfile.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/keywordtexts.h"
#include "mysqlaccess/mysqlserver.h"

#include <QCoreApplication>
#include <QDir>

#include <cmath>
#include <vector>

namespace ilquent {

using namespace mysqlaccess;

namespace {

constexpr const char* kOpenTableError = " - Error opening table ";
constexpr const char* kReadTableError = " - Error reading table ";
constexpr const char* kStatementError = " - Error executing statement: ";
constexpr const char* kStartTransaction = "start transaction";
constexpr const char* kCommit = "commit";

// Server errors after which the server has rolled back the whole transaction.
constexpr unsigned kDeadlock = 1213;
constexpr unsigned kServerGone = 2006;
constexpr unsigned kLostConnection = 2013;

unsigned errorNumber(const QString& message)
{
    return message.section(QLatin1Char(' '), 0, 0).toUInt();
}

bool rolledBackTransaction(const QString& message)
{
    const unsigned number = errorNumber(message);
    return number == kDeadlock || number == kServerGone || number == kLostConnection;
}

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

// Runs one line; a failure comes back as the text the log shows.
bool runStatement(TMySQLServer& server, const QByteArray& line, QString& error)
{
    try {
        if (server.ExecSQL(line))
            return true;
        error = QStringLiteral("0 - Not connected");
    } catch (const mysqlaccess::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

bool isFiniteNumber(const SourceValue& value)
{
    if (value.kind == ValueKind::Double)
        return std::isfinite(value.number);
    if (value.kind == ValueKind::Float)
        return std::isfinite(value.single);
    return true;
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

bool Toc2my::openReader(odbc::Statement& reader, const TmyTable& table, ErrorLog& log)
{
    const QString quote = QuoteChar.trimmed();
    QString quoted = table.SourceName;
    if (!quote.isEmpty())
        quoted = quote + QString(table.SourceName).replace(quote, quote + quote) + quote;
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
        ++m_errorCount;
        log.writeLine((e.message() + QLatin1String(kOpenTableError) + table.SourceName).toUtf8());
    }
    return false;
}

void Toc2my::countError(ErrorLog& log, const QByteArray& line)
{
    ++m_errorCount;
    log.writeLine(line);
}

void Toc2my::DumpRows(const TmyTable& table, odbc::Statement& reader, WorkFile& work, ErrorLog& log)
{
    const int sourceCount = reader.columnCount();
    std::vector<QString> sourceNames;
    std::vector<ValueKind> kinds;
    for (int c = 1; c <= sourceCount; ++c) {
        sourceNames.push_back(reader.columnName(c));
        kinds.push_back(valueKindOf(reader.columnType(c)));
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
                       (QStringLiteral("Column %1 of table %2 is not in the source's rows; its values are written as NULL")
                            .arg(column.SourceName, table.SourceName))
                           .toUtf8());
    }

    const QByteArray head = QString::asprintf(kFormat2, kKeywordInsert, kKeywordInto).toUtf8() + QuoteIdent(table.Name).toUtf8()
        + " " + kKeywordValues + " " + kOpenParenthesis;
    std::vector<SourceValue> values(static_cast<std::size_t>(sourceCount));
    const SourceValue missing;
    int counter = 1;
    int batch = 1;
    qint64 rowNumber = 0;
    QByteArray line;
    while (reader.fetch()) {
        ++rowNumber;
        // Drivers may give a row's values only in column order.
        for (int c = 0; c < sourceCount; ++c) {
            if (!needed[std::size_t(c)])
                continue;
            SourceValue& value = values[std::size_t(c)];
            readSourceValue(reader, c + 1, kinds[std::size_t(c)], value);
            // MySQL stores no infinity and no NaN: the row keeps a NULL there.
            if (!value.isNull && !isFiniteNumber(value)) {
                countError(log,
                           (QStringLiteral("Table %1, row %2, column %3: the value %4 cannot be stored; written as NULL")
                                .arg(table.SourceName)
                                .arg(rowNumber)
                                .arg(sourceNames[std::size_t(c)],
                                     QString::number(value.kind == ValueKind::Float ? double(value.single) : value.number)))
                               .toUtf8());
                value.isNull = true;
            }
        }
        line = head;
        int position = 0;
        for (const TmyColumn& column : table.Columns) {
            const int source = sourceOf[std::size_t(position++)];
            line += FormatValue(source < 0 ? missing : values[std::size_t(source)], column);
        }
        line.chop(2);
        line += QByteArray(kCloseParenthesis) + " " + kSemicolon;
        work.writeLine(line);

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

void Toc2my::runLines(TMySQLServer& server, WorkFile& work, qint64 lineCount, int overallPercent, ErrorLog& log)
{
    // Lines run in transactions of up to kLinesPerTransaction, each still its own
    // statement; the lines of an open transaction are kept to log them should the
    // server roll it back whole.
    QList<QByteArray> pending;
    bool inTransaction = false;
    auto logFailure = [&](const QString& error, const QByteArray& line) {
        ++m_errorCount;
        log.writeLine(error.toUtf8() + kStatementError + '"' + line + '"');
    };
    auto commit = [&] {
        if (!inTransaction)
            return;
        inTransaction = false;
        QString error;
        if (!runStatement(server, kCommit, error))
            for (const QByteArray& line : pending)
                logFailure(error, line);
        pending.clear();
    };

    QByteArray line;
    qint64 done = 0;
    try {
        while (work.readLine(line)) {
            if (Stop)
                break;
            // The first line creates the table, which would end a transaction anyway.
            if (done > 0 && !inTransaction) {
                QString ignored;
                inTransaction = runStatement(server, kStartTransaction, ignored);
            }
            QString error;
            if (runStatement(server, line, error)) {
                if (inTransaction)
                    pending.append(line);
            } else {
                if (inTransaction && rolledBackTransaction(error)) {
                    for (const QByteArray& lost : pending)
                        logFailure(error, lost);
                    pending.clear();
                    inTransaction = false;
                }
                logFailure(error, line);
            }
            ++done;
            if (inTransaction && pending.size() >= kLinesPerTransaction)
                commit();
            if (done % kRowsPerReport == 0)
                DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent,
                           int(done * 100 / lineCount));
        }
    } catch (...) {
        commit();
        throw;
    }
    commit();
}

void Toc2my::Execute(odbc::Connection& source, TMySQLServer& server)
{
    Stop = false;
    m_errorCount = 0;
    {
        ErrorLog log(LogFilePath());
        if (!log.isOpen()) {
            m_errorCount = 1;
        } else {
            const int tableCount = Targets.Count();
            for (int i = 1; i <= tableCount && !Stop; ++i) {
                const TmyTable& table = Targets[i - 1];
                const int overallPercent = i * 100 / tableCount;
                DoProgress(QStringLiteral("Busy with table %1, number %2 of %3.").arg(table.Name).arg(i).arg(tableCount),
                           QStringLiteral("Processing table structure"), overallPercent, 0);
                WorkFile work;
                if (!work.isOpen()) {
                    ++m_errorCount;
                    log.writeLine((work.errorText() + QLatin1String(kOpenTableError) + table.SourceName).toUtf8());
                    continue;
                }
                if (table.Columns.Count() == 0)
                    continue;
                work.writeLine(BuildCreateTable(table).toUtf8());
                DoProgress(QStringLiteral("*"), QStringLiteral("Retrieving table data"), overallPercent, 0);

                odbc::Statement reader(source);
                if (!openReader(reader, table, log))
                    continue;
                try {
                    DumpRows(table, reader, work, log);
                } catch (const odbc::OdbcError& e) {
                    // The rows read so far still go to the server.
                    ++m_errorCount;
                    log.writeLine((e.message() + QLatin1String(kReadTableError) + table.SourceName).toUtf8());
                }
                if (Stop)
                    break;
                DoProgress(QStringLiteral("*"), QStringLiteral("Transferring data to target database"), overallPercent, 0);
                if (!work.rewind()) {
                    ++m_errorCount;
                    log.writeLine(QByteArray("Work file cannot be read") + kReadTableError + table.SourceName.toUtf8());
                    continue;
                }
                runLines(server, work, work.lineCount(), overallPercent, log);
            }
        }
    }
    if (Stop)
        DoProgress(QStringLiteral("Stopped before completing"), QString(), 0, 0);
    else if (m_errorCount == 0)
        DoProgress(QStringLiteral("Finished"), QStringLiteral("Transfer finished"), 100, 100);
    else
        DoProgress(QStringLiteral("Finished with %1 errors (see %2)").arg(m_errorCount).arg(LogFilePath()),
                   QStringLiteral("Transfer finished"), 100, 100);
}

} // namespace ilquent
