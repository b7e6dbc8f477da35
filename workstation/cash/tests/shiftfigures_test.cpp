// Shift figures and the documents' loaders against the private server, on a small
// payments fixture of workplace 5/1 (the demo data keep to workplace 1/1).
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/report/reportloaders.h"
#include "workstation/cash/report/textsavers.h"
#include "workstation/cash/shift/worksmena.h"

#include "platform/codepage.h"
#include "testsupport/demodatabasetest.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

struct FiguresLogger : ILogger {
    QStringList lines;
    void Log(const QString& text) override { lines << text; }
};

struct FixedCash : ICash {
    void Init() override {}
    int SmenaOpen() override { return 0; }
    int SmenaClose() override { return 0; }
    int GetSmenaNumberKKM(int&) override { return 0; }
};

// Payment columns: shift, day and time, pay code, source, source number, cost and
// VAT in kopecks, refund flag, client type, payer.
const char* const kPayments[] = {
    // Shift 7 of 10.03.2026: cash of both groups, a type without vendor row (code 90).
    "(7, '2026-03-10 09:00:00', 1, 1, 1, 10000, 1800, 0, 1, '')",
    "(7, '2026-03-10 09:10:00', 1, 1, 2, 5000, 0, 0, 1, '')",
    "(7, '2026-03-10 09:20:00', 40, 0, 3, 30000, 0, 0, 2, '')",
    "(7, '2026-03-10 09:30:00', 90, 2, 4, 700, 0, 0, 1, '')",
    // A refund of the shift (negative, flag 1) and rows every figure leaves out.
    "(7, '2026-03-10 10:00:00', 1, 1, 5, -2000, -360, 1, 1, '')",
    "(7, '2026-03-10 10:05:00', 0, 1, 6, 99900, 0, 0, 1, '')",
    "(7, '2026-03-10 10:06:00', 1, 1, -1, 88800, 0, 0, 1, '')",
    // Cashless: source 3 and above.
    "(7, '2026-03-10 11:00:00', 41, 3, 7, 25050, 0, 0, 1, 'Сидоров Пётр Ильич')",
    "(7, '2026-03-10 11:10:00', 40, 4, 8, 10000, 0, 0, 2, 'Связьстрой')",
    // Shift 8 of the same day, and a refund of shift 8 on the next day.
    "(8, '2026-03-10 18:00:00', 20, 1, 9, 1500, 0, 0, 1, '')",
    "(8, '2026-03-11 00:30:00', 20, 1, 10, -500, 0, 1, 1, '')",
};

class ShiftFiguresTest : public testsupport::DemoDatabaseTest {
protected:
    void TearDown() override
    {
        if (s_db) {
            EXPECT_TRUE(s_db->exec("UPDATE config SET time_offset=7", "winzelk"));
        }
    }
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The stamps below are the office's own: a server that keeps the office's zone.
        for (const char* sql : {"UPDATE config SET time_offset=0", "DELETE FROM payments WHERE wp_depart=5",
                                "DELETE FROM report_mc12 WHERE depart=5", "DELETE FROM report_km6 WHERE depart=5",
                                "DELETE FROM paytypes WHERE code=90",
                                "REPLACE INTO paytypes (code, name, short_name, significance, vendor_code) VALUES "
                                "(90, 'Без поставщика', 'Без поставщика', 1, 77)",
                                "REPLACE INTO cashlist (id_cash, factory_number, registr_number, name, status, WP_DEPART, "
                                "WP_NUMBER) VALUES (3, '555777', '0009988', 'ККМ 5', 0, 5, 1)"})
            ASSERT_TRUE(s_db->exec(sql, "winzelk"));
        QByteArray insert = "INSERT INTO payments (wp_depart, wp_number, cash_id, smena_number, oper_dt, pay_code, pay_source, "
                            "pay_source_number, pay_cost, pay_nnds, pay_refund, client_type, client_name) VALUES ";
        QStringList rows;
        for (const char* row : kPayments)
            rows << QString::fromUtf8(row).replace(QStringLiteral("("), QStringLiteral("(5, 1, 3, "));
        ASSERT_TRUE(s_db->exec(insert + rows.join(QStringLiteral(", ")).toUtf8(), "winzelk"));
        workstation::test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_cash.m_ID = 3;
        ISmena& s = m_shift.Smena();
        s.SMENA_DATE = QDate(2026, 3, 10);
        s.OPER = QStringLiteral("О'Брайен А.");
        s.DEPART = 5;
        s.NUMBER = 1;
        s.SMENA_NUMBER = 7;
        s.m_theConn = &m_connection;
    }

    void shiftRow(int shift, double restMrv, double restAgents, const char* encashMrv, const char* encashAgents)
    {
        ASSERT_TRUE(s_db->exec(QStringLiteral("INSERT INTO report_mc12 (cash_id, depart, number, smena_date, smena_number, "
                                              "restbgn_mrv, restbgn_agents, encash_mrv, encash_agents) VALUES (3, 5, 1, "
                                              "'2026-03-10', %1, %2, %3, %4, %5)")
                                   .arg(shift)
                                   .arg(restMrv)
                                   .arg(restAgents)
                                   .arg(QLatin1String(encashMrv), QLatin1String(encashAgents))
                                   .toUtf8(),
                               "winzelk"));
    }

    DbConnection m_connection;
    FiguresLogger m_logger;
    FixedCash m_cash;
    CWorksmena m_shift{nullptr, nullptr, nullptr, &m_cash, &m_logger};
};

} // namespace

