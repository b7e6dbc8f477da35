// Encashment against the private server, on register 93 of workplace 9/1 (the
// demo data keep to workplace 1/1): the entry of the open shift 4 of 05.05.2026,
// the list of the register's shift rows, their edits and clearing.
#include "workstation/cash/encashment/encashmentdatabase.h"
#include "workstation/cash/encashment/encashmentlist.h"
#include "workstation/cash/widgets/tencashment.h"
#include "workstation/cash/widgets/tfrm_editencash.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"

#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace workstation;

namespace {

// The dialog answered by the test: the figures it was shown, and what it "types".
struct AnsweringDialog : EncashmentEntryDialog {
    // The pair Run hands back to the code under test; left unset, Run returns an empty optional.
    std::optional<EncashmentPair> answer;
    // Called inside Run after the figures are recorded and before the answer returns, so a test
    // can change the world while the dialog counts as open, as the failure test does by cutting
    // the connection.
    std::function<void()> whileOpen;
    // Counts the calls to Run: a second entry that stays at one proves the dialog was never
    // opened.
    int runs = 0;
    EncashmentFigures shown;
    std::optional<EncashmentPair> Run(const EncashmentFigures& figures) override
    {
        ++runs;
        shown = figures;
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

// Every seeded row carries register 93 or workplace depart 9, and cleanUp deletes by exactly those
// keys, so the fixed ids never clash and nothing else is touched.
class EncashmentTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Cleaning first clears rows left behind by a run that stopped before its TearDown, which
        // would otherwise break the inserts on their fixed ids.
        cleanUp();
        for (const char* sql :
             {// Two closed shifts (the later row counts for "since the last
              // encashment") and the open shift 4.
              "INSERT INTO report_mc12 (mc12_id, cash_id, depart, number, smena_date, smena_number, restbgn_mrv, "
              "restbgn_agents, revenue_mrv, revenue_agents, encash_mrv, encash_agents, refund_mrv, refund_agents, "
              "restend_mrv, restend_agents, oper_name) VALUES "
              "(990001, 93, 9, 1, '2026-05-03', 2, 0, 0, 5, 6, 1, 1, 0, 0, 4, 5, 'Петрова'), "
              "(990002, 93, 9, 1, '2026-05-04', 3, 10, 20, 111, 22, 100, 2, 3, 0, 21, 40, 'Петрова'), "
              "(990003, 93, 9, 1, '2026-05-05', 4, 200, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Петрова')",
              // Shift 4: own-company cash 1000 + 500 (one past midnight), agents' 300,
              // an own refund of 20; left out: a card payment and another operator's.
              "INSERT INTO payments (id, wp_depart, wp_number, cash_id, oper_id, smena_number, oper_dt, pay_code, "
              "pay_source, pay_source_number, pay_cost, pay_nnds, pay_refund) VALUES "
              "(990101, 9, 1, 93, 1, 4, '2026-05-05 10:00:00', 1, 1, 1, 90000, 10000, 0), "
              "(990102, 9, 1, 93, 1, 4, '2026-05-06 00:30:00', 1, 1, 2, 50000, 0, 0), "
              "(990103, 9, 1, 93, 1, 4, '2026-05-05 11:00:00', 40, 1, 3, 30000, 0, 0), "
              "(990104, 9, 1, 93, 1, 4, '2026-05-05 12:00:00', 1, 1, 4, -2000, 0, 1), "
              "(990105, 9, 1, 93, 1, 4, '2026-05-05 13:00:00', 1, 3, 5, 70000, 0, 0), "
              "(990106, 9, 1, 93, 2, 4, '2026-05-05 14:00:00', 1, 1, 6, 80000, 0, 0)"})
            ASSERT_TRUE(s_db->exec(sql, "winzelk")) << sql;
        // Points m_connection at the server s_db writes to, so the code under test reads the rows
        // seeded through s_db.
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        ASSERT_TRUE(m_connection.connected());
    }

    void TearDown() override
    {
        // Guarded on s_db because TearDown runs even when SetUp returned early.
        if (s_db)
            cleanUp();
    }

