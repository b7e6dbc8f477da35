// The payments list over the demo installation: rows an older program stored beside
// one stored now, shown at the office's time in the shift of the office's day, with
// the server in UTC and time_offset 7, and with the server in the office's zone.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/payments/paymentslistsql.h"

#include "testsupport/demodatabasetest.h"

#include <QDateTime>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace workstation {
namespace {

// clear() deletes every payment of shift 917, whatever its department or workplace.
constexpr int kShift = 917;
constexpr int kDepart = 9;
constexpr int kWorkplace = 9;

// Connects to the demo database and keeps config.time_offset as found. TearDown removes the test
// rows and writes that value back, because each installation case changes it.
class PaymentsTimesTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // When the base setup skips or fails, no connection is made, and TearDown returns early
        // for that reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        // The value is kept as text so TearDown can splice it back into its update unchanged.
        m_offset = *m_connection.execute(QStringLiteral("select time_offset from config")).rows.at(0).at(0);
        clear();
    }
    void TearDown() override
    {
        if (!m_connection.connected())
            return;
        clear();
        m_connection.execute(QStringLiteral("update config set time_offset = ") + m_offset);
    }
    void clear() { m_connection.execute(QStringLiteral("delete from payments where smena_number = %1").arg(kShift)); }
    // payDt is spliced in unquoted, so callers pass either a quoted literal or an SQL expression
    // such as now(). Pay code 20, cost 100 and cash source 1 are fixed.
    void store(int id, const QString& operDt, const QString& payDt)
    {
        m_connection.execute(QStringLiteral("insert into payments (id, smena_number, wp_depart, wp_number, oper_dt, pay_dt, "
                                            "pay_code, pay_cost, pay_nnds, pay_source, pay_source_number) values "
                                            "(%1, %2, %3, %4, '%5', %6, 20, 100, 0, 1, 1)")
                                 .arg(id)
                                 .arg(kShift)
                                 .arg(kDepart)
                                 .arg(kWorkplace)
                                 .arg(operDt, payDt));
    }

    DbConnection m_connection;
    QString m_offset;
};

TEST_F(PaymentsTimesTest, TheListShowsTheOfficesTimesOfOldAndNewRows)
{
    struct Installation {
        const char* name;
        const char* serverZone;
        int timeOffset;
        const char* operDt;       // the shift's start, stored: 06:00 of the 16th at the office
        const char* storedOld[2]; // stored by an older program: 09:24:09 and 23:59:52 at the office
    };
    // Both installations store the same office times: 23:00 of the 15th in UTC plus 7 hours is
    // 06:00 of the 16th.
    const Installation installations[] = {
        {"server in UTC, office in Tomsk", "+00:00", 7, "2026-12-15 23:00:00", {"2026-12-16 02:24:09", "2026-12-16 16:59:52"}},
        {"server in the office's zone", "+07:00", 0, "2026-12-16 06:00:00", {"2026-12-16 09:24:09", "2026-12-16 23:59:52"}},
    };
    // TZ is restored, or unset if it was absent, and tzset re-reads it, so the process zone is as
    // before even when an assertion fails.
    const QByteArray oldZone = qgetenv("TZ");
    const auto restore = qScopeGuard([&oldZone] {
        oldZone.isNull() ? qunsetenv("TZ") : qputenv("TZ", oldZone);
        tzset();
    });
    // The process runs in the office's zone, so QDateTime::currentDateTime below is office time,
    // like the times the list shows.
    qputenv("TZ", "Asia/Tomsk");
    tzset();
    for (const Installation& c : installations) {
        SCOPED_TRACE(c.name);
        clear();
        // The session zone decides what now() returns: UTC with time_offset 7, or the office's own
        // zone with offset 0.
        m_connection.execute(QStringLiteral("set time_zone = '%1'").arg(QLatin1String(c.serverZone)));
        m_connection.execute(QStringLiteral("update config set time_offset = %1").arg(c.timeOffset));
        store(917001, QLatin1String(c.operDt), QLatin1Char('\'') + QLatin1String(c.storedOld[0]) + QLatin1Char('\''));
        store(917002, QLatin1String(c.operDt), QLatin1Char('\'') + QLatin1String(c.storedOld[1]) + QLatin1Char('\''));
        // The program as it stores a payment: the server's NOW().
        store(917003, QLatin1String(c.operDt), QStringLiteral("now()"));

        // Asking for the office's 16th has to return all three rows with pay_dt shown at the
        // office's time.
        const DbResult list = m_connection.execute(
            payslist::ListSql(ShiftSelection{kShift, QStringLiteral("20261216"), {}, {}}, WorkplaceKey{kDepart, kWorkplace}));
        const auto column = std::find(list.fieldNames.begin(), list.fieldNames.end(), QStringLiteral("pay_dt"));
        ASSERT_NE(column, list.fieldNames.end());
        // Reads pay_dt by the column's position. NULL reads as empty text and so as an invalid
        // date time.
        const auto shown = [&](std::size_t row) {
            return QDateTime::fromString(list.rows.at(row).at(std::size_t(column - list.fieldNames.begin())).value_or(QString()),
                                         QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        };
        ASSERT_EQ(3u, list.rows.size());
        // Old rows show the office's time in both setups: 02:24:09 in UTC plus 7 is 09:24:09.
        EXPECT_EQ(QDateTime(QDate(2026, 12, 16), QTime(9, 24, 9)), shown(0));
        EXPECT_EQ(QDateTime(QDate(2026, 12, 16), QTime(23, 59, 52)), shown(1));
        // The row stored with now() has to show within a minute of the local clock, which is
        // office time because of TZ.
        EXPECT_LT(std::abs(shown(2).secsTo(QDateTime::currentDateTime())), 60) << shown(2).toString(Qt::ISODate).toStdString();
        // The shift is the office's 16th: the 15th and the 17th hold none of it.
        for (const char* otherDay : {"20261215", "20261217"})
            EXPECT_TRUE(m_connection
                            .execute(payslist::ListSql(ShiftSelection{kShift, QLatin1String(otherDay), {}, {}},
                                                       WorkplaceKey{kDepart, kWorkplace}))
                            .rows.empty())
                << otherDay;
    }
}

} // namespace
} // namespace workstation
