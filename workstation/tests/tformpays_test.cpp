/*
 * Tests the payment list window against the demo database. SetUp deletes and re-inserts a fixture
 * of payments tagged with one client name, then builds the subsystems. Most tests open the list
 * with openShift77 and check grid cells, status-bar panels, enabled actions, lines the scripted UI
 * recorded, requests handed to the fake register and the values written back to payments. TearDown
 * closes the form, flushes deferred deletes and removes the tagged rows again, so each test sees
 * only its own payments. Tests that change shared tables (pay_sql, config.time_offset,
 * report_mc12) put them back themselves.
 */
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/cashmenuhooks.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/core/shiftchoice/othershiftquery.h"
#include "workstation/core/shiftchoice/widgets/tfselectothersmena.h"
#include "workstation/payments/payrowactions.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/tests/cashfakes.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tenterchecknumberform.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays.h"
#include "workstation/payments/widgets/tformpays_model.h"

#include "workstation/core/services/tests/fakecore.h"
#include "workstation/tests/paymentwindowstest.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/screenfit.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace workstation {
namespace {

// Shift 77 of 03.03.2030 at workplace 1/1, in payment-time order: two unprinted
// payments of session 5 (the first taken by the register), a printed one waiting to
// be sent, a sent one, a refund larger than the takings, a pay code no pay type has.
const char kFixture[] = "insert into payments (id, wp_depart, wp_number, oper_name, oper_dt, smena_number, pay_code, "
                        "pay_source, pay_source_number, cash_get, pay_dt, pay_cost, pay_refund, client_session_id, "
                        "ext1_id, client_name) values "
                        "(970001, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, -1, 1, '2030-03-03 10:01:00', 500, 0, 5, "
                        "NULL, 'Тест списка'),"
                        "(970002, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, -1, 0, '2030-03-03 10:02:00', 705, 0, 5, "
                        "NULL, 'Тест списка'),"
                        "(970003, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, 12, 2, '2030-03-03 10:03:00', 300, 0, 0, "
                        "NULL, 'Тест списка'),"
                        "(970004, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, 13, 2, '2030-03-03 10:04:00', 400, 0, 0, "
                        "5, 'Тест списка'),"
                        "(970005, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, 14, 2, '2030-03-03 10:05:00', -2000, 1, "
                        "0, NULL, 'Тест списка'),"
                        "(970006, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 999, 1, 15, 2, '2030-03-03 10:06:00', 100, 0, "
                        "0, NULL, 'Тест списка')";

// Fixture for the list tests. m_fake, m_ui, m_list, m_receipts, m_actions, m_cash and s_db are not
// declared here, so they come from the base classes.
class TFormPaysTest : public test::PaymentWindowsTest {
protected:
    void SetUp() override
    {
        // The early return keeps a skipped or failed database setup from touching m_fake or the
        // tables.
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_fake.openDemo(*s_db);
        // The register is in use, so check numbers come from it; CheckNumberByHand turns this off
        // to reach the hand-entered path.
        m_fake.settings.useCash = true;
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        // Names a telegram database the demo server lacks; OtherShiftDialogKinds relies on that to
        // get an empty list and the "Ошибка выбора смены" message.
        m_fake.settings.tlgDatabaseName = QStringLiteral("winzelk_no_such_tlg");
        // Splits paytypes.refund into two flags: bit 2 becomes partial_refund and bit 1 becomes
        // full_refund, so a value of 3 allows both. Only types with a nonzero receive are listed,
        // most significant first and then by code.
        m_fake.payTypes.setSql(QStringLiteral("select t1.*, t1.refund&2 as partial_refund, t1.refund&1 as full_refund "
                                              "from paytypes as t1 where t1.receive != 0 order by t1.significance desc, "
                                              "t1.code"));
        // Rows tagged 'Тест списка' that an aborted run left behind are removed first, so the
        // fixed ids 970001 to 970006 are inserted fresh.
        m_fake.main.execute(QStringLiteral("delete from payments where client_name = 'Тест списка'"));
        m_fake.main.execute(QString::fromUtf8(kFixture));
        // The subsystems are built only once the fixture rows are in the table.
        buildSubsystems();
    }

    void TearDown() override
    {
        // Form() can be null when a test never opened the list or has already closed it.
        if (m_list && m_list->Form())
            m_list->Form()->close();
        // A closed form may be deleted by deleteLater; flushing DeferredDelete destroys it here,
        // before the next test builds its own list.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After a skipped SetUp there may be no connection, and the cleanup query is then not run.
        if (m_fake.main.connected())
            m_fake.main.execute(QStringLiteral("delete from payments where client_name = 'Тест списка'"));
    }

    // Rows chosen as a user chooses them: a click on the first, Ctrl and a click on
    // each other one (the last is the current row).
    static void clickRows(TFormPays& form, const std::vector<int>& rows)
    {
        // Row rectangles are only real once the widget is shown; a hidden grid gives clicks no
        // place to land.
        form.show();
        QTableView* grid = form.Grid();
        // Starts with no modifier, so the first click replaces any selection; each later click
        // adds to it with Ctrl.
        Qt::KeyboardModifiers modifiers;
        int column = 0;
        // A hidden column has an empty visualRect, so the click goes to the first visible column;
        // this assumes at least one column is shown.
        while (grid->isColumnHidden(column))
            ++column;
        for (int row : rows) {
            // GridRow turns the query row the caller names into the row the view shows.
            const QModelIndex index = grid->model()->index(form.GridRow(row), column);
            // Brings the row into the viewport so its visualRect lies inside the widget being
            // clicked.
            grid->scrollTo(index);
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, grid->visualRect(index).center());
            modifiers = Qt::ControlModifier;
        }
    }

