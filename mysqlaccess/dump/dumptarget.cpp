// What a copy sends to its target server and what it finds there first.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/serverwatch.h"
#include "mysqlaccess/utils/backslashtext.h"

#include <algorithm>

namespace mysqlaccess {
namespace {

constexpr qsizetype kStatementHeadBytes = 200;
// How each of the script's statements of rows starts, and no other.
const QByteArray kRowStatementHead = QByteArrayLiteral("insert ");
// The server's error numbers (ER_SERVER_SHUTDOWN, ER_QUERY_INTERRUPTED, ER_CONNECTION_KILLED).
constexpr unsigned kServerShutdown = 1053;
constexpr unsigned kQueryInterrupted = 1317;
constexpr unsigned kConnectionKilled = 1927;

// A failing statement is named by its head and size: a row of a large BLOB would
// otherwise fill the message and the log with its hex.
QString statementHead(const QByteArray& statement)
{
    if (statement.size() <= kStatementHeadBytes)
        return QString::fromUtf8(statement);
    QString head = QString::fromUtf8(statement.left(kStatementHeadBytes));
    if (!head.isEmpty() && head.back() == QChar::ReplacementCharacter)
        head.chop(1); // a character cut in two
    return head + QStringLiteral("… (") + QString::number(statement.size()) + QStringLiteral(" bytes)");
}

} // namespace

QString TMySQLDump::targetAccount()
{
    // Older servers name no account: every definer then counts as left out.
    try {
        TMySQLRowReader reader(*m_target);
        reader.Open(QStringLiteral("select current_user() as account"));
        QString account;
        if (reader.Next())
            account = reader.Text("account");
        while (reader.Next()) {}
        return account;
    } catch (const EDatabaseError&) {
        return {};
    }
}

void TMySQLDump::noteDefinerLeftOut(const QString& kind, const QString& name, const QString& definer, bool definerRights)
{
    // The script names no definer (the loading account may not name another): the
    // object belongs to whoever loads it, and one of SQL SECURITY DEFINER runs with
    // that account's rights. A copy made as the definer's own account keeps both.
    if (definer.isEmpty() || (has(toDumpToServer) && !m_targetAccount.isEmpty() && definer == m_targetAccount))
        return;
    m_definersLeftOut.push_back({kind, name, definer, definerRights});
    const QString owner = has(toDumpToServer)
        ? QStringLiteral("now owned by %1 on the target server").arg(BackslashEscaped(m_targetAccount))
        : QStringLiteral("will be owned by the account that loads the script");
    Log(QStringLiteral("Definer left out: %1 %2 of %3: %4%5")
            .arg(kind, BackslashEscaped(name), BackslashEscaped(definer), owner,
                 definerRights ? QStringLiteral(", running with its rights") : QStringLiteral(" (SQL SECURITY INVOKER)")),
        true);
}

QString TMySQLDump::definersNote() const
{
    const auto all = qsizetype(m_definersLeftOut.size());
    if (all == 0)
        return {};
    const auto running = qsizetype(std::count_if(m_definersLeftOut.cbegin(), m_definersLeftOut.cend(),
                                                 [](const DefinerLeftOut& left) { return left.definerRights; }));
    const QString objects = all == 1 ? QStringLiteral("1 object") : QStringLiteral("%1 objects").arg(all);
    const QString owner = has(toDumpToServer)
        ? QStringLiteral("now owned by %1 on the target server").arg(BackslashEscaped(m_targetAccount))
        : QStringLiteral("will be owned by the account that loads the script");
    const QString rights = running == all ? (all == 1 ? QStringLiteral("running") : QStringLiteral("all running"))
        : running == 0                    ? (all == 1 ? QStringLiteral("not running") : QStringLiteral("none running"))
                                          : QStringLiteral("%1 running").arg(running);
    return QStringLiteral(" Definers left out: %1 %2, %3 with its rights.").arg(objects, owner, rights);
}

void TMySQLDump::refuseTriggerClashes()
{
    // A trigger's name is its database's, not its table's: the target may hold one of
    // the name the copy gives a trigger of another table. The copy would fail on it
    // half-way (or, dropping it by its name, take another table's trigger), so it
    // names each and touches nothing.
    if (m_writtenTriggers.isEmpty() || m_target->IntVer() < kFirstWithTriggersTable)
        return;
    TMySQLRowReader reader(*m_target);
    reader.Open(QStringLiteral("select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS where "
                               "TRIGGER_SCHEMA = '")
                + m_target->EscapeString(TargetDatabase) + QLatin1Char('\''));
    QStringList clashes;
    while (reader.Next()) {
        const QString name = reader.Text("TRIGGER_NAME");
        const QString table = reader.Text("EVENT_OBJECT_TABLE");
        const auto written = m_writtenTriggers.constFind(name);
        if (written != m_writtenTriggers.cend() && *written != table)
            clashes << QStringLiteral("%1 of the table %2 (the copy's is of %3)")
                           .arg(BackslashEscaped(name), BackslashEscaped(table), BackslashEscaped(*written));
    }
    if (clashes.isEmpty())
        return;
    std::sort(clashes.begin(), clashes.end());
    throw Exception(QStringLiteral("The target database %1 holds triggers named as the copy's of other tables: %2. "
                                   "Nothing was copied.")
                        .arg(BackslashEscaped(TargetDatabase), clashes.join(QStringLiteral(", "))));
}

void TMySQLDump::runOnTarget(const QByteArray& statement)
{
    try {
        // Out of strict mode (the script's own, so that everything the source holds
        // loads) the server cuts or converts a value that does not fit the target's
        // column and says so only in the statement's warnings.
        const bool rows = statement.startsWith(kRowStatementHead);
        const unsigned errorValues = rows ? m_errorValueWarnings.value(m_rowStatementsSent++) : 0;
        const WriteOutcome outcome = m_target->ExecWrite(statement);
        if (outcome.changes.count <= errorValues)
            return;
        // Of another statement (a definition), a warning changes no value: it is told.
        if (!rows) {
            Log(QStringLiteral("The target server warned (the first: %1). With statement: %2")
                    .arg(outcome.changes.first, statementHead(statement)),
                true);
            return;
        }
        ServerChanges changed = outcome.changes;
        changed.count -= errorValues;
        TargetChanges.add(changed);
        ++ChangedStatements;
        Log(QStringLiteral("The target server changed %1 (the first: %2). With statement: %3")
                .arg(changed.count == 1 ? QStringLiteral("a value") : QStringLiteral("%1 values").arg(changed.count),
                     changed.first, statementHead(statement)),
            false);
    } catch (const EStoppedByUser&) {
        throw;
    } catch (const std::exception& e) {
        const QString message = mysqlaccess::MessageOf(e);
        const QString text = statementHead(statement);
        Log(QStringLiteral("Got error (") + message + QStringLiteral("). With statement: ") + text, false);
        // A target whose connection is gone takes nothing more: every later statement
        // would fail the same way and be counted as refused.
        if (targetLost())
            throw EDumpError(QStringLiteral("Target server %1:%2: %3\nWhile executing statement: %4")
                                 .arg(m_target->Host(), QString::number(m_target->Port()), message, text),
                             EDumpError::kTargetLost);
        if (!has(toIgnoreErrors))
            throw EDumpError(message + QStringLiteral("\nWhile executing statement: ") + text, EDumpError::kStatementFailed);
        ++FailedStatements;
    }
}

bool TMySQLDump::targetLost()
{
    if (m_targetWatch && m_targetWatch->silent())
        return true;
    if (m_target->ConnectionFailed())
        return true;
    // The server's words for a statement it ended without judging it: the
    // connection killed, the server going down, the statement killed by another client.
    static constexpr unsigned kEndedUnjudged[] = {kServerShutdown, kQueryInterrupted, kConnectionKilled};
    const unsigned number = m_target->client().errNo(m_target->GetHandle());
    return std::find(std::cbegin(kEndedUnjudged), std::cend(kEndedUnjudged), number) != std::cend(kEndedUnjudged);
}

} // namespace mysqlaccess