TEST_F(ShiftFiguresTest, ShiftFiguresSplitGroupsAndSourcesAndUseTheShiftsLastRow)
{
    shiftRow(7, 1, 2, "NULL", "NULL");
    shiftRow(7, 500, 50, "100", "20"); // the later row of the same key counts
    CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
    f.LoadDataMC12();
    // Mrv: 100+18 + 50 - (20+3.6); agents: 300 (source 0) + 7 (no vendor row).
    EXPECT_DOUBLE_EQ(f.revenue_mrv, 144.4);
    EXPECT_DOUBLE_EQ(f.revenue_mrv_cost, 130);
    EXPECT_DOUBLE_EQ(f.revenue_mrv_nds, 14.4);
    EXPECT_DOUBLE_EQ(f.revenue_agents, 307);
    EXPECT_DOUBLE_EQ(f.refund_mrv, 23.6);
    EXPECT_DOUBLE_EQ(f.refund_agents, 0);
    EXPECT_DOUBLE_EQ(f.restbgn_mrv, 500);
    EXPECT_DOUBLE_EQ(f.encash_agents, 20);
    EXPECT_DOUBLE_EQ(f.restend_mrv, 500 + 144.4 - 100);
    EXPECT_DOUBLE_EQ(f.restend_agents, 50 + 307 - 20);

    CWorksmenaManagerDatabase& cashless = m_shift.ResetFigures();
    cashless.LoadDataMC12beznal();
    EXPECT_DOUBLE_EQ(cashless.revenue_mrv, 250.5);
    EXPECT_DOUBLE_EQ(cashless.revenue_agents, 100);
    EXPECT_DOUBLE_EQ(cashless.restend_mrv, 0);
}

TEST_F(ShiftFiguresTest, DayFiguresTakeTheFirstRowsRemainsAndEveryEncashment)
{
    shiftRow(7, 500, 50, "100", "20");
    shiftRow(8, 444, 44, "10", "NULL");
    CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
    f.LoadDataForSvodSpav();
    // Shift 8's refund after midnight is its shift's, so its day's: 15 - 5.
    EXPECT_DOUBLE_EQ(f.revenue_mrv, 144.4 + 15 - 5);
    EXPECT_DOUBLE_EQ(f.restbgn_mrv, 500);
    EXPECT_DOUBLE_EQ(f.encash_mrv, 110);
    EXPECT_DOUBLE_EQ(f.encash_agents, 20);
    EXPECT_DOUBLE_EQ(f.refund_mrv, 23.6 + 5);
}

