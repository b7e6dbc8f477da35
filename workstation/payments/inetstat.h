#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace workstation {

class DbQuery;

// The Internet-usage statistics of a workplace: traffic (pay code 61) and computer
// use (pay code 30) by month, from the live payments table or its copies.
namespace inetstat {

// A month field's text, "MM.YYYY" or "MM/YYYY"; nothing when it names no month.
std::optional<QDate> ParseMonth(const QString& text);
// "MM.YYYY", as the title and the report show the period.
QString MonthText(const QDate& month);

// The temporary tables `inet` and `usepc`, dropped and made again.
QString TempTablesSql();
// One source table's traffic sums per session into `inet`, from the office's first
// day of `beginMonth` to the last of `endMonth`.
QString InsertSql(const QString& sourceTable, int depart, int number, const QDate& beginMonth, const QDate& endMonth);
// One source table's computer-use sums into `usepc`, of the period's sessions in
// `inet`: run after every table's InsertSql.
QString UsePcSql(const QString& sourceTable, int depart, int number, const QDate& beginMonth, const QDate& endMonth);
// The statistics by month from the temporary tables.
QString SelectSql();
// The payment tables of the database, for the choice of copies.
QString BackupTablesSql(const QString& databaseName);

// One month of the statistics as the select returns it; empty texts for NULL.
struct Row {
    QString payD; // "MM.YYYY"
    double sumRub = 0;
    double mb = 0;
    QString connections;
    double minTime = 0;
    QString maxTime; // empty: no computer use joined
};
// The rows of an open statistics query.
std::vector<Row> ReadRows(DbQuery& query);

struct Period {
    int depart = 0;
    int number = 0;
    QDate begin;
    QDate end;
};

// "Hч MMмин" of a time in hours.
QString TimeText(double hours);
// The fixed-width text table of the memo, lines ending in CR LF.
QString TextTable(const Period& period, const std::vector<Row>& rows);
// The printable report: a title with the period and the workplace, then the rows.
QString ReportHtml(const Period& period, const std::vector<Row>& rows);

} // namespace inetstat
} // namespace workstation
