/*
 * Builds the SQL text the journal viewer sends: the module, record-type and day-table lists, the
 * filter condition shared by the day queries, and the queries behind a paged view of day tables.
 * The paging queries read one day table in the order grinv_time, grinv_mil_seconds, id, capped at
 * a given highest id, so rows stored after that id do not move pages until the day is counted
 * again. JournalKey marks a row's place in that order, and journalKeySql turns it into the range
 * condition used by the page, place, added-before and find-step queries. Names go through
 * quoteIdentifier and literals through the escaping helpers.
 */
#include "workstation/maintenance/journalviewsql.h"

#include "platform/codepage.h"
#include "workstation/core/db/sqlliterals.h"

#include <algorithm>

namespace workstation {

QString journalModulesSql(const QString& mainDatabase)
{
    // Lists modules with run = 1, plus id 1 whatever its run flag.
    return QStringLiteral("select id, name from ") + quoteIdentifier(mainDatabase)
        + QStringLiteral(".modules where (run = 1) or (id=1)");
}

QString journalRecordTypesSql(const QString& journalDatabase)
{
    return QStringLiteral("select * from ") + quoteIdentifier(journalDatabase) + QStringLiteral(".protocol_record_types");
}

QString journalDayListSql(const QString& journalDatabase)
{
    // Lists only table names that begin with the prefix followed by the character 2.
    return QStringLiteral("show tables from ") + quoteIdentifier(journalDatabase) + QStringLiteral(" like '")
        + QLatin1String(kDayTablePrefix) + QStringLiteral("2%'");
}

std::optional<QByteArray> journalTextBytes(const QString& text)
{
    // Round trip through CP1251: a character the code page lacks does not come back equal, so the
    // whole text is refused.
    QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    if (platform::toUnicode(bytes, platform::CodePage::Cp1251) != text)
        return std::nullopt;
    return bytes;
}

QString journalFilterSql(const JournalFilter& filter)
{
    QString sql;
    // Module ids are ORed inside one bracket: ids 3 and 5 give " where (module_id=3 or
    // module_id=5)". An empty list adds nothing, so every module passes.
    for (int i = 0; i < filter.moduleIds.size(); ++i) {
        sql += i == 0 ? QStringLiteral(" where (") : QStringLiteral(" or ");
        sql += QStringLiteral("module_id=") + QString::number(filter.moduleIds[i]);
    }
    if (!filter.moduleIds.isEmpty())
        sql += QLatin1Char(')');
    if (!filter.text.isEmpty()) {
        // The text condition is ANDed after the modules' bracket, or it opens the where clause
        // when there are no modules.
        sql += sql.isEmpty() ? QStringLiteral(" where (") : QStringLiteral(" and (");
        const QString text = escapeLikeText(filter.text);
        // Closes the bracket with false, so the query stays well formed and matches no row.
        if (!journalTextBytes(filter.text))
            return sql + QStringLiteral("false)");
        // For the text abc: Anywhere gives content like '%abc%', AtStart gives 'abc%', and AtEnd
        // gives '%abc'.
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
    // Left joins keep rows whose module or record type has no entry, with null names. Date and
    // time are formatted from moscow_time, with the milliseconds appended, and short_content is
    // the first 255 characters of the content.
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
    // The id cap is always present. Without a filter it opens the where clause; otherwise it is
    // ANDed after the filter's bracket, as in " where (module_id=3) and <table>.id <= 900".
    return where.isEmpty() ? QStringLiteral(" where ") + upTo : where + QStringLiteral(" and ") + upTo;
}

// UTC order; the id parts stamps of one millisecond as they were stored.
QString dayOrderSql(const QString& table)
{
    // These three columns are the same ones JournalKey holds, so pages and keys agree on each
    // row's place.
    return QStringLiteral(" order by grinv_time, grinv_mil_seconds, ") + table + QStringLiteral(".id");
}

} // namespace

QString journalDayCountsSql(const QString& journalDatabase, const QStringList& days, const QList<qint64>& afterIds,
                            const JournalFilter& filter)
{
    // The same filter text is reused for the count, the count above the stored id and the newest
    // row's stamp, so all three count the same rows.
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
        // A missing entry in afterIds, or a negative one, counts as 0.
        const qint64 afterId = std::max<qint64>(afterIds.value(i), 0);
        // Without a stored id every row stands above it: no second pass over the key,
        // and no row has id 0.
        const QString aboveCount = afterId == 0 ? QStringLiteral("count(*)")
                                                : QStringLiteral("(select count(*) from ") + table + above + QLatin1Char(')');
        const QString afterStamp = afterId == 0
            ? QStringLiteral("null")
            : stamp + QStringLiteral(" where id = ") + QString::number(afterId) + QLatin1Char(')');
        // Columns, in order: the day's index, the filtered count, the highest filtered id or 0 on
        // an empty day, the count above afterId, that row's stamp (null without one), and the
        // stamp of the highest filtered id.
        parts << QStringLiteral("select ") + QString::number(i) + QStringLiteral(" as day, count(*), ifnull(max(id),0), ")
                + aboveCount + QStringLiteral(", ") + afterStamp + QStringLiteral(", ") + stamp + where
                + QStringLiteral(" order by id desc limit 1) from ") + table + where;
    }
    // The union is ordered by the index column, so results come back in list order. No days gives
    // an empty string rather than a query.
    return parts.isEmpty() ? QString() : parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by day");
}

