// The payment-type editor, its nominal and field-script dialogs and the shared
// control fill, on the demo installation of the private server.
#include "workstation/config/paytypes/widgets/tcfgptype_f.h"

#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/config/paytypes/paytypelist.h"
#include "workstation/config/paytypes/tests/paytypefixture.h"
#include "workstation/config/paytypes/widgets/flagcheckboxes.h"
#include "workstation/config/paytypes/widgets/taddpaytypescriptform.h"
#include "workstation/config/paytypes/widgets/tokbottomdlg.h"
#include "workstation/core/forms/widgets/controlfill.h"
#include "workstation/core/settings/adminmode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace workstation;

namespace {

// Answers every password request with true, so the administrator switch in SetUp goes through
// without any typing.
struct YesPrompt : AdminPasswordPrompt {
    bool enterPassword(const QString&) override { return true; }
};

// Switches administrator mode on, adds types 40 and 41 and opens the list before each test, so
// every editor starts in edit mode on a known table.
class PaytypeEditorTest : public test::PaytypeDbTest {
protected:
    void SetUp() override
    {
        test::PaytypeDbTest::SetUp();
        // When the base fixture has skipped the test, stop here before any query runs.
        if (IsSkipped())
            return;
        YesPrompt yes;
        m_admin.Switch(*m_ui, yes, nullptr);
        // Type 40 has cost 1250 kopecks, unit 3, receive bits 15, check_type 0 and no vendor; type
        // 41 has check_type 2 and vendor 2, which the edit test reads back as named entries.
        run(QStringLiteral("insert into paytypes (code, name, significance, cost, unit, receive, check_type, vendor_code) "
                           "values (40, 'Сотовая', 2, 1250, 3, 15, 0, NULL), (41, 'Телефон', 1, 100, 1, 1, 2, 2)"));
        // The list must be open before any editor is built, because editing() locates its row in
        // m_list.Main().
        ASSERT_TRUE(m_list.FormActivate().ok());
        // Messages left by setup are dropped, so each test can compare the whole recorded list.
        m_ui->lines.clear();
    }

    // Builds an editor on the fixture's connection, journal, admin mode and list; every nested
    // dialog goes through the lambda, which reads m_answer at call time, so a test may set the
    // answer after building the editor, and with none set each dialog counts as rejected.
    std::unique_ptr<TcfgPtype_f> editor()
    {
        return std::make_unique<TcfgPtype_f>(
            m_forms, nullptr, PaytypeEditorServices{m_connection, m_journal, m_admin, m_list, nullptr, [this](QDialog& dialog) {
                                                        return m_answer ? m_answer(dialog) : int(QDialog::Rejected);
                                                    }});
    }
    // Moves the list cursor to the given code before ShowEdit, so the editor loads that row;
    // EXPECT rather than ASSERT lets a missing code still open the editor on the current row.
    std::unique_ptr<TcfgPtype_f> editing(const QString& code)
    {
        EXPECT_TRUE(m_list.Main().locate(QStringLiteral("code"), code));
        auto result = editor();
        result->ShowEdit();
        return result;
    }
    // Walks the box chain through Next and ticks each box whose bit is in mask; for example, mask
    // 5 ticks the boxes for bits 1 and 4 and unticks the one for bit 2.
    static void check(TmyCheckBox* first, int mask)
    {
        for (TmyCheckBox* box = first; box; box = box->Next())
            box->setChecked((FlagBit(box) & mask) != 0);
    }