// A shift's figures and documents are its own payments, read the same whatever the
// office's offset and across the office's midnight; the day's reference is its
// shifts', each payment in exactly one day. Shift 8 ends past midnight (its refund
// at 00:30); the offsets move the payments' office days by up to half a day.
TEST_F(ShiftFiguresTest, AShiftsPaymentsStayItsOwnAcrossAnOffsetChangeAndMidnight)
{
    shiftRow(7, 0, 0, "NULL", "NULL");
    shiftRow(8, 0, 0, "NULL", "NULL");
    ASSERT_TRUE(s_db->exec("INSERT INTO report_mc12 (cash_id, depart, number, smena_date, smena_number) VALUES (3, 5, 1, "
                           "'2026-03-11', 9)",
                           "winzelk"));
    m_shift.ResetFigures().LoadCashData();
    for (const int offset : {0, 7, -5, 12, -12}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE config SET time_offset=%1").arg(offset).toUtf8(), "winzelk"));
        const struct {
            int shift;
            double revenueMrv, refundMrv, revenueAgents, cashlessMrv;
            const char* line; // a line of the shift's MC-12
        } shifts[] = {
            {7, 144.4, 23.6, 307, 250.5, "|Без поставщика    | Н  |     7.00|"},
            {8, 10, 5, 0, 0, "|Ксерокопия        | Н  |    10.00|"},
        };
        for (const auto& shift : shifts) {
            SCOPED_TRACE(shift.shift);
            m_shift.Smena().SMENA_NUMBER = shift.shift;
            CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
            f.LoadDataMC12();
            EXPECT_DOUBLE_EQ(f.revenue_mrv, shift.revenueMrv);
            EXPECT_DOUBLE_EQ(f.refund_mrv, shift.refundMrv);
            EXPECT_DOUBLE_EQ(f.revenue_agents, shift.revenueAgents);
            CReportLoaderFromPayments_MC12 loader(&m_connection, &m_shift, &m_logger);
            CReportSaverToString_MC12 saver;
            CReportEntity(&loader, &saver).Run();
            EXPECT_TRUE(platform::toUnicode(saver.GetText(), platform::CodePage::Cp1251).contains(QString::fromUtf8(shift.line)));
            CWorksmenaManagerDatabase& cashless = m_shift.ResetFigures();
            cashless.LoadDataMC12beznal();
            EXPECT_DOUBLE_EQ(cashless.revenue_mrv, shift.cashlessMrv);
        }
        // The day of both shifts, and the next, whose shift has no payments.
        CWorksmenaManagerDatabase& day = m_shift.ResetFigures();
        day.LoadDataForSvodSpav();
        EXPECT_DOUBLE_EQ(day.revenue_mrv, 144.4 + 10);
        m_shift.Smena().SMENA_DATE = QDate(2026, 3, 11);
        CWorksmenaManagerDatabase& next = m_shift.ResetFigures();
        next.LoadDataForSvodSpav();
        EXPECT_DOUBLE_EQ(next.revenue_mrv, 0);
        EXPECT_DOUBLE_EQ(next.refund_mrv, 0);
        m_shift.Smena().SMENA_DATE = QDate(2026, 3, 10);
    }
}

// The register is part of the shift: another register's shift of the same number
// on the same workplace and day is not this one's, nor in its day's reference.
TEST_F(ShiftFiguresTest, AnotherRegistersShiftOfTheSameNumberIsNotTheShifts)
{
    shiftRow(7, 0, 0, "NULL", "NULL");
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (wp_depart, wp_number, cash_id, smena_number, oper_dt, pay_code, pay_source, "
                           "pay_source_number, pay_cost, pay_nnds, pay_refund, client_type) VALUES "
                           "(5, 1, 4, 7, '2026-03-10 09:05:00', 1, 1, 20, 90000, 0, 0, 1)",
                           "winzelk"));
    CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
    f.LoadDataMC12();
    EXPECT_DOUBLE_EQ(f.revenue_mrv, 144.4);
    CWorksmenaManagerDatabase& day = m_shift.ResetFigures();
    day.LoadDataForSvodSpav();
    EXPECT_DOUBLE_EQ(day.revenue_mrv, 144.4);
}