// The comparisons are strict, so the key's own row is never included. Key time t, ms 5 and id 42
// after it give " and (grinv_time > 't' or (grinv_time = 't' and (grinv_mil_seconds > '5' or
// (grinv_mil_seconds = '5' and <table>.id > 42))))".
QString journalKeySql(const QString& table, const JournalKey& key, bool before)
{
    // Spelt out column by column: the index's range serves this form, not a row
    // comparison.
    const QString op = before ? QStringLiteral(" < ") : QStringLiteral(" > ");
    const QString time = QLatin1Char('\'') + escapeSqlText(key.time) + QLatin1Char('\'');
    const QString ms = QLatin1Char('\'') + escapeSqlText(key.ms) + QLatin1Char('\'');
    return QStringLiteral(" and (grinv_time") + op + time + QStringLiteral(" or (grinv_time = ") + time
        + QStringLiteral(" and (grinv_mil_seconds") + op + ms + QStringLiteral(" or (grinv_mil_seconds = ") + ms
        + QStringLiteral(" and ") + table + QStringLiteral(".id") + op + QString::number(key.id) + QStringLiteral("))))");
}

JournalSeek journalEndSeek(int offset, int rows, int count)
{
    // take is the rows left from offset, capped at rows and never negative; fromEnd is how many
    // rows lie after that page.
    const int take = std::clamp(count - offset, 0, rows);
    const int fromEnd = count - offset - take;
    // With count 1000, offset 900 and rows 50, fromEnd is 50 < 900, so the seek reads backwards,
    // skipping 50 and taking 50. Offset 100 gives fromEnd 850, so it reads forwards, skipping 100.
    // An offset at or past count gives take 0 and the forward seek.
    if (take > 0 && fromEnd < offset)
        return {std::nullopt, true, fromEnd, take};
    return {std::nullopt, false, offset, rows};
}

QString journalRowPlaceSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           const JournalKey& key, int near, int count)
{
    const QString table = quoteIdentifier(day);
    const QString from = quoteIdentifier(journalDatabase) + QLatin1Char('.') + table;
    const QString where = dayWhereSql(filter, table, maxId);
    // Only the index's entries on the nearer side are counted.
    const bool fromEnd = near >= count / 2;
    const QString side
        = QStringLiteral("(select count(*) from ") + from + where + journalKeySql(table, key, !fromEnd) + QLatin1Char(')');
    // The second column counts the rows with the key's id that pass the filter and the cap: 1 when
    // the row is still in the view, 0 when it is not.
    return QStringLiteral("select ") + (fromEnd ? QString::number(count - 1) + QStringLiteral(" - ") : QString()) + side
        + QStringLiteral(", (select count(*) from ") + from + where + QStringLiteral(" and ") + table + QStringLiteral(".id = ")
        + QString::number(key.id) + QLatin1Char(')');
}

