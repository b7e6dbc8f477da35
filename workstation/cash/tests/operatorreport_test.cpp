// The operator report against the private server, on a fixture of workplace 8/2
// (the demo data keep to workplace 1/1): two registers, two operators, a
// nominal-detailed type with a refund, one type paid by two client types.
#include "workstation/cash/report/operatorreport.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/services/reporttext.h"

#include "testsupport/demodatabasetest.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Columns: id, register, operator, pay code, nominal, check number, cost and VAT in
// kopecks, refund flag, client type, phone, attribute.
const char* const kReportPayments[] = {
    "(980001, 81, 1, 40, 1, 11, 10000, 0, 0, 1, '9130000001', NULL)",
    "(980002, 81, 1, 40, 1, 12, 3000, 0, 0, 1, '9130000002', NULL)",
    "(980003, 81, 1, 40, 1, 13, -5000, 0, 1, 1, '9130000001', NULL)",
    "(980004, 82, 1, 1, 0, 14, 500, 90, 0, 1, NULL, 'К-1')",
    "(980005, 82, 2, 1, 0, 15, 700, 0, 0, 2, NULL, 'К-2')",
    // Left out: a receipt still owed, and a shift of its own.
    "(980006, 82, 1, 20, 0, -1, 900, 0, 0, 1, NULL, NULL)",
};

class OperatorReportTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* sql :
             {"DELETE FROM payments WHERE wp_depart=8", "DROP TABLE IF EXISTS payments_arc1",
              "DROP TABLE IF EXISTS payments_arc2",
              "REPLACE INTO cashlist (id_cash, factory_number, registr_number, name, status, WP_DEPART, WP_NUMBER) VALUES "
              "(81, '811111', '0008111', 'ККМ 8a', 0, 8, 2), (82, '822222', '0008222', 'ККМ 8b', 0, 8, 2)",
              "INSERT IGNORE INTO detail_list (code, short_name, show_expand_nominal) VALUES (40, 'Сотовая', 1)",
              "UPDATE detail_list SET show_expand_nominal = 1 WHERE code = 40",
              "REPLACE INTO workplace (depart, number, name) VALUES (8, 2, 'РМ 8/2')", "DELETE FROM report_mc12 WHERE depart=8",
              "DELETE FROM report_mc12_arch WHERE depart=8",
              // Both registers' shift 3 of the day; another day's shift 3 of a third register.
              "INSERT INTO report_mc12 (cash_id, depart, number, smena_date, smena_number) VALUES (81, 8, 2, '2026-04-06', 3),"
              " (82, 8, 2, '2026-04-06', 3), (83, 8, 2, '2026-04-05', 3)"})
            ASSERT_TRUE(s_db->exec(sql, "winzelk")) << sql;
        QStringList rows;
        for (const char* row : kReportPayments)
            rows << QString::fromUtf8(row);
        ASSERT_TRUE(s_db->exec("INSERT INTO payments (id, cash_id, oper_id, pay_code, nominal_id, pay_source_number, pay_cost, "
                               "pay_nnds, pay_refund, client_type, client_phone, pay_attribute) VALUES "
                                   + rows.join(QStringLiteral(", ")).toUtf8(),
                               "winzelk"));
        ASSERT_TRUE(s_db->exec("UPDATE payments SET wp_depart = 8, wp_number = 2, smena_number = 3, pay_source = 1, "
                               "oper_dt = '2026-04-06 10:00:00', oper_name = 'Петрова' WHERE id BETWEEN 980001 AND 980006",
                               "winzelk"));
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        ASSERT_TRUE(m_connection.connected());
        m_request.depart = 8;
        m_request.number = 2;
        m_request.operatorId = 1;
        m_request.shiftNumber = 3;
        m_request.date = QDate(2026, 4, 6);
        m_request.operatorRow.operName = QStringLiteral("Петрова");
        m_request.operatorRow.operCode = QStringLiteral("77");
        m_request.operatorRow.cashSection = QStringLiteral("2");
    }

    void TearDown() override
    {
        if (s_db) {
            s_db->exec("DELETE FROM payments WHERE wp_depart=8", "winzelk");
            s_db->exec("DELETE FROM workplace WHERE depart=8", "winzelk");
            s_db->exec("DELETE FROM report_mc12 WHERE depart=8", "winzelk");
            s_db->exec("DELETE FROM report_mc12_arch WHERE depart=8", "winzelk");
            s_db->exec("DELETE FROM cashlist WHERE WP_DEPART=8", "winzelk");
            s_db->exec("DROP TABLE IF EXISTS payments_arc1, payments_arc2", "winzelk");
        }
    }

    // The text after the heading of the Z-report breakdown, up to the next block.
    static QString totals(const QString& block) { return block.mid(block.indexOf(QStringLiteral("\r\n\r\n\r\n\r\nТТС от"))); }

    DbConnection m_connection;
    OperatorReportRequest m_request;
    ReportText m_text;
};

