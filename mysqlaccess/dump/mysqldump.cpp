#include "mysqlaccess/dump/mysqldump.h"

#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/scriptsplitter.h"
#include "mysqlaccess/dump/serverwatch.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/utils/backslashtext.h"
#include "mysqlaccess/utils/fileutils.h"
#include "platform/files.h"
#include "platform/journaltext.h"
#include "platform/replacingfile.h"
#include "platform/uiservice.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <tuple>

namespace mysqlaccess {
namespace {

const QString kStopQuestion = QStringLiteral("Do you want to stop the dump process.");
// Long enough that a Stop question left open does not break the row stream, and
// that the target, idle while the script is written, is still there for it: the
// dump's sessions are never made again behind its back.
const QByteArray kRaiseSourceTimeouts
    = QByteArrayLiteral("set session net_write_timeout = 86400, wait_timeout = 31536000, sql_quote_show_create = 1");
const QByteArray kRaiseTargetTimeout = QByteArrayLiteral("set session wait_timeout = 31536000");
// A note (a decimal rounded, a time of day dropped) is a change too, and each of a
// large statement's warnings is read.
const QByteArray kTargetAllWarnings = QByteArrayLiteral("set session sql_notes = 1, max_error_count = 65535");
// A copy to a server alone writes its script here, in the temporary folder.
const QString kCopyWorkFile = QStringLiteral("quarim-copy.sql");
const QByteArray kScriptLineEnd = QByteArrayLiteral("\r\n");
// The replay reads the script in pieces of this size.
constexpr qint64 kReplayChunk = 1 << 20;

} // namespace

TMySQLDump::TMySQLDump(const AccessServices& services)
    : CommentLine(QStringLiteral("#") + QString(28, QLatin1Char('-')))
    , StructureComment(QStringLiteral("# Table structure for %s"))
    , RecordsComment(QStringLiteral("# Records for table %s"))
    , NoRecordsComment(QStringLiteral("# No records for table %s"))
    , StructureProgress(QStringLiteral("Getting structure for table \"%s\""))
    , RecordsProgress(QStringLiteral("Getting records for table \"%s\" (in batches of %s records, batch number %s)..."))
    , SaveProgress(QStringLiteral("Saving dump file to %s"))
    , ServerProgress(QStringLiteral("Dumping to server %s"))
    , m_source(std::make_unique<TMySQLServer>(services))
    , m_target(std::make_unique<TMySQLServer>(services))
{
    const bool interactive = services.modelSettings->useInteractiveClient();
    for (TMySQLServer* server : {m_source.get(), m_target.get()}) {
        server->SetLoginPrompt(false);
        server->SetCharacterSet(QStringLiteral("utf8mb4"));
        // A session made again would go on without the time zone, locks and
        // settings the script was read and is loaded with.
        server->SetReconnect(false);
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
    return m_script ? m_script->temporaryPath() : QString();
}

QString TMySQLDump::logFailure() const
{
    return QStringLiteral("Cannot write the log file \"") + m_logPath + QStringLiteral("\": ") + m_logFile->errorString();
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
    if (!has(toLogToFile) || !m_logFile || !m_logFile->isOpen())
        return;
    // Every line of the log is made here; names, statements and the server's words
    // in the text may hold line breaks and control characters, and each entry stays one line.
    const platform::JournalLine line
        = platform::JournalLine((ok ? QStringLiteral("OK ") : QStringLiteral("ER ")) + nowText(QStringLiteral("ddddd tt")))
        + QStringLiteral(" -> ") + text;
    if (!m_logFile->write(line, platform::LineEnd::CrLf)) {
        const QString failure = logFailure();
        m_logFile->close();
        throw Exception(failure);
    }
}

bool TMySQLDump::CheckStop()
{
    if (!Stop)
        return false;
    Stop = m_source->services().ui.messageBox(QString(), kStopQuestion, platform::MsgIcon::Question,
                                              platform::MsgYes | platform::MsgNo, platform::MsgNo)
        == platform::MsgYes;
    if (!Stop)
        return false;
    endStopped();
    return true;
}

void TMySQLDump::endStopped()
{
    Stop = true;
    Progress(QStringLiteral("Finished-Stopped before completion"), 0, 0);
    Log(QStringLiteral("Terminated by user") + keptScriptNote(), false);
}

QString TMySQLDump::keptScriptNote() const
{
    if (!m_scriptKept)
        return {};
    return QStringLiteral("; the new script is kept as \"%1\", \"%2\" is the one before").arg(KeptScriptName(), DumpFile);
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
    if (m_statementLines > kSpillLines || m_statementBytes > kSpillBytes)
        spillStatements();
}

void TMySQLDump::spillStatements()
{
    if (!m_script)
        return;
    // A block of lines, each ended by CR LF, and one more CR LF after the block.
    std::vector<QByteArrayView> pieces;
    pieces.reserve(size_t(m_statements.size()) * 2 + 1);
    for (const QByteArray& line : std::as_const(m_statements)) {
        pieces.emplace_back(line);
        pieces.emplace_back(kScriptLineEnd);
    }
    pieces.emplace_back(kScriptLineEnd);
    writeScript(pieces);
    m_statements.clear();
    m_statementBytes = 0;
    m_statementLines = 0;
}

void TMySQLDump::writeScript(std::span<const QByteArrayView> pieces)
{
    if (!m_script->write(pieces))
        throw Exception(m_script->failureText(has(toDumpToFile) ? QStringLiteral("Cannot write the dump file")
                                                                : QStringLiteral("Cannot write the dump work file")));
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

void TMySQLDump::openLog()
{
    // Written in place, line by line: a run killed half-way must show as that run,
    // never leave the last run's success in view.
    // Only a regular file of that name: a link is not followed (run as root, the log
    // would empty what it names), and a pipe or a device is neither waited on nor
    // written. Another account's file (or one others may write) is not written
    // either, which would hand it the run's log and show its lines as the run's:
    // the run logs into a fresh file beside it and says so.
    platform::OwnFileOpened opened = platform::openOwnFileForWriting(LogFileName, O_TRUNC, platform::kOwnerOnlyFile);
    auto log = std::make_unique<QFile>();
    if (!opened.ok()
        || !log->open(opened.file.fd.release(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        throw Exception(QStringLiteral("Cannot create the log file \"") + opened.path + QStringLiteral("\": ")
                        + (opened.file.refusal ? opened.file.refusal.text() : log->errorString()));
    m_logFile = std::make_unique<platform::JournalFile>(std::move(log));
    m_logPath = opened.path;
    if (opened.replaced) {
        const QString notice = QStringLiteral("The log file \"%1\" is not used: %2. This run's log is \"%3\".")
                                   .arg(LogFileName, opened.replaced.text(), opened.path);
        Log(notice, false);
        m_source->services().ui.showMessage(QString(), notice);
    }
}

void TMySQLDump::openScript()
{
    // The script file is written beside its name and replaces the old one only when
    // complete; a copy to a server alone writes it into a work file of the temporary
    // folder, in plain view and named in the log, so one a killed run left is seen.
    const bool copyOnly = !has(toDumpToFile);
    // A copy that follows may still fail: the script file is replaced only after it.
    const QString path = copyOnly ? QDir(GetTempDir()).filePath(kCopyWorkFile)
        : has(toDumpToServer)     ? KeptScriptName()
                                  : DumpFile;
    auto script = std::make_unique<platform::ReplacingFile>(
        path, platform::kOwnerOnlyFile, copyOnly ? platform::PartialName::Visible : platform::PartialName::Hidden,
        // The copy replays the script as soon as it is written.
        has(toDumpToServer) ? platform::ReadBack::AtOnce : platform::ReadBack::Later);
    if (script->open()) {
        m_script = std::move(script);
        return;
    }
    if (copyOnly)
        throw Exception(script->failureText(QStringLiteral("Cannot create the dump work file")));
    const QString message = script->failureText(QStringLiteral("Cannot create the dump file"));
    Log(QStringLiteral("Saving dump script file: ") + message, false);
    throw Exception(message);
}

void TMySQLDump::discardFiles()
{
    m_statements.clear();
    if (m_script)
        m_script->discard();
    m_script.reset();
}

// How a run failed: the exception as it came, and its message as the run's end
// leaves it (the kept script's place, the log's own failure added). It is thrown
// once, from here: as it came while its message is the same, else of its own kind
// and code with the message as it stands.
class TMySQLDump::RunFailure {
public:
    static RunFailure caught(const std::exception& e)
    {
        RunFailure failure;
        failure.m_original = std::current_exception();
        failure.m_originalMessage = failure.m_message = mysqlaccess::MessageOf(e);
        return failure;
    }
    static RunFailure dumpError(const QString& message, int code)
    {
        RunFailure failure;
        failure.m_original = std::make_exception_ptr(EDumpError(message, code));
        failure.m_originalMessage = failure.m_message = message;
        return failure;
    }
    static RunFailure plain(const QString& message)
    {
        RunFailure failure;
        failure.m_original = std::make_exception_ptr(Exception(message));
        failure.m_originalMessage = failure.m_message = message;
        return failure;
    }
    const QString& message() const { return m_message; }
    void add(const QString& text) { m_message += text; }
    [[noreturn]] void raise() const
    {
        if (m_message == m_originalMessage)
            std::rethrow_exception(m_original);
        try {
            std::rethrow_exception(m_original);
        } catch (const EDumpError& e) {
            throw EDumpError(m_message, e.ErrorCode);
        } catch (const EDatabaseError&) {
            throw EDatabaseError(m_message);
        } catch (...) {
            throw Exception(m_message);
        }
    }

private:
    std::exception_ptr m_original;
    QString m_originalMessage, m_message;
};

void TMySQLDump::resetRun()
{
    m_facts = DatabaseFacts();
    m_columnsTable.clear();
    m_columns.clear();
    m_sequencesTaken.clear();
    m_statements.clear();
    m_statementBytes = 0;
    m_statementLines = 0;
    m_updateCount = 0;
    FailedStatements = 0;
    TargetChanges = {};
    ChangedStatements = 0;
    m_invalidViews.clear();
    m_historyLeftOut.clear();
    m_writtenTriggers.clear();
    m_definersLeftOut.clear();
    m_targetAccount.clear();
    m_rowStatementsWritten = 0;
    m_rowStatementsSent = 0;
    m_errorValueWarnings.clear();
    m_scriptPath.clear();
    m_scriptKept = false;
}

void TMySQLDump::runSteps()
{
    // The script selects it and a copy writes into it: without one every reload of
    // the script failed at its "use  ;" line.
    if (TargetDatabase.isEmpty())
        throw Exception(QStringLiteral("No target database is named: the script would select none."));
    openScript();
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
        spillStatements();
    }
    if (!Stop && has(toDumpToFile))
        SaveScript();
    if (!Stop && has(toDumpToServer))
        DumpToServer();
    if (!Stop && m_scriptKept)
        placeKeptScript();
    if (!Stop)
        DumpFinished();
}

std::optional<TMySQLDump::RunFailure> TMySQLDump::runCaught()
{
    try {
        runSteps();
        // Done as asked, but not all of it: the log's last line has told the count.
        if (!Stop && completedShort())
            return RunFailure::dumpError(failedStatementsText(), EDumpError::kStatementsIgnored);
        return std::nullopt;
    } catch (const EStoppedByUser&) {
        // Stop while the server was waited for ended the statement: the user's word,
        // as the dump's own Stop is, not a failure of the server.
        discardFiles();
        endStopped();
        return std::nullopt;
    } catch (const std::exception& e) {
        // The watch cut the connection, whose own error says only that it was lost.
        const QString silence = silentServerText();
        RunFailure failure
            = silence.isEmpty() ? RunFailure::caught(e) : RunFailure::dumpError(silence, EDumpError::kServerSilent);
        // The partial script goes first: on a full disk that makes room for the log's last lines.
        discardFiles();
        Progress(QStringLiteral("Finished-Unsuccessfully"), 0, 0);
        failure.add(keptScriptNote());
        try {
            Log(QStringLiteral("Dump failed. With message: ") + failure.message(), false);
        } catch (const std::exception& logFailure) {
            // The message says why the log ends early.
            failure.add(QLatin1Char('\n') + mysqlaccess::MessageOf(logFailure));
        }
        return failure;
    }
}

void TMySQLDump::closeRun(std::optional<RunFailure>& failure)
{
    discardFiles();
    m_sourceWatch.reset();
    m_targetWatch.reset();
    if (m_logFile && m_logFile->isOpen() && !m_logFile->flush() && !failure) {
        failure = RunFailure::plain(logFailure());
        Progress(QStringLiteral("Finished-Unsuccessfully"), 0, 0);
    }
    m_logFile.reset();
}

platform::Outcome TMySQLDump::Execute(bool pump)
{
    m_pumpMessages = pump;
    resetRun();
    if (has(toLogToFile))
        openLog();
    std::optional<RunFailure> failure = runCaught();
    closeRun(failure);
    if (!failure)
        return {};
    if (!ShowErrors)
        failure->raise();
    m_source->services().ui.messageBox(QString(), failure->message(), platform::MsgIcon::Error, platform::MsgOk);
    return platform::Outcome::failed(failure->message());
}

void TMySQLDump::openServer(TMySQLServer& server, const char* role)
{
    const QString logText = QStringLiteral("Connect to %1 Server ").arg(QLatin1String(role));
    try {
        server.Open();
        Log(logText + server.Host(), true);
    } catch (const EDatabaseError& e) {
        Log(logText + server.Host() + QStringLiteral(" with message: ") + e.message(), false);
        // Which of the two servers, where, and the client library's own reason,
        // which the user can act on.
        QString reason = e.message();
        if (!server.GetHandle() && !server.ConnectFailure().isEmpty() && !reason.contains(server.ConnectFailure()))
            reason += QStringLiteral(" (%1)").arg(server.ConnectFailure());
        throw EDatabaseError(QStringLiteral("%1 server %2:%3: %4")
                                 .arg(QLatin1String(role), server.Host(), QString::number(server.Port()), reason));
    } catch (const std::exception& e) {
        Log(mysqlaccess::MessageOf(e), false);
        throw;
    }
}

QString TMySQLDump::silentServerText()
{
    for (const auto& [watch, server, role] :
         {std::tuple{m_sourceWatch.get(), m_source.get(), "Source"}, std::tuple{m_targetWatch.get(), m_target.get(), "Target"}})
        if (watch && watch->silent())
            return QStringLiteral("%1 server %2:%3 did not answer for %4 seconds")
                .arg(QLatin1String(role), server->Host(), QString::number(server->Port()), QString::number(SilenceSeconds));
    return {};
}

void TMySQLDump::setSessionWhereKnown(TMySQLServer& server, const QByteArray& statement)
{
    try {
        server.ExecSQL(statement);
    } catch (const EDatabaseError&) {
        // Older servers without the variables go on with their own settings.
    }
}

void TMySQLDump::BeginDump()
{
    Stop = false;
    Progress(QStringLiteral("Starting Dump..."), 0, 0);
    Log(QStringLiteral("Quarim Dump started"), true);
    if (m_script && !has(toDumpToFile))
        Log(QStringLiteral("Work file: ") + m_script->temporaryPath(), true);
    openServer(*m_source, "Source");
    setSessionWhereKnown(*m_source, kRaiseSourceTimeouts);
    m_sourceWatch = std::make_unique<ServerWatch>(*m_source, SilenceSeconds);
    // TIMESTAMP values as UTC text, whatever zone this session or the reader's has;
    // definitions as the server writes them in its default mode (names in
    // backticks, every option shown), whatever mode this session had.
    if (m_source->IntVer() >= kFirstWithTimeZones)
        m_source->ExecSQL(QStringLiteral("set session time_zone = '+00:00', sql_mode = ''"));
    else if (m_source->IntVer() >= kFirstWithCharacterSets)
        m_source->ExecSQL(QStringLiteral("set session sql_mode = ''"));
    const QString charset = m_source->CharacterSet().toLower();
    m_plainEscape = (charset == QLatin1String("utf8mb4") || charset == QLatin1String("utf8"))
        && m_source->EscapeBytes("'\\") == QByteArrayLiteral("\\'\\\\");
    m_namingServer = m_source.get();
    if (has(toDumpToServer)) {
        // The script creates the database first, so the target cannot select it yet.
        if (has(toCreateDatabase))
            m_target->SetDatabaseName(QString());
        openServer(*m_target, "Target");
        setSessionWhereKnown(*m_target, kRaiseTargetTimeout);
        // Each statement's warnings and notes are read (runOnTarget).
        setSessionWhereKnown(*m_target, kTargetAllWarnings);
        m_targetWatch = std::make_unique<ServerWatch>(*m_target, SilenceSeconds);
        m_targetAccount = targetAccount();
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

void TMySQLDump::checkSomethingChosen()
{
    if (!Tables.isEmpty())
        return;
    // With no table chosen only the routines and events of a database without
    // tables are dumped: they need "create tables", and servers before
    // information_schema have none.
    const DatabaseFacts& facts = databaseFacts();
    if (!facts.allTables.isEmpty())
        throw Exception(QStringLiteral("No table is chosen of the database \"%1\" (it has %2): the dump would do nothing.")
                            .arg(BackslashEscaped(m_source->DatabaseName()), QString::number(facts.allTables.size())));
    if (!has(toCreateTables) || m_source->IntVer() < kFirstWithInformationSchema)
        throw Exception(QStringLiteral("No table is chosen of the database \"%1\": the dump would do nothing.")
                            .arg(BackslashEscaped(m_source->DatabaseName())));
}

void TMySQLDump::DumpTables()
{
    checkSomethingChosen();
    checkObjectsVisible();
    // Sequences before the tables whose defaults take their values, views after
    // the tables they read.
    const QStringList views = databaseFacts().views;
    const QStringList sequences = databaseFacts().sequences;
    QStringList ordered;
    QStringList tables;
    QStringList dumpedViews;
    for (const QString& table : Tables)
        (views.contains(table) ? dumpedViews : sequences.contains(table) ? ordered : tables) << table;
    ordered << tables;
    // Functions and procedures before the views that call them; events last.
    const bool whole = wholeDatabase();
    const qsizetype firstView = ordered.size();
    ordered << viewsInReadingOrder(dumpedViews);
    for (qsizetype i = 0; i < ordered.size(); ++i) {
        const QString& table = ordered.at(i);
        if (i == firstView) {
            DumpRoutines(whole);
            if (Stop)
                return;
        }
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
                sequences.contains(table) ? DumpSequencePosition(table) : DumpRecords(table);
            if (Stop)
                return;
            if (has(toCreateRecords) && databaseFacts().versioned.contains(table))
                noteHistoryLeftOut(table);
            Log(QStringLiteral("Get table data for: ") + table, true);
        } catch (const std::exception& e) {
            Log(QStringLiteral("Get table data for ") + table + QStringLiteral(": ") + mysqlaccess::MessageOf(e), false);
            throw;
        }
        // After the rows, which must not fire them.
        if (!view)
            DumpTriggers(table);
        if (Stop)
            return;
    }
    if (firstView == ordered.size())
        DumpRoutines(whole);
    if (!Stop && whole)
        DumpEvents();
}

void TMySQLDump::SaveScript()
{
    Progress(FormatText(SaveProgress, {DumpFile}), 0, 0);
    if (!m_script->commit()) {
        const QString message = m_script->failureText(QStringLiteral("Cannot write the dump file"));
        Log(QStringLiteral("Saving dump script file: ") + message, false);
        throw Exception(message);
    }
    m_scriptPath = m_script->path();
    if (has(toDumpToServer)) {
        m_scriptKept = true;
        Log(QStringLiteral("Saving dump script file as ") + KeptScriptName() + QStringLiteral(" until the copy is done"), true);
        return;
    }
    Log(QStringLiteral("Saving dump script file"), true);
}

void TMySQLDump::placeKeptScript()
{
    if (const platform::Refusal refused = platform::renameOverRegularFile(KeptScriptName(), DumpFile)) {
        const QString message
            = QStringLiteral("Cannot put the dump file \"%1\" in place: %2")
                  .arg(DumpFile,
                       refused.kind == platform::FileRefusal::SystemError ? platform::systemErrorText(refused.errorNumber)
                                                                          : refused.text());
        Log(QStringLiteral("Saving dump script file: ") + message, false);
        throw Exception(message);
    }
    m_scriptKept = false;
    Log(QStringLiteral("Saving dump script file"), true);
}

void TMySQLDump::DumpToServer()
{
    Log(QStringLiteral("Start dump to Target Server"), true);
    // The saved script, or the work file the script went to; read back only as the
    // regular file it is, whatever took its name since.
    const QString scriptName = has(toDumpToFile) ? m_scriptPath : m_script->temporaryPath();
    platform::FileReader script(scriptName, std::numeric_limits<qint64>::max());
    if (!script.ok())
        throw Exception(QStringLiteral("Cannot read the dump script \"") + scriptName + QStringLiteral("\": ")
                        + (script.missing() ? platform::systemErrorText(ENOENT) : script.refusal().text()));
    const qint64 total = script.size();
    qint64 position = 0;
    const QString progressText = FormatText(ServerProgress, {m_target->Host()});
    Progress(progressText, total, position);
    refuseFoldedNameClashes();
    refuseTriggerClashes();
    ScriptSplitter splitter([this](const QByteArray& statement) { runOnTarget(statement); });
    for (;;) {
        if (m_pumpMessages)
            pump();
        if (Stop && CheckStop())
            return;
        // The script's statements go to the server as the script's own bytes.
        const platform::FileBytes chunk = script.read(kReplayChunk);
        if (script.error() != 0)
            throw Exception(QStringLiteral("Cannot read the dump script \"") + scriptName + QStringLiteral("\": ")
                            + platform::systemErrorText(script.error()));
        if (chunk.isEmpty())
            break;
        splitter.Feed(chunk.bytes());
        position += chunk.size();
        Progress(progressText, total, position);
    }
    splitter.Finish();
}

bool TMySQLDump::completedShort() const
{
    return FailedStatements > 0 || !m_invalidViews.isEmpty() || TargetChanges.any() || !m_historyLeftOut.isEmpty();
}

QString TMySQLDump::failedStatementsText() const
{
    QStringList parts;
    if (TargetChanges.any())
        parts << QStringLiteral("the target server changed %1 as %2 stored, in %3 statement%4 (the first: %5)")
                     .arg(TargetChanges.count == 1 ? QStringLiteral("a value")
                                                   : QStringLiteral("%1 values").arg(TargetChanges.count),
                          TargetChanges.count == 1 ? QStringLiteral("it was") : QStringLiteral("they were"),
                          QString::number(ChangedStatements), ChangedStatements == 1 ? QString() : QStringLiteral("s"),
                          TargetChanges.first);
    if (FailedStatements > 0)
        parts << QStringLiteral("%1 statement%2 failed on the target server (errors ignored)")
                     .arg(QString::number(FailedStatements), FailedStatements == 1 ? QString() : QStringLiteral("s"));
    if (!m_invalidViews.isEmpty()) {
        QStringList names;
        for (const QString& view : m_invalidViews)
            names << BackslashEscaped(view);
        parts << QStringLiteral("%1 view%2 invalid on the source server (%3)")
                     .arg(QString::number(m_invalidViews.size()),
                          m_invalidViews.size() == 1 ? QStringLiteral(" is") : QStringLiteral("s are"),
                          names.join(QStringLiteral(", ")));
    }
    if (!m_historyLeftOut.isEmpty())
        parts << QStringLiteral("the history of %1 system-versioned table%2 is left out (%3)")
                     .arg(QString::number(m_historyLeftOut.size()),
                          m_historyLeftOut.size() == 1 ? QString() : QStringLiteral("s"),
                          m_historyLeftOut.join(QStringLiteral(", ")));
    return QStringLiteral("Dump completed, but ") + parts.join(QStringLiteral(", and ")) + QStringLiteral("; see the log.");
}

void TMySQLDump::DumpFinished()
{
    if (completedShort()) {
        // Last in the log, where a scheduler's reader looks.
        Progress(QStringLiteral("Finished-With errors"), 0, 0);
        Log(failedStatementsText() + definersNote(), false);
        return;
    }
    Progress(QStringLiteral("Finished-Successfully"), 0, 0);
    Log(QStringLiteral("Dump completed successfully.") + definersNote(), true);
}

} // namespace mysqlaccess
