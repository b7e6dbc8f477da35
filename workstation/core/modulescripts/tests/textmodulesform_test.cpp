/*
 * Checks the inter-module setup form against a throwaway MariaDB database holding a commands table
 * and a scripts table. SetUp creates both tables, seeds two commands and one script, and points
 * the connection at that database. The test is skipped when no private server is configured. Each
 * test opens TExtModulesForm either read-only or in administrator mode, works it through its
 * buttons, grids and memos, and then checks the widgets, the scripted message log or the stored
 * rows. Edits stay in the form's models until Save, and Cancel leaves the database as seeded.
 */
#include "workstation/core/modulescripts/widgets/textmodulesform.h"

#include "platform/widgets/programwindows.h"
#include "testsupport/privatedb.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/core/db/cachedtablemodel.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace workstation;

namespace {

// The scripted UI answers message boxes from its buttons queue and logs each message in lines.
class ExtModulesFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured";
        // The temporary database is kept for the whole test and reached by name in every
        // statement.
        m_database = std::make_unique<testsupport::TempDatabase>(*m_db, QStringLiteral("extmod"));
        const QByteArray name = m_database->name().toUtf8();
        // cp1251 tables, so the Cyrillic names must survive a round trip through that encoding.
        ASSERT_TRUE(m_db->exec("CREATE TABLE commands (code int NOT NULL PRIMARY KEY, name varchar(64) NOT NULL "
                               "DEFAULT '', data text) ENGINE=InnoDB DEFAULT CHARSET=cp1251",
                               name));
        ASSERT_TRUE(m_db->exec("CREATE TABLE scripts (number int NOT NULL PRIMARY KEY, script text, comment "
                               "varchar(255) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=cp1251",
                               name));
        // Code 550 is inserted before 103, so the grid's code order can be seen to differ from
        // insertion order.
        ASSERT_TRUE(m_db->exec("INSERT INTO commands VALUES (550, 'Запрос абонента', 'CHAR[13] %ACCOUNT%'), "
                               "(103, 'Закрыть', '')",
                               name));
        ASSERT_TRUE(m_db->exec("INSERT INTO scripts VALUES (2, 'SENDCOMMAND(5,550)', 'Запрос абонента')", name));
        workstation::test::pointAtPrivateDb(m_connection, *m_db, m_database->name());
    }

    // Returns the first column of every row, with SQL NULL shown as "<null>".
    QStringList column(const QString& sql)
    {
        QStringList values;
        for (const auto& row : m_connection.execute(sql).rows)
            values << row[0].value_or(QStringLiteral("<null>"));
        return values;
    }

    std::optional<testsupport::PrivateDb> m_db;
    std::unique_ptr<testsupport::TempDatabase> m_database;
    DbConnection m_connection;
    // Declared before m_forms, which is built from it.
    testsupport::ScopedScriptedUi m_ui;
    FormServices m_forms{*m_ui};
};

