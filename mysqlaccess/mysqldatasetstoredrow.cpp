// A shown row read back after its write. Out of strict mode the server cuts a text
// to its column and clamps a number; a default, a trigger or ON UPDATE fills in
// what was not typed; a new row's key comes from AUTO_INCREMENT. The grid shows
// what the table holds, never what was typed.
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <algorithm>

namespace mysqlaccess {

TMySQLDatasetBase::StoredRow TMySQLDatasetBase::storedRow(RowView written)
{
    const RowTarget& target = rowTarget();
    if (!target.refusal.isEmpty() || target.table.isEmpty())
        return {std::nullopt, target.refusal};
    // The key as written names the row now; a row without a key is named by all
    // its values, of which any row alike is the same.
    const QString condition = target.key.empty() ? exactRowCondition(written).condition : keyCondition(written);
    if (condition.isEmpty())
        return {std::nullopt, QStringLiteral("the row holds nothing to find it by")};
    qint64 found = 0;
    StoredRow stored = readStoredRow(condition, written, found);
    if (!stored.reason.isEmpty())
        return stored;
    if (found == 0) {
        // A key column the server fills itself (a versioned table's row_end, a
        // generated column) is never written, so the key as written is not the row's.
        for (const int column : target.key)
            if (const TFieldInfo& info = *m_fieldInfos[size_t(column)]; info.Generated)
                return {std::nullopt,
                        QStringLiteral("its key holds %1, whose value the server sets itself (a generated column, or "
                                       "the row end of a system-versioned table), so no row of %2 holds the key as "
                                       "it was written")
                            .arg(info.FieldName, target.plainName)};
        return {std::nullopt,
                QStringLiteral("no row of %1 holds the key it was written with (a trigger or the server "
                               "may have changed it)")
                    .arg(target.plainName)};
    }
    if (found > 1 && !target.key.empty())
        return {std::nullopt, QStringLiteral("more than one row of %1 matches its key").arg(target.plainName)};
    return stored;
}

TMySQLDatasetBase::StoredRow TMySQLDatasetBase::readStoredRow(const QString& condition, RowView shown, qint64& found)
{
    found = 0;
    QStringList columns;
    for (const auto& info : m_fieldInfos) {
        if (info->OrgTable.isEmpty() || IsWorkTable(info->OrgTable)) {
            columns << QStringLiteral("NULL"); // an expression keeps what it showed
            continue;
        }
        const QString name = writtenName(*info);
        // As the result read it: the FLOAT as its exact double.
        columns << (info->FloatAsDouble ? QLatin1Char('(') + name + QStringLiteral("*1e0)") : name);
    }
    const QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") + rowTarget().table
        + QStringLiteral(" where ") + condition + QStringLiteral(" limit 2");
    MySqlClient& client = m_server->client();
    DrainResult();
    if (client.realQuery(m_handle, m_server->encode(sql)) != 0)
        return {std::nullopt,
                QStringLiteral("%1 - %2").arg(client.errNo(m_handle)).arg(m_server->decode(client.error(m_handle)))};
    const ResultGuard guard{client, client.useResult(m_handle)};
    if (!guard.result)
        return {std::nullopt,
                QStringLiteral("%1 - %2").arg(client.errNo(m_handle)).arg(m_server->decode(client.error(m_handle)))};
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    std::vector<std::optional<QByteArray>> row(m_fieldInfos.size());
    while (client.fetchRow(guard.result, &values, &lengths)) {
        if (++found > 1)
            continue;
        for (size_t i = 0; i < m_fieldInfos.size(); ++i) {
            const TFieldInfo& info = *m_fieldInfos[i];
            if (info.OrgTable.isEmpty() || IsWorkTable(info.OrgTable)) {
                if (const std::optional<QByteArrayView> value = shown.valueOrNull(int(i)))
                    row[i] = value->toByteArray();
            } else if (values[i]) {
                row[i] = QByteArray(values[i], qsizetype(lengths[i]));
            }
        }
    }
    if (found == 0)
        return {};
    return {RowBlock::fromValues(row), {}};
}

// A write starts from the row as it was read: one another user (or this one, in
// another window) changed since would lose that change to values the user never
// saw, so the row is read again and compared, column by column of its table.
void TMySQLDatasetBase::refuseChangedSinceRead(const QString& condition, RowView old)
{
    qint64 found = 0;
    const StoredRow stored = readStoredRow(condition, old, found);
    if (!stored.reason.isEmpty())
        throw EDatabaseError(stored.reason);
    if (!stored.row)
        throw EDatabaseError(RowNotFoundText());
    const RowView now = stored.row->view();
    QStringList changed;
    for (int i = 0; i < FieldInfoCount(); ++i) {
        const TFieldInfo& info = *m_fieldInfos[size_t(i)];
        if (!info.OrgTable.isEmpty() && !IsWorkTable(info.OrgTable) && now.valueOrNull(i) != old.valueOrNull(i))
            changed << info.FieldName;
    }
    if (!changed.isEmpty())
        throw EDatabaseError(QStringLiteral("The row was changed since it was read (%1 now holds another value): nothing "
                                            "was written. Refresh to see the row as it is stored.")
                                 .arg(changed.join(QStringLiteral(", "))));
}

RowBlock TMySQLDatasetBase::shownAfterWrite(RowView written, const QString& notKnown)
{
    // A held-back write has not reached the table yet; a memory table's row is its own.
    if (m_local || m_cachedUpdates || !m_server)
        return RowBlock(written);
    StoredRow stored;
    if (notKnown.isEmpty())
        stored = storedRow(written);
    else
        stored.reason = notKnown;
    if (stored.row)
        return std::move(*stored.row);
    // Its key may name another row of the table now: no write is aimed by it until
    // the rows are read again. A row without a key is named by all its values,
    // which no other row holds but one alike.
    if (!rowTarget().key.empty())
        m_rowsShownAsTyped.emplace_back(written);
    if (OnRowNotReadBack) {
        OnRowNotReadBack(stored.reason);
        return RowBlock(written);
    }
    m_server->services().ui.messageBox(QStringLiteral("Information"),
                                       QStringLiteral("The row was written, but it cannot be read back: %1. The grid "
                                                      "shows it as it was typed, which may not be what is stored, and "
                                                      "it cannot be changed or deleted until the rows are read again: "
                                                      "refresh to see the table as it is.")
                                           .arg(stored.reason),
                                       platform::MsgIcon::Warning);
    return RowBlock(written);
}

void TMySQLDatasetBase::refuseRowShownAsTyped(RowView old) const
{
    // By the table's columns: another grid row of the same stored row (a join
    // repeats it) shows the typed values too, beside expressions of its own.
    const auto same = [&](const RowBlock& typed) {
        const RowView view = typed.view();
        if (view.count() != old.count())
            return false;
        for (int i = 0; i < old.count(); ++i) {
            const TFieldInfo& info = *m_fieldInfos[size_t(i)];
            if (!info.OrgTable.isEmpty() && !IsWorkTable(info.OrgTable) && view.valueOrNull(i) != old.valueOrNull(i))
                return false;
        }
        return true;
    };
    if (std::any_of(m_rowsShownAsTyped.begin(), m_rowsShownAsTyped.end(), same))
        throw EDatabaseError(QStringLiteral("The row is shown as it was typed, not as the table holds it (it could not "
                                            "be read back after its write), so its key may name another row: nothing "
                                            "was written. Refresh to read the rows again first."));
}

} // namespace mysqlaccess