    // Declared before m_forms, which binds to *m_ui, because members are built in declaration
    // order.
    testsupport::ScopedScriptedUi m_ui;
    FormServices m_forms{*m_ui};
    AdminMode m_admin;
    // Built on m_connection from the base fixture, which already exists when this member is
    // constructed.
    PaytypeList m_list{m_connection};
    // Empty by default, in which case the runner in editor() rejects every dialog.
    std::function<int(QDialog&)> m_answer;
};

// Each price is typed into a fresh add form and must be stored as whole kopecks, along with the
// numbers and ids chosen in the form.
TEST_F(PaytypeEditorTest, AddStoresExactKopecksCheckedNumbersAndTheChosenIds)
{
    // A comma or a point both separate kopecks and a single decimal is padded: "12.5" gives 1250,
    // while "21474836.47" gives 2147483647, the largest signed 32-bit value.
    const struct {
        const char* price;
        int kopecks;
    } prices[] = {{"12.5", 1250}, {"12,50", 1250}, {"0.29", 29}, {"21474836.47", 2147483647}};
    // The code is incremented before use, so the first row is 101, which the journal check below
    // expects.
    int code = 100;
    for (const auto& price : prices) {
        auto form = editor();
        form->ShowAdd();
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Добавление записи"));
        EXPECT_FALSE(form->Check(QStringLiteral("send_to_DB"))->isChecked()); // cleared, though designed checked
        form->Edit(QStringLiteral("code"))->setText(QString::number(++code));
        // The apostrophe and backslash must reach the table literally and come back unchanged.
        form->Edit(QStringLiteral("name"))->setText(QStringLiteral("It's a \\ test"));
        form->Edit(QStringLiteral("cost"))->setText(QString::fromUtf8(price.price));
        // Index 2 is read back as unit 3 in the select below.
        form->Unit()->setCurrentIndex(2);
        // Receive mask 5 and pay-source mask 2 come back as receive 5 and pay_sources 2.
        check(form->FirstBox(TcfgPtype_f::Receive), 5);
        check(form->FirstBox(TcfgPtype_f::PaySources), 2);
        EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
        EXPECT_EQ(form->result(), QDialog::Accepted);
        const QString where = QStringLiteral(" from paytypes where code = ") + QString::number(code);
        EXPECT_EQ(value(QStringLiteral("select cost") + where), QString::number(price.kopecks)) << price.price;
        // Fields left alone are stored as 0, except the vendor, which stays NULL when none is
        // chosen.
        EXPECT_EQ(value(QStringLiteral("select concat_ws('|', name, unit, check_type, ifnull(vendor_code, 'NULL'), "
                                       "phone_length, skidka, receive, pay_sources, send_to_DB)")
                        + where),
                  QStringLiteral("It's a \\ test|3|0|NULL|0|0|5|2|0"));
    }
    // The journal records the first add at level 3, with the name quoted exactly as typed.
    EXPECT_TRUE(m_journal.lines.contains(QStringLiteral("3:Правка платежа  code   = 101  name ='It's a \\ test'")));
    // Added types go to the end of the list.
    EXPECT_EQ(m_list.Main().recNo(), m_list.Main().recordCount());
}

// Wrong text in three number fields must keep the row unchanged and show every reason in one box.
TEST_F(PaytypeEditorTest, ARefusedNumberSavesNothingAndSaysWhy)
{
    auto form = editing(QStringLiteral("41"));
    // Shown so that the typed keys and the mouse click go through the real widgets.
    form->show();
    // Clears the field with select-all and Delete, then types key by key, so the editor sees the
    // text as an operator would enter it.
    const auto typeInto = [&form](const char* column, const char* text) {
        QLineEdit* edit = form->Edit(QString::fromLatin1(column));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromUtf8(text));
    };
    // "3,7x" is not an amount, 150 is above 100 and "ten" is not a number, so all three checks
    // fail together.
    typeInto("cost", "3,7x");
    typeInto("skidka", "150");
    typeInto("phone_length", "ten");
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    EXPECT_NE(form->result(), QDialog::Accepted);
    // One error box lists cost, phone length and discount in that order, not in typing order, so
    // the editor runs every check before it refuses.
    EXPECT_EQ(m_ui->lines,
              QStringList(QStringLiteral("error\tОшибка\tСтоимость: не сумма (рубли, ',' или '.' и не более двух "
                                         "знаков)\\nДлина телефона: целое число от 0 до 255\\nСкидка: целое "
                                         "число от 0 до 100")));
    // The stored row still holds its values from setup: 100 kopecks, 0 and 0.
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|', cost, skidka, phone_length) from paytypes where code = 41")),
              QStringLiteral("100|0|0"));

    m_ui->lines.clear();
    // "3,75" is saved as 375 kopecks, and the emptied phone length is saved as 0.
    typeInto("cost", "3,75");
    typeInto("skidka", "15");
    typeInto("phone_length", "");
    QTest::mouseClick(form->OkButton(), Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|', cost, skidka, phone_length) from paytypes where code = 41")),
              QStringLiteral("375|15|0"));
    EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join('\n').toStdString();
}

