// The dataset's edits written back: the record steps, the statement runners with
// their queue for cached updates, and the record searches.
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "platform/uiservice.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace mysqlaccess {
namespace {

constexpr quint32 kFirstWithInsertId = 32112; // 3.21.12
// Shorter texts are no statement (a stray ";" or blank line).
constexpr qsizetype kShortestStatement = 3;
const QString kStatementBytes = QStringLiteral("statement");
const QString kValueBytes = QStringLiteral("value");

QString keyText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return list.isEmpty() ? QString() : keyText(list.first());
    }
    return value.toString();
}

QVariant keyElement(const QVariant& values, int index)
{
    if (values.typeId() == QMetaType::QVariantList)
        return values.toList().value(index);
    return index == 0 ? values : QVariant();
}

bool fieldMatches(TField* field, const QString& key, TLocateOptions options)
{
    QString text = field->AsString();
    QString keyText = key;
    const bool ignoreCase = options & loCaseInsensitive;
    if (options & loPartialKey) {
        if (ignoreCase) {
            text = text.toUpper();
            keyText = keyText.toUpper();
        }
        return text.contains(keyText);
    }
    return text.compare(keyText, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

bool recordMatches(const std::vector<TField*>& fields, const QVariant& keyValues, TLocateOptions options)
{
    if (fields.size() == 1)
        return fieldMatches(fields.front(), keyText(keyValues), options);
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fieldMatches(fields[i], keyText(keyElement(keyValues, int(i))), options))
            return false;
    return true;
}

class ControlsOff {
public:
    explicit ControlsOff(TDataSet& dataset)
        : m_dataset(dataset)
    {
        m_dataset.DisableControls();
    }
    ~ControlsOff() { m_dataset.EnableControls(); }

private:
    TDataSet& m_dataset;
};

// The busy cursor of the program the connection belongs to; none without one (the
// statement fails at once then).
class BusyCursorGuard {
public:
    explicit BusyCursorGuard(const TMySQLServer* server)
    {
        if (server)
            m_hourglass.emplace(server->services());
    }

private:
    std::optional<Hourglass> m_hourglass;
};

} // namespace

// --- Statements ---------------------------------------------------------------------

void TMySQLDatasetBase::ExecStatement(const QString& sql, bool expand, bool queueOnly)
{
    QString text = sql;
    // Values go bound only with a statement sent now: a queued one is kept as text.
    std::vector<QByteArray> bound;
    if (expand) {
        AddMacros(text);
        const bool binds = !queueOnly && m_server && m_server->client().takesBoundValues();
        m_boundValues = binds ? &bound : nullptr;
        try {
            text = ExpandedStatement(text);
        } catch (...) {
            m_boundValues = nullptr;
            throw;
        }
        m_boundValues = nullptr;
    }
    if (text.size() < kShortestStatement)
        return;
    if (queueOnly) {
        m_sqlQueue.append(text);
        m_queuedRowWrites.push_back(m_writesShownRow);
        return;
    }
    BusyCursorGuard busy(m_server);
    CheckServer();
    bool proceed = true;
    if (OnExecSQL)
        OnExecSQL(*this, text, proceed);
    if (!proceed)
        throw EAbort();
    m_lastSQL = text;
    if (m_server->IntVer() < TMySQLServer::kFirstKeepingSemicolon && text.endsWith(QLatin1Char(';')))
        text.chop(1);
    DrainResult();
    const QByteArray statement = m_server->encode(text);
    checkPacketLimit(statement.size(), kStatementBytes);
    const QString verb = StatementVerb(text);
    if (m_writesShownRow && (verb == QLatin1String("UPDATE") || verb == QLatin1String("DELETE")))
        sendOneRowStatement(statement, bound, verb);
    else
        sendStatement(statement, bound);
}

void TMySQLDatasetBase::sendStatement(const QByteArray& statement, const std::vector<QByteArray>& bound)
{
    if (!bound.empty()) {
        const auto largest = std::max_element(bound.begin(), bound.end(),
                                              [](const QByteArray& a, const QByteArray& b) { return a.size() < b.size(); });
        checkPacketLimit(largest->size(), kValueBytes);
    }
    const WriteOutcome outcome
        = m_server->RunUserWrite(m_handle, statement, std::vector<QByteArrayView>(bound.begin(), bound.end()));
    m_rowsAffected = QString::number(static_cast<qint64>(outcome.affectedRows));
    // Taken from the outcome: reading the warnings ran a statement since.
    m_boundInfo = outcome.info;
    m_lastInsertID
        = m_server->IntVer() < kFirstWithInsertId ? QStringLiteral("0") : QString::number(static_cast<qint64>(outcome.insertId));
    m_serverChanges.add(outcome.changes);
}

