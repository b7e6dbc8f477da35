/*
 * Builds SQL fragments that move between stored times (the server's clock) and the office's clock
 * by adding or subtracting OfficeHoursSql hours. Day filters turn the office's day boundaries into
 * stored times and compare the column itself, so an index on it still serves them. Only
 * ReadOfficeToday runs a statement.
 */
#include "workstation/core/db/officetime.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"

namespace workstation {

namespace {

// The office's midnight of a day given as SQL, as the server's clock reads it.
QString storedMidnightOf(const QString& daySql, const QString& mainDatabase)
{
    // With an offset of 3 hours, the office's midnight is 21:00 of the previous day in stored
    // time.
    return QStringLiteral("(") + daySql + QStringLiteral(" - interval ") + OfficeHoursSql(mainDatabase)
        + QStringLiteral(" hour)");
}

QString storedMidnight(const QDate& day, const QString& mainDatabase)
{
    return storedMidnightOf(QStringLiteral("'") + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'"), mainDatabase);
}

} // namespace

QString OfficeHoursSql(const QString& mainDatabase)
{
    // A subquery of no outer column is a constant to the server: a range on an
    // indexed column built with it is still read through the index.
    const auto db = SqlIdentifier(mainDatabase);
    // When SqlIdentifier gives no name, config is left unqualified and is read from the
    // connection's current database.
    return QStringLiteral("ifnull((select time_offset from ") + (db ? *db + QLatin1Char('.') : QString())
        + QStringLiteral("config limit 1),0)");
}

QString OfficeTimeSql(const QString& storedTime, const QString& mainDatabase)
{
    return QLatin1Char('(') + storedTime + QStringLiteral(" + interval ") + OfficeHoursSql(mainDatabase)
        + QStringLiteral(" hour)");
}

QString OfficeDayRangeSql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    // "false" lets the fragment go inside any where clause and match no row.
    if (!day.isValid())
        return QStringLiteral("false");
    // The range is half-open, so a stored time at exactly the next office midnight counts in the
    // next day only.
    return QLatin1Char('(') + storedTime + QStringLiteral(" >= ") + storedMidnight(day, mainDatabase) + QStringLiteral(" and ")
        + storedTime + QStringLiteral(" < ") + storedMidnight(day.addDays(1), mainDatabase) + QLatin1Char(')');
}

QString OfficeFromDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    return storedTime + QStringLiteral(" >= ") + storedMidnight(day, mainDatabase);
}

QString OfficeBeforeDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase)
{
    if (!day.isValid())
        return QStringLiteral("false");
    return storedTime + QStringLiteral(" < ") + storedMidnight(day, mainDatabase);
}

QString OfficeTodayRangeSql(const QString& storedTime, const QString& mainDatabase)
{
    // The day is taken on the server's clock, not the workstation's.
    const QString today = QStringLiteral("date(") + OfficeNowSql(mainDatabase) + QLatin1Char(')');
    return QLatin1Char('(') + storedTime + QStringLiteral(" >= ") + storedMidnightOf(today, mainDatabase)
        + QStringLiteral(" and ") + storedTime + QStringLiteral(" < ")
        + storedMidnightOf(today + QStringLiteral(" + interval 1 day"), mainDatabase) + QLatin1Char(')');
}

QString OfficeNowSql(const QString& mainDatabase)
{
    return OfficeTimeSql(QStringLiteral("now()"), mainDatabase);
}

QDate ReadOfficeToday(DbConnection& connection, const QString& mainDatabase)
{
    if (!connection.connected())
        return {};
    DbQuery query(&connection);
    const QString sql
        = QStringLiteral("SELECT date_format(") + OfficeNowSql(mainDatabase) + QStringLiteral(",'%Y-%m-%d') as today");
    // A failed statement or a missing row gives an invalid date.
    if (DbExecSQL(&query, sql, 1, 0) != 0 || query.isEmpty())
        return {};
    query.first();
    return QDate::fromString(DbGetString(&query, QStringLiteral("today")), Qt::ISODate);
}

QString OfficeMonthDaySql(const QString& officeTime)
{
    // The officeTime given must already be on the office's clock, for example from OfficeTimeSql
    // or OfficeNowSql.
    return QStringLiteral("date_format(") + officeTime + QStringLiteral(",'%m%d')");
}

} // namespace workstation