QString journalRowsAddedBeforeSql(const QString& journalDatabase, const QString& day, qint64 oldMaxId, qint64 maxId,
                                  const JournalFilter& filter, const JournalKey& key)
{
    const QString table = quoteIdentifier(day);
    // Only ids above oldMaxId and at most maxId are counted, restricted to those sorting before
    // the key.
    return QStringLiteral("select count(*) from ") + quoteIdentifier(journalDatabase) + QLatin1Char('.') + table
        + dayWhereSql(filter, table, maxId) + QStringLiteral(" and ") + table + QStringLiteral(".id > ")
        + QString::number(oldMaxId) + journalKeySql(table, key, true);
}

QString journalPageSql(const QString& mainDatabase, const QString& journalDatabase, const QString& day, qint64 maxId,
                       const JournalFilter& filter, const JournalSeek& seek)
{
    const QString table = quoteIdentifier(day);
    // The page's ids are found on the order's index alone, from a neighbouring page's
    // row or the nearer end of the day, so no page sorts the day or steps over more
    // rows than lie between; only the page's own rows are read and sorted.
    const QString order = seek.backwards ? QStringLiteral(" order by grinv_time desc, grinv_mil_seconds desc, id desc")
                                         : QStringLiteral(" order by grinv_time, grinv_mil_seconds, id");
    const QString ids = QStringLiteral("(select id from ") + quoteIdentifier(journalDatabase) + QLatin1Char('.') + table
        + dayWhereSql(filter, table, maxId) + (seek.from ? journalKeySql(table, *seek.from, seek.backwards) : QString()) + order
        + QStringLiteral(" limit ") + QString::number(std::max(seek.take, 0)) + QStringLiteral(" offset ")
        + QString::number(std::max(seek.skip, 0)) + QStringLiteral(") as page_ids");
    return daySelectSql(mainDatabase, journalDatabase, day,
                        QStringLiteral(" join ") + ids + QStringLiteral(" on page_ids.id = ") + table + QStringLiteral(".id\r"))
        + dayOrderSql(table);
}

QString journalFindStepSql(const QString& journalDatabase, const QString& day, qint64 maxId, const JournalFilter& filter,
                           const std::optional<JournalKey>& from, int rows, const QString& textBytes)
{
    const QString table = quoteIdentifier(day);
    // The walk is a range of the order's index from the key, as long as the step;
    // only the step's rows are read.
    const QString walked = QStringLiteral("(select grinv_time, grinv_mil_seconds, id, locate(") + textBytes
        + QStringLiteral(", cast(content as binary)) > 0 as hit from ") + quoteIdentifier(journalDatabase) + QLatin1Char('.')
        + table + dayWhereSql(filter, table, maxId) + (from ? journalKeySql(table, *from, false) : QString()) + dayOrderSql(table)
        + QStringLiteral(" limit ") + QString::number(std::max(rows, 0)) + QStringLiteral(") as walked");
    // row_number numbers the walked rows from 1. The outer filter keeps hits and the row numbered
    // `rows`, and the lowest n wins. With rows 200, a hit at row 57 gives n 57 and hit 1; a full
    // step without a hit gives n 200 and hit 0.
    return QStringLiteral("select n, grinv_time, grinv_mil_seconds, id, hit from (select row_number() over (order by"
                          " grinv_time, grinv_mil_seconds, id) as n, grinv_time, grinv_mil_seconds, id, hit from ")
        + walked + QStringLiteral(") as step where hit or n = ") + QString::number(rows) + QStringLiteral(" order by n limit 1");
}

QString journalViewSql(const QString& mainDatabase, const QString& journalDatabase, const QStringList& days,
                       const JournalFilter& filter)
{
    // No days gives an empty string rather than a query.
    if (days.isEmpty())
        return {};
    const QString where = journalFilterSql(filter);
    QStringList parts;
    for (const QString& day : days)
        parts << QLatin1Char('(') + daySelectSql(mainDatabase, journalDatabase, day, where) + QLatin1Char(')');
    // Whole days are unioned and sorted together by the UTC stamp alone, without the id.
    return parts.join(QStringLiteral("\runion all\r")) + QStringLiteral(" order by grinv_time, grinv_mil_seconds");
}

} // namespace workstation