    void cleanUp()
    {
        s_db->exec("DELETE FROM report_mc12 WHERE cash_id = 93", "winzelk");
        s_db->exec("DELETE FROM payments WHERE wp_depart = 9", "winzelk");
    }

    QString field(const char* column, int mc12Id)
    {
        // Returns the first column of the first row as text, "<no row>" when the id matches
        // nothing and "NULL" for a null value, so every check is a string comparison.
        const DbResult r = m_connection.execute(
            QStringLiteral("select %1 from report_mc12 where mc12_id = %2").arg(QLatin1String(column)).arg(mc12Id));
        return r.rows.empty() ? QStringLiteral("<no row>") : r.rows.at(0).at(0).value_or(QStringLiteral("NULL"));
    }

    // Statements reconnect when needed: a closed port makes them fail.
    void breakConnection()
    {
        m_connection.disconnect();
        // Disconnecting alone would be undone by the automatic reconnect; the new port makes that
        // reconnect fail as well.
        m_connection.setPort(1);
    }

    CEncashmentDatabase entry() { return CEncashmentDatabase(m_connection, 9, 1, 93, 1, QStringLiteral("20260505"), 4); }

    testsupport::ScriptedUi m_ui;
    DbConnection m_connection;
};

TEST_F(EncashmentTest, EntryShowsTheShiftsFiguresAndStoresTheAmountsOnce)
{
    AnsweringDialog dialog;
    dialog.answer = EncashmentPair{1000, 0};
    CEncashmentDatabase encashment = entry();
    // A result of 1 means the amounts were stored, and the empty line list means no message box
    // came up.
    EXPECT_EQ(1, encashment.EnterEncashment(m_ui, dialog));
    ASSERT_EQ(1, dialog.runs);
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join('\n'));
    const EncashmentFigures& f = dialog.shown;
    EXPECT_EQ(QDate(2026, 5, 5), f.shiftDate);
    EXPECT_DOUBLE_EQ(200, f.begin.mrv);
    EXPECT_DOUBLE_EQ(50, f.begin.agents);
    // Own: 900 + 100 VAT + 500 after midnight - 20 refunded; agents: 300.
    EXPECT_DOUBLE_EQ(1480, f.revenue.mrv);
    EXPECT_DOUBLE_EQ(300, f.revenue.agents);
    // The rest is the start plus the revenue: 200 + 1480 = 1680 and 50 + 300 = 350.
    EXPECT_DOUBLE_EQ(1680, f.rest.mrv);
    EXPECT_DOUBLE_EQ(350, f.rest.agents);
    // Since-last comes from the later closed row 990002 (111, 22), not from 990001.
    EXPECT_DOUBLE_EQ(111, f.sinceLast.mrv);
    EXPECT_DOUBLE_EQ(22, f.sinceLast.agents);
    // The amounts typed are written into the open shift's own row 990003.
    EXPECT_EQ(QStringLiteral("1000"), field("encash_mrv", 990003));
    EXPECT_EQ(QStringLiteral("0"), field("encash_agents", 990003));

    // Entered already: the box, and no dialog.
    EXPECT_EQ(1, entry().EnterEncashment(m_ui, dialog));
    EXPECT_EQ(1, dialog.runs);
    EXPECT_EQ(QStringList{QStringLiteral("question\tWinZelk Телефонно-телеграфный пункт\tИнкассация за эту смену уже вводилась")},
              m_ui.lines);
}

