#pragma once

#include <QDate>
#include <QString>

namespace workstation {

class DbConnection;

// Every stored time is the server's NOW() in the server's own zone, the zone an
// installation's older rows were written in; config.time_offset is how many hours
// the office's clock stands ahead of it. Every time a window shows and every day it
// counts on a stored time goes through here, so the office's clock is one rule.
//
// `mainDatabase` names the database of the config row; empty: the connection's own.

// The office's hours as SQL: the config row's time_offset, 0 without a row.
QString OfficeHoursSql(const QString& mainDatabase = {});
// A stored time as the office's clock reads it.
QString OfficeTimeSql(const QString& storedTime, const QString& mainDatabase = {});
// The stored times of the office's day: a range on the column itself, so its index
// serves it; "false" for an invalid day, which no row matches.
QString OfficeDayRangeSql(const QString& storedTime, const QDate& day, const QString& mainDatabase = {});
// The stored times from the office's day on; "false" for an invalid day.
QString OfficeFromDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase = {});
// The stored times before the office's day; "false" for an invalid day.
QString OfficeBeforeDaySql(const QString& storedTime, const QDate& day, const QString& mainDatabase = {});
// The stored times of the office's present day (the server's NOW() on the office's
// clock), as a range on the column itself.
QString OfficeTodayRangeSql(const QString& storedTime, const QString& mainDatabase = {});
// The server's present moment on the office's clock.
QString OfficeNowSql(const QString& mainDatabase = {});
// The office's present day as the server says it; invalid when it cannot be read
// (not connected, or the statement failed).
QDate ReadOfficeToday(DbConnection& connection, const QString& mainDatabase = {});
// "MMDD" of a time on the office's clock: the day that names an outgoing telegram's
// file, so that the file's name and the day its number is counted in are one day.
QString OfficeMonthDaySql(const QString& officeTime);

} // namespace workstation
