/*
 * Tests TRMConfigForm against a private MariaDB database, and each test is skipped when no such
 * server is configured. SetUp creates the workplace tables and one workplace row with operator 2,
 * receipt number 17 and cash operator number 3, plus three operators and a config row. form()
 * builds the dialog with QuietHost and a dialog runner that counts runs and hands the operator
 * dialog to the test's script. exec() asserts that a statement succeeded, and value() returns the
 * first column of the first row as text.
 */
#include "workstation/config/workplace/widgets/trmconfigform.h"

#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/config/workplace/tests/workplacetables.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/forms/formregistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace workstation;
using namespace workstation::test;

namespace {

// The shift is never open, the reread always succeeds and there is no cash module, so choosing an
// operator reaches Ok without side effects.
struct QuietHost : OperatorChoiceHost {
    int CheckOpenSmena() override { return 0; }
    bool ReadOperInfo() override { return true; }
    bool UseCash() const override { return false; }
    bool CashModuleConnected() const override { return false; }
    void OpenShift() override {}
    void Trace(const QString&) override {}
    void ShowMsg(const QString&) override {}
};

class TRMConfigFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured";
        // Each test gets its own temporary database, so rows written by one test never reach
        // another.
        m_database.emplace(*m_db, QStringLiteral("rmcfg"));
        ASSERT_TRUE(createWorkplaceTables(*m_db, m_database->name()));
        pointAtPrivateDb(m_connection, *m_db, m_database->name());
        m_connection.connect();
        exec("insert into operators (id, name, oper_code, cash_section) values (1, 'Иванова', 101, 1), (2, 'Петров', 102, 2),"
             " (3, 'Сидоров', 103, 1)");
        exec("insert into workplace (depart, number, name, oper_id, receipt_number, cash_oper_number, printer_type,"
             " printer_index, font_name, font_size) values (1, 1, 'Окно 1', 2, 17, 3, 2, 0, 'Arial', 10)");
        exec("insert into config (Organization) values ('Связь')");
    }

    void exec(const char* sql)
    {
        DbQuery query(&m_connection);
        ASSERT_EQ(0, DbExecSQL(&query, QString::fromUtf8(sql), 0, 1)) << DbLastError(&query).toStdString();
    }
    QString value(const char* sql)
    {
        DbQuery query(&m_connection);
        if (DbExecSQL(&query, QString::fromUtf8(sql), 1, 1) != 0 || query.isEmpty())
            return QStringLiteral("<none>");
        query.first();
        return query.value(0);
    }

    std::unique_ptr<TRMConfigForm> form(bool admin,
                                        const QStringList& printers = {QStringLiteral("Лазерный"), QStringLiteral("Матричный")})
    {
        return std::make_unique<TRMConfigForm>(
            m_forms, TRMConfigForm::Services{m_connection, m_journal, m_host, 1, 1, admin, printers, [this](QDialog& dialog) {
                                                 ++m_dialogsRun;
                                                 return m_operatorDialog ? m_operatorDialog(static_cast<TAddOperDlg&>(dialog))
                                                                         : 0;
                                             }});
    }

    testsupport::ScriptedUi m_ui;
    FormServices m_forms{m_ui};
    std::optional<testsupport::PrivateDb> m_db;
    std::optional<testsupport::TempDatabase> m_database;
    DbConnection m_connection;
    RecordingJournal m_journal;
    QuietHost m_host;
    int m_dialogsRun = 0;
    std::function<int(TAddOperDlg&)> m_operatorDialog;
};