const QString kHeading = QStringLiteral("\r\nОТЧЕТ ОПЕРАТОРА ПО ПРИЕМУ ОПЛАТЫ ЗА УСЛУГИ СВЯЗИ\r\n");

TEST_F(OperatorReportTest, OneBlockPerRegisterWithTheShiftsTotalsInEach)
{
    ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
    const QStringList blocks = m_text.Text().split(kHeading, Qt::SkipEmptyParts);
    ASSERT_EQ(2, blocks.size());
    EXPECT_TRUE(blocks[0].startsWith(QStringLiteral("\r\nКасса Сер.№ 811111 Рег.№ 0008111"
                                                    "\r\nДата приема .................... 06.04.2026")));
    EXPECT_TRUE(blocks[0].contains(QStringLiteral("\r\nСекция ......................... 2"
                                                  "\r\nФамилия И.О. ................... Петрова"
                                                  "\r\nЛичный номер ................... 77")));
    EXPECT_TRUE(blocks[1].startsWith(QStringLiteral("\r\nКасса Сер.№ 822222 Рег.№ 0008222")));
    // The totals cover both registers and both operators of the shift.
    const QString expectedTotals
        = QStringLiteral("\r\n\r\n\r\n\r\nТТС от Население                 ........       85.00"
                         "\r\nТТС от Организации               ........        7.00"
                         "\r\n\r\nРасшифровка Z-отчета ККМ"
                         "\r\n   Всего ................................      142.90"
                         "\r\n   Сумма возвратов (ВЗ) .................       50.00"
                         "\r\n      Оплата         ....................           0"
                         "\r\n      На сумму       ....................        0.00"
                         "\r\n      Полный возврат ....................           1"
                         "\r\n      На сумму       ....................       50.00"
                         "\r\n      Частичный возврат ....................           0"
                         "\r\n      На сумму       ....................        0.00"
                         "\r\n   Итого по кассе .......................       92.90\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    EXPECT_EQ(expectedTotals, totals(blocks[0]));
    EXPECT_EQ(expectedTotals, totals(blocks[1]));
}

// The shift begun just after the office's midnight (stored 17:30 of the 5th, the
// server in UTC) is reported whole on its row's day whatever the office's offset is
// now; a shift of the same number another day (register 83) stays out of it.
TEST_F(OperatorReportTest, TheShiftIsItsRowsAcrossAnOffsetChange)
{
    const QString offset
        = m_connection.execute(QStringLiteral("select time_offset from config")).rows.at(0).at(0).value_or(QString());
    const auto restore = qScopeGuard([&] { s_db->exec("UPDATE config SET time_offset = " + offset.toUtf8(), "winzelk"); });
    ASSERT_TRUE(s_db->exec("UPDATE payments SET oper_dt = '2026-04-05 17:30:00' WHERE wp_depart = 8", "winzelk"));
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (id, cash_id, wp_depart, wp_number, smena_number, oper_dt, pay_code, "
                           "pay_source, pay_source_number, pay_cost) VALUES (980007, 83, 8, 2, 3, '2026-04-05 17:00:00', 40, 1,"
                           " 16, 99900)",
                           "winzelk"));
    const QString expected = QStringLiteral("   Всего ................................      142.90");
    for (int hours : {7, -5, 12, -12, 0}) {
        SCOPED_TRACE(hours);
        ASSERT_TRUE(s_db->exec("UPDATE config SET time_offset = " + QByteArray::number(hours), "winzelk"));
        ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
        const QStringList blocks = m_text.Text().split(kHeading, Qt::SkipEmptyParts);
        ASSERT_EQ(2, blocks.size());
        EXPECT_TRUE(blocks[0].contains(QStringLiteral("\r\nДата приема .................... 06.04.2026")));
        EXPECT_TRUE(blocks[1].contains(expected)) << blocks[1].toStdString();
        EXPECT_FALSE(m_text.Text().contains(QStringLiteral("999.00")));
    }
}