// Loads type 40 into the editor, checks what it shows, saves it and checks which receive bits
// survive.
TEST_F(PaytypeEditorTest, EditShowsTheRowBackAndASaveDropsBitsWithoutABox)
{
    auto form = editing(QStringLiteral("40"));
    // The edit title is the number followed by the quoted name.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("№40  'Сотовая'"));
    EXPECT_FALSE(form->Edit(QStringLiteral("code"))->isEnabled());
    // The 1250 kopecks in the row are shown as rubles with two decimals.
    EXPECT_EQ(form->Edit(QStringLiteral("cost"))->text(), QStringLiteral("12.50"));
    EXPECT_EQ(form->Unit()->currentIndex(), 2);
    // check_type 0 and a NULL vendor match no entry, so both combos are left with nothing
    // selected.
    EXPECT_EQ(form->CheckType()->currentIndex(), -1);
    EXPECT_EQ(form->Vendor()->currentIndex(), -1);
    int checked = 0;
    for (TmyCheckBox* box = form->FirstBox(TcfgPtype_f::Receive); box; box = box->Next())
        checked += box->isChecked() ? 1 : 0;
    // Receive 15 holds four bits, but only three boxes get ticked, so one of those bits has no
    // box.
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
    // Saving writes receive 7: the bit without a box is dropped (15 becomes 7), and the unselected
    // check type is written back as 0.
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|', unit, receive, cost, check_type) from paytypes where code = 40")),
              QStringLiteral("3|7|1250|0"));

    // Type 41's check_type 2 and vendor 2 are shown by their names from the reference tables.
    auto other = editing(QStringLiteral("41"));
    EXPECT_EQ(other->CheckType()->currentText(), QStringLiteral("Чек с реквизитами получателя"));
    EXPECT_EQ(other->Vendor()->currentText(), QStringLiteral("ООО \"Сотовая связь\""));
}

// Saving under code 41, which already exists, must fail with a message and leave the dialog open.
TEST_F(PaytypeEditorTest, ADuplicateCodeIsReportedAndTheDialogStays)
{
    auto form = editor();
    form->ShowAdd();
    // Code 41 already exists from setup, so the insert fails.
    form->Edit(QStringLiteral("code"))->setText(QStringLiteral("41"));
    form->Edit(QStringLiteral("name"))->setText(QStringLiteral("Дубль"));
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
    EXPECT_NE(form->result(), QDialog::Accepted);
    ASSERT_EQ(m_ui->lines.size(), 1);
    // The error shows the code and name, and the server's text follows "ошибка: ", so only the
    // start is compared.
    EXPECT_TRUE(m_ui->lines[0].startsWith(QStringLiteral("show\t\tОшибка правки платежа; code = 41, name ='Дубль' ошибка: ")))
        << m_ui->lines[0].toStdString();
    ASSERT_FALSE(m_journal.lines.isEmpty());
    // The same failure goes to the journal at level 4.
    EXPECT_TRUE(m_journal.lines.last().startsWith(QStringLiteral("4:Ошибка правки платежа; code = 41")));

    // A code that is no number saves nothing and says nothing.
    form->Edit(QStringLiteral("code"))->setText(QStringLiteral("4x"));
    // Cleared only after the code is retyped, so the check below sees just what this second press
    // produces.
    m_ui->lines.clear();
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
    EXPECT_TRUE(m_ui->lines.isEmpty());
    // Still only types 40 and 41: neither press added a row.
    EXPECT_EQ(value(QStringLiteral("select count(*) from paytypes")), QStringLiteral("2"));
}