TEST_F(TRMConfigFormTest, ShowsAndSavesTheWorkplace)
{
    auto dialog = form(true);
    EXPECT_TRUE(testsupport::checkWindow(*dialog, QStringLiteral("trmconfigform")).isEmpty());
    EXPECT_EQ(QStringLiteral("Настройки рабочего места"), dialog->windowTitle());
    EXPECT_EQ(0, dialog->Pages()->currentIndex());
    // oper_id 2 in the workplace row selects Петров in the combo.
    EXPECT_EQ(QStringLiteral("Петров"), dialog->OperatorCombo()->currentText());
    EXPECT_EQ(QStringLiteral("3"), dialog->CashOperNumber()->currentText());
    EXPECT_EQ(QStringLiteral("Лазерный и др"), dialog->PrinterType()->currentText());
    EXPECT_EQ(-1, dialog->PrinterIndex()->currentIndex());
    EXPECT_EQ(QStringLiteral("Окно 1"), dialog->Field(QStringLiteral("name"))->text());
    EXPECT_EQ(QStringLiteral("Связь"), dialog->Field(QStringLiteral("Organization"))->text());
    EXPECT_EQ(10, dialog->FontSize()->value());
    // The workplace's font goes to every window at once.
    EXPECT_EQ(QStringLiteral("Arial"), m_forms.registry.font().name);
    EXPECT_EQ(3, dialog->OperatorsGrid()->rowCount());

    // The quote and backslash check that the text is stored exactly as typed.
    dialog->Field(QStringLiteral("address"))->setText(QStringLiteral("ул. 'Мира' \\ 5"));
    // Index 2 is Сидоров, whose id 3 is then expected in oper_id.
    dialog->OperatorCombo()->setCurrentIndex(2);
    dialog->FontSize()->setValue(12);
    EXPECT_EQ(12, m_forms.registry.font().size); // the preview follows at once
    dialog->SaveButton()->click();
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    EXPECT_EQ(QStringLiteral("ул. 'Мира' \\ 5"), value("select address from workplace"));
    EXPECT_EQ(QStringLiteral("3"), value("select oper_id from workplace"));
    EXPECT_EQ(QStringLiteral("0"), value("select receipt_number from workplace"));
    EXPECT_EQ(QStringLiteral("3"), value("select cash_oper_number from workplace"));
    // No printer chosen: the first one.
    EXPECT_EQ(QStringLiteral("1"), value("select printer_index from workplace"));
    EXPECT_EQ(QStringLiteral("12"), value("select font_size from workplace"));
    EXPECT_EQ(0, dialog->PrinterIndex()->currentIndex());
}

// A computer without the workplace's printer (none installed at all) and a
// register operator number past the list: saving what was not touched keeps both.
TEST_F(TRMConfigFormTest, ValuesTheListsCannotShowAreKeptWhenNotTouched)
{
    // Printer index 1 with no printers installed, and cash operator number 7, which is beyond the
    // combo's items. Neither can be shown, so both combos stay at -1.
    exec("update workplace set printer_index = 1, cash_oper_number = 7");
    auto dialog = form(true, {});
    EXPECT_EQ(-1, dialog->PrinterIndex()->currentIndex());
    EXPECT_EQ(-1, dialog->CashOperNumber()->currentIndex());
    // The workplace's own numbers cannot be typed into, and look so.
    QLineEdit* depart = dialog->Field(QStringLiteral("depart"));
    EXPECT_TRUE(depart->isReadOnly());
    // A read-only field uses the window colour as its background, while an editable field keeps a
    // different one.
    EXPECT_EQ(depart->palette().color(QPalette::Base), depart->palette().color(QPalette::Window));
    EXPECT_NE(dialog->Field(QStringLiteral("name"))->palette().color(QPalette::Base),
              dialog->Field(QStringLiteral("name"))->palette().color(QPalette::Window));
    dialog->show();
    QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    EXPECT_EQ(QStringLiteral("1"), value("select printer_index from workplace"));
    EXPECT_EQ(QStringLiteral("7"), value("select cash_oper_number from workplace"));

    // Chosen by the operator, the list's item is stored.
    auto again = form(true, {QStringLiteral("Лазерный")});
    again->show();
    again->Pages()->setCurrentIndex(2);
    // Two Down presses move the combo from -1 to 0 and then to 1. The item at index 1 is stored as
    // "2".
    QTest::keyClick(again->CashOperNumber(), Qt::Key_Down);
    QTest::keyClick(again->CashOperNumber(), Qt::Key_Down);
    ASSERT_EQ(1, again->CashOperNumber()->currentIndex());
    QTest::mouseClick(again->SaveButton(), Qt::LeftButton);
    EXPECT_EQ(QStringLiteral("2"), value("select cash_oper_number from workplace"));
    // The printer combo was left untouched, so index 1 survives even though only one printer is
    // listed now.
    EXPECT_EQ(QStringLiteral("1"), value("select printer_index from workplace"));
}

