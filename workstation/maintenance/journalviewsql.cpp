#include "workstation/maintenance/journalviewsql.h"

#include "platform/codepage.h"
#include "workstation/core/db/sqlliterals.h"

#include <algorithm>

namespace workstation {

QString journalModulesSql(const QString& mainDatabase)
{
    return QStringLiteral("select id, name from ") + quoteIdentifier(mainDatabase)
        + QStringLiteral(".modules where (run = 1) or (id=1)");
}

QString journalRecordTypesSql(const QString& journalDatabase)
{
    return QStringLiteral("select * from ") + quoteIdentifier(journalDatabase) + QStringLiteral(".protocol_record_types");
}

QString journalDayListSql(const QString& journalDatabase)
{
    return QStringLiteral("show tables from ") + quoteIdentifier(journalDatabase) + QStringLiteral(" like '")
        + QLatin1String(kDayTablePrefix) + QStringLiteral("2%'");
}

std::optional<QByteArray> journalTextBytes(const QString& text)
{
    QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    if (platform::toUnicode(bytes, platform::CodePage::Cp1251) != text)
        return std::nullopt;
    return bytes;
}

QString journalFilterSql(const JournalFilter& filter)
{
    QString sql;
    for (int i = 0; i < filter.moduleIds.size(); ++i) {
        sql += i == 0 ? QStringLiteral(" where (") : QStringLiteral(" or ");
        sql += QStringLiteral("module_id=") + QString::number(filter.moduleIds[i]);
    }
    if (!filter.moduleIds.isEmpty())
        sql += QLatin1Char(')');
    if (!filter.text.isEmpty()) {
        sql += sql.isEmpty() ? QStringLiteral(" where (") : QStringLiteral(" and (");
        const QString text = escapeLikeText(filter.text);
        if (!journalTextBytes(filter.text))
            return sql + QStringLiteral("false)");
        switch (filter.position) {
        case TextPosition::Anywhere:
            sql += QStringLiteral("content like '%") + text + QStringLiteral("%'");
            break;
        case TextPosition::AtStart:
            sql += QStringLiteral("content like '") + text + QStringLiteral("%'");
            break;
        case TextPosition::AtEnd:
            sql += QStringLiteral("content like '%") + text + QStringLiteral("'");
            break;
        }
        sql += QLatin1Char(')');
    }
    return sql;
}

namespace {

// One day's rows as the viewer shows them, under the condition `where`.
QString daySelectSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, const QString& where)
{
    const QString table = quoteIdentifier(day);
    return QStringLiteral("select ") + table
        + QStringLiteral(".*, modules.name as module_name\r"
                         ", protocol_record_types.name as record_name\r"
                         ", protocol_record_types.color as record_color\r"
                         ",date_format(moscow_time, '%d.%m.%Y') as date_in_time\r"
                         ",concat(date_format(moscow_time, '%T'),'.',moscow_mil_seconds) as time_in_time\r"
                         ",SUBSTRING(content,1,255) as short_content\r  from ")
        + quoteIdentifier(journalDatabase) + QLatin1Char('.') + table + QStringLiteral("\r left join ")
        + quoteIdentifier(mainDatabase) + QStringLiteral(".modules ON modules.id = ") + table
        + QStringLiteral(".module_id\r left join ") + quoteIdentifier(journalDatabase)
        + QStringLiteral(".protocol_record_types ON protocol_record_types.id = ") + table + QStringLiteral(".record_type\r")
        + where;
}

// The filter's condition and the day's rows up to `maxId`.
QString dayWhereSql(const JournalFilter& filter, const QString& table, qint64 maxId)
{
    const QString where = journalFilterSql(filter);
    const QString upTo = table + QStringLiteral(".id <= ") + QString::number(maxId);
    return where.isEmpty() ? QStringLiteral(" where ") + upTo : where + QStringLiteral(" and ") + upTo;
}

// UTC order; the id parts stamps of one millisecond as they were stored.
QString dayOrderSql(const QString& table)
{
    return QStringLiteral(" order by grinv_time, grinv_mil_seconds, ") + table + QStringLiteral(".id");
}

} // namespace