    TFormPays* openShift77()
    {
        // Opens the list with no parent window. On a null return the caller's ASSERT stops the
        // test.
        TFormPays* form = m_list->ShowList(nullptr);
        if (form)
            form->Core().SelectShift(
                ShiftSelection{77, QStringLiteral("20300303"), QStringLiteral("03.03.2030"), QStringLiteral("Тестова")});
        return form;
    }

    // Reads the display text of a model cell by model row and column, without going through
    // GridRow.
    QString cell(TFormPays* form, int row, int column)
    {
        QAbstractItemModel* model = form->Grid()->model();
        return model->data(model->index(row, column)).toString();
    }

    QString field(int id, const QString& name)
    {
        const DbResult result = m_fake.main.execute(QStringLiteral("select ") + name
                                                    + QStringLiteral(" from payments where id = ") + QString::number(id));
        // "<no row>" for a missing id and "NULL" for a null column keep the two cases apart in a
        // failed comparison.
        return result.rows.empty() ? QStringLiteral("<no row>") : result.rows.front().front().value_or("NULL");
    }

    bool uiSaid(const QString& text) const
    {
        // Substring match over every line recorded so far. Tests clear m_ui.lines first when an
        // earlier step may already have shown the same text.
        return std::any_of(m_ui.lines.begin(), m_ui.lines.end(), [&](const QString& l) { return l.contains(text); });
    }
};

TEST_F(TFormPaysTest, ShiftTotalsCaptionAndSendingState)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр платежей за 03.03.2030, оператор Тестова"));
    // The six fixture rows, in payment-time order.
    ASSERT_EQ(form->Grid()->model()->rowCount(), 6);
    // Unprinted rows count nowhere; the refund outweighs the takings.
    EXPECT_EQ(form->PanelText(0), QStringLiteral("Авансы: 0 = 0.00"));
    // Only printed payments count: 300 + 400 + 100 = 800 kopecks = 8.00. The unprinted 500 and 705
    // are left out, and pay code 999 still counts.
    EXPECT_EQ(form->PanelText(1), QStringLiteral("Платежи: нал. 3 = 8.00;  безнал. 0 = 0.00"));
    // The one printed refund of 2000 kopecks is 20.00.
    EXPECT_EQ(form->PanelText(2), QStringLiteral("Возвраты: нал. 1 = 20.00; безнал. 0 = 0.00"));
    // 8.00 of payments minus 20.00 of refunds gives -12.00.
    EXPECT_EQ(form->PanelText(3), QStringLiteral("Касса: -12.00"));
    // The expected count comes from all rows of workplace 1/1 that wait to be sent, not only from
    // this shift or this fixture.
    const DbResult waiting = m_fake.main.execute(
        QStringLiteral("select count(*) from payments where ext1_id is null and pay_source_number > 0 and pay_code != 0 "
                       "and wp_depart = 1 and wp_number = 1"));
    EXPECT_EQ(form->PanelText(4), QStringLiteral("Платежей на отправку: ") + waiting.rows[0][0].value_or(QString()));

    // Model column indexes of the sending status and the document text.
    const int status = 18;
    const int document = 11;
    EXPECT_EQ(cell(form, 0, status), QString());
    // A payment without its receipt says so where the check number would be.
    EXPECT_EQ(cell(form, 0, document), QStringLiteral("нет чека"));
    EXPECT_EQ(cell(form, 2, status), QStringLiteral("В очереди"));
    EXPECT_EQ(cell(form, 2, document), QStringLiteral("Чек № 12"));
    EXPECT_EQ(cell(form, 3, status), QStringLiteral("Отправлен"));
    EXPECT_EQ(cell(form, 4, status), QString()); // a refund is not sent
    // After the shift is selected the cursor stands on the last row, 970006.
    EXPECT_EQ(form->CurrentRow(), 5);            // the last row

    // The current shift goes by its number alone, whatever the day.
    form->Core().SelectShift(ShiftSelection{form->Core().CurrentShiftNumber(), QStringLiteral("20300303"),
                                            QStringLiteral("03.03.2030"), QStringLiteral("Тестова")});
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр платежей за текущую смену"));
    // Nothing was shown to the operator along the way.
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

