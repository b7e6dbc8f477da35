// A shown row read back after its write. Out of strict mode the server cuts a text
// to its column and clamps a number; a default, a trigger or ON UPDATE fills in
// what was not typed; a new row's key comes from AUTO_INCREMENT. The grid shows
// what the table holds, never what was typed.
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlfields.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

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
    const QString sql = QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") + target.table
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
    qint64 found = 0;
    while (client.fetchRow(guard.result, &values, &lengths)) {
        if (++found > 1)
            continue;
        for (size_t i = 0; i < m_fieldInfos.size(); ++i) {
            const TFieldInfo& info = *m_fieldInfos[i];
            if (info.OrgTable.isEmpty() || IsWorkTable(info.OrgTable)) {
                if (const std::optional<QByteArrayView> value = written.valueOrNull(int(i)))
                    row[i] = value->toByteArray();
            } else if (values[i]) {
                row[i] = QByteArray(values[i], qsizetype(lengths[i]));
            }
        }
    }
    if (found == 0)
        return {std::nullopt,
                QStringLiteral("no row of %1 holds the key it was written with (a trigger or the server "
                               "may have changed it)")
                    .arg(target.plainName)};
    if (found > 1 && !target.key.empty())
        return {std::nullopt, QStringLiteral("more than one row of %1 matches its key").arg(target.plainName)};
    return {RowBlock::fromValues(row), {}};
}

RowBlock TMySQLDatasetBase::shownAfterWrite(RowView written)
{
    // A held-back write has not reached the table yet; a memory table's row is its own.
    if (m_local || m_cachedUpdates || !m_server)
        return RowBlock(written);
    StoredRow stored = storedRow(written);
    if (stored.row)
        return std::move(*stored.row);
    if (OnRowNotReadBack) {
        OnRowNotReadBack(stored.reason);
        return RowBlock(written);
    }
    m_server->services().ui.messageBox(QStringLiteral("Information"),
                                       QStringLiteral("The row was written, but it cannot be read back: %1. The grid "
                                                      "shows it as it was typed, which may not be what is stored; "
                                                      "refresh to see the table as it is.")
                                           .arg(stored.reason),
                                       platform::MsgIcon::Warning);
    return RowBlock(written);
}

} // namespace mysqlaccess