QString journalDayCountsSql(const QString& journalDatabase, const QStringList& days, const QList<qint64>& afterIds,
                            const JournalFilter& filter)
{
    const QString where = journalFilterSql(filter);
    QStringList parts;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const QString table = quoteIdentifier(journalDatabase) + QLatin1Char('.') + quoteIdentifier(days.at(i));
        // Without a condition a MyISAM day table knows its count and highest id at once;
        // the rows above the stored id are a range of its key.
        const QString above = (where.isEmpty() ? QStringLiteral(" where ") : where + QStringLiteral(" and "))
            + QStringLiteral("id > ") + QString::number(std::max<qint64>(afterIds.value(i), 0));
        // A row's stamp tells the row that had the stored id from one stored anew under it.
        const QString stamp = QStringLiteral("(select concat(grinv_time, '.', grinv_mil_seconds) from ") + table;
        const qint64 afterId = std::max<qint64>(afterIds.value(i), 0);
        // Without a stored id every row stands above it: no second pass over the key,
        // and no row has id 0.
        const QString aboveCount = afterId == 0 ? QStringLiteral("count(*)")
                                                : QStringLiteral("(select count(*) from ") + table + above + QLatin1Char(')');
        const QString afterStamp = afterId == 0
            ? QStringLiteral("null")
            : stamp + QStringLiteral(" where id = ") + QString::number(afterId) + QLatin1Char(')');
        parts << QStringLiteral("select ") + QString::number(i) + QStringLiteral(" as day, count(*), ifnull(max(id),0), ")
                + aboveCount + QStringLiteral(", ") + afterStamp + QStringLiteral(", ") + stamp + where
                + QStringLiteral(" order by id desc limit 1) from ") + table + where;
    }
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by day");
}

QString journalRowPlaceSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           qint64 id)
{
    const QString table = quoteIdentifier(day);
    const QString from = quoteIdentifier(journalDatabase) + QLatin1Char('.') + table;
    const QString where = dayWhereSql(filter, table, maxId);
    const QString idText = QString::number(id);
    return QStringLiteral("select (select count(*) from ") + from + where
        + QStringLiteral(" and (grinv_time, grinv_mil_seconds, id) < (select grinv_time, grinv_mil_seconds, id from ") + from
        + QStringLiteral(" where id = ") + idText + QStringLiteral(")), (select count(*) from ") + from + where
        + QStringLiteral(" and id = ") + idText + QLatin1Char(')');
}

QString journalPageSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, qint64 maxId,
                       const JournalFilter& filter, int offset, int rows, int count)
{
    const QString table = quoteIdentifier(day);
    // The page's ids are found on the order's index alone, walked from the nearer end
    // of the day, so no page sorts the day or steps over more than half of it; only
    // the page's own rows are read and sorted.
    const int take = std::clamp(count - offset, 0, rows);
    const int fromEnd = count - offset - take;
    const bool backwards = take > 0 && fromEnd < offset;
    const QString order = backwards ? QStringLiteral(" order by grinv_time desc, grinv_mil_seconds desc, id desc")
                                    : QStringLiteral(" order by grinv_time, grinv_mil_seconds, id");
    const QString ids = QStringLiteral("(select id from ") + quoteIdentifier(journalDatabase) + QLatin1Char('.') + table
        + dayWhereSql(filter, table, maxId) + order + QStringLiteral(" limit ") + QString::number(backwards ? take : rows)
        + QStringLiteral(" offset ") + QString::number(backwards ? fromEnd : offset) + QStringLiteral(") as page_ids");
    return daySelectSql(mainDatabase, journalDatabase, day,
                        QStringLiteral(" join ") + ids + QStringLiteral(" on page_ids.id = ") + table + QStringLiteral(".id\r"))
        + dayOrderSql(table);
}

QString journalFindSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter, int after,
                       int last, const QString& textBytes)
{
    const QString table = quoteIdentifier(day);
    return QStringLiteral("select n from (select row_number() over (") + dayOrderSql(table).mid(1)
        + QStringLiteral(") as n, content from ") + quoteIdentifier(journalDatabase) + QLatin1Char('.') + table
        + dayWhereSql(filter, table, maxId) + QStringLiteral(") as d where n > ") + QString::number(after)
        + QStringLiteral(" and n <= ") + QString::number(last) + QStringLiteral(" and locate(") + textBytes
        + QStringLiteral(", cast(content as binary)) > 0 order by n limit 1");
}

QString journalViewSql(const QString& mainDatabase, const QString& journalDatabase, const QStringList& days,
                       const JournalFilter& filter)
{
    if (days.isEmpty())
        return {};
    const QString where = journalFilterSql(filter);
    QStringList parts;
    for (const QString& day : days)
        parts << QLatin1Char('(') + daySelectSql(mainDatabase, journalDatabase, day, where) + QLatin1Char(')');
    return parts.join(QStringLiteral("\runion all\r")) + QStringLiteral(" order by grinv_time, grinv_mil_seconds");
}

} // namespace workstation