// A shift's refunds are its full and its partial refunds alike, once printed; a
// refund the register refused (no check number) has paid nothing back. Each figure
// equals the SQL sum of the shift's rows it stands for.
TEST_F(ShiftFiguresTest, RefundFiguresTakePartialRefundsAndLeaveRefusedOnesOut)
{
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (wp_depart, wp_number, cash_id, smena_number, oper_dt, pay_code, pay_source, "
                           "pay_source_number, pay_cost, pay_nnds, pay_refund, client_type) VALUES "
                           "(5, 1, 3, 7, '2026-03-10 10:10:00', 1, 1, 11, -1000, 0, 2, 1),"
                           "(5, 1, 3, 7, '2026-03-10 10:11:00', 40, 1, 12, -2500, 0, 2, 1),"
                           "(5, 1, 3, 7, '2026-03-10 10:12:00', 1, 1, -1, -700, 0, 1, 1),"
                           "(5, 1, 3, 7, '2026-03-10 10:13:00', 1, 1, -1, -300, 0, 2, 1),"
                           "(5, 1, 3, 7, '2026-03-10 11:20:00', 41, 3, 13, -5050, 0, 2, 1)",
                           "winzelk"));
    shiftRow(7, 0, 0, "0", "0");
    const auto sqlSum = [this](const char* condition) {
        DbQuery q(&m_connection);
        q.setSql(QStringLiteral("SELECT abs(coalesce(sum(pay_cost + pay_nnds), 0)) / 100 FROM payments LEFT JOIN paytypes "
                                "ON paytypes.code = payments.pay_code LEFT JOIN vendor ON vendor.vendor_code = "
                                "paytypes.vendor_code WHERE wp_depart = 5 AND smena_number = 7 AND pay_code > 0 AND "
                                "pay_source_number >= 0 AND pay_refund > 0 AND ")
                 + QString::fromLatin1(condition));
        q.open();
        return q.value(0).toDouble();
    };
    CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
    f.LoadDataMC12();
    // Mrv: the full refund of 23.60 and the partial one of 10.00; agents: 25.00.
    EXPECT_DOUBLE_EQ(f.refund_mrv, 33.6);
    EXPECT_DOUBLE_EQ(f.refund_mrv, sqlSum("pay_source < 3 AND coalesce(vendor.is_agent, 1) = 0"));
    EXPECT_DOUBLE_EQ(f.refund_agents, 25);
    EXPECT_DOUBLE_EQ(f.refund_agents, sqlSum("pay_source < 3 AND coalesce(vendor.is_agent, 1) != 0"));
    // The printed refunds are negative payments inside the revenue; the refused ones are not.
    EXPECT_DOUBLE_EQ(f.revenue_mrv, 144.4 - 10);
    EXPECT_DOUBLE_EQ(f.revenue_agents, 307 - 25);

    CWorksmenaManagerDatabase& cashless = m_shift.ResetFigures();
    cashless.LoadDataMC12beznal();
    EXPECT_DOUBLE_EQ(cashless.refund_mrv, 50.5);
    EXPECT_DOUBLE_EQ(cashless.refund_mrv, sqlSum("pay_source > 2"));

    CWorksmenaManagerDatabase& day = m_shift.ResetFigures();
    day.LoadDataForSvodSpav();
    EXPECT_DOUBLE_EQ(day.refund_mrv, 33.6);
}

TEST_F(ShiftFiguresTest, AFailingStatementIsLoggedAndKeepsWhatWasSet)
{
    CWorksmenaManagerDatabase& f = m_shift.ResetFigures();
    f.revenue_mrv = 1;
    f.restbgn_mrv = 9;
    ASSERT_TRUE(s_db->exec("ALTER TABLE report_mc12 RENAME TO report_mc12_away", "winzelk"));
    f.LoadDataMC12();
    ASSERT_TRUE(s_db->exec("ALTER TABLE report_mc12_away RENAME TO report_mc12", "winzelk"));
    EXPECT_DOUBLE_EQ(f.revenue_mrv, 144.4);
    EXPECT_DOUBLE_EQ(f.restbgn_mrv, 9);
    EXPECT_TRUE(m_logger.lines.last().startsWith(QStringLiteral("Ошибка '"))) << m_logger.lines.last().toStdString();
    EXPECT_TRUE(m_logger.lines.last().contains(QStringLiteral("' при выполнении запроса:\nSELECT * FROM winzelk.report_mc12")));
}