// A refund counts in the status bar once its receipt is printed, full or partial: one
// the register refused (no check number) has paid nothing back and the money is
// still in the drawer. Each panel equals the SQL sum of the rows it stands for.
TEST_F(TFormPaysTest, RefundsCountOnceTheirReceiptIsPrinted)
{
    // Adds a printed partial refund of 2.50 (number 16), an unprinted full refund of 3.00 and an
    // unprinted partial one of 1.00 (both number -1).
    m_fake.main.execute(QStringLiteral(
        "insert into payments (id, wp_depart, wp_number, oper_name, oper_dt, smena_number, pay_code, pay_source, "
        "pay_source_number, cash_get, pay_dt, pay_cost, pay_refund, client_session_id, client_name) values "
        "(970007, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, 16, 2, '2030-03-03 10:07:00', -250, 2, 0, 'Тест списка'),"
        "(970008, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, -1, 0, '2030-03-03 10:08:00', -300, 1, 0, 'Тест списка'),"
        "(970009, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 20, 1, -1, 0, '2030-03-03 10:09:00', -100, 2, 0, 'Тест списка')"));
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Builds "count = rubles" for the fixture rows with a nonzero pay code, pay_source below 3 and
    // the given condition, using the absolute sum of pay_cost + pay_nnds divided by 100 to two
    // places.
    const auto sum = [this](const char* condition) {
        const DbResult r = m_fake.main.execute(
            QStringLiteral("select concat(count(*), ' = ', format(abs(coalesce(sum(pay_cost + pay_nnds), 0)) / 100, 2)) "
                           "from payments where client_name = 'Тест списка' and pay_code != 0 and pay_source < 3 and ")
            + QString::fromLatin1(condition));
        return r.rows.front().front().value_or(QString());
    };
    // The printed refunds: the full one of 20.00 and the partial one of 2.50.
    EXPECT_EQ(sum("pay_refund > 0 and pay_source_number > 0"), QStringLiteral("2 = 22.50"));
    // 2000 + 250 = 2250 kopecks = 22.50; the unprinted 3.00 and 1.00 are left out.
    EXPECT_EQ(form->PanelText(2), QStringLiteral("Возвраты: нал. 2 = 22.50; безнал. 0 = 0.00"));
    // 8.00 - 22.50 = -14.50, so the money of refused refunds stays in the cash total.
    EXPECT_EQ(form->PanelText(3), QStringLiteral("Касса: -14.50"));
}

TEST_F(TFormPaysTest, HubRefreshAndPrintedReceiptReReadTheList)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Moves the cursor away from the end, so the next check shows that the refresh itself moved it
    // to the new row.
    form->Core().PayQuery().first();
    const QString insert = QStringLiteral(
        "insert into payments (id, wp_depart, wp_number, oper_dt, smena_number, pay_code, pay_dt, pay_cost, client_name) "
        "values (%1, 1, 1, '2030-03-03 10:00:00', 77, 20, '2030-03-03 11:0%2:00', 100, 'Тест списка')");
    // Fills in the id and the minute: 970007 at 11:07, later than every fixture row, so it sorts
    // last.
    m_fake.main.execute(insert.arg(970007).arg(7));
    m_list->RefreshPayments(); // command 401
    ASSERT_EQ(form->Grid()->model()->rowCount(), 7);
    // After a refresh the cursor follows the newest payment.
    EXPECT_EQ(form->Core().PayQuery().value(QStringLiteral("id")), QStringLiteral("970007"));

    m_fake.main.execute(insert.arg(970008).arg(8));
    // The register printed the receipt asked for: it writes the number, then answers.
    m_receipts->Cash().SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(970008, false));
    // Sending the request marks the payment -2, meaning it is at the register.
    EXPECT_EQ(QStringLiteral("-2"), field(970008, QStringLiteral("pay_source_number")));
    // Plays the register storing its check number before it answers.
    m_fake.main.execute(QStringLiteral("update payments set pay_source_number = 1016 where id = 970008"));
    cashfakes::FakeJournal journal;
    cashfakes::FakePeerLines lines{journal};
    // Answer 301 makes the list re-read: the grid grows to 8 rows and the cursor lands on 970008.
    m_receipts->Cash().OnAnswer(301, QString(), lines);
    ASSERT_EQ(form->Grid()->model()->rowCount(), 8);
    EXPECT_EQ(form->Core().PayQuery().value(QStringLiteral("id")), QStringLiteral("970008"));

    // A receipt the register refused shows as none at once, not as still awaited.
    m_fake.main.execute(insert.arg(970009).arg(9));
    m_list->RefreshPayments();
    const int document = 11;
    m_receipts->Cash().SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(970009, false));
    // The second refresh shows the -2 state that SendCheck just wrote, which the grid shows as
    // "ждет кассу".
    m_list->RefreshPayments();
    ASSERT_EQ(form->Grid()->model()->rowCount(), 9);
    EXPECT_EQ(cell(form, 8, document), QStringLiteral("ждет кассу"));
    // Answer 302 with a reason resets the payment to -1, and the grid shows "нет чека" without an
    // explicit refresh.
    m_receipts->Cash().OnAnswer(302, QStringLiteral("Нет бумаги"), lines);
    EXPECT_EQ(QStringLiteral("-1"), field(970009, QStringLiteral("pay_source_number")));
    EXPECT_EQ(cell(form, 8, document), QStringLiteral("нет чека"));
    EXPECT_TRUE(m_list->IsOpen());
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // IsOpen turns false only once the deferred delete of the closed form has run.
    EXPECT_FALSE(m_list->IsOpen());
}

// A payment asked of the register before the program was restarted shows so, and
// «Печать чека» asks before it prints it again.
TEST_F(TFormPaysTest, APaymentAskedOfTheRegisterBeforeARestartIsPrintedOnlyWhenConfirmed)
{
    // -2 left in the table plays a request made to the register before the restart.
    m_fake.main.execute(QStringLiteral("update payments set pay_source_number = -2 where id = 970002"));
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    const int document = 11;
    EXPECT_EQ(cell(form, 1, document), QStringLiteral("ждет кассу"));
    EXPECT_EQ(cell(form, 0, document), QStringLiteral("нет чека"));
    // Selects only 970002, the row that waits for the register.
    clickRows(*form, {1});
    // The scripted answer to the confirmation is No, so nothing reaches the register.
    m_ui.buttons = {platform::MsgNo};
    EXPECT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    EXPECT_TRUE(uiSaid(QStringLiteral("Проверьте чековую ленту кассы")));
    EXPECT_TRUE(m_fake.sent.empty());
    // Answered Yes, exactly one request goes out, carrying 970002 in word 24.
    m_ui.buttons = {platform::MsgYes};
    EXPECT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    ASSERT_EQ(m_fake.sent.size(), 1u);
    EXPECT_EQ(m_fake.sent[0].word(24), 970002);
    // Now at the register: a third try is refused with the reason.
    m_ui.lines.clear();
    EXPECT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    EXPECT_TRUE(uiSaid(QStringLiteral("запрос этого чека еще у кассы")));
    EXPECT_EQ(m_fake.sent.size(), 1u);
}