TEST_F(EncashmentTest, FailuresAreShownWithTheServersMessage)
{
    // A store that fails (the connection gone while the dialog is open).
    AnsweringDialog dialog;
    dialog.answer = EncashmentPair{5, 5};
    // The store made after the dialog closes is the step that fails.
    dialog.whileOpen = [this] { breakConnection(); };
    EXPECT_EQ(-1, entry().EnterEncashment(m_ui, dialog));
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\tОшибка\tОшибка записи инкассации\\n")))
        << qPrintable(m_ui.lines[0]);
    // The line must be longer than the prefix, so the server's text follows the literal
    // backslash-n.
    EXPECT_GT(m_ui.lines[0].size(), QStringLiteral("error\tОшибка\tОшибка записи инкассации\\n").size());

    // A check that cannot run shows the server's message, not "entered before".
    m_ui.lines.clear();
    // With the connection still broken, the check returns 1 and skips the dialog, as it does for
    // an earlier entry, but the box it shows is an error.
    EXPECT_EQ(1, entry().EnterEncashment(m_ui, dialog));
    EXPECT_EQ(1, dialog.runs);
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_FALSE(m_ui.lines[0].contains(QStringLiteral("уже вводилась")));
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\tОшибка\t")));
}

TEST_F(EncashmentTest, TypedAmountsMoveTheRemainsAtTheEnd)
{
    EncashmentFigures figures;
    figures.begin = {200, 0};
    figures.revenue = {1500, 40};
    figures.Recalculate();
    TEncashment dialog(figures);
    dialog.Field(QStringLiteral("ceSumMrv"))->setValue(1000);
    dialog.Field(QStringLiteral("ceSumAgents"))->setValue(15);
    // Rest is start plus revenue minus the amount: 200 + 1500 - 1000 = 700 and 0 + 40 - 15 = 25;
    // their total is 725, and the amounts' total is 1000 + 15 = 1015.
    EXPECT_DOUBLE_EQ(700, dialog.Field(QStringLiteral("ceRestMrv"))->value());
    EXPECT_DOUBLE_EQ(25, dialog.Field(QStringLiteral("ceRestAgents"))->value());
    EXPECT_DOUBLE_EQ(725, dialog.Field(QStringLiteral("ceRestSumma"))->value());
    EXPECT_DOUBLE_EQ(1015, dialog.Field(QStringLiteral("ceSumma"))->value());
    EXPECT_TRUE(dialog.Field(QStringLiteral("ceRevMrv"))->isReadOnly());
}

// Types into an amount box as the operator does: over its whole text, then Tab.
void typeAmount(QDoubleSpinBox* box, const char* text)
{
    ASSERT_NE(nullptr, box);
    box->setFocus();
    // Selecting first makes the typed text replace the box's value instead of adding to it, and
    // the Tab leaves the box so the value is taken.
    box->selectAll();
    QTest::keyClicks(box, QString::fromUtf8(text));
    QTest::keyClick(box, Qt::Key_Tab);
}

TEST_F(EncashmentTest, TypedAmountsKeepTheirDecimalsWithEitherSeparatorUnderTheRussianLocale)
{
    // Under this locale the decimal separator is a comma, so the dot typed next is the case under
    // test.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EncashmentRowValues closed;
    closed.restBegin = {1, 2};
    closed.revenue = {30, 40};
    closed.shiftDate = QDate(2026, 5, 4);
    closed.shiftNumber = 12;
    Tfrm_EditEncash edit(closed, true);
    edit.show();
    typeAmount(edit.Field(QStringLiteral("ceEncashMrv")), "600.25");
    typeAmount(edit.Field(QStringLiteral("ceEncashAgents")), "0,5");
    EncashmentList list(m_ui, m_connection);
    ASSERT_TRUE(list.StoreEdit(990002, 93, edit.Values(), true));
    EXPECT_EQ(QStringLiteral("600.25"), field("encash_mrv", 990002));
    // Only the first three characters are compared, which lets the stored value carry trailing
    // decimals.
    EXPECT_EQ(QStringLiteral("0.5"), field("encash_agents", 990002).left(3));
    // 1 at the start + 30 revenue - 600.25 encashed = -569.25.
    EXPECT_EQ(QStringLiteral("-569.25"), field("restend_mrv", 990002));

    EncashmentFigures figures;
    figures.begin = {200, 0};
    figures.revenue = {1500, 40};
    figures.Recalculate();
    TEncashment entry(figures);
    entry.show();
    typeAmount(entry.Field(QStringLiteral("ceSumMrv")), "1000.5");
    typeAmount(entry.Field(QStringLiteral("ceSumAgents")), "abc");
    // 200 + 1500 - 1000.5 = 699.5, shown with two decimals.
    EXPECT_EQ(QStringLiteral("699.50"), entry.Field(QStringLiteral("ceRestMrv"))->text());
    EXPECT_DOUBLE_EQ(1000.5, entry.Amounts().mrv);
    EXPECT_DOUBLE_EQ(0, entry.Amounts().agents); // letters are refused as typed
    // Restores the C locale for the tests that run after this one.
    QLocale::setDefault(QLocale::c());
}