TEST_F(ShiftFiguresTest, Mc12LoaderFeedsTheSaverAndLogsItsTree)
{
    m_shift.ResetFigures().LoadCashData();
    m_shift.Figures()->LoadDataMC12();
    CReportLoaderFromPayments_MC12 loader(&m_connection, &m_shift, &m_logger);
    EXPECT_EQ(m_logger.lines.mid(m_logger.lines.size() - 4, 1), QStringList{"CReportLoaderFromPayments_MC12"});
    CReportSaverToString_MC12 saver;
    CReportEntity(&loader, &saver).Run();
    const QString text = platform::toUnicode(saver.GetText(), platform::CodePage::Cp1251);
    // A quote in the operator's name no longer empties the document.
    EXPECT_TRUE(text.contains(QStringLiteral("оператора О'Брайен А.")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Касса Сер.№ 555777     Рег.№ 9988")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n   3 |Без поставщика    | Н  |     7.00|")));
    EXPECT_TRUE(
        m_logger.lines.last().startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"CP866\" ?>\r\n<mc12>\r\n<head")));
}

TEST_F(ShiftFiguresTest, ConsolidatedReferenceSumsTheDaysShifts)
{
    shiftRow(7, 0, 0, "NULL", "NULL");
    shiftRow(8, 0, 0, "NULL", "NULL");
    m_shift.ResetFigures().LoadCashData();
    m_shift.Figures()->LoadDataForSvodSpav();
    CReportLoaderFromPaymentsSvod loader(&m_connection, &m_shift, &m_logger);
    CReportSaverToStringSvod saver;
    CReportEntity(&loader, &saver).Run();
    const QString text = platform::toUnicode(saver.GetText(), platform::CodePage::Cp1251);
    // Code 20 comes from shift 8 (with its refund after midnight), code 1 from shift 7
    // (both sources 1 and 2).
    EXPECT_TRUE(text.contains(QStringLiteral("|Ксерокопия        | Н  |    10.00|")));
    EXPECT_TRUE(text.contains(QStringLiteral("|Телеграмма        | Н  |   130.00|         |    14.40|   144.40|")));
}

TEST_F(ShiftFiguresTest, LoaderFailuresGiveNoTreeAndAnEmptyDocument)
{
    {
        // A head query that cannot run gives no tree and no log line of its own.
        DbConnection nowhere;
        nowhere.setHostName(QStringLiteral("127.0.0.1"));
        nowhere.setPort(1);
        CReportLoaderFromPayments_MC12 loader(&nowhere, &m_shift, &m_logger);
        const qsizetype before = m_logger.lines.size();
        CReportSaverToString_MC12 saver;
        CReportEntity(&loader, &saver).Run();
        EXPECT_TRUE(saver.GetText().isEmpty());
        EXPECT_EQ(m_logger.lines.mid(before), QStringList{"CReportLoaderFromPayments_MC12::Load"});
    }
    {
        ASSERT_TRUE(s_db->exec("ALTER TABLE cashlist RENAME TO cashlist_away", "winzelk"));
        CReportLoaderFromPayments_MC12beznal loader(&m_connection, &m_shift, &m_logger);
        CReportSaverToString_MC12beznal saver;
        CReportEntity(&loader, &saver).Run();
        ASSERT_TRUE(s_db->exec("ALTER TABLE cashlist_away RENAME TO cashlist", "winzelk"));
        EXPECT_TRUE(saver.GetText().isEmpty());
        EXPECT_EQ(m_logger.lines.last(), QStringLiteral("Ошибка получения платежей МС-12 безнал"));
    }
}

TEST_F(ShiftFiguresTest, Km6LoaderReadsTheShiftsRowOrGivesEmptyValues)
{
    CReportLoaderKM6 without(&m_connection, &m_shift, &m_logger);
    CXML* tree = without.Load();
    ASSERT_TRUE(tree);
    const CElement* head = tree->FindElement("km6.head");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Values().Count(), 12);
    EXPECT_EQ(head->FindValue("counter_sum_begin")->Value(), "");

    // Another register's row of the same shift number and day is not this shift's.
    ASSERT_TRUE(s_db->exec("INSERT INTO report_km6 (oper, cash_factory, cash_id, smena_date, smena_number, depart, number, "
                           "counter_sum_begin, counter_sum_end) VALUES ('Y', 111, 4, '2026-03-10', 7, 5, 1, 999, 999), "
                           "('X', 555777, 3, '2026-03-10', 7, 5, 1, 12345.5, 13000)",
                           "winzelk"));
    CReportLoaderKM6 with(&m_connection, &m_shift, &m_logger);
    tree = with.Load();
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->FindElement("km6.head")->FindValue("counter_sum_begin")->Value(), "12345.5");
}