TEST_F(TRMConfigFormTest, WhileTheShiftOpensNothingCanBeCancelled)
{
    // A cash module that takes its time: the window is read while it opens the shift.
    struct SlowCashHost : QuietHost {
        bool UseCash() const override { return true; }
        bool CashModuleConnected() const override { return true; }
        void OpenShift() override
        {
            if (read)
                read();
        }
        std::function<void()> read;
    } slowCash;
    auto dialog = std::make_unique<TRMConfigForm>(
        m_forms,
        TRMConfigForm::Services{
            m_connection, m_journal, slowCash, 1, 1, false, {QStringLiteral("Лазерный")}, [](QDialog&) { return 0; }});
    QPushButton* cancel = nullptr;
    // The cancel button has no accessor, so it is found by its caption.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Отменить"))
            cancel = button;
    ASSERT_NE(nullptr, cancel);
    EXPECT_TRUE(cancel->isEnabled());
    std::optional<bool> cancelDuringOpen;
    std::optional<bool> waitingShown;
    slowCash.read = [&] {
        cancelDuringOpen = cancel->isEnabled();
        waitingShown = !dialog->WaitingLabel()->isHidden();
    };
    QTest::mouseClick(dialog->OpenShiftButton(), Qt::LeftButton);
    ASSERT_TRUE(cancelDuringOpen.has_value());
    // Cancel is disabled, and the waiting label is visible, for as long as the shift is opening.
    EXPECT_FALSE(*cancelDuringOpen);
    EXPECT_TRUE(*waitingShown);
}

TEST_F(TRMConfigFormTest, OutsideAdministratorModeOnlyTheOperatorIsChosen)
{
    auto dialog = form(false);
    EXPECT_FALSE(dialog->SaveButton()->isEnabled());
    // Outside administrator mode the save button, the operator buttons, the grid, the organization
    // field and the cash operator combo are all disabled. Only the operator combo and the
    // open-shift button stay usable.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(dialog->OperatorButton(i)->isEnabled()) << i;
    EXPECT_FALSE(dialog->OperatorsGrid()->isEnabled());
    EXPECT_FALSE(dialog->Field(QStringLiteral("Organization"))->isEnabled());
    EXPECT_FALSE(dialog->CashOperNumber()->isEnabled());
    EXPECT_TRUE(dialog->OperatorCombo()->isEnabled());
    EXPECT_TRUE(dialog->OpenShiftButton()->isEnabled());

    // press is expected to report false for each of these disabled buttons. m_dialogsRun staying
    // at 0 confirms that no operator dialog was opened.
    for (const char* button : {"OperAdd", "OperEdit", "Ok"})
        EXPECT_FALSE(testsupport::press(*dialog, QString::fromLatin1(button))) << button;
    EXPECT_EQ(0, m_dialogsRun);
    EXPECT_EQ(QStringLiteral("17"), value("select receipt_number from workplace"));

    dialog->OperatorCombo()->setCurrentIndex(0);
    dialog->OpenShiftButton()->click();
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    // After a successful choice the waiting label stays visible and the button keeps its waiting
    // caption, even though the dialog has been accepted.
    EXPECT_TRUE(dialog->WaitingLabel()->isVisibleTo(dialog.get()));
    EXPECT_EQ(QStringLiteral("Ожидание..."), dialog->OpenShiftButton()->text());
    EXPECT_EQ(QStringLiteral("1"), value("select oper_id from workplace"));
    // Choosing the operator leaves the receipt number alone.
    EXPECT_EQ(QStringLiteral("17"), value("select receipt_number from workplace"));
}