TEST_F(EncashmentTest, TheListFiguresOpenRowsForTheSelectedShiftAndKeepClosedOnes)
{
    EncashmentList list(m_ui, m_connection);
    ASSERT_TRUE(list.Update(EncashmentSelection{93, 9, 1, 4, QStringLiteral("20260505")}));
    DbQuery& rows = list.Rows();
    // The three rows seeded for register 93: two closed shifts and the open shift 4.
    ASSERT_EQ(3, rows.recordCount());
    rows.setRecNo(1); // newest first: the open shift 4
    EncashmentRowValues open = list.CurrentValues();
    // The list takes the shift's own payments, the one past midnight too, every
    // cash-like source and operator, and nets the refund: own 900 + 100 + 500 + 800
    // (another operator) - 20, agents 300.
    EXPECT_DOUBLE_EQ(2280, open.revenue.mrv);
    EXPECT_DOUBLE_EQ(300, open.revenue.agents);
    EXPECT_DOUBLE_EQ(20, open.refund.mrv);
    // The open remains are the start plus the net revenue: 200 + 2280 = 2480, with no encashment
    // entered yet.
    EXPECT_DOUBLE_EQ(2480, open.restEnd.mrv);
    rows.setRecNo(2);
    const EncashmentRowValues closed = list.CurrentValues();
    EXPECT_DOUBLE_EQ(111, closed.revenue.mrv);
    // The closed row's figures are read as stored: 10 + 111 - 100 = 21.
    EXPECT_DOUBLE_EQ(21, closed.restEnd.mrv);
    EXPECT_EQ(3, closed.shiftNumber);
}

// The open shift's refunds are its full and partial refunds alike, each once
// printed: the figure equals their SQL sum.
TEST_F(EncashmentTest, TheListsRefundsTakePartialRefundsAndLeaveRefusedOnesOut)
{
    // Only 990107 has a non-negative pay_source_number; the two rows numbered -1 fall outside the
    // filter the query below applies.
    ASSERT_TRUE(s_db->exec("INSERT INTO payments (id, wp_depart, wp_number, cash_id, oper_id, smena_number, oper_dt, "
                           "pay_code, pay_source, pay_source_number, pay_cost, pay_nnds, pay_refund) VALUES "
                           "(990107, 9, 1, 93, 1, 4, '2026-05-05 15:00:00', 1, 1, 7, -1000, 0, 2), "
                           "(990108, 9, 1, 93, 1, 4, '2026-05-05 15:10:00', 1, 1, -1, -4000, 0, 1), "
                           "(990109, 9, 1, 93, 1, 4, '2026-05-05 15:20:00', 1, 1, -1, -500, 0, 2)",
                           "winzelk"));
    // The reference sum: abs(-2000 - 1000) / 100 = 30, from the old refund 990104 and the new
    // 990107.
    const DbResult sql = m_connection.execute(
        QStringLiteral("select abs(sum(pay_cost + pay_nnds)) / 100 from payments where wp_depart = 9 and smena_number = 4 "
                       "and pay_refund > 0 and pay_source_number >= 0 and pay_source < 3"));
    EncashmentList list(m_ui, m_connection);
    ASSERT_TRUE(list.Update(EncashmentSelection{93, 9, 1, 4, QStringLiteral("20260505")}));
    list.Rows().setRecNo(1);
    const EncashmentRowValues open = list.CurrentValues();
    EXPECT_DOUBLE_EQ(30, open.refund.mrv);
    EXPECT_DOUBLE_EQ(sql.rows.at(0).at(0).value_or(QString()).toDouble(), open.refund.mrv);
    // The 10 refunded by 990107 also comes off the revenue: 2280 - 10 = 2270.
    EXPECT_DOUBLE_EQ(2280 - 10, open.revenue.mrv);
}