// A fresh AdminMode that has not been switched on opens the editor in view mode.
TEST_F(PaytypeEditorTest, ViewModeSavesNothing)
{
    AdminMode plain;
    // The runner returns 0, which is QDialog::Rejected.
    PaytypeEditorServices services{m_connection, m_journal, plain, m_list, nullptr, [](QDialog&) { return 0; }};
    ASSERT_TRUE(m_list.Main().locate(QStringLiteral("code"), QStringLiteral("40")));
    TcfgPtype_f form(m_forms, nullptr, services);
    form.ShowView();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Просмотр: №40  'Сотовая'"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Закрыть"));
    // An empty list from checkWindow is the pass condition for the window's layout.
    EXPECT_EQ(testsupport::checkWindow(form, QStringLiteral("dovrant-paytype-editor")), QStringList{});
    // All five buttons that could change data are disabled.
    for (QPushButton* button :
         {form.OkButton(), form.AddNominalButton(), form.AddSubTypeButton(), form.DelSubTypeButton(), form.AddScriptButton()})
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
}

// Adding or removing a sub-type writes parent_code straight away, without waiting for OK.
TEST_F(PaytypeEditorTest, SubTypesChangeAtOnce)
{
    // Type 50 has parent 0 and type 51 has parent 7.
    run(QStringLiteral("insert into paytypes (code, name, parent_code) values (50, 'Свободный', 0), (51, 'Чужой', 7)"));
    auto adding = editor();
    adding->ShowAdd(); // the empty code reads as 0
    EXPECT_EQ(adding->SubTypes().recordCount(), 3);
    ASSERT_TRUE(testsupport::clickTab(*adding->Pages(), QStringLiteral("Подтипы")));
    EXPECT_TRUE(testsupport::press(*adding, QStringLiteral("SPB_addSubType")));
    // With no number in the code field, adding a sub-type is refused with a message.
    EXPECT_EQ(m_ui->lines, QStringList{QStringLiteral("show\t\tУказанный код данного типа платежа не является чилом")});

    auto form = editing(QStringLiteral("40"));
    QStringList available;
    // Collects the code of every row offered as a possible sub-type.
    for (int row = 0; row < form->AvailableTypes().recordCount(); ++row)
        available << form->AvailableTypes().valueAt(row, form->AvailableTypes().fieldIndex(QStringLiteral("code")));
    // The type being edited is not offered as its own sub-type.
    EXPECT_FALSE(available.contains(QStringLiteral("40")));
    ASSERT_TRUE(form->AvailableTypes().locate(QStringLiteral("code"), QStringLiteral("50")));
    ASSERT_TRUE(testsupport::clickTab(*form->Pages(), QStringLiteral("Подтипы")));
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("SPB_addSubType")));
    // The new parent is already in the table while the editor is still open.
    EXPECT_EQ(value(QStringLiteral("select parent_code from paytypes where code = 50")), QStringLiteral("40"));
    ASSERT_EQ(form->SubTypes().recordCount(), 1);
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("SPB_delSubType")));
    // Removing a sub-type writes parent_code -1 at once and empties the grid.
    EXPECT_EQ(value(QStringLiteral("select parent_code from paytypes where code = 50")), QStringLiteral("-1"));
    EXPECT_EQ(form->SubTypes().recordCount(), 0);
    m_ui->lines.clear();
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("SPB_delSubType"))); // nothing chosen
    EXPECT_EQ(m_ui->lines, QStringList{QStringLiteral("show\t\tОшибка определения кода подтипа платежа")});
}

