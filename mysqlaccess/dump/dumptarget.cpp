// What a copy sends to its target server and what it finds there first.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/dump/mysqldump.h"
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/dump/serverwatch.h"
#include "mysqlaccess/names/mysqlnames.h"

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
// ER_TRG_DOES_NOT_EXIST.
constexpr unsigned kNoSuchTrigger = 1360;
// The notes of a drop "if exists" of what is not there: of a table or view, a
// database, a routine, a trigger, an event, a sequence.
constexpr unsigned kDropNotes[] = {1051, 1008, 1305, kNoSuchTrigger, 1539, 4091};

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
    const QString owner = has(toDumpToServer) ? QStringLiteral("now owned by %1 on the target server").arg(m_targetAccount)
                                              : QStringLiteral("will be owned by the account that loads the script");
    Log(QStringLiteral("Definer left out: %1 %2 of %3: %4%5")
            .arg(kind, name, definer, owner,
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
    const QString owner = has(toDumpToServer) ? QStringLiteral("now owned by %1 on the target server").arg(m_targetAccount)
                                              : QStringLiteral("will be owned by the account that loads the script");
    const QString rights = running == all ? (all == 1 ? QStringLiteral("running") : QStringLiteral("all running"))
        : running == 0                    ? (all == 1 ? QStringLiteral("not running") : QStringLiteral("none running"))
                                          : QStringLiteral("%1 running").arg(running);
    return QStringLiteral(" Definers left out: %1 %2, %3 with its rights.").arg(objects, owner, rights);
}

void TMySQLDump::refuseFoldedNameClashes()
{
    // Where the target folds names to one case, two of the copy's tables (views and
    // sequences are tables by name) or triggers whose names differ in case alone are
    // one there: the second replaced the first, or took its rows, and the run said
    // it succeeded. The copy names each pair and touches nothing.
    const QString folding = targetNameFolding();
    if (folding.isEmpty())
        return;
    const auto clashes = [](QStringList names, const QString& kind) {
        std::sort(names.begin(), names.end());
        QStringList groups;
        QHash<QString, QStringList> byFolded;
        QStringList order;
        for (const QString& name : std::as_const(names)) {
            QStringList& same = byFolded[name.toLower()];
            if (same.size() == 1)
                order << name.toLower();
            same << name;
        }
        for (const QString& folded : std::as_const(order))
            groups << QStringLiteral("the %1 %2").arg(kind, byFolded.value(folded).join(QStringLiteral(" and ")));
        return groups;
    };
    QStringList tables;
    if (has(toCreateTables) || has(toCreateRecords))
        tables = Tables;
    const QStringList found
        = clashes(tables, QStringLiteral("tables")) + clashes(m_writtenTriggers.keys(), QStringLiteral("triggers"));
    if (found.isEmpty())
        return;
    throw Exception(QStringLiteral("The target server folds names to lower case (lower_case_table_names = %1): %2 of the "
                                   "copy would each be one there. Nothing was copied.")
                        .arg(folding, found.join(QStringLiteral(", "))));
}

void TMySQLDump::refuseTriggerClashes()
{
    // A trigger's name is its database's, not its table's: the target may hold one of
    // the name the copy gives a trigger of another table. The copy would fail on it
    // half-way (or, dropping it by its name, take another table's trigger), so it
    // names each and touches nothing.
    if (m_writtenTriggers.isEmpty() || m_target->IntVer() < kFirstWithTriggersTable)
        return;
    // Where the server folds table names, "A" and "a" are one table, and its
    // triggers are found by their names in any case.
    const bool folds = targetFoldsNames();
    const Qt::CaseSensitivity tableCase = folds ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const auto key = [folds](const QString& name) { return folds ? name.toLower() : name; };
    QHash<QString, QString> seen; // the target's triggers the account may see: their tables
    {
        TMySQLRowReader reader(*m_target);
        reader.Open(QStringLiteral("select TRIGGER_NAME, EVENT_OBJECT_TABLE from information_schema.TRIGGERS where "
                                   "TRIGGER_SCHEMA = '")
                    + m_target->EscapeString(TargetDatabase) + QLatin1Char('\''));
        while (reader.Next())
            seen.insert(key(reader.Text("TRIGGER_NAME")), reader.Text("EVENT_OBJECT_TABLE"));
    }
    QStringList clashes;
    for (auto written = m_writtenTriggers.cbegin(); written != m_writtenTriggers.cend(); ++written) {
        const auto found = seen.constFind(key(written.key()));
        if (found != seen.cend()) {
            if (found->compare(written.value(), tableCase) != 0)
                clashes << QStringLiteral("%1 of the table %2 (the copy's is of %3)").arg(written.key(), *found, written.value());
            continue;
        }
        // The account sees only the triggers of the tables it may make triggers on:
        // one it does not see must be known to be absent.
        if (const QString hidden = hiddenTrigger(written.key()); !hidden.isEmpty())
            clashes << QStringLiteral("%1, which the copy's account cannot tell apart from another table's (%2)")
                           .arg(written.key(), hidden);
    }
    if (clashes.isEmpty())
        return;
    std::sort(clashes.begin(), clashes.end());
    throw Exception(QStringLiteral("The target database %1 holds triggers named as the copy's of other tables: %2. "
                                   "Nothing was copied.")
                        .arg(TargetDatabase, clashes.join(QStringLiteral(", "))));
}

bool TMySQLDump::targetFoldsNames()
{
    return !targetNameFolding().isEmpty();
}

QString TMySQLDump::targetNameFolding()
{
    try {
        TMySQLRowReader reader(*m_target);
        reader.Open(QStringLiteral("select @@lower_case_table_names as folds"));
        QString folds;
        if (reader.Next())
            folds = reader.Text("folds");
        while (reader.Next()) {}
        return folds == QLatin1String("0") ? QString() : folds;
    } catch (const EDatabaseError&) {
        return {}; // older servers: names as written
    }
}

QString TMySQLDump::hiddenTrigger(const QString& name)
{
    try {
        TMySQLRowReader reader(*m_target);
        reader.Open(QStringLiteral("show create trigger ") + BacktickedName(TargetDatabase) + QLatin1Char('.')
                    + BacktickedName(name));
        while (reader.Next()) {}
        return QStringLiteral("shown, yet not listed");
    } catch (const EDatabaseError& e) {
        if (m_target->client().errNo(m_target->GetHandle()) == kNoSuchTrigger)
            return {};
        if (targetLost())
            throw;
        return e.message();
    }
}

QStringList TMySQLDump::plainOnTarget(const QString& table, const QStringList& generated)
{
    if (generated.isEmpty())
        return {};
    TMySQLRowReader reader(*m_target);
    reader.Open(QStringLiteral("select COLUMN_NAME, EXTRA from information_schema.COLUMNS where TABLE_SCHEMA = '%1' and "
                               "TABLE_NAME = '%2'")
                    .arg(m_target->EscapeString(TargetDatabase), m_target->EscapeString(table)));
    QStringList plain;
    while (reader.Next()) {
        ColumnRow column;
        column.field = reader.Text("COLUMN_NAME");
        column.extra = reader.Text("EXTRA").toLower();
        // A column's name is the same in any case.
        if (!column.generated() && generated.contains(column.field, Qt::CaseInsensitive))
            plain << column.field;
    }
    for (const QString& column : plain)
        Log(QStringLiteral("The column %1 of %2 is computed on the source server and not on the target server: the copy "
                           "leaves it out, and the target's rows take its default")
                .arg(column, table),
            false);
    return plain;
}

void TMySQLDump::runOnTarget(const QByteArray& statement)
{
    try {
        // Out of strict mode (the script's own, so that everything the source holds
        // loads) the server cuts or converts a value that does not fit the target's
        // column and says so only in the statement's warnings.
        const bool rows = statement.startsWith(kRowStatementHead);
        const QSet<QString> errorValues = rows ? m_errorValueWarnings.take(m_rowStatementsSent++) : QSet<QString>();
        const WriteOutcome outcome = m_target->ExecWrite(statement);
        if (!outcome.changes.any())
            return;
        const QStringList warnings = targetWarnings(outcome.changes.count, errorValues, rows);
        if (warnings.isEmpty())
            return;
        // Of another statement (a definition), a warning changes no value: it is told.
        if (!rows) {
            Log(QStringLiteral("The target server warned (the first: %1). With statement: %2")
                    .arg(warnings.first(), statementHead(statement)),
                true);
            return;
        }
        ServerChanges changed;
        changed.count = unsigned(warnings.size());
        changed.first = warnings.first();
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

QStringList TMySQLDump::targetWarnings(unsigned count, const QSet<QString>& expected, bool rows)
{
    QStringList warnings;
    QSet<QString> pending = expected;
    unsigned listed = 0;
    TMySQLRowReader reader(*m_target);
    reader.Open(QStringLiteral("show warnings"));
    while (reader.Next()) {
        ++listed;
        const QString code = reader.Text("Code");
        const QString message = reader.Text("Message");
        if (rows && code == QLatin1String("1265") && pending.remove(message))
            continue;
        const unsigned number = code.toUInt();
        if (!rows && std::find(std::cbegin(kDropNotes), std::cend(kDropNotes), number) != std::cend(kDropNotes))
            continue;
        warnings << code + QStringLiteral(" - ") + message;
    }
    // Those past what the server keeps are unknown: each is counted.
    for (; listed < count; ++listed)
        warnings << QStringLiteral("a warning the server did not keep");
    return warnings;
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