TEST_F(TRMConfigFormTest, OperatorsThroughTheirDialogKeepTheGridRow)
{
    auto dialog = form(true);
    m_operatorDialog = [](TAddOperDlg& add) {
        EXPECT_EQ(QStringLiteral("Добавление"), add.windowTitle());
        // A new operator starts with code 0. The script then fills the fields and presses save,
        // which returns the dialog's result to the form.
        EXPECT_EQ(QStringLiteral("0"), add.EditCode()->text());
        add.EditCode()->setText(QStringLiteral("104"));
        add.EditName()->setText(QStringLiteral("Кузнецова"));
        add.EditCashSection()->setText(QStringLiteral("2"));
        add.Execute()->click();
        return add.result();
    };
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("OperAdd")));
    // The new operator gets the next id, 4, after the three rows added in SetUp.
    EXPECT_EQ(QStringLiteral("Кузнецова"), value("select name from operators where id = 4 and oper_code = 104"));
    ASSERT_EQ(4, dialog->OperatorsGrid()->rowCount());
    // The choice in the combo so far stays.
    EXPECT_EQ(QStringLiteral("Петров"), dialog->OperatorCombo()->currentText());

    // Row 1 holds Петров (id 2), so the edit dialog opens already filled with his code, name and
    // cash section.
    dialog->OperatorsGrid()->setCurrentCell(1, 0);
    m_operatorDialog = [](TAddOperDlg& edit) {
        EXPECT_EQ(QStringLiteral("Правка"), edit.windowTitle());
        EXPECT_EQ(QStringLiteral("102"), edit.EditCode()->text());
        EXPECT_EQ(QStringLiteral("Петров"), edit.EditName()->text());
        EXPECT_EQ(QStringLiteral("2"), edit.EditCashSection()->text());
        edit.EditName()->setText(QStringLiteral("Петров С.В."));
        edit.Execute()->click();
        return edit.result();
    };
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("OperEdit")));
    EXPECT_EQ(QStringLiteral("Петров С.В."), value("select name from operators where id = 2"));
    // The grid stays on the edited row and shows the new name there.
    EXPECT_EQ(1, dialog->OperatorsGrid()->currentRow());
    EXPECT_EQ(QStringLiteral("Петров С.В."), dialog->OperatorsGrid()->item(1, 1)->text());

    // Scripts OK as the answer to the delete confirmation, which is recorded in m_ui.lines.
    m_ui.buttons = {platform::MsgOk};
    dialog->OperatorsGrid()->setCurrentCell(3, 0);
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("OperDelete")));
    EXPECT_EQ(QStringLiteral("3"), value("select count(*) from operators"));
    EXPECT_EQ(QStringList{"question\t\tУдалить оператора Кузнецова, инд. номер 104 ?"}, m_ui.lines);
    // The last row went: the grid stays on the row now last.
    EXPECT_EQ(2, dialog->OperatorsGrid()->currentRow());
}

// An operator the server would not take leaves the dialog open with the reason
// and what was typed; mended, the same dialog saves it and closes.
TEST_F(TRMConfigFormTest, AnOperatorNotSavedKeepsItsDialogOpen)
{
    auto dialog = form(true);
    // With the table renamed, the insert fails. The dialog then shows the server's reason, which
    // names the table.
    exec("rename table operators to operators_away");
    m_operatorDialog = [this](TAddOperDlg& add) {
        add.EditCode()->clear();
        testsupport::typeText(add.EditCode(), QStringLiteral("105"));
        testsupport::typeText(add.EditName(), QStringLiteral("Орлова"));
        QTest::mouseClick(add.Execute(), Qt::LeftButton);
        EXPECT_NE(QDialog::Accepted, add.result());
        EXPECT_FALSE(add.SaveError()->isHidden());
        EXPECT_TRUE(add.SaveError()->text().contains(QStringLiteral("operators"))) << add.SaveError()->text().toStdString();
        EXPECT_EQ(QStringLiteral("Орлова"), add.EditName()->text());
        // After the table is restored, the second press of the same dialog saves and closes it.
        // The runner counts only one run.
        exec("rename table operators_away to operators");
        QTest::mouseClick(add.Execute(), Qt::LeftButton);
        return add.result();
    };
    ASSERT_TRUE(testsupport::press(*dialog, QStringLiteral("OperAdd")));
    EXPECT_EQ(QStringLiteral("Орлова"), value("select name from operators where oper_code = 105"));
    EXPECT_EQ(1, m_dialogsRun);
}

} // namespace