// A shift whose rows went to the archive is reported from the archived payments, and
// a payment taken while no register was identified (it has no shift row) is reported
// by the office's day of its time, live or archived.
TEST_F(OperatorReportTest, AnArchivedShiftAndAPaymentWithoutARegisterAreReported)
{
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (id, cash_id, wp_depart, wp_number, smena_number, oper_dt, pay_code, "
                           "pay_source, pay_source_number, pay_cost, oper_id, client_type) VALUES (980008, 0, 8, 2, 3, "
                           "'2026-04-06 11:00:00', 40, 1, 17, 4400, 1, 1), (980009, 0, 8, 2, 3, '2026-04-07 11:00:00', 40, 1,"
                           " 18, 99900, 1, 1)",
                           "winzelk"));
    const auto reported = [&](const char* where) {
        SCOPED_TRACE(where);
        m_text.Clear();
        ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
        const QString text = m_text.Text();
        EXPECT_EQ(3, text.count(kHeading));
        for (const char* serial : {"Сер.№ 811111", "Сер.№ 822222"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(serial))) << serial;
        // 142.90 of the registers and 44.00 without one; not the next day's 999.00.
        EXPECT_TRUE(text.contains(QStringLiteral("   Всего ................................      186.90"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("999.00")));
    };
    reported("live");

    for (const char* sql :
         {"INSERT INTO report_mc12_arch SELECT * FROM report_mc12 WHERE depart=8", "DELETE FROM report_mc12 WHERE depart=8",
          "CREATE TABLE payments_arc1 LIKE payments", "INSERT INTO payments_arc1 SELECT * FROM payments WHERE wp_depart = 8",
          "DELETE FROM payments WHERE wp_depart = 8"})
        ASSERT_TRUE(s_db->exec(sql, "winzelk")) << sql;
    m_request.useArchive = true;
    m_request.archiveTables = QStringList{QStringLiteral("payments_arc1")};
    reported("archived");
}

TEST_F(OperatorReportTest, ARefundIsMarkedAndCountsInTheBlockAndNominalTotals)
{
    ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
    const QString block = m_text.Text().split(kHeading, Qt::SkipEmptyParts).value(0);
    EXPECT_TRUE(block.contains(QStringLiteral("\r\n\r\n\r\n               Население:"
                                              "\r\n\r\n\r\nОплата сотовой связи"
                                              "\r\n ТТП  8/2  06.04.2026"
                                              "\r\n Nпп  Л/счет      Телефон     Чек        Сумма    "
                                              "\r\n 100 руб.                       Цена 100.00"
                                              "\r\n   1             9130000001    11         100.00   "
                                              "\r\n   2             9130000002    12          30.00   "
                                              "\r\n   3             9130000001    13   Возвр. 50.00   "
                                              "\r\n\r\n Итого по 100 руб.                       180.00\r\n"
                                              "\r\nИтого ................... 80.00"
                                              "\r\n\r\nДата формирования ....... 06.04.2026"
                                              "\r\n\r\nПодпись    ______________ /Петрова/"
                                              "\r\n\r\nПроверено  ______________ /            /")))
        << qPrintable(block);
}