TEST_F(TFormPaysTest, CompositeCheckOfOneSessionIsOneRequest)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Row 1 is clicked before row 0; both are unprinted payments of session 5.
    clickRows(*form, {1, 0});
    EXPECT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    ASSERT_EQ(m_fake.sent.size(), 1u);
    // Both payments go in one request with command 204 and target 2; word 20 holds the count of 2.
    EXPECT_EQ(m_fake.sent[0].command(), 204);
    EXPECT_EQ(m_fake.sent[0].target(), 2);
    EXPECT_EQ(m_fake.sent[0].word(20), 2);
    // The ids come in row order, 970001 then 970002, even though row 1 was clicked first.
    EXPECT_EQ(m_fake.sent[0].word(24), 970001);
    EXPECT_EQ(m_fake.sent[0].word(28), 970002);
    // 500 + 705 = 1205 kopecks = 12.05.
    EXPECT_TRUE(uiSaid(QStringLiteral("Итого позиций 2 на сумму 12.05")));
    EXPECT_EQ(m_fake.errors(), 0);

    // Printed payments offer no check; another session: nothing is sent, the reason is
    // told and journalled.
    m_ui.lines.clear();
    // Both rows are printed, so the print item is not offered and chooseMenuItem returns false.
    clickRows(*form, {2, 3});
    EXPECT_FALSE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    // The current row is now 0, which is unprinted, so the item is offered; row 2 is of session 0
    // and row 0 of session 5.
    clickRows(*form, {2, 0});
    EXPECT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("MCheckPrint")));
    EXPECT_TRUE(uiSaid(QStringLiteral("Смешение чеков из разных сеансов")));
    EXPECT_EQ(m_fake.sent.size(), 1u);
    // The refusal is journalled as exactly one error, and no second request is sent.
    ASSERT_EQ(m_fake.errors(), 1);
    EXPECT_EQ(m_fake.journal.back().second,
              QStringLiteral("Печать составного чека платежей ID= 970001 name=КсерокопированиеСмешение чеков из разных сеансов"));
}

TEST_F(TFormPaysTest, PopupFollowsTheCurrentRowAndSelection)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Sets the selection and the cursor in code. recNo is 1-based, so record 1 is 970001, an
    // unprinted payment.
    form->SelectQueryRows({0});
    form->Core().PayQuery().setRecNo(1);
    EXPECT_TRUE(form->ActionCheckPrint()->isEnabled());
    EXPECT_TRUE(form->ActionEnterCheckNumber()->isEnabled());
    EXPECT_FALSE(form->ActionFullRefund()->isEnabled());
    // Record 3 is 970003.
    form->Core().PayQuery().setRecNo(3); // printed, type 20 refunds fully and partly
    form->SelectQueryRows({2});
    EXPECT_TRUE(form->ActionFullRefund()->isEnabled());
    EXPECT_TRUE(form->ActionPartialRefund()->isEnabled());
    // With two rows selected, full refund is disabled.
    form->SelectQueryRows({2, 3});
    EXPECT_FALSE(form->ActionFullRefund()->isEnabled());
}

TEST_F(TFormPaysTest, CheckNumberByHand)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Storing a number by hand also sets cash_get to 2.
    EXPECT_TRUE(form->Core().StoreCheckNumber(970001, QStringLiteral("4321")));
    EXPECT_EQ(field(970001, QStringLiteral("pay_source_number")), QStringLiteral("4321"));
    EXPECT_EQ(field(970001, QStringLiteral("cash_get")), QStringLiteral("2"));
    EXPECT_TRUE(m_ui.lines.isEmpty());

    // With the register in use, a payment it has not taken waits for no number.
    EXPECT_FALSE(form->Core().StoreCheckNumber(970002, QStringLiteral("4322")));
    EXPECT_TRUE(uiSaid(QStringLiteral("Номер чека не записан: платеж не ожидает номера чека")));
    // The refused number leaves the column at -1.
    EXPECT_EQ(field(970002, QStringLiteral("pay_source_number")), QStringLiteral("-1"));

    // With the register out of use, the dialog offers 999999 and keeps the field read-only.
    m_fake.settings.useCash = false;
    TEnterCheckNumberForm dialog(form->Core(), 970002, form);
    EXPECT_EQ(dialog.NumberEdit()->text(), QStringLiteral("999999"));
    EXPECT_FALSE(dialog.NumberEdit()->isEnabled());
    // Pressing OK stores the offered number without any typing.
    EXPECT_TRUE(testsupport::press(dialog, QStringLiteral("btnOK")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(field(970002, QStringLiteral("pay_source_number")), QStringLiteral("999999"));
}

TEST_F(TFormPaysTest, RefundOfAnUnknownPayCodeStops)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // Row 2 is 970003 with code 20, which is in the pay type list.
    EXPECT_TRUE(form->Core().PrepareRefund(2));
    // Row 5 is 970006 with code 999, which no pay type has; the failure shows a message and
    // journals one error.
    EXPECT_FALSE(form->Core().PrepareRefund(5));
    EXPECT_TRUE(uiSaid(QStringLiteral("Не удалось определить код платежа при возврате")));
    EXPECT_EQ(m_fake.errors(), 1);
}