TEST_F(EncashmentTest, EditsStoreWhatTheShiftsStateAllowsAndClearingKeepsTheRow)
{
    EncashmentList list(m_ui, m_connection);
    // IsOpen returns 0 for a closed row and 1 for an open one, and -1 when the query fails, as at
    // the end.
    ASSERT_EQ(0, list.IsOpen(990002));
    ASSERT_EQ(1, list.IsOpen(990003));

    // A closed row: every amount, and the number with one backslash.
    EncashmentRowValues closed;
    closed.restBegin = {1, 2};
    closed.revenue = {30, 40};
    closed.encash = {5, 6};
    closed.refund = {7, 8};
    closed.shiftDate = QDate(2026, 5, 4);
    closed.shiftNumber = 12;
    Tfrm_EditEncash edit(closed, true);
    EXPECT_TRUE(edit.Field(QStringLiteral("ceRevenue_mrv"))->isEnabled());
    EXPECT_FALSE(edit.Field(QStringLiteral("ceRestend_mrv"))->isEnabled());
    EXPECT_DOUBLE_EQ(26, edit.Field(QStringLiteral("ceRestend_mrv"))->value()); // 1 + 30 - 5, refunds left out
    ASSERT_TRUE(list.StoreEdit(990002, 93, edit.Values(), true));
    // The escaped literal is 93\12: the register, then the shift number.
    EXPECT_EQ(QStringLiteral("93\\12"), field("mc12_number", 990002));
    // The closed row's agents' remains are 2 + 40 - 6 = 36, with the refund of 8 again left out.
    EXPECT_EQ(QStringLiteral("36"), field("restend_agents", 990002));
    EXPECT_EQ(QStringLiteral("8"), field("refund_agents", 990002));

    // An open row: the remains at the start and the encashment only.
    EncashmentRowValues open = closed;
    open.shiftNumber = 4;
    open.shiftDate = QDate(2026, 5, 5);
    Tfrm_EditEncash openEdit(open, false);
    EXPECT_FALSE(openEdit.Field(QStringLiteral("ceRevenue_mrv"))->isEnabled());
    EXPECT_FALSE(openEdit.Field(QStringLiteral("ceRefund_agents"))->isEnabled());
    // Passing false stores only the start remains and the encashment, so the revenue and the end
    // remains stay NULL on the open row.
    ASSERT_TRUE(list.StoreEdit(990003, 93, openEdit.Values(), false));
    EXPECT_EQ(QStringLiteral("5"), field("encash_mrv", 990003));
    EXPECT_EQ(QStringLiteral("NULL"), field("revenue_mrv", 990003));
    EXPECT_EQ(QStringLiteral("NULL"), field("restend_mrv", 990003));

    // Clearing sets both amounts back to NULL and keeps the row, as its shift number shows.
    ASSERT_TRUE(list.ClearEncashment(990003));
    EXPECT_EQ(QStringLiteral("NULL"), field("encash_mrv", 990003));
    EXPECT_EQ(QStringLiteral("NULL"), field("encash_agents", 990003));
    EXPECT_EQ(QStringLiteral("4"), field("smena_number", 990003));

    breakConnection();
    EXPECT_FALSE(list.StoreEdit(990002, 93, closed, true));
    EXPECT_EQ(-1, list.IsOpen(990002));
    // Each failing call adds its own error line, in the order the calls were made: the edit first,
    // then the selection.
    EXPECT_EQ((QStringList{QStringLiteral("error\tОшибка\tОшибка изменения инкассации!!!"),
                           QStringLiteral("error\tОшибка\tОшибка выборки!!!")}),
              m_ui.lines);
}

} // namespace