TEST_F(ExtModulesFormTest, OutsideAdministratorModeTheTablesAreOnlyShown)
{
    // The last argument is false, so administrator mode is off.
    TExtModulesForm form(m_forms, nullptr, m_connection, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Настройка межмодульного взаимодействия"));
    EXPECT_EQ(form.Pages()->currentIndex(), 0);
    EXPECT_EQ(form.Pages()->tabText(1), QStringLiteral("Команды"));
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Закрыть"));
    for (QPushButton* button : {form.AddScriptButton(), form.DeleteScriptButton(), form.AddCommandButton(),
                                form.DeleteCommandButton(), form.SaveButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    EXPECT_TRUE(form.ScriptMemo()->isReadOnly());
    // Grid cells cannot be edited either; the check looks at the first cell only.
    EXPECT_FALSE(form.Z_commands()->flags(form.Z_commands()->index(0, 0)).testFlag(Qt::ItemIsEditable));

    // Commands by code; the grid shows the number and the name only, the memo the data.
    ASSERT_EQ(form.Z_commands()->rowCount(), 2);
    // Sorted by code, 103 comes first.
    EXPECT_EQ(form.Z_commands()->Value(0, QStringLiteral("code")), QStringLiteral("103"));
    const int name = form.Z_commands()->FieldIndex(QStringLiteral("name"));
    EXPECT_EQ(form.Z_commands()->headerData(name, Qt::Horizontal), QVariant(QStringLiteral("Наименование")));
    EXPECT_TRUE(form.CommandsGrid()->isColumnHidden(form.Z_commands()->FieldIndex(QStringLiteral("data"))));
    // Selecting the command with code 550 loads its data column into the memo.
    form.CommandsGrid()->setCurrentIndex(form.Z_commands()->index(1, name));
    EXPECT_EQ(form.CommandMemo()->toPlainText(), QStringLiteral("CHAR[13] %ACCOUNT%"));
    // The script memo shows the current script, here the only one.
    EXPECT_EQ(form.ScriptMemo()->toPlainText(), QStringLiteral("SENDCOMMAND(5,550)"));

    form.resize(760, 480);
    // checkWindow returns a list of layout problems, and at 760x480 none are expected.
    EXPECT_EQ(testsupport::checkWindow(form, QStringLiteral("TExtModulesForm")), QStringList{});
}

TEST_F(ExtModulesFormTest, DeletingAsksAndCancelLeavesTheTable)
{
    // Administrator mode enables editing and Save, and relabels the cancel button.
    TExtModulesForm form(m_forms, nullptr, m_connection, true);
    EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Отменить"));
    EXPECT_TRUE(form.SaveButton()->isEnabled());

    ASSERT_TRUE(testsupport::clickTab(*form.Pages(), QStringLiteral("Команды")));
    form.CommandsGrid()->setCurrentIndex(form.Z_commands()->index(1, 0));
    // Answers are taken in order: the first deletion is refused and the second is confirmed.
    m_ui->buttons = {platform::MsgCancel, platform::MsgOk};
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("DeleteCommand"))); // answered Cancel
    EXPECT_EQ(form.Z_commands()->rowCount(), 2);
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("DeleteCommand")));
    EXPECT_EQ(form.Z_commands()->rowCount(), 1);
    // The prompt names the code and the name of the command being deleted.
    EXPECT_EQ(m_ui->lines.value(0), QStringLiteral("message\t\tУдалить команду 550 - \"Запрос абонента\" ?"));

    ASSERT_TRUE(testsupport::clickTab(*form.Pages(), QStringLiteral("Алгоритмы")));
    form.ScriptsGrid()->setCurrentIndex(form.Z_scripts()->index(0, 0));
    m_ui->buttons = {platform::MsgOk};
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("DeleteScript")));
    // The first two log lines are the two command prompts, so the script prompt is the third.
    EXPECT_EQ(m_ui->lines.value(2), QStringLiteral("message\t\tУдалить алгоритм 2 - \"Запрос абонента\" ?"));

    // Cancel discards the deletions: both tables still hold every seeded row.
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("Cancel")));
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(column(QStringLiteral("select code from commands order by code")),
              (QStringList{QStringLiteral("103"), QStringLiteral("550")}));
    EXPECT_EQ(column(QStringLiteral("select number from scripts")), QStringList{QStringLiteral("2")});
}