// A statement or a bound value past the server's packet limit is not read by it:
// the server drops the connection ("2006 - Server has gone away") or refuses the
// value, and the edit is lost without its reason.
void TMySQLDatasetBase::checkPacketLimit(qsizetype bytes, const QString& what)
{
    // Every server takes at least this much.
    constexpr qsizetype kAlwaysTaken = 1024;
    if (bytes < kAlwaysTaken)
        return;
    MySqlClient& client = m_server->client();
    if (client.realQuery(m_handle, QByteArrayLiteral("select @@max_allowed_packet")) != 0)
        RaiseMySQLError(client, m_handle, {}, m_server->IntVer());
    qint64 limit = 0;
    if (MySqlResult* result = client.useResult(m_handle)) {
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        if (client.fetchRow(result, &values, &lengths) && values[0])
            limit = QByteArray(values[0], qsizetype(lengths[0])).toLongLong();
        client.freeResult(result);
    }
    // A statement's packet holds it and its command byte.
    const qint64 needed = qint64(bytes) + (what == kStatementBytes ? 1 : 0);
    if (limit > 0 && needed > limit)
        throw EDatabaseError(QStringLiteral("The %1 is %2 bytes long, more than the server's packet limit "
                                            "(max_allowed_packet) of %3 bytes: nothing was stored.")
                                 .arg(what)
                                 .arg(qint64(bytes))
                                 .arg(limit));
}

bool TMySQLDatasetBase::ExecScript(const QStringList& lines, bool expand, bool queueOnly)
{
    QStringList statements = lines;
    SplitSQLStatements(statements);
    if (statements.isEmpty())
        return false;
    m_serverChanges = {};
    for (const QString& statement : std::as_const(statements))
        ExecStatement(statement, expand, queueOnly);
    tellServerChanges();
    return true;
}

void TMySQLDatasetBase::FlushSQLQueue()
{
    if (m_sqlQueue.isEmpty())
        return;
    const QStringList queue = m_sqlQueue;
    const std::vector<bool> rowWrites = m_queuedRowWrites;
    m_sqlQueue.clear();
    m_queuedRowWrites.clear();
    m_serverChanges = {};
    // A held-back write of a shown row is kept to that one row as one sent at once is.
    for (qsizetype i = 0; i < queue.size(); ++i) {
        m_writesShownRow = size_t(i) < rowWrites.size() && rowWrites[size_t(i)];
        try {
            ExecStatement(queue[i], false, false);
        } catch (...) {
            m_writesShownRow = false;
            throw;
        }
    }
    m_writesShownRow = false;
    tellServerChanges();
}

// A value stored other than it was sent is told, once per script: the grid shows
// the stored value, and the user learns why it is not what was typed.
void TMySQLDatasetBase::tellServerChanges()
{
    const ServerChanges changes = std::exchange(m_serverChanges, {});
    if (!changes.any())
        return;
    if (OnServerChanges)
        OnServerChanges(changes);
    else if (m_server)
        m_server->services().ui.messageBox(QStringLiteral("Information"), changes.text(), platform::MsgIcon::Warning);
}

QString TMySQLDatasetBase::RowNotFoundText()
{
    return QStringLiteral("The row was not found: another user may have changed or deleted it.");
}

// The record steps' own statements, checked for the row they were meant for.
bool TMySQLDatasetBase::execRecordStep(const QStringList& templateLines)
{
    // A memory table's rows live only here.
    if (m_local)
        return true;
    if (const QString& refusal = WriteRefusal(); !refusal.isEmpty())
        throw EDatabaseError(refusal);
    m_writesShownRow = true;
    m_alikeRows = 0;
    bool sent = false;
    try {
        sent = ExecScript(templateLines, m_macrosEnabled, m_cachedUpdates);
        m_writesShownRow = false;
    } catch (...) {
        m_writesShownRow = false;
        throw;
    }
    // Rows alike in every byte are one value many times: any of them is the one shown.
    if (sent && m_alikeRows > 1 && m_server) {
        const bool deleted = &templateLines == &m_sqlDelete;
        m_server->services().ui.messageBox(QStringLiteral("Information"),
                                           QStringLiteral("%1 rows of %2 are alike in every column; one of them was %3.")
                                               .arg(m_alikeRows)
                                               .arg(GetMacroValue(QStringLiteral("$TABLENAME")),
                                                    deleted ? QStringLiteral("deleted") : QStringLiteral("changed")),
                                           platform::MsgIcon::Information);
    }
    m_alikeRows = 0;
    return sent;
}

