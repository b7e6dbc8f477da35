#include "mysqlaccess/dump/mysqldump.h"

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/vxdumpstream.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "mysqlaccess/utils/fileutils.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryFile>

#include <exception>

namespace mysqlaccess {
namespace {

const QString kStopQuestion = QStringLiteral("Do you want to stop the dump process.");
// Long enough that a Stop question left open does not break the row stream.
const QByteArray kRaiseWriteTimeout = QByteArrayLiteral("set session net_write_timeout = 86400");

} // namespace

TMySQLDump::TMySQLDump(MySqlClient* client)
    : CommentLine(QStringLiteral("#") + QString(28, QLatin1Char('-')))
    , StructureComment(QStringLiteral("# Table structure for %s"))
    , RecordsComment(QStringLiteral("# Records for table %s"))
    , NoRecordsComment(QStringLiteral("# No records for table %s"))
    , StructureProgress(QStringLiteral("Getting structure for table \"%s\""))
    , RecordsProgress(QStringLiteral("Getting records for table \"%s\" (in batches of %s records, batch number %s)..."))
    , SaveProgress(QStringLiteral("Saving dump file to %s"))
    , ServerProgress(QStringLiteral("Dumping to server %s"))
    , m_source(std::make_unique<TMySQLServer>(client))
    , m_target(std::make_unique<TMySQLServer>(client))
{
    const bool interactive = accessServices().modelSettings->useInteractiveClient();
    for (TMySQLServer* server : {m_source.get(), m_target.get()}) {
        server->SetLoginPrompt(false);
        server->SetCharacterSet(QStringLiteral("utf8mb4"));
        if (interactive)
            server->SetOptions(server->Options() | coInteractive);
    }
}

TMySQLDump::~TMySQLDump() = default;

QString TMySQLDump::FormatText(const QString& format, const QStringList& args)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar d = format.at(i + 1);
            if (d == QLatin1Char('s')) {
                out += next < args.size() ? args.at(next) : QString();
                ++next;
                ++i;
                continue;
            }
            if (d == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString TMySQLDump::WorkFileName() const
{
    return m_workFile ? m_workFile->fileName() : QString();
}

QString TMySQLDump::nowText(const QString& format) const
{
    return FormatDateTime(format, QDateTime::currentDateTime(), FormatSettings);
}

void TMySQLDump::Progress(const QString& message, qint64 maximum, qint64 position)
{
    if (OnProgress)
        OnProgress(message, maximum, position);
}

void TMySQLDump::Log(const QString& text, bool ok)
{
    if (!has(toLogToFile) || !m_logFile)
        return;
    const QString line = (ok ? QStringLiteral("OK ") : QStringLiteral("ER ")) + nowText(QStringLiteral("ddddd tt"))
        + QStringLiteral(" -> ") + text + QStringLiteral("\r\n");
    m_logFile->write(line.toUtf8());
    m_logFile->flush();
}

bool TMySQLDump::CheckStop()
{
    if (!Stop)
        return false;
    Stop = platform::ui().messageBox(QString(), kStopQuestion, platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo,
                                     platform::MsgNo)
        == platform::MsgYes;
    if (!Stop)
        return false;
    Progress(QStringLiteral("Finished-Stopped before completion"), 0, 0);
    Log(QStringLiteral("Terminated by user"), false);
    return true;
}

void TMySQLDump::pump()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TMySQLDump::endUpdate()
{
    if (--m_updateCount == 0)
        FlushStatements();
}

void TMySQLDump::FlushStatements()
{
    if ((m_statementLines > kSpillLines || m_statementBytes > kSpillBytes) && m_workStream) {
        m_workStream->WriteBlock(m_statements, true);
        m_statementBytes = 0;
        m_statementLines = 0;
    }
}

QString TMySQLDump::quoted(const QString& name) const
{
    return AdmQuoteName(m_namingServer ? m_namingServer : m_source.get(), name);
}

QString TMySQLDump::sourceQuoted(const QString& name) const
{
    return AdmQuoteName(m_source.get(), name);
}

QString TMySQLDump::escaped(const QString& text)
{
    return m_source->EscapeString(text);
}

void TMySQLDump::Execute(bool pump)
{
    m_pumpMessages = pump;
    if (has(toLogToFile)) {
        auto log = std::make_unique<QFile>(LogFileName);
        if (!log->open(QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(LogFileName, log->errorString()));
        log->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_logFile = std::move(log);
    }
    m_statements.clear();
    m_statementBytes = 0;
    m_statementLines = 0;
    m_updateCount = 0;
    std::unique_ptr<QTemporaryFile> work = GetTempFile(QStringLiteral(".dmp"));
    if (!work) {
        m_logFile.reset();
        throw Exception(QStringLiteral("Cannot create the dump work file in ") + GetTempDir());
    }
    work->setAutoRemove(true);
    m_workFile = std::move(work);
    m_workStream = std::make_unique<TVXDumpStream>(*m_workFile, TVXDumpStream::kDumpHeaderWidth);

    std::exception_ptr failure;
    QString failureMessage;
    try {
        BeginDump();
        if (!Stop && has(soFlushLogs))
            FlushLogs();
        if (!Stop && has(soLockTables))
            LockTables();
        if (!Stop)
            DumpTables();
        if (!Stop && has(soLockTables))
            UnlockTables();
        if (!Stop) {
            WriteFooter();
            m_workStream->WriteBlock(m_statements, true);
            m_statementBytes = 0;
            m_statementLines = 0;
        }
        if (!Stop && has(toDumpToFile))
            SaveScript();
        if (!Stop && has(toDumpToServer))
            DumpToServer();
        if (!Stop)
            DumpFinished();
    } catch (const std::exception& e) {
        failure = std::current_exception();
        failureMessage = mysqlaccess::MessageOf(e);
        Progress(QStringLiteral("Finished-Unsuccessfully"), 0, 0);
        Log(QStringLiteral("Dump failed. With message: ") + failureMessage, false);
    }

    m_statements.clear();
    m_workStream.reset();
    if (m_workFile) {
        m_workFile->remove();
        m_workFile.reset();
    }
    m_logFile.reset();

    if (!failure)
        return;
    if (ShowErrors) {
        platform::ui().messageBox(QString(), failureMessage, platform::MsgIcon::Error, platform::MsgOk);
        return;
    }
    std::rethrow_exception(failure);
}

void TMySQLDump::openServer(TMySQLServer& server, const QString& logText)
{
    try {
        server.Open();
        Log(logText + server.Host(), true);
    } catch (const EDatabaseError& e) {
        Log(logText + server.Host() + QStringLiteral(" with message: ") + e.message(), false);
        throw;
    } catch (const std::exception& e) {
        Log(mysqlaccess::MessageOf(e), false);
        throw;
    }
}

void TMySQLDump::BeginDump()
{
    Stop = false;
    Progress(QStringLiteral("Starting Dump..."), 0, 0);
    Log(QStringLiteral("Quarim Dump started"), true);
    openServer(*m_source, QStringLiteral("Connect to Source Server "));
    try {
        m_source->ExecSQL(kRaiseWriteTimeout);
    } catch (const EDatabaseError&) {
        // Older servers without the variable stream on with their own timeout.
    }
    const QString charset = m_source->CharacterSet().toLower();
    m_plainEscape = (charset == QLatin1String("utf8mb4") || charset == QLatin1String("utf8"))
        && m_source->EscapeBytes("'\\") == QByteArrayLiteral("\\'\\\\");
    m_namingServer = m_source.get();
    if (has(toDumpToServer)) {
        // The script creates the database first, so the target cannot select it yet.
        if (has(toCreateDatabase))
            m_target->SetDatabaseName(QString());
        openServer(*m_target, QStringLiteral("Connect to Target Server "));
        m_namingServer = m_target.get();
    }
    m_delayedWord = has(toDelayedInsert) ? QStringLiteral("delayed") : QString();
    WriteHeader();
}

void TMySQLDump::FlushLogs()
{
    Progress(QStringLiteral("Flushing Source Server Logs..."), 0, 0);
    try {
        m_source->ExecSQL(QStringLiteral("flush logs"));
        Log(QStringLiteral("Flush Source Server Logs"), true);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Flush Source Server Logs: ") + mysqlaccess::MessageOf(e), false);
        throw;
    }
}

void TMySQLDump::LockTables()
{
    Progress(QStringLiteral("Locking Source Tables for reading..."), 0, 0);
    try {
        QString list;
        // Only while the structure is written, as the program always did; see README.
        if (has(toCreateTables))
            for (const QString& table : Tables)
                list += sourceQuoted(table) + QStringLiteral(" READ, ");
        if (list.isEmpty())
            return;
        list.chop(2);
        m_source->ExecSQL(QStringLiteral("lock tables ") + list + QStringLiteral(";"));
        Log(QStringLiteral("Lock Source Server tables for read"), true);
        if (m_pumpMessages)
            pump();
    } catch (const std::exception& e) {
        Log(QStringLiteral("Lock Source Server tables for read: ") + mysqlaccess::MessageOf(e), false);
        throw;
    }
}

void TMySQLDump::UnlockTables()
{
    try {
        m_source->ExecSQL(QStringLiteral("unlock tables"));
        Log(QStringLiteral("Unlock Source Server tables for read"), true);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Unlock Source Server tables for read: ") + mysqlaccess::MessageOf(e), false);
        throw;
    }
}

void TMySQLDump::DumpTables()
{
    // Views come after the tables, since they read from them.
    const QStringList views = viewNames();
    QStringList ordered;
    for (const QString& table : Tables)
        if (!views.contains(table))
            ordered << table;
    for (const QString& table : Tables)
        if (views.contains(table))
            ordered << table;
    for (const QString& table : std::as_const(ordered)) {
        const bool view = views.contains(table);
        try {
            if (has(toCreateTables))
                view ? DumpView(table) : DumpStructure(table);
            if (Stop)
                return;
            Log(QStringLiteral("Get table structure for: ") + table, true);
        } catch (const std::exception& e) {
            Log(QStringLiteral("Get table structure for ") + table + QStringLiteral(": ") + mysqlaccess::MessageOf(e), false);
            throw;
        }
        try {
            if (has(toCreateRecords) && !view)
                DumpRecords(table);
            if (Stop)
                return;
            Log(QStringLiteral("Get table data for: ") + table, true);
        } catch (const std::exception& e) {
            Log(QStringLiteral("Get table data for ") + table + QStringLiteral(": ") + mysqlaccess::MessageOf(e), false);
            throw;
        }
    }
}

void TMySQLDump::SaveScript()
{
    Progress(FormatText(SaveProgress, {DumpFile}), 0, 0);
    try {
        m_workStream->ExportToFile(DumpFile);
        Log(QStringLiteral("Saving dump script file"), true);
    } catch (const std::exception& e) {
        Log(QStringLiteral("Saving dump script file: ") + mysqlaccess::MessageOf(e), false);
        throw;
    }
}

void TMySQLDump::DumpToServer()
{
    Log(QStringLiteral("Start dump to Target Server"), true);
    m_workStream->Seek(0);
    const qint64 total = m_workStream->Size();
    qint64 position = 0;
    const QString progressText = FormatText(ServerProgress, {m_target->Host()});
    Progress(progressText, total, position);
    QByteArray text;
    for (;;) {
        if (m_pumpMessages)
            pump();
        if (Stop && CheckStop())
            return;
        if (m_workStream->ReadBlockText(text) == 0)
            break;
        position = m_workStream->Position();
        replayBlock(text);
        Progress(progressText, total, position);
    }
}

void TMySQLDump::replayBlock(const QByteArray& text)
{
    // The rows' INSERT statements and the lines the client honours as versioned
    // comments go to the server as they stand; only the other lines (structure,
    // comments, locks) need the statement splitter, which would drop the comments
    // and is far slower on row data.
    QStringList other;
    const auto runOther = [&] {
        if (other.isEmpty())
            return;
        SplitSQLStatements(other);
        for (const QString& statement : std::as_const(other))
            runOnTarget(statement.toUtf8());
        other.clear();
    };
    qsizetype insertStart = -1;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf("\r\n", start);
        if (end < 0)
            end = text.size();
        const QByteArrayView line(text.constData() + start, end - start);
        const qsizetype next = end + 2;
        if (insertStart >= 0) {
            if (line.endsWith(';')) {
                runOnTarget(text.sliced(insertStart, end - insertStart));
                insertStart = -1;
            }
        } else if (line.startsWith("insert ") || line.startsWith("/*!")) {
            runOther();
            if (line.endsWith(';'))
                runOnTarget(line.toByteArray());
            else
                insertStart = start;
        } else {
            other << QString::fromUtf8(line);
        }
        start = next;
    }
    if (insertStart >= 0)
        runOnTarget(text.sliced(insertStart));
    runOther();
}

void TMySQLDump::runOnTarget(const QByteArray& statement)
{
    try {
        m_target->ExecSQL(statement);
    } catch (const std::exception& e) {
        const QString message = mysqlaccess::MessageOf(e);
        const QString text = QString::fromUtf8(statement);
        Log(QStringLiteral("Got error (") + message + QStringLiteral("). With statement: ") + text, false);
        if (!has(toIgnoreErrors))
            throw EDumpError(message + QStringLiteral("\n\rWhile executing statement: ") + text, EDumpError::kStatementFailed);
    }
}

void TMySQLDump::DumpFinished()
{
    Progress(QStringLiteral("Finished-Successfully"), 0, 0);
    Log(QStringLiteral("Dump completed successfully."), true);
}

} // namespace mysqlaccess