// Script rows added in the editor reach paytype_script only when OK is pressed; closing without it
// leaves the table untouched.
TEST_F(PaytypeEditorTest, ScriptRowsWaitForExecute)
{
    // The editor itself is shown through the same runner: only the script form answers.
    m_answer = [](QDialog& dialog) {
        auto* form = dynamic_cast<TAddPaytypeScriptForm*>(&dialog);
        if (!form)
            return int(QDialog::Rejected);
        EXPECT_EQ(testsupport::checkWindow(*form, QStringLiteral("dovrant-paytype-script")), QStringList{});
        form->FieldName()->setCurrentText(QStringLiteral("Account"));
        // Chooses the script entry whose data is "2"; it is stored as script_number 2 and shown in
        // the grid by its text.
        form->Script()->setCurrentIndex(form->Script()->findData(QStringLiteral("2")));
        EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
        return int(QDialog::Accepted);
    };
    {
        auto form = editing(QStringLiteral("41"));
        EXPECT_TRUE(form->AddScriptButton()->isEnabled());
        EXPECT_FALSE(form->DelScriptButton()->isEnabled());
        ASSERT_TRUE(testsupport::clickTab(*form->Pages(), QStringLiteral("Запросы связи")));
        EXPECT_TRUE(testsupport::press(*form, QStringLiteral("B_add_paytype_script")));
        // The grid shows the script by its name in the script_number column.
        const int column = form->ScriptRows().FieldIndex(QStringLiteral("script_number"));
        EXPECT_EQ(form->ScriptGrid()->model()->data(form->ScriptGrid()->model()->index(0, column)).toString(),
                  QStringLiteral("Запрос абонента по лицевому счету"));
        EXPECT_TRUE(form->DelScriptButton()->isEnabled());
        // The new row lives only in the editor's model until OK is pressed.
        EXPECT_EQ(value(QStringLiteral("select count(*) from paytype_script")), QStringLiteral("0"));
        // Closed without "Выполнить": the row is gone.
    }
    // The first editor has been destroyed here, and its unsaved row went with it.
    EXPECT_EQ(value(QStringLiteral("select count(*) from paytype_script")), QStringLiteral("0"));

    auto form = editing(QStringLiteral("41"));
    ASSERT_TRUE(testsupport::clickTab(*form->Pages(), QStringLiteral("Запросы связи")));
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("B_add_paytype_script")));
    // OK writes the pending row with the type's code, the field name and the script number.
    EXPECT_TRUE(testsupport::press(*form, QStringLiteral("OKBtn")));
    EXPECT_EQ(value(QStringLiteral("select concat_ws('|', paytype_code, field_name, script_number) from paytype_script")),
              QStringLiteral("41|Account|2"));

    // A cancelled new row leaves nothing behind; a deleted row goes with "Выполнить".
    m_answer = [](QDialog& dialog) {
        // Rejects the script dialog itself and reports Rejected for every dialog.
        if (dynamic_cast<TAddPaytypeScriptForm*>(&dialog))
            dialog.reject();
        return int(QDialog::Rejected);
    };
    auto again = editing(QStringLiteral("41"));
    ASSERT_TRUE(testsupport::clickTab(*again->Pages(), QStringLiteral("Запросы связи")));
    EXPECT_TRUE(testsupport::press(*again, QStringLiteral("B_add_paytype_script")));
    // The one row is the script saved above; the cancelled add added none.
    EXPECT_EQ(again->ScriptRows().rowCount(), 1);
    EXPECT_TRUE(testsupport::press(*again, QStringLiteral("B_del_paytype_script")));
    // The deletion marked in the grid is carried out only by this OK.
    EXPECT_TRUE(testsupport::press(*again, QStringLiteral("OKBtn")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from paytype_script")), QStringLiteral("0"));
}

// When any reference table cannot be read, PreRead fails and a warning names that table.
TEST_F(PaytypeEditorTest, ReferenceTablesThatCannotBeReadAreNamed)
{
    const struct {
        const char* table;
        const char* text;
    } cases[] = {{"checktypes", "Неовозможно произвести выборку из 'checktypes'"},
                 {"units", "Невозможно произвести выборку из 'units'"},
                 {"vendor", "Неовозможно произвести выборку из 'vendor'"}};
    for (const auto& c : cases) {
        const QString table = QString::fromLatin1(c.table);
        // Renaming the table away makes the editor's read of it fail.
        run(QStringLiteral("rename table ") + table + QStringLiteral(" to ") + table + QStringLiteral("_away"));
        m_ui->lines.clear();
        auto form = editor();
        // PreRead reports the failure by returning false.
        EXPECT_FALSE(form->PreRead());
        // The table is renamed back before any expectation, so later cases and tests still find
        // it.
        run(QStringLiteral("rename table ") + table + QStringLiteral("_away to ") + table);
        EXPECT_EQ(m_ui->lines, QStringList{QStringLiteral("warning\tОшибка\t") + QString::fromUtf8(c.text)});
    }
}

// Each flag row except id 0 gets a check box with one bit, stacked down the group box.
TEST_F(PaytypeEditorTest, ABitPerBoxAndWithoutSignificanceOneTwoFour)
{
    // Drops any table left by an earlier run so the create below succeeds.
    run(QStringLiteral("drop table if exists flagrows_"));
    run(QStringLiteral("create table flagrows_ (id int, name varchar(20))"));
    // Rows are inserted out of order and include id 0, to show the boxes are sorted and id 0 gets
    // none.
    run(QStringLiteral("insert into flagrows_ values (0, 'нет'), (3, 'в'), (1, 'а'), (2, 'б')"));
    QGroupBox group(QStringLiteral("Общее"));
    DbQuery rows(&m_connection);
    // Reads the table straight away, so it can be dropped in the next line while the boxes keep
    // their texts.
    TmyCheckBox* first = CreateFlagCheckBoxes(rows, QStringLiteral("flagrows_"), QString(), &group, 20);
    run(QStringLiteral("drop table flagrows_"));
    QStringList boxes;
    for (TmyCheckBox* box = first; box; box = box->Next())
        boxes << box->text() + QString::number(FlagBit(box)) + QLatin1Char('@') + QString::number(box->y());
    // Under the title and the offset, whatever the font: never over the frame.
    const int height = first->height();
    // The first box sits 20 below the group's content top, and each next box is one box height
    // lower.
    const int top = GroupContentTop(group) + 20;
    EXPECT_GT(GroupContentTop(group), 0);
    // Ids 1, 2 and 3 give bits 1, 2 and 4 in id order, and the row with id 0 makes no box.
    EXPECT_EQ(boxes,
              (QStringList{QStringLiteral("а1@") + QString::number(top), QStringLiteral("б2@") + QString::number(top + height),
                           QStringLiteral("в4@") + QString::number(top + 2 * height)}));
    first->Next()->setChecked(true);
    first->Next()->Next()->setChecked(true);
    // Ticking the second and third boxes gives 2 + 4 = 6.
    EXPECT_EQ(GetFlags(first), 6);
}

// The fill and clear functions touch only widgets whose object names match a column and whose
// class is exactly the Qt class.
TEST_F(PaytypeEditorTest, FillMatchesNamesAndExactClassesOnly)
{
    // A subclass of QLineEdit, used to show that subclasses are not filled.
    struct OwnEdit : QLineEdit {
        using QLineEdit::QLineEdit;
    };
    QWidget owner;
    auto* cost = new QLineEdit(&owner);
    cost->setObjectName(QStringLiteral("cost"));
    auto* own = new OwnEdit(&owner);
    own->setObjectName(QStringLiteral("name"));
    own->setText(QStringLiteral("kept"));
    auto* flag = new QCheckBox(&owner);
    flag->setObjectName(QStringLiteral("flag"));
    // Has the same name as the plain check box, yet neither fill nor clear touches it.
    auto* chained = new TmyCheckBox(&owner, nullptr);
    chained->setObjectName(QStringLiteral("flag"));
    auto* combo = new QComboBox(&owner);
    combo->setObjectName(QStringLiteral("unit"));
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    DbQuery row(&m_connection);
    // Column names match the object names of the widgets above.
    row.setSql(QStringLiteral("select -50 as cost, 'x' as name, 1 as flag, 2 as unit"));
    row.open();
    FillControlsFromDataSet(&owner, row);
    // -50 kopecks are shown as "-0.50".
    EXPECT_EQ(cost->text(), QStringLiteral("-0.50"));
    EXPECT_EQ(own->text(), QStringLiteral("kept"));
    EXPECT_TRUE(flag->isChecked());
    EXPECT_FALSE(chained->isChecked());
    // The value 2 selects index 1 of the two items.
    EXPECT_EQ(combo->currentIndex(), 1);

    chained->setChecked(true);
    // Clearing empties the plain edit, unticks the plain box and leaves the combo with nothing
    // selected, but skips the subclassed and chained widgets.
    ClearControls(&owner);
    EXPECT_TRUE(cost->text().isEmpty());
    EXPECT_EQ(own->text(), QStringLiteral("kept"));
    EXPECT_FALSE(flag->isChecked());
    EXPECT_TRUE(chained->isChecked());
    EXPECT_EQ(combo->currentIndex(), -1);
}

// Keys with any letter, as a Russian keyboard gives them.
void typeText(QWidget* widget, const QString& text)
{
    // Each character goes out as a key event with Key_unknown and the character as its text, so
    // Cyrillic letters arrive as they would from a Russian layout.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Drives the nominal dialog through the editor's runner and reads back the newest nominal row.
class NominalDialogTest : public PaytypeEditorTest {
protected:
    // Runs the nominal dialog from the editor of type 40 with the given answer.
    void nominal(bool add, const std::function<void(TOKBottomDlg&)>& fill)
    {
        // Any other dialog is rejected; the nominal dialog has its layout checked, is shown,
        // filled and accepted by a click on OK, and its own result is returned, so a refused entry
        // comes back as not accepted.
        m_answer = [fill](QDialog& dialog) {
            auto* found = dynamic_cast<TOKBottomDlg*>(&dialog);
            if (!found)
                return int(QDialog::Rejected);
            auto& nominalDialog = *found;
            EXPECT_EQ(testsupport::checkWindow(nominalDialog, QStringLiteral("dovrant-nominal")), QStringList{});
            nominalDialog.show();
            fill(nominalDialog);
            QTest::mouseClick(nominalDialog.findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
            return nominalDialog.result();
        };
        // The nominal buttons are on this page, so it is opened before the press.
        ASSERT_TRUE(testsupport::clickTab(*m_form->Pages(), QStringLiteral("Стоимость, отчет")));
        EXPECT_TRUE(testsupport::press(*m_form, add ? QStringLiteral("B_AddNominal") : QStringLiteral("B_EditNominal")));
    }
    // Takes the newest nominals row by id, with NULL spelled out so that a missing name differs
    // from an empty one.
    QString stored()
    {
        return value(QStringLiteral("select concat_ws('|', code, nominal, ifnull(name, 'NULL'), attr_is_number, "
                                    "min_attr_value, max_attr_value) from nominals order by id desc limit 1"));
    }
    std::unique_ptr<TcfgPtype_f> m_form;
};

// Checks how typed nominals and bounds are stored and which entries are refused with a reason.
TEST_F(NominalDialogTest, NominalsAreExactAndBoundsAreNumbers)
{
    m_form = editing(QStringLiteral("40"));
    // Type 40 has no nominals yet, so there is nothing to edit.
    EXPECT_FALSE(m_form->EditNominalButton()->isEnabled());
    const struct {
        const char* typed;
        const char* description;
        bool useMin;
        const char* min;
        bool useMax;
        const char* max;
        const char* stored;
        const char* refusal; // the box's text when nothing may be written
    } cases[] = {
        {"12.5", "", false, "", false, "", "40|1250|NULL|0|-1|-1", ""},
        {"0.29", "Карта 'A'", true, "", true, "5", "40|29|Карта 'A'|0|0|5", ""},
        {"3,75", "x", true, "1,5", false, "", "40|375|x|0|1.5|-1", ""},
        {"21474836.47", "y", false, "", false, "", "40|2147483647|y|0|-1|-1", ""},
        {"0.999", "z", false, "", false, "", "", "Номинал: не более двух знаков после ',' или '.'"},
        {"abc", "z", false, "", false, "", "", "Номинал: не сумма (рубли, ',' или '.' и не более двух знаков)"},
        {"", "z", false, "", false, "", "", "Номинал: сумма не указана"},
        {"1", "z", true, "1; drop table x", false, "", "", "Мин значение атрибута: не число (не меньше 0, ',' или '.')"},
    };
    for (const auto& c : cases) {
        // A refused case must leave the newest row exactly as it was before the dialog.
        const QString before = stored();
        m_ui->lines.clear();
        nominal(true, [&c](TOKBottomDlg& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление номинала"));
            typeText(dialog.Nominal(), QString::fromUtf8(c.typed));
            typeText(dialog.Description(), QString::fromUtf8(c.description));
            dialog.UseMin()->setChecked(c.useMin);
            typeText(dialog.MinValue(), QString::fromUtf8(c.min));
            dialog.UseMax()->setChecked(c.useMax);
            typeText(dialog.MaxValue(), QString::fromUtf8(c.max));
        });
        // An empty refusal text marks a case that must be stored.
        if (*c.refusal) {
            EXPECT_EQ(stored(), before) << c.typed;
            EXPECT_EQ(m_ui->lines, QStringList(QStringLiteral("error\tОшибка\t") + QString::fromUtf8(c.refusal))) << c.typed;
        } else {
            EXPECT_EQ(stored(), QString::fromUtf8(c.stored)) << c.typed;
            EXPECT_TRUE(m_ui->lines.isEmpty()) << m_ui->lines.join('\n').toStdString();
        }
    }
    // Four cases were accepted, so four nominals are listed.
    EXPECT_EQ(m_form->Nominals().recordCount(), 4);
    // Once a type has nominals, its own cost field is disabled.
    EXPECT_FALSE(m_form->Edit(QStringLiteral("cost"))->isEnabled()); // priced by its nominals
    EXPECT_TRUE(m_form->EditNominalButton()->isEnabled());
    // The journal entry shows the nominal as typed and a missing name as NULL.
    EXPECT_TRUE(m_journal.lines.contains(
        QStringLiteral("3:Добавлен номинал для платежа\n  code    = 40\n  nominal ='12.5'\n  name    =NULL")));
}

// Editing a nominal keeps its type code, deleting one asks for no confirmation, and a type that is
// not saved yet takes no nominal.
TEST_F(NominalDialogTest, EditKeepsTheCodeAndDeleteAsksNothing)
{
    // Nominal 10000 with minimum -1 and maximum 10 is checked against how the edit dialog shows
    // it.
    run(QStringLiteral("insert into nominals (code, nominal, name, attr_is_number, min_attr_value, max_attr_value) "
                       "values (40, 10000, '100', 1, '-1', '10')"));
    m_form = editing(QStringLiteral("40"));
    nominal(false, [](TOKBottomDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Правка номинала"));
        // The 10000 kopecks are shown as 100.00.
        EXPECT_EQ(dialog.Nominal()->text(), QStringLiteral("100.00"));
        EXPECT_TRUE(dialog.AttrIsNumber()->isChecked());
        // A stored minimum of -1 leaves the minimum box unticked and its field disabled.
        EXPECT_FALSE(dialog.UseMin()->isChecked());
        EXPECT_FALSE(dialog.MinValue()->isEnabled());
        EXPECT_EQ(dialog.MaxValue()->text(), QStringLiteral("10"));
        dialog.Nominal()->setText(QStringLiteral("150"));
    });
    // "150" is stored as 15000, and the code stays 40.
    EXPECT_EQ(stored(), QStringLiteral("40|15000|100|1|-1|10"));
    EXPECT_TRUE(m_journal.lines.last().startsWith(QStringLiteral("3:Изменен номинал для платежа\n  code    = 40")));

    m_ui->lines.clear();
    // The press deletes at once; no question box is recorded.
    EXPECT_TRUE(testsupport::press(*m_form, QStringLiteral("B_DelNominal")));
    EXPECT_TRUE(m_ui->lines.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select count(*) from nominals")), QStringLiteral("0"));
    // The journal quotes the deleted nominal in kopecks.
    EXPECT_EQ(m_journal.lines.last(), QStringLiteral("3:Удален номинал для платежа  code    = 40  nominal ='15000'"));

    // A type not saved yet has no code to hang a nominal on.
    auto adding = editor();
    adding->ShowAdd();
    // The editor for type 40 is destroyed here, and m_form now holds the add form.
    m_form = std::move(adding);
    int result = -1;
    // No layout check and no show here; the runner only types 5, presses OK and keeps the result.
    m_answer = [&result](QDialog& dialog) {
        auto* found = dynamic_cast<TOKBottomDlg*>(&dialog);
        if (!found)
            return int(QDialog::Rejected);
        auto& nominalDialog = *found;
        typeText(nominalDialog.Nominal(), QStringLiteral("5"));
        EXPECT_TRUE(testsupport::press(nominalDialog, QStringLiteral("OKBtn")));
        result = nominalDialog.result();
        return result;
    };
    ASSERT_TRUE(testsupport::clickTab(*m_form->Pages(), QStringLiteral("Стоимость, отчет")));
    EXPECT_TRUE(testsupport::press(*m_form, QStringLiteral("B_AddNominal")));
    // With no saved code the dialog refuses the nominal, and nothing is written.
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(value(QStringLiteral("select count(*) from nominals")), QStringLiteral("0"));
}

} // namespace