// --- Modified marks -------------------------------------------------------------------

// Key columns by whole name: "id" is no key because "uid" is one.
bool TMySQLDatasetBase::isKeyColumn(const TFieldInfo& info) const
{
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    const QStringList keys = (m_primaryFields + QLatin1Char(',') + m_fieldName).split(separators);
    for (const QString& key : keys)
        if (!key.trimmed().isEmpty() && key.trimmed().compare(info.FieldName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TMySQLDatasetBase::HasModifiedNonKeyFields() const
{
    for (const auto& info : m_fieldInfos)
        if (info->Modified && !isKeyColumn(*info))
            return true;
    return false;
}

void TMySQLDatasetBase::clearModified()
{
    for (const auto& info : m_fieldInfos)
        info->Modified = false;
}

// --- Record steps ---------------------------------------------------------------------

void TMySQLDatasetBase::InternalInitRecord(TRecordBuffer& buffer)
{
    std::vector<std::optional<QByteArray>> values(static_cast<size_t>(FieldInfoCount()));
    for (int i = 0; i < FieldInfoCount(); ++i) {
        TFieldInfo& info = *m_fieldInfos[size_t(i)];
        if (info.Flags & mysqlflag::kBlob) {
            info.Modified = false;
            continue;
        }
        // A column without a default starts as the empty text; one whose default is
        // the empty text keeps it, and both are written only when marked. One left
        // to the server shows no value until the row is read back.
        info.Modified = !info.DefaultValue.isNull();
        if (info.Modified)
            values[size_t(i)] = info.DefaultValue;
        else if (!info.ServerDefault)
            values[size_t(i)] = QByteArray("");
    }
    static_cast<TRecInfo&>(buffer).setRow(RowBlock::fromValues(values));
}

void TMySQLDatasetBase::InternalInsert()
{
    for (const auto& info : m_fieldInfos)
        if (isKeyColumn(*info))
            info->Modified = true;
}

void TMySQLDatasetBase::InternalPost()
{
    if (State() == dsEdit) {
        // Only what the user changed is written: a column written back from what the
        // grid showed would undo what was stored since (another grid row of the same
        // stored row, another user). Nothing changed, nothing is sent.
        const bool anyModified
            = std::any_of(m_fieldInfos.begin(), m_fieldInfos.end(), [](const auto& info) { return info->Modified; });
        auto* buffer = static_cast<TRecInfo*>(ActiveBuffer());
        const QString keyNotKnown
            = anyModified && buffer && m_oldRecord ? rowKeyNotKnown(buffer->row(), m_oldRecord->view()) : QString();
        if (anyModified && buffer)
            recheckMomentsInWrittenZone(buffer->row());
        // No statement: nothing was written, so the stored row stays as it was.
        if (anyModified && execRecordStep(m_sqlUpdate)) {
            if (m_resultType == rtIncremental) {
                Requery();
            } else if (buffer && m_currentIndex >= 0 && m_currentIndex < StoredRowCount()) {
                // Values a stream still holds back reach the stored row with the post.
                const RowBlock shown = shownAfterWrite(buffer->row(), keyNotKnown);
                Records().replace(size_t(m_currentIndex), shown.view());
                if (m_oldRecord)
                    showWrittenInAlikeRows(m_oldRecord->view(), &shown);
            }
        }
    } else if (State() == dsInsert) {
        auto* buffer = static_cast<TRecInfo*>(ActiveBuffer());
        if (buffer)
            InternalAddRecord(*buffer);
    }
    m_oldRecord.reset();
    clearModified();
}

void TMySQLDatasetBase::InternalAddRecord(TRecInfo& buffer)
{
    if (!HasModifiedNonKeyFields()) {
        // Every column goes but one whose default the server keeps and nothing was
        // typed into: a typed key is written even over such a default.
        for (const auto& info : m_fieldInfos)
            if (!info->ServerDefault)
                info->Modified = true;
    }
    const QString keyNotKnown = rowKeyNotKnown(buffer.row(), std::nullopt);
    recheckMomentsInWrittenZone(buffer.row());
    if (!execRecordStep(m_sqlInsert))
        return;
    if (m_resultType == rtIncremental) {
        Requery();
        return;
    }
    const RowView source = buffer.row();
    std::vector<std::optional<QByteArray>> values(static_cast<size_t>(FieldInfoCount()));
    for (int i = 0; i < FieldInfoCount(); ++i) {
        TFieldInfo& info = *m_fieldInfos[size_t(i)];
        const std::optional<QByteArrayView> value = source.valueOrNull(i);
        // An empty TEXT or BLOB written is '', not NULL.
        if (!value || !info.Modified)
            continue;
        if (!(info.Flags & mysqlflag::kAutoIncrement))
            values[size_t(i)] = value->toByteArray();
        info.Modified = false;
    }
    // The new row is found by the id the server gave it, typed or not. A queued
    // insert has no id yet: the row shows it once the queue is sent and the rows
    // are read again, never the id of an earlier insert.
    for (int i = 0; i < FieldInfoCount(); ++i)
        if ((m_fieldInfos[size_t(i)]->Flags & mysqlflag::kAutoIncrement) && !m_cachedUpdates
            && m_lastInsertID != QLatin1String("0"))
            values[size_t(i)] = m_lastInsertID.toLatin1();
    const RowBlock row = shownAfterWrite(RowBlock::fromValues(values).view(), keyNotKnown);
    if (m_currentIndex < 0 || m_currentIndex >= StoredRowCount()) {
        Records().append(row.view());
        m_currentIndex = StoredRowCount() - 1;
    } else {
        Records().insert(size_t(m_currentIndex), row.view());
    }
}

// A result may show one stored row more than once (a join repeats it for each row
// it meets): once that row was written, every grid row showing it shows what the
// table now holds, or goes with it when it was deleted, so that no later write
// starts from values the table no longer holds. Rows are the same stored row when
// they hold the same bytes in every column of the table; a table without a key may
// hold rows alike that are other rows, and those are left as they are.
void TMySQLDatasetBase::showWrittenInAlikeRows(RowView before, const RowBlock* after)
{
    if (m_local || m_cachedUpdates || !m_server || rowTarget().key.empty())
        return;
    std::vector<int> tableColumns;
    for (int i = 0; i < FieldInfoCount(); ++i)
        if (const TFieldInfo& info = *m_fieldInfos[size_t(i)]; !info.OrgTable.isEmpty() && !IsWorkTable(info.OrgTable))
            tableColumns.push_back(i);
    const auto sameStoredRow = [&](RowView row) {
        return std::all_of(tableColumns.begin(), tableColumns.end(),
                           [&](int i) { return row.valueOrNull(i) == before.valueOrNull(i); });
    };
    for (qint64 index = 0; index < StoredRowCount(); ++index) {
        if ((after && index == m_currentIndex) || !sameStoredRow(Records().at(size_t(index))))
            continue;
        if (!after) {
            Records().remove(size_t(index));
            if (index < m_currentIndex)
                --m_currentIndex;
            --index;
            continue;
        }
        // An expression of the result keeps what that grid row showed.
        RowBlock shown(Records().at(size_t(index)));
        for (const int i : tableColumns)
            shown = shown.withValue(i, after->view().valueOrNull(i));
        Records().replace(size_t(index), shown.view());
    }
}

// A written row is read back by its key: the id the server gave a new row's
// AUTO_INCREMENT column, or the key as typed. A trigger may store the row under
// another key, and the typed one may then name a row that was there before: the
// row the user would then see, edit and delete would be that one. A typed key
// another row already holds cannot be the written row's once the write succeeds;
// why, when so. `old`: the row's key before an edit, which is its own.
QString TMySQLDatasetBase::rowKeyNotKnown(RowView typed, std::optional<RowView> old)
{
    if (m_local || m_cachedUpdates || !m_server)
        return {};
    const RowTarget& target = rowTarget();
    if (!target.refusal.isEmpty() || target.key.empty())
        return {};
    // An edit that leaves the key is read back by it.
    if (old
        && std::none_of(target.key.begin(), target.key.end(), [&](int column) { return m_fieldInfos[size_t(column)]->Modified; }))
        return {};
    // A new row by the id the server gave it: a key of that id alone names the
    // stored row, and so does one whose id the server made (no other row holds a
    // new one). An id typed beside other key columns leaves those as typed, which a
    // trigger may have changed while another row holds them.
    const auto isAutoIncrement
        = [&](int column) { return (m_fieldInfos[size_t(column)]->Flags & mysqlflag::kAutoIncrement) != 0; };
    const auto idMadeByServer = [&](int column) {
        const std::optional<QByteArrayView> value = typed.valueOrNull(column);
        return isAutoIncrement(column) && (!value || value->isEmpty());
    };
    if (!old
        && (std::all_of(target.key.begin(), target.key.end(), isAutoIncrement)
            || std::any_of(target.key.begin(), target.key.end(), idMadeByServer)))
        return {};
    qint64 holding = 0;
    try {
        QString condition = keyCondition(typed);
        // A key changed only where its collation sees no change names the row itself.
        if (old)
            condition = QLatin1Char('(') + condition + QStringLiteral(") AND NOT (") + keyCondition(*old) + QLatin1Char(')');
        holding = countRows(target.table, condition, {});
    } catch (const EDatabaseError&) {
        // A key the server cannot look up now is judged by the insert itself.
        return {};
    }
    if (holding == 0)
        return {};
    return QStringLiteral("another row of %1 already held the key it was typed with, so the table stored it under "
                          "another key (a trigger may have changed it)")
        .arg(target.plainName);
}

void TMySQLDatasetBase::InternalDelete()
{
    if (!execRecordStep(m_sqlDelete))
        return;
    if (m_resultType == rtIncremental) {
        Requery();
        return;
    }
    if (m_currentIndex >= 0 && m_currentIndex < StoredRowCount()) {
        const RowBlock deleted(Records().at(size_t(m_currentIndex)));
        Records().remove(size_t(m_currentIndex));
        showWrittenInAlikeRows(deleted.view(), nullptr);
    }
    if (m_currentIndex > StoredRowCount() - 1)
        m_currentIndex = StoredRowCount() - 1;
    if (m_currentIndex < 0)
        m_currentIndex = 0;
}

// --- Searches -------------------------------------------------------------------------

bool TMySQLDatasetBase::LocateRecord(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    if (IsEmpty())
        return false;
    const std::vector<TField*> fields = GetFieldList(keyFields);
    if (recordMatches(fields, keyValues, options))
        return true;
    ControlsOff disabled(*this);
    const TBookmark start = GetBookmark();
    for (First(); !Eof(); Next())
        if (recordMatches(fields, keyValues, options))
            return true;
    GotoBookmark(start);
    return false;
}

bool TMySQLDatasetBase::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    First();
    return LocateRecord(keyFields, keyValues, options);
}

QVariant TMySQLDatasetBase::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    if (!LocateRecord(keyFields, keyValues, 0))
        return {};
    const std::vector<TField*> fields = GetFieldList(resultFields);
    if (fields.size() == 1)
        return fields.front()->Value();
    QVariantList values;
    for (TField* field : fields)
        values << field->Value();
    return values;
}

bool SearchRecord(TDataSet& dataset, const QString& keyFields, const QVariant& keyValues, TField*& foundField, int flags,
                  TLocateOptions options)
{
    dataset.CheckBrowseMode();
    foundField = nullptr;
    if (dataset.IsEmpty())
        return false;
    const std::vector<TField*> fields = dataset.GetFieldList(keyFields);
    const bool forward = flags & sfForward;
    const bool backward = flags & sfBackward;

    const auto test = [&] {
        if (fields.size() == 1)
            return fieldMatches(fields.front(), keyText(keyValues), options);
        bool all = true;
        bool any = false;
        for (size_t i = 0; i < fields.size(); ++i) {
            const QVariant key = (flags & sfOneValueForAll) ? keyValues : keyElement(keyValues, int(i));
            const bool hit = fieldMatches(fields[i], keyText(key), options);
            if (hit && !foundField)
                foundField = fields[i];
            all = all && hit;
            any = any || hit;
        }
        const bool matched = (flags & sfAllFields) ? all : any;
        if (!matched)
            foundField = nullptr;
        return matched;
    };

    ControlsOff disabled(dataset);
    const TBookmark start = dataset.GetBookmark();
    if (flags & sfFirst)
        dataset.First();
    if (flags & sfLast)
        dataset.Last();
    for (;;) {
        if ((!forward || dataset.Eof()) && (!backward || dataset.Bof()))
            break;
        if (test())
            return true;
        if (forward)
            dataset.Next();
        else if (backward)
            dataset.Prior();
    }
    dataset.GotoBookmark(start);
    return false;
}

} // namespace mysqlaccess
