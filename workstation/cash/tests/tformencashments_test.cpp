// The encashment list window against the private server, on register 93 of
// workplace 9/1 (the demo data keep to workplace 1/1): the open shift 4 of
// 05.05.2026, where the workplace stands, and the closed shift 3 of the day before.
#include "workstation/cash/widgets/tformencashments.h"

#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/widgets/tfrm_editencash.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace workstation {
namespace {

// Column indexes into the window's grid, read through cell(); the tests find the open shift in row
// 0 and the closed shift in row 1.
constexpr int kRevenueMrv = 4;
constexpr int kRevenueAgents = 5;
constexpr int kEncashMrv = 6;

// Fixture that seeds workplace 9/1 on shift 4, two report_mc12 rows for register 93 (closed shift
// 3 with stored figures, open shift 4 with NULL figures) and three payments. It then builds a
// CashSubsystem for register 93 over a FakeCore connected to the private server.
class TFormEncashmentsTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // When the base fixture skipped (no server) or failed, nothing here may touch s_db.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Removes every row of depart 9 and register 93 first, so the fixed-id inserts below start
        // from an empty slate.
        cleanUp();
        // Each statement is asserted with its SQL text attached, and a failing insert ends SetUp
        // there. Pay_cost and pay_nnds are in hundredths: 90000 + 10000 makes shift 4's 1000,
        // 12300 makes shift 3's own 123, and the pay_code 40 row's 4500 makes its agents' 45.
        for (const char* sql :
             {"INSERT INTO workplace (depart, number, oper_id, oper_dt, smena_number) VALUES (9, 1, 1, '2026-05-05 08:00:00', 4)",
              "INSERT INTO report_mc12 (mc12_id, cash_id, depart, number, smena_date, smena_number, restbgn_mrv, "
              "restbgn_agents, revenue_mrv, revenue_agents, encash_mrv, encash_agents, refund_mrv, refund_agents, "
              "restend_mrv, restend_agents, oper_name) VALUES "
              "(990011, 93, 9, 1, '2026-05-04', 3, 10, 20, 111, 22, 100, 2, 3, 0, 21, 40, 'Петрова'), "
              "(990012, 93, 9, 1, '2026-05-05', 4, 200, 50, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'Петрова')",
              // Shift 4: own 900 + 100; shift 3: own 123, agents' 45.
              "INSERT INTO payments (id, wp_depart, wp_number, cash_id, oper_id, smena_number, oper_dt, pay_code, "
              "pay_source, pay_source_number, pay_cost, pay_nnds, pay_refund) VALUES "
              "(990111, 9, 1, 93, 1, 4, '2026-05-05 10:00:00', 1, 1, 1, 90000, 10000, 0), "
              "(990112, 9, 1, 93, 1, 3, '2026-05-04 10:00:00', 1, 1, 2, 12300, 0, 0), "
              "(990113, 9, 1, 93, 1, 3, '2026-05-04 11:00:00', 40, 1, 3, 4500, 0, 0)"})
            ASSERT_TRUE(s_db->exec(sql, "winzelk")) << sql;
        // The fake's main connection is the one the window reads through, so it must point at the
        // same server and database that s_db just filled.
        test::pointAtPrivateDb(m_fake.main, *s_db, QStringLiteral("winzelk"));
        m_fake.main.connect();
        // The workplace 9/1 set here selects the workplace row inserted above when ReadOperInfo
        // runs.
        m_fake.settings.workPlaceDepart = 9;
        m_fake.settings.workPlaceNumber = 1;
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        // The register id is set by hand; the first test expects it back as the selection's
        // cashId.
        m_cash->Cash().m_ID = 93;
        // Reads the workplace row (shift 4 of 05.05.2026), which the window opens on as its
        // current shift.
        ASSERT_TRUE(m_cash->Record().ReadOperInfo());
    }

    void TearDown() override
    {
        // s_db may be null when the base fixture skipped, and then there is nothing to clean.
        if (s_db)
            cleanUp();
    }

    static void cleanUp()
    {
        // Deletes by register and depart rather than by id, and the results are not checked.
        s_db->exec("DELETE FROM report_mc12 WHERE cash_id = 93", "winzelk");
        s_db->exec("DELETE FROM payments WHERE wp_depart = 9", "winzelk");
        s_db->exec("DELETE FROM workplace WHERE depart = 9", "winzelk");
    }

    static double cell(TFormEncashments& window, int row, int column)
    {
        const QTableWidgetItem* item = window.DBGridEh1()->item(row, column);
        // A missing cell gives -1, which no expected figure equals, so the test fails rather than
        // dereferencing null. The text "1000.00" converts to 1000.
        return item ? item->text().toDouble() : -1;
    }

    static QAction* action(QWidget& menu, const QString& text)
    {
        // Matches the action's visible text exactly and returns nullptr when no action matches.
        for (QAction* a : menu.actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QString stored(const char* column, int mc12Id)
    {
        // Reads the raw column straight from the server, bypassing the window's grid.
        const DbResult r = m_fake.main.execute(
            QStringLiteral("select %1 from report_mc12 where mc12_id = %2").arg(QLatin1String(column)).arg(mc12Id));
        // "<no row>" marks a missing id and "NULL" a SQL NULL, so a cleared encashment compares as
        // "NULL".
        return r.rows.empty() ? QStringLiteral("<no row>") : r.rows.at(0).at(0).value_or(QStringLiteral("NULL"));
    }

    // Scripted UI: message boxes take their answers from buttons in order, and each shown message
    // is appended to lines.
    testsupport::ScopedScriptedUi m_ui;
    test::FakeCore m_fake{*m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    // Members initialise in declaration order, so m_ui, m_fake, m_admin and m_launcher already
    // exist when m_core takes references to them.
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<CashSubsystem> m_cash;
};

// Checks the menu, then picks shift 3 of 04.05 through the shift dialog, then cancels a second
// pick, then returns with "Текущая".
TEST_F(TFormEncashmentsTest, AnotherDaysShiftIsPickedInTheShiftDialogAndTheCurrentOneComesBack)
{
    TFormEncashments window(m_fake.forms, *m_cash, m_fake.main);
    EXPECT_EQ(QStringLiteral("Просмотр инкассаций"), window.windowTitle());
    // checkWindow returns the widgets whose contents are clipped, and an empty list means none.
    const QStringList clipped = testsupport::checkWindow(window, QStringLiteral("tformencashments"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    QMenu* shiftMenu = window.MainMenu()->findChild<QMenu*>(QStringLiteral("NSmena"));
    ASSERT_NE(nullptr, shiftMenu);
    EXPECT_TRUE(shiftMenu->menuAction()->isVisible());
    QAction* other = window.findChild<QAction*>(QStringLiteral("NOtherSmena"));
    ASSERT_NE(nullptr, other);
    EXPECT_TRUE(other->isVisible());

    // The open row (newest first) shows the figures of the workplace's own shift.
    EXPECT_EQ(93, window.Selection().cashId);
    EXPECT_EQ(4, window.Selection().shiftNumber);
    EXPECT_EQ(QStringLiteral("20260505"), window.Selection().dateKey);
    // One row per report_mc12 row of register 93: 990012 (05.05, shift 4) first, then 990011
    // (04.05, shift 3).
    ASSERT_EQ(2, window.DBGridEh1()->rowCount());
    // Row 990012 stores NULL, so 1000 comes from shift 4's payment: (90000 + 10000) / 100.
    EXPECT_DOUBLE_EQ(1000, cell(window, 0, kRevenueMrv));
    // Shift 4 has no pay_code 40 payment, so its agents' revenue is 0.
    EXPECT_DOUBLE_EQ(0, cell(window, 0, kRevenueAgents));
    // Dates as the operators read them, amounts with two decimals.
    EXPECT_EQ(QStringLiteral("05.05.2026"), window.DBGridEh1()->item(0, 0)->text());
    EXPECT_EQ(QStringLiteral("1000.00"), window.DBGridEh1()->item(0, kRevenueMrv)->text());

    // The dialog lists the day's shift numbers; the open row then figures shift 3.
    QStringList listed;
    // The runner stands in for showing the dialog. It moves the date to 04.05 before reading the
    // list, so the list reflects that day. Returning true accepts.
    window.SetShiftDialogRunner([&](TF_SelectOtherSmena& dialog) {
        dialog.DateField()->setDate(QDate(2026, 5, 4));
        for (int i = 0; i < dialog.ShiftList()->count(); ++i)
            listed << dialog.ShiftList()->itemText(i);
        return true;
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(window, QStringLiteral("NOtherSmena")));
    // Only shift 3 of register 93 exists on 04.05.
    EXPECT_EQ(QStringList{QStringLiteral("3")}, listed);
    EXPECT_EQ(3, window.Selection().shiftNumber);
    EXPECT_EQ(QStringLiteral("20260504"), window.Selection().dateKey);
    // The open row is now figured from shift 3's payments: 12300 / 100 = 123 own and 4500 / 100 =
    // 45 agents'.
    EXPECT_DOUBLE_EQ(123, cell(window, 0, kRevenueMrv));
    EXPECT_DOUBLE_EQ(45, cell(window, 0, kRevenueAgents));
    EXPECT_DOUBLE_EQ(111, cell(window, 1, kRevenueMrv)); // a closed row keeps its own

    // Cancelled, the choice stays; "Текущая" brings the workplace's shift back.
    window.SetShiftDialogRunner([](TF_SelectOtherSmena& dialog) {
        dialog.DateField()->setDate(QDate(2026, 5, 5));
        return false;
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(window, QStringLiteral("NOtherSmena")));
    EXPECT_EQ(3, window.Selection().shiftNumber);
    ASSERT_TRUE(testsupport::chooseMenuItem(window, QStringLiteral("Текущая")));
    EXPECT_EQ(4, window.Selection().shiftNumber);
    EXPECT_DOUBLE_EQ(1000, cell(window, 0, kRevenueMrv));
    // Nothing in this whole test may have shown a message.
    EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join('\n').toStdString();
}

TEST_F(TFormEncashmentsTest, TheGridsMenuEditsAndClearsTheChosenRow)
{
    TFormEncashments window(m_fake.forms, *m_cash, m_fake.main);
    // "Добавить" is hidden in the popup even before the window is shown.
    EXPECT_FALSE(action(*window.PopupMenu(), QStringLiteral("Добавить"))->isVisible());
    // Shown so that visualItemRect yields real geometry for the right-click point.
    window.show();
    QTableWidget* grid = window.DBGridEh1();
    // The closed shift 3, right-clicked.
    const auto onRow = [&](const QString& item) {
        // Right-clicks the centre of row 1 (closed shift 3, mc12_id 990011) and picks the named
        // popup item.
        return testsupport::choosePopupItem(*grid->viewport(), item, grid->visualItemRect(grid->item(1, 0)).center());
    };
    // Sets the own-encashment field to 50 and accepts.
    window.SetEditRunner([](Tfrm_EditEncash& dialog) {
        dialog.Field(QStringLiteral("ceEncashMrv"))->setValue(50);
        return true;
    });
    ASSERT_TRUE(onRow(QStringLiteral("Редактировать")));
    EXPECT_EQ(QStringLiteral("50"), stored("encash_mrv", 990011));
    // After the edit the grid is reloaded and the same row stays current.
    EXPECT_EQ(1, window.DBGridEh1()->currentRow());
    EXPECT_DOUBLE_EQ(50, cell(window, 1, kEncashMrv));

    // "Нет" keeps the row as it is, "Да" clears its encashment only.
    m_ui->buttons = {platform::MsgNo, platform::MsgYes};
    ASSERT_TRUE(onRow(QStringLiteral("Удалить")));
    EXPECT_EQ(QStringLiteral("50"), stored("encash_mrv", 990011));
    ASSERT_TRUE(onRow(QStringLiteral("Удалить")));
    EXPECT_EQ(QStringLiteral("NULL"), stored("encash_mrv", 990011));
    EXPECT_EQ(QStringLiteral("NULL"), stored("encash_agents", 990011));
    // Only the encash columns are cleared; the stored revenue 111 stays.
    EXPECT_EQ(QStringLiteral("111"), stored("revenue_mrv", 990011));
    // One question per "Удалить", and both carry the same title and text.
    ASSERT_EQ(2, m_ui->lines.size());
    EXPECT_TRUE(m_ui->lines[0].endsWith(QStringLiteral("\tВнимание\tУдалить инкассацию?"))) << m_ui->lines[0].toStdString();
    // The row itself stays in the list.
    EXPECT_EQ(2, window.DBGridEh1()->rowCount());
}

} // namespace
} // namespace workstation
