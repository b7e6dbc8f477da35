// The office's clock over stored times: an installation whose server keeps UTC and
// whose office keeps Asia/Tomsk (time_offset 7), and one whose server keeps the
// office's zone (time_offset 0); rows an older program stored beside rows this one
// stores, each shown at the office's time and counted on the office's day.
#include "workstation/core/db/officetime.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/privatedb.h"

#include <QDateTime>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace workstation {
namespace {

struct Installation {
    const char* name;
    const char* serverZone; // the zone the server gives its sessions
    int timeOffset;         // config.time_offset of the installation
};

// Stamps of the office's clock, as an older program stored them: the server's time.
struct OldPayment {
    int id;
    const char* stored[2]; // for each setup above
    const char* shown;
};

QString firstValue(DbConnection& connection, const QString& sql)
{
    return connection.execute(sql).rows.at(0).at(0).value_or(QStringLiteral("NULL"));
}

TEST(OfficeTime, StoredTimesAreShownAndCountedOnTheOfficesClock)
{
    REQUIRE_PRIVATE_DB(db);
    const Installation installations[]
        = {{"server in UTC, office in Tomsk", "+00:00", 7}, {"server in the office's zone", "+07:00", 0}};
    const OldPayment oldRows[] = {
        {1, {"2026-12-16 02:24:09", "2026-12-16 09:24:09"}, "16.12.2026 09:24:09"},
        {2, {"2026-12-16 16:59:52", "2026-12-16 23:59:52"}, "16.12.2026 23:59:52"},
        {3, {"2026-12-16 17:00:00", "2026-12-17 00:00:00"}, "17.12.2026 00:00:00"},
        {4, {"2026-12-15 23:30:00", "2026-12-16 06:30:00"}, "16.12.2026 06:30:00"},
    };
    const QByteArray oldZone = qgetenv("TZ");
    const auto restore = qScopeGuard([&oldZone] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    qputenv("TZ", "Asia/Tomsk");
    tzset();
    for (int s = 0; s < 2; ++s) {
        const Installation& setup = installations[s];
        SCOPED_TRACE(setup.name);
        testsupport::TempDatabase database(db);
        DbConnection connection;
        test::pointAtPrivateDb(connection, db, database.name());
        connection.execute(QStringLiteral("set time_zone = '%1'").arg(QLatin1String(setup.serverZone)));
        connection.execute(QStringLiteral("create table config (time_offset int not null default 7)"));
        connection.execute(QStringLiteral("insert into config values (%1)").arg(setup.timeOffset));
        connection.execute(QStringLiteral("create table payments (id int primary key, pay_dt datetime, key (pay_dt))"));
        for (const OldPayment& row : oldRows)
            connection.execute(
                QStringLiteral("insert into payments values (%1, '%2')").arg(row.id).arg(QLatin1String(row.stored[s])));
        // The program as it stores a payment now.
        connection.execute(QStringLiteral("insert into payments set id = 9, pay_dt=now()"));

        const QString shown
            = QStringLiteral("date_format(") + OfficeTimeSql(QStringLiteral("pay_dt")) + QStringLiteral(", '%d.%m.%Y %H:%i:%s')");
        for (const OldPayment& row : oldRows)
            EXPECT_EQ(QLatin1String(row.shown),
                      firstValue(connection,
                                 QStringLiteral("select ") + shown + QStringLiteral(" from payments where id = %1").arg(row.id)));
        const QDateTime stored = QDateTime::fromString(
            firstValue(connection, QStringLiteral("select ") + shown + QStringLiteral(" from payments where id = 9")),
            QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        EXPECT_LT(std::abs(stored.secsTo(QDateTime::currentDateTime())), 60) << stored.toString(Qt::ISODate).toStdString();
        const QDateTime now = QDateTime::fromString(
            firstValue(connection,
                       QStringLiteral("select date_format(") + OfficeNowSql() + QStringLiteral(", '%Y-%m-%dT%H:%i:%s')")),
            Qt::ISODate);
        EXPECT_LT(std::abs(now.secsTo(QDateTime::currentDateTime())), 60) << now.toString(Qt::ISODate).toStdString();

        const auto count = [&](const QString& condition) {
            return firstValue(connection,
                              QStringLiteral("select group_concat(id order by id) from payments where id < 9 and ") + condition);
        };
        const QDate day(2026, 12, 16);
        EXPECT_EQ(QStringLiteral("1,2,4"), count(OfficeDayRangeSql(QStringLiteral("pay_dt"), day)));
        EXPECT_EQ(QStringLiteral("3"), count(OfficeDayRangeSql(QStringLiteral("pay_dt"), day.addDays(1))));
        EXPECT_EQ(QStringLiteral("3"), count(OfficeFromDaySql(QStringLiteral("pay_dt"), day.addDays(1))));
        EXPECT_EQ(QStringLiteral("1,2,4"), count(OfficeBeforeDaySql(QStringLiteral("pay_dt"), day.addDays(1))));
        EXPECT_EQ(QStringLiteral("NULL"), count(OfficeDayRangeSql(QStringLiteral("pay_dt"), QDate())));
        // The day's range is read through the column's index.
        const DbResult plan = connection.execute(QStringLiteral("explain select id from payments where ")
                                                 + OfficeDayRangeSql(QStringLiteral("pay_dt"), day));
        EXPECT_EQ(QStringLiteral("range"), plan.rows.at(0).at(3).value_or(QString()));

        // The office's present day and the day that names a file: the server's now at
        // the last second of the 16th and the first of the 17th in the office.
        struct Today {
            int nowAsRow; // the server's now is this row's stored time
            const char* ids;
            const char* monthDay;
        };
        for (const Today& t : {Today{2, "1,2,4", "1216"}, Today{3, "3", "1217"}}) {
            connection.execute(
                QStringLiteral("set timestamp = unix_timestamp('%1')").arg(QLatin1String(oldRows[t.nowAsRow - 1].stored[s])));
            EXPECT_EQ(QLatin1String(t.ids), count(OfficeTodayRangeSql(QStringLiteral("pay_dt"))));
            EXPECT_EQ(QLatin1String(t.monthDay),
                      firstValue(connection, QStringLiteral("select ") + OfficeMonthDaySql(OfficeNowSql())));
            EXPECT_EQ(QLatin1String(t.monthDay),
                      firstValue(connection,
                                 QStringLiteral("select ") + OfficeMonthDaySql(OfficeTimeSql(QStringLiteral("pay_dt")))
                                     + QStringLiteral(" from payments where id = %1").arg(t.nowAsRow)));
        }
        connection.execute(QStringLiteral("set timestamp = default"));
        const DbResult todayPlan = connection.execute(QStringLiteral("explain select id from payments where ")
                                                      + OfficeTodayRangeSql(QStringLiteral("pay_dt")));
        EXPECT_EQ(QStringLiteral("range"), todayPlan.rows.at(0).at(3).value_or(QString()));
    }
}

// The config row of another database, named: the telegram database's statements
// read the main database's hours.
TEST(OfficeTime, HoursOfANamedDatabaseAndOfNoConfigRow)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase main(db);
    testsupport::TempDatabase other(db);
    DbConnection connection;
    test::pointAtPrivateDb(connection, db, other.name());
    connection.execute(QStringLiteral("create table `%1`.config (time_offset int)").arg(main.name()));
    connection.execute(QStringLiteral("create table config (time_offset int)"));
    EXPECT_EQ(QStringLiteral("0"), firstValue(connection, QStringLiteral("select ") + OfficeHoursSql(main.name())));
    connection.execute(QStringLiteral("insert into `%1`.config values (7)").arg(main.name()));
    connection.execute(QStringLiteral("insert into config values (3)"));
    EXPECT_EQ(QStringLiteral("7"), firstValue(connection, QStringLiteral("select ") + OfficeHoursSql(main.name())));
    EXPECT_EQ(QStringLiteral("3"), firstValue(connection, QStringLiteral("select ") + OfficeHoursSql()));
    EXPECT_EQ(
        QStringLiteral("2026-12-17 06:59:52"),
        firstValue(connection,
                   QStringLiteral("select ") + OfficeTimeSql(QStringLiteral("timestamp'2026-12-16 23:59:52'"), main.name())));
}

// The day the start compares the shift's with: the server's day moved by the
// office's offset, a whole day either way at +24 and -24; none without a connection.
TEST(OfficeTime, TheOfficesTodayIsTheServersDayOnTheOfficesClock)
{
    REQUIRE_PRIVATE_DB(db);
    testsupport::TempDatabase main(db);
    DbConnection connection;
    EXPECT_FALSE(ReadOfficeToday(connection, main.name()).isValid());
    test::pointAtPrivateDb(connection, db, main.name());
    connection.execute(QStringLiteral("create table config (time_offset int)"));
    connection.execute(QStringLiteral("insert into config values (0)"));
    for (int hours : {24, -24, 0}) {
        SCOPED_TRACE(hours);
        connection.execute(QStringLiteral("update config set time_offset = %1").arg(hours));
        const QDate server = QDate::fromString(firstValue(connection, QStringLiteral("select curdate()")), Qt::ISODate);
        ASSERT_TRUE(server.isValid());
        EXPECT_EQ(server.addDays(hours / 24), ReadOfficeToday(connection, main.name()));
    }
}

} // namespace
} // namespace workstation