TEST_F(TFormPaysTest, PaymentTimesReadAsTheOperatorsReadDates)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    QAbstractItemModel* model = form->Grid()->model();
    int column = -1;
    // Finds the column by its header title rather than by a fixed index.
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Время оплаты"))
            column = c;
    ASSERT_GE(column, 0);
    // The date part reads dd.MM.yyyy.
    EXPECT_TRUE(cell(form, 0, column).startsWith(QStringLiteral("03.03.2030 "))) << cell(form, 0, column).toStdString();
    // Every title, figure and total shows whole.
    form->resize(testsupport::kSmallestScreen.width() - testsupport::kWindowFrame.width(), 500);
    form->show();
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("tformpays"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
}

TEST_F(TFormPaysTest, AShownPaymentWindowStaysWhenTheListIsActivatedBehindIt)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // The pay type query is opened and placed on code 20 before the entry window opens over the
    // list.
    m_fake.payTypes.open();
    ASSERT_TRUE(m_fake.payTypes.locate(QStringLiteral("code"), QStringLiteral("20")));
    TFormPay_In* entry = TFormPay_In::OpenPayIn(m_actions->Services(), form, 0, 0);
    ASSERT_NE(nullptr, entry);
    entry->show();
    // A script's progress window closing over the payment window activates the list.
    form->FormActivate();
    // After the list is activated, the services still hold the same entry window, and it is still
    // visible.
    EXPECT_EQ(entry, m_actions->PayInWindow());
    EXPECT_TRUE(entry->isVisible());
    entry->close();
    // Destroys the closed entry window before TearDown closes the list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(TFormPaysTest, AFullRefundShowsAndStoresTheNominalOfItsPayment)
{
    // A payment with code 40 and nominal 2 for 30000 kopecks, its time 10:07 later than every
    // fixture row.
    m_fake.main.execute(QStringLiteral(
        "insert into payments (id, wp_depart, wp_number, oper_name, oper_dt, smena_number, pay_code, pay_source, "
        "pay_source_number, cash_get, pay_dt, pay_cost, pay_refund, client_phone, nominal_id, client_name, client_type) "
        "values (970007, 1, 1, 'Тест', '2030-03-03 10:00:00', 77, 40, 1, 16, 2, '2030-03-03 10:07:00', 30000, "
        "0, '8913123456', 2, 'Тест списка', 1)"));
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    // The newest payment is the last record.
    const int row = form->Core().PayQuery().recordCount() - 1;
    // The payment is made current before PrepareRefund, as in the other refund test.
    form->Core().SetCurrentPayment(row);
    ASSERT_TRUE(form->Core().PrepareRefund(row));
    // Argument 1 opens a full refund; the next test passes 2 for a partial one.
    TFormPay_In* refund = TFormPay_In::OpenPayIn(m_actions->Services(), form, 1, 0);
    ASSERT_NE(nullptr, refund);
    // 30000 kopecks shows as 300.00.
    EXPECT_EQ(QStringLiteral("300.00"), refund->edForPay()->text());
    auto* nominal = refund->findChild<QComboBox*>(QStringLiteral("Nominal0"));
    ASSERT_NE(nullptr, nominal);
    // Only the last 8 characters of the trimmed combo text are compared.
    EXPECT_EQ(QStringLiteral("300 руб."), nominal->currentText().trimmed().right(8));
    ASSERT_TRUE(refund->btnOK()->isEnabled());
    QTest::mouseClick(refund->btnOK(), Qt::LeftButton);
    // The refund row carries its payment's nominal and its amount back.
    const int refundId = m_actions->Globals().LastPaymentId;
    ASSERT_GT(refundId, 0);
    ASSERT_NE(970007, refundId);
    // The original payment points to its refund through id_child_refund.
    EXPECT_EQ(QString::number(refundId), field(970007, QStringLiteral("id_child_refund")));
    EXPECT_EQ(QStringLiteral("2"), field(refundId, QStringLiteral("nominal_id")));
    // The refund stores the full amount with a minus sign.
    EXPECT_EQ(QStringLiteral("-30000"), field(refundId, QStringLiteral("pay_cost")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every stored payment can be paid back, full or in part, with the client type it
// was stored with: also one whose key names no client type (card payments were
// stored with 0) and one whose bit is not among its key's bits (type 3 is bit 4).
TEST_F(TFormPaysTest, EveryStoredPaymentCanBeRefundedWithItsClientType)
{
    // Ids start at 970030 and step by 10 each pass, leaving room for the refund row, which takes
    // the next id.
    int id = 970020;
    // Four client types, each refunded in full and in part: eight refunds in all.
    for (const int clientType : {0, 1, 3, 77}) {
        for (const bool partial : {false, true}) {
            SCOPED_TRACE(QStringLiteral("client type %1, %2").arg(clientType).arg(partial ? "partial" : "full").toStdString());
            id += 10; // the refund takes the next id
            m_fake.main.execute(QStringLiteral("insert into payments (id, wp_depart, wp_number, oper_name, oper_dt, "
                                               "smena_number, pay_code, pay_source, pay_source_number, cash_get, pay_dt, "
                                               "pay_cost, pay_refund, client_account, client_name, client_type) values (%1, "
                                               "1, 1, 'Тест', '2030-03-03 10:00:00', 77, 9, 1, 16, 2, '2030-03-03 10:07:00', "
                                               "10000, 0, '0000012345678', 'Тест списка', %2)")
                                    .arg(id)
                                    .arg(clientType));
            TFormPays* form = openShift77();
            ASSERT_NE(nullptr, form);
            // RefreshAndLocate leaves the cursor on the new payment; recNo is 1-based, hence the
            // -1.
            form->Core().RefreshAndLocate(id);
            const int row = form->Core().PayQuery().recNo() - 1;
            ASSERT_EQ(QString::number(id),
                      form->Core().PayQuery().valueAt(row, form->Core().PayQuery().fieldIndex(QStringLiteral("id"))));
            form->Core().SetCurrentPayment(row);
            ASSERT_TRUE(form->Core().PrepareRefund(row));
            TFormPay_In* refund = TFormPay_In::OpenPayIn(m_actions->Services(), form, partial ? 2 : 1, 0);
            ASSERT_NE(nullptr, refund);
            // A client type that has a row shows by its name.
            const QStringList names{QString(), QStringLiteral("Нас."), QString(), QStringLiteral("Бюдж.")};
            EXPECT_EQ(clientType < names.size() ? names.at(clientType) : QString(), refund->Client()->currentText());
            if (partial) {
                refund->show();
                refund->activateWindow();
                // The window must be active for the mouse and key input below to reach its fields.
                ASSERT_TRUE(QTest::qWaitForWindowActive(refund));
                auto* cost = refund->findChild<QLineEdit*>(QStringLiteral("Cost0"));
                ASSERT_NE(nullptr, cost);
                // The operator passes the refund's data box and types the amount.
                QTest::mouseClick(refund->findChild<QLineEdit*>(QStringLiteral("Attribute")), Qt::LeftButton);
                QTest::mouseClick(cost, Qt::LeftButton);
                // Typing 40 makes the refund 40.00, stored as -4000; a full refund stores -10000.
                QTest::keyClicks(cost, QStringLiteral("40"));
                QTest::keyClick(cost, Qt::Key_Tab);
                // The refund's own data box says what it is, though the pay type names no attribute.
                auto* attribute = refund->findChild<QLineEdit*>(QStringLiteral("Attribute"));
                ASSERT_NE(nullptr, attribute);
                auto* layout = qobject_cast<QFormLayout*>(attribute->parentWidget()->layout());
                ASSERT_NE(nullptr, layout);
                auto* label = qobject_cast<QLabel*>(layout->labelForField(attribute));
                ASSERT_NE(nullptr, label);
                EXPECT_EQ(QStringLiteral("Данные"), label->text());
            }
            ASSERT_TRUE(refund->btnOK()->isEnabled()) << refund->lblReason()->text().toStdString();
            QTest::mouseClick(refund->btnOK(), Qt::LeftButton);
            const int refundId = m_actions->Globals().LastPaymentId;
            ASSERT_GT(refundId, id);
            EXPECT_EQ(QString::number(clientType), field(refundId, QStringLiteral("client_type")));
            EXPECT_EQ(partial ? QStringLiteral("-4000") : QStringLiteral("-10000"), field(refundId, QStringLiteral("pay_cost")));
            EXPECT_EQ(QString::number(refundId), field(id, QStringLiteral("id_child_refund")));
            // Tags the refund row with the fixture name, so TearDown or the next SetUp deletes it.
            m_fake.main.execute(QStringLiteral("update payments set client_name = 'Тест списка' where id = %1").arg(refundId));
            // Destroys the closed refund window before the next pass opens another.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

TEST_F(TFormPaysTest, CountWithoutParametersIsUnknownAndJournalledOnce)
{
    // Keeps the current query text so it can be written back.
    const DbResult stored = m_fake.main.execute(QStringLiteral("select sql_text from pay_sql"));
    // A count text with no parameters, so the waiting count cannot be computed.
    m_fake.main.execute(QStringLiteral("update pay_sql set sql_text = 'FROM payments WHERE ext1_id IS NULL'"));
    TFormPays* form = openShift77();
    // Written back right after opening, before any ASSERT can end the test. escapeString keeps
    // quotes in the stored text from breaking the statement.
    m_fake.main.execute(QStringLiteral("update pay_sql set sql_text = '")
                        + m_fake.main.escapeString(stored.rows.at(0).at(0).value_or(QString())) + QStringLiteral("'"));
    ASSERT_NE(nullptr, form);
    // The totals are computed once on opening and again here, yet exactly one error is journalled.
    form->Core().UpdateTotals();
    EXPECT_EQ(form->PanelText(4), QStringLiteral("Платежей на отправку: неизвестно..."));
    EXPECT_EQ(m_fake.errors(), 1);
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

TEST_F(TFormPaysTest, OtherShiftDialogKinds)
{
    OtherShiftChoice stored;
    // The query writes its choice into stored.
    OtherShiftQuery payments(m_ui, m_fake.main, m_fake.settings, kOtherShiftOfPayments, stored);
    // With auto-selection on, Fill returns the day's shift numbers and stores the chosen shift.
    EXPECT_EQ(payments.Fill(QDate(2030, 3, 3), true), QStringList{QStringLiteral("77")});
    EXPECT_EQ(stored.number, 77);
    EXPECT_EQ(stored.dateKey, QStringLiteral("20300303"));
    EXPECT_EQ(stored.displayDate, QStringLiteral("03.03.2030"));
    // The shift's operator comes along for the caption; a shift without one is
    // captioned without the dangling ", оператор".
    EXPECT_EQ(stored.operName, QStringLiteral("Тест"));
    // An empty operator name gives a caption that ends with the date.
    EXPECT_EQ(payslist::Caption(ShiftSelection{77, stored.dateKey, stored.displayDate, QString()}, 5),
              QStringLiteral("Просмотр платежей за 03.03.2030"));

    // Without auto-selection every operator is listed, each as shift "0".
    const QStringList operators = payments.Fill(QDate(2030, 3, 3), false);
    const DbResult names = m_fake.main.execute(QStringLiteral("select name from operators"));
    ASSERT_EQ(operators.size(), qsizetype(names.rows.size()));
    ASSERT_GE(operators.size(), 1);
    EXPECT_TRUE(std::all_of(operators.begin(), operators.end(), [](const QString& s) { return s == u"0"; }));
    // Choosing the last row stores shift 0 with that operator's name.
    payments.Select(int(operators.size()) - 1);
    EXPECT_EQ(stored.number, 0);
    EXPECT_EQ(stored.operName, names.rows.back().front().value_or(QString()));

    // The telegram kind reads the telegram database; this one has none.
    OtherShiftChoice telegrams;
    OtherShiftQuery tlg(m_ui, m_fake.main, m_fake.settings, kOtherShiftOfTelegrams, telegrams);
    // Fill finds no telegram database, so the list is empty and the error is shown. The display
    // date is still set but the date key is empty.
    EXPECT_TRUE(tlg.Fill(QDate(2030, 3, 3), true).isEmpty());
    EXPECT_TRUE(uiSaid(QStringLiteral("Ошибка выбора смены")));
    EXPECT_EQ(telegrams.displayDate, QStringLiteral("03.03.2030"));
    EXPECT_TRUE(telegrams.dateKey.isEmpty());
}

// Two registers of the workplace each ran a shift 78 that the office began just after
// its midnight of 03.03 (stored 17:30 of 03.03 on a server in UTC). Chosen in the
// dialog by its row's day, each shift shows its own register's payments and totals,
// whatever offset the office has now: its payments are chosen by the shift, never by
// a day re-derived from their stored times.
TEST_F(TFormPaysTest, AnotherDaysShiftIsItsRegistersAcrossAnOffsetChange)
{
    const QString rows = QStringLiteral("delete from report_mc12 where mc12_number = 'Тест списка'");
    // Keeps the server's offset so the guard can write it back.
    const QString offset
        = m_fake.main.execute(QStringLiteral("select time_offset from config")).rows.at(0).at(0).value_or(QString());
    // The guard runs even when an ASSERT ends the test early, so the report rows and the offset
    // are always put back.
    const auto restore = qScopeGuard([&] {
        m_fake.main.execute(rows);
        m_fake.main.execute(QStringLiteral("update config set time_offset = ") + offset);
    });
    m_fake.main.execute(rows);
    // Shift 78 of 04.03 on register 1 and on register 2 of workplace 1/1.
    m_fake.main.execute(QStringLiteral(
        "insert into report_mc12 (mc12_number, cash_id, depart, number, smena_date, smena_number, oper_name) values "
        "('Тест списка', 1, 1, 1, '2030-03-04', 78, 'Первая'), ('Тест списка', 2, 1, 1, '2030-03-04', 78, 'Вторая')"));
    // Register 1 gets 50.00 + 100.00 = 150.00 in two payments and register 2 gets 20.00 in one,
    // all stored with 03.03 or 04.03 UTC times.
    m_fake.main.execute(QStringLiteral(
        "insert into payments (wp_depart, wp_number, oper_name, oper_dt, smena_number, cash_id, pay_code, pay_source, "
        "pay_source_number, pay_dt, pay_cost, client_name) values "
        "(1, 1, 'Первая', '2030-03-03 17:30:00', 78, 1, 20, 1, 21, '2030-03-03 17:40:00', 5000, 'Тест списка'),"
        "(1, 1, 'Первая', '2030-03-03 17:30:00', 78, 1, 20, 1, 22, '2030-03-04 04:50:00', 10000, 'Тест списка'),"
        "(1, 1, 'Вторая', '2030-03-03 17:30:00', 78, 2, 20, 1, 23, '2030-03-03 18:00:00', 2000, 'Тест списка')"));
    TFormPays* form = m_list->ShowList(nullptr);
    ASSERT_NE(nullptr, form);
    const struct {
        int cashId;
        int payments;
        QString totals; // the "Платежи" panel
    } shifts[] = {
        {1, 2, QStringLiteral("Платежи: нал. 2 = 150.00;  безнал. 0 = 0.00")},
        {2, 1, QStringLiteral("Платежи: нал. 1 = 20.00;  безнал. 0 = 0.00")},
    };
    // Each offset, 0 included, must give the same shifts and totals.
    for (int hours : {7, -5, 12, -12, 0}) {
        SCOPED_TRACE(hours);
        m_fake.main.execute(QStringLiteral("update config set time_offset = %1").arg(hours));
        OtherShiftChoice stored;
        TF_SelectOtherSmena dialog(m_ui, m_fake.main, m_fake.settings, kOtherShiftOfPayments, true, stored);
        auto* day = dialog.findChild<QDateEdit*>(QStringLiteral("CB_oper_d"));
        auto* list = dialog.findChild<QComboBox*>(QStringLiteral("CB_Smena"));
        ASSERT_TRUE(day && list);
        // Picking the day fills the shift list.
        day->setDate(QDate(2030, 3, 4));
        ASSERT_EQ(2, list->count());
        EXPECT_EQ(QStringLiteral("78 (касса 1)"), list->itemText(0));
        EXPECT_EQ(QStringLiteral("78 (касса 2)"), list->itemText(1));
        for (int row = 0; row < 2; ++row) {
            // Choosing a row writes that row's shift, register and operator into stored.
            list->setCurrentIndex(row);
            EXPECT_EQ(shifts[row].cashId, stored.cashId);
            EXPECT_EQ(78, stored.number);
            // As the list's "Другая.." hands the choice over.
            form->Core().SelectShift(
                ShiftSelection{stored.number, stored.dateKey, stored.displayDate, stored.operName, stored.cashId});
            EXPECT_EQ(shifts[row].payments, form->Grid()->model()->rowCount());
            EXPECT_EQ(shifts[row].totals, form->PanelText(1));
            EXPECT_EQ(row == 0 ? QStringLiteral("Первая") : QStringLiteral("Вторая"), stored.operName);
        }
        // The day before and after hold neither shift.
        for (const QDate& other : {QDate(2030, 3, 3), QDate(2030, 3, 5)}) {
            // Neither shift may show on the day before or after.
            day->setDate(other);
            EXPECT_EQ(-1, list->findText(QStringLiteral("78"), Qt::MatchStartsWith)) << other.toString(Qt::ISODate).toStdString();
        }
    }
}

TEST_F(TFormPaysTest, ServicesFollowTheShiftOpenedOrClosedWhileTheListIsOpen)
{
    const QString deleteRow = QStringLiteral("delete from report_mc12 where mc12_number = 'Тест списка'");
    m_fake.main.execute(deleteRow);
    // Register 1 and shift depart 1 number 1 match the report row inserted below.
    m_cash->Cash().m_ID = 1;
    m_cash->Shift().Smena().DEPART = 1;
    m_cash->Shift().Smena().NUMBER = 1;
    TFormPays* form = m_list->ShowList(nullptr);
    ASSERT_NE(nullptr, form);
    QMenu* services = form->findChild<QMenu*>(QStringLiteral("MService"));
    ASSERT_NE(nullptr, services);
    // Without a report row for the register there is no open shift, so Services is disabled.
    EXPECT_FALSE(services->isEnabled());

    // "Открыть смену" of the main menu opens the shift and tells the windows, as the
    // program wires the cash menu's hooks.
    const std::unique_ptr<CashMenuHooks> hooks = ReceiptSubsystem::XReportHooks(m_receipts, m_core.settings);
    m_fake.main.execute(QStringLiteral("insert into report_mc12 (mc12_number, cash_id, depart, number, smena_date, "
                                       "smena_number) values ('Тест списка', 1, 1, 1, '2030-03-03', 77)"));
    // With the row present, the hook enables Services and recaptions the list for the current
    // shift.
    hooks->ShiftChanged();
    EXPECT_TRUE(services->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр платежей за текущую смену"));

    // "Произвести гашение".
    m_fake.main.execute(
        QStringLiteral("update report_mc12 set restend_mrv = 0, restend_agents = 0 where mc12_number = 'Тест списка'"));
    hooks->ShiftChanged();
    EXPECT_FALSE(services->isEnabled());

    // A list showing another day's shift stays there; "Выбор смены" -> "Текущая"
    // finds the shift open again.
    m_fake.main.execute(
        QStringLiteral("update report_mc12 set restend_mrv = null, restend_agents = null where mc12_number = 'Тест списка'"));
    form->Core().SelectShift(ShiftSelection{77, QStringLiteral("20300303"), QStringLiteral("03.03.2030"), QString()});
    // Disabled by hand, so only the "Текущая" choice can turn it back on.
    services->setEnabled(false);
    ASSERT_TRUE(testsupport::chooseMenuItem(*form, QStringLiteral("NCurrentSmena")));
    EXPECT_TRUE(services->isEnabled());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Просмотр платежей за текущую смену"));
    // Removes the report row; this is skipped if an ASSERT above failed.
    m_fake.main.execute(deleteRow);
}

TEST_F(TFormPaysTest, F10OpensTheCalculatorAndLeavesNoSelection)
{
    TFormPays* form = openShift77();
    ASSERT_NE(nullptr, form);
    form->SelectQueryRows({0, 1});
    QKeyEvent f10(QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier);
    // The key goes straight to the grid, the widget that handles F10.
    QCoreApplication::sendEvent(form->Grid(), &f10);
    EXPECT_FALSE(form->Grid()->selectionModel()->hasSelection());
    // No "не установлена" message is shown.
    EXPECT_FALSE(uiSaid(QStringLiteral("не установлена")));
}

// Esc in the list closes it: the main window keeps no empty frame of it.
TEST_F(TFormPaysTest, EscClosesTheListWithItsFrame)
{
    QMainWindow main;
    auto* area = new QMdiArea(&main);
    main.setCentralWidget(area);
    main.show();
    // Opens the list inside the MDI area as one sub-window.
    ASSERT_TRUE(m_actions->Payments(&main));
    TFormPays* form = m_list->Form();
    ASSERT_NE(nullptr, form);
    ASSERT_EQ(1, area->subWindowList().size());
    QTest::keyClick(form->Grid(), Qt::Key_Escape);
    // Lets the close posted by Esc run, then the deferred delete, before the sub-window list is
    // read.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // The service also forgets the destroyed form.
    EXPECT_EQ(nullptr, m_list->Form());
}

} // namespace
} // namespace workstation