TEST_F(ExtModulesFormTest, AddedRowsAreWrittenOnSave)
{
    TExtModulesForm form(m_forms, nullptr, m_connection, true);
    // The new script row follows the existing one and becomes current.
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("AddScript")));
    const QModelIndex current = form.ScriptsGrid()->currentIndex();
    ASSERT_EQ(current.row(), 1);
    form.Z_scripts()->setData(form.Z_scripts()->index(1, form.Z_scripts()->FieldIndex(QStringLiteral("number"))), 6);
    form.Z_scripts()->SetValue(1, QStringLiteral("comment"), QStringLiteral("Карточка"));
    // The memo text is stored as the current script's body.
    form.ScriptMemo()->setPlainText(QStringLiteral("SENDCOMMAND(5,560)"));

    form.Pages()->setCurrentIndex(1);
    // Row 0 is command 103 because of the code order.
    form.CommandsGrid()->setCurrentIndex(form.Z_commands()->index(0, 0));
    form.CommandMemo()->setPlainText(QStringLiteral("INT 1"));

    // Save writes the new script and the changed command data, then accepts the dialog.
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("Save")));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(
        column(QStringLiteral("select concat(number, '|', script, '|', comment) from scripts order by number")),
        (QStringList{QStringLiteral("2|SENDCOMMAND(5,550)|Запрос абонента"), QStringLiteral("6|SENDCOMMAND(5,560)|Карточка")}));
    EXPECT_EQ(column(QStringLiteral("select data from commands where code = 103")), QStringList{QStringLiteral("INT 1")});
}

TEST_F(ExtModulesFormTest, AFailingSaveKeepsTheWindowAndItsRows)
{
    TExtModulesForm form(m_forms, nullptr, m_connection, true);
    // Shown modal, so after a failed Save the window can be seen to stay open.
    form.setModal(true);
    form.show();
    ASSERT_TRUE(testsupport::clickTab(*form.Pages(), QStringLiteral("Команды")));
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("AddCommand")));
    // Row 2 is the added command; code 550 already exists in the table.
    form.Z_commands()->SetValue(2, QStringLiteral("code"), QStringLiteral("550")); // taken
    form.Z_commands()->SetValue(2, QStringLiteral("name"), QStringLiteral("Повтор"));
    ASSERT_TRUE(testsupport::press(form, QStringLiteral("Save")));

    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    ASSERT_EQ(m_ui->lines.size(), 1);
    // The error is reported through the UI, and the database's duplicate-key text is passed on.
    EXPECT_TRUE(m_ui->lines[0].startsWith(QStringLiteral("error\t"))) << m_ui->lines[0].toStdString();
    EXPECT_TRUE(m_ui->lines[0].contains(QStringLiteral("Duplicate"))) << m_ui->lines[0].toStdString();
    EXPECT_EQ(form.Z_commands()->rowCount(), 3);
    // The form keeps the added row and its unsaved state, and nothing reaches the table.
    EXPECT_TRUE(form.Z_commands()->HasPendingUpdates());
    EXPECT_EQ(column(QStringLiteral("select count(*) from commands")), QStringList{QStringLiteral("2")});
}

TEST_F(ExtModulesFormTest, AMissingTableLeavesItsPageAndSaveDisabled)
{
    // Only the commands table is dropped, so the scripts page still works.
    m_connection.execute(QStringLiteral("DROP TABLE commands"));
    TExtModulesForm form(m_forms, nullptr, m_connection, true);
    EXPECT_TRUE(form.AddScriptButton()->isEnabled());
    EXPECT_FALSE(form.AddCommandButton()->isEnabled());
    EXPECT_FALSE(form.DeleteCommandButton()->isEnabled());
    // Save stays disabled while either table failed to load.
    EXPECT_FALSE(form.SaveButton()->isEnabled());
}

} // namespace

// Defined outside the anonymous namespace, but still uses the same fixture, so it is also skipped
// without a server.
TEST_F(ExtModulesFormTest, OpensInsideTheScreenOverAnOwnerAtItsBottom)
{
    const platform::GuiProgram program(QStringLiteral("Dovrant"));
    QWidget owner;
    const QRect area = owner.screen()->availableGeometry();
    // The owner is placed so that its lower part falls below the available screen area.
    owner.setGeometry(area.left() + 40, area.bottom() - 120, 300, 200); // partly below the screen
    owner.show();
    TExtModulesForm form(m_forms, &owner, m_connection, false);
    form.show();
    QCoreApplication::processEvents();
    // The form opened over this owner must lie wholly within the available area, including its
    // frame.
    EXPECT_TRUE(area.contains(form.frameGeometry())) << form.frameGeometry().y() << "+" << form.frameGeometry().height();
}