TEST_F(OperatorReportTest, APayTypeOfTwoClientTypesGetsABlockUnderEach)
{
    ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
    const QString block = m_text.Text().split(kHeading, Qt::SkipEmptyParts).value(1);
    const qsizetype population = block.indexOf(QStringLiteral("Население:"));
    const qsizetype organisations = block.indexOf(QStringLiteral("Организации:"));
    ASSERT_GT(population, 0);
    ASSERT_GT(organisations, population);
    EXPECT_EQ(2, block.count(QStringLiteral("\r\n\r\n\r\nТелеграмма")));
    // The row number runs on under the second client type; the total starts again.
    EXPECT_TRUE(block.mid(population, organisations - population)
                    .contains(QStringLiteral("   1                          14           5.00   К-1"
                                             "\r\nИтого ................... 5.00")));
    EXPECT_TRUE(block.mid(organisations)
                    .contains(QStringLiteral("   2                          15           7.00   К-2"
                                             "\r\nИтого ................... 7.00")));
}

// A payment whose client type the list does not know (a scanned card's, type 0):
// its heading and its line of the totals still name something.
TEST_F(OperatorReportTest, AnUnknownClientTypeIsHeadedAndTotalledByName)
{
    ASSERT_TRUE(s_db->exec("UPDATE payments SET client_type = 0 WHERE id = 980004", "winzelk"));
    ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
    const QString text = m_text.Text();
    EXPECT_FALSE(text.contains(QStringLiteral("               :"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("               (тип клиента не указан):"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nТТС от (тип клиента не указан)   ........"))) << qPrintable(text);
}

TEST_F(OperatorReportTest, ArchiveTablesAreReadTogetherAndNoneChosenMakesNoReport)
{
    // The first archive holds other workplaces' payments and an owed receipt beside the shift's one.
    for (const char* sql : {"CREATE TABLE payments_arc1 LIKE payments", "CREATE TABLE payments_arc2 LIKE payments",
                            "INSERT INTO payments_arc1 SELECT * FROM payments WHERE id IN (980004, 980006) OR wp_depart <> 8",
                            "INSERT INTO payments_arc2 SELECT * FROM payments WHERE id = 980005"})
        ASSERT_TRUE(s_db->exec(sql, "winzelk")) << sql;
    m_request.useArchive = true;
    m_text.Append(QStringLiteral("earlier"));
    EXPECT_FALSE(MakeOperatorReport(m_connection, m_request, m_text));
    EXPECT_EQ(QStringLiteral("earlier"), m_text.Text());

    m_request.archiveTables = QStringList{QStringLiteral("payments_arc1"), QStringLiteral("payments_arc2")};
    ASSERT_TRUE(MakeOperatorReport(m_connection, m_request, m_text));
    EXPECT_EQ(1, m_text.Text().count(kHeading));
    EXPECT_TRUE(m_text.Text().contains(QStringLiteral("Сер.№ 822222")));
    EXPECT_TRUE(m_text.Text().contains(QStringLiteral("   Всего ................................       12.90")));
    EXPECT_FALSE(m_text.Text().contains(QStringLiteral("Оплата сотовой связи")));
    // Only the shift's rows were copied out of the archives, not the archives whole.
    EXPECT_EQ(QStringLiteral("2"), m_connection.execute(QStringLiteral("select count(*) from temp_payments")).rows.at(0).at(0));

    // An archive table that is gone: no report, and the server's reason, not a
    // report of what the other statements found.
    m_request.archiveTables << QStringLiteral("payments_gone");
    m_text.Clear();
    const platform::Outcome made = MakeOperatorReport(m_connection, m_request, m_text);
    EXPECT_FALSE(made);
    EXPECT_TRUE(made.reason().contains(QStringLiteral("payments_gone"))) << made.reason().toStdString();
    EXPECT_EQ(0, m_text.Text().count(kHeading));
}

} // namespace
