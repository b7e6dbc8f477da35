#include "workstation/maintenance/archive.h"

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/workjournal.h"

#include "testsupport/tempdatabasetest.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

struct RecordingJournal : WorkJournal {
    void Record(int, const QString&) override {}
    void Trace(const QString& text) override { traces << text; }
    QStringList traces;
};

class ArchiveTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        ASSERT_TRUE(exec("create table payments (id int, wp_depart int, wp_number int, pay_dt datetime, cash_id int, "
                         "smena_number int) engine=InnoDB"));
        ASSERT_TRUE(exec("create table report_mc12 (id int, depart int, number int, smena_date date, cash_id int, "
                         "smena_number int) engine=InnoDB"));
        ASSERT_TRUE(exec("create table report_km6 (id int, depart int, number int, smena_date date) engine=InnoDB"));
        for (const char* table : {"payments", "report_mc12", "report_km6"}) {
            const QByteArray name(table);
            ASSERT_TRUE(exec("create table " + name + "_arch like " + name));
        }
        // The server keeps UTC, the office is 7 hours ahead: 16:59:59 is the office's
        // 23:59:59 of the 4th, 17:00:00 its midnight of the 5th.
        ASSERT_TRUE(exec("create table config (time_offset int)"));
        ASSERT_TRUE(exec("insert into config values (7)"));
        // Payments 1 and 2 have no shift row and go by their own office day; 5 belongs
        // to shift 10 of the 4th though made past the office's midnight, 6 to shift 11
        // of the 5th though its stored time reads the 4th (as after an offset change):
        // each goes with its shift.
        ASSERT_TRUE(exec("insert into payments values (1, 1, 2, '2026-03-04 16:59:59', 0, 0), (2, 1, 2, '2026-03-04 "
                         "17:00:00', 0, 0), (3, 1, 3, '2026-01-01 10:00:00', 1, 10), (4, 2, 2, '2026-01-01 10:00:00', 1, "
                         "10), (5, 1, 2, '2026-03-04 18:30:00', 1, 10), (6, 1, 2, '2026-03-04 10:00:00', 1, 11)"));
        ASSERT_TRUE(exec("insert into report_mc12 values (1, 1, 2, '2026-03-04', 1, 10), (2, 1, 2, '2026-03-05', 1, 11), "
                         "(3, 9, 2, '2020-01-01', 1, 1)"));
        ASSERT_TRUE(exec("insert into report_km6 values (1, 1, 2, '2026-03-04'), (2, 1, 2, '2026-03-05'), (3, 9, 2, "
                         "'2020-01-01')"));
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
    }

    QStringList ids(const QString& table)
    {
        EXPECT_EQ(0, DbExecSQL(&m_query, "select id from " + table + " order by id", 1, 0));
        QStringList list;
        for (m_query.first(); !m_query.eof(); m_query.next())
            list << m_query.value(0);
        return list;
    }

    DbConnection m_connection;
    DbQuery m_query{&m_connection};
    RecordingJournal m_journal;
};

} // namespace

TEST_F(ArchiveTest, MovesRowsBeforeTheDayOfThisWorkplaceOnly)
{
    EXPECT_FALSE(ArchiveWorkplaceRows(m_query, m_journal, 1, 2, "2026-03-05").has_value());
    EXPECT_EQ(QStringList({"2", "3", "4", "6"}), ids("payments"));
    EXPECT_EQ(QStringList({"1", "5"}), ids("payments_arch"));
    for (const QString table : {"report_mc12", "report_km6"}) {
        EXPECT_EQ(QStringList({"2", "3"}), ids(table));
        EXPECT_EQ(QStringList{"1"}, ids(table + "_arch"));
    }
    ASSERT_EQ(6, m_journal.traces.size());
    EXPECT_EQ(QString("TMainForm::nArchClick: Данные вставлены в архивную таблицу payments_arch успешно"), m_journal.traces[0]);
    EXPECT_EQ(QString("TMainForm::nArchClick: Удаление данных из таблицы report_km6 успешно"), m_journal.traces[5]);
}

TEST_F(ArchiveTest, AFailingDeleteLeavesBothTablesAndStopsTheRest)
{
    ASSERT_TRUE(exec("create trigger no_delete before delete on report_mc12 for each row"
                     " signal sqlstate '45000' set message_text = 'kept'"));
    const std::optional<QString> failure = ArchiveWorkplaceRows(m_query, m_journal, 1, 2, "2026-03-05");
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains("kept"));
    EXPECT_EQ(QStringList({"2", "3", "4", "6"}), ids("payments")); // done before: stays done
    EXPECT_EQ(QStringList({"1", "2", "3"}), ids("report_mc12"));
    EXPECT_TRUE(ids("report_mc12_arch").isEmpty());
    EXPECT_EQ(QStringList({"1", "2", "3"}), ids("report_km6"));
    EXPECT_EQ(QString("TMainForm::nArchClick: Ошибка удаления данных из таблицы report_mc12"), m_journal.traces.last());
    EXPECT_EQ(4, m_journal.traces.size());
}

// Under another offset only the payments of no shift move otherwise: a shift's
// payments follow its row, whatever their stored times read.
TEST_F(ArchiveTest, AShiftsPaymentsFollowItsRowUnderAnyOffset)
{
    ASSERT_TRUE(exec("update config set time_offset = -5"));
    EXPECT_FALSE(ArchiveWorkplaceRows(m_query, m_journal, 1, 2, "2026-03-05").has_value());
    // At -5 both stored times of the 4th read the 4th: payment 2 goes too.
    EXPECT_EQ(QStringList({"3", "4", "6"}), ids("payments"));
    EXPECT_EQ(QStringList({"1", "2", "5"}), ids("payments_arch"));
}
