/*
 * Drives the table designer window against a live server. Each test makes tables with plain SQL
 * and loads them into the admin model. It then opens a designer on one and edits it through the
 * grid, the editors, the menu actions or the Design() structure. After saving, it compares what
 * the server reports (SHOW CREATE TABLE, SHOW TABLES, column defaults) with what was asked. The
 * fixture's scripted UI supplies queued text inputs and button answers and records the lines
 * shown, and answerPreview answers the modal SQL preview from its own event loop. So answers must
 * be queued, and answerPreview called, before the save or close that opens the dialogs.
 */
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace quarim;
using namespace quarim::tabledesign;
using namespace mysqlaccess;

namespace {

// Fixture shared by every test: a database holding table t, reached through a connection named
// "local", plus helpers that open a designer, answer its preview and read the server's tables
// back.
class TfrmTblDesignTest : public mysqlaccess::test::ServerTest {
protected:
    // Builds the model the designer works on. The connection is configured for the test database
    // and one database item is added under it, with the test database's name and a copy of the
    // server settings. The item is then made active and its tables loaded, so FindTable finds
    // tables made before this point.
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        // Table t has two fields and one index, its primary key, which the edit test asserts; its
        // id is what the Save As test's foreign key references.
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20))"));
        mysqlaccess::test::configure(m_conn.Server(), db());
        m_conn.ConnectionName = QStringLiteral("local");
        m_database = m_conn.Databases.AddItem(&m_conn);
        m_database->Name = databaseName();
        CopyServerSettings(m_conn.Server(), m_database->Server());
        m_database->Server().SetDatabaseName(databaseName());
        m_database->SetActive(true);
        m_database->LoadTables();
    }
    // Returns a shown designer for the given table; the tests close or delete it themselves. The
    // callback records the name of each table the window passes to it, which the new-table test
    // expects to be "made" exactly once.
    TfrmTblDesign* open(TAdmTable* table)
    {
        auto* window = new TfrmTblDesign(*m_settings, m_ui, {}, [this](TAdmTable* added) { m_added << added->Name; });
        window->SetTable(table);
        window->SetupWindow();
        window->show();
        return window;
    }
    // Answers the next preview with OK, after replacing its text when given.
    void answerPreview(bool ok, const QString& text = {})
    {
        // A zero-delay timer fires on the first pass of any event loop, which is the preview's own
        // modal loop when the save that opens it is already running; so this must be called before
        // that save. If no preview is the active modal widget at that moment, the answer does
        // nothing.
        QTimer::singleShot(0, &m_answers, [this, ok, text] {
            auto* preview = qobject_cast<TfrmSQLExecPreview*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            // The text is kept before anything is appended, so m_previewed holds the statement the
            // designer made, not the edit.
            m_previewed = preview->mmoSQL()->toPlainText();
            // Whatever the check reports for the open dialogs is gathered over the whole test; the
            // new-table test expects it to stay empty.
            m_previewCut += testsupport::checkOpenDialogs(QStringLiteral("sql-preview"));
            if (!text.isEmpty()) {
                // Text goes at the end, so it extends the statement: the edit test appends a
                // second clause to the generated ALTER, and the server then has column extra.
                preview->mmoSQL()->moveCursor(QTextCursor::End);
                preview->mmoSQL()->insertPlainText(text);
            }
            // Accept runs the previewed statement; reject is the preview's Cancel, after which the
            // save reports the table as not saved.
            ok ? preview->accept() : preview->reject();
        });
    }
    // Returns the server's CREATE statement for a table, which is the second column of SHOW CREATE
    // TABLE; the first column is the table's name.
    QString showCreate(const QString& table)
    {
        TMySQLDataset ds;
        ds.SetServer(&m_database->Server());
        ds.SetMacrosEnabled(false);
        ds.SetSQL(QStringLiteral("show create table ") + table);
        ds.Open();
        return ds.Fields(1)->AsString();
    }
    // Typed over in the grid's cell as a user types: click, double click, the text, Enter.
    void typeIntoCell(QTableWidget* grid, int row, int column, const QString& text)
    {
        // The cell's centre in viewport coordinates: the click makes the cell current and the
        // double click opens its editor.
        const QRect cell = grid->visualItemRect(grid->item(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        auto* editor = grid->viewport()->findChild<QLineEdit*>();
        // An ASSERT in a helper returns only from the helper, so a missing editor fails the test
        // but the caller goes on.
        ASSERT_NE(editor, nullptr) << "the cell opens no editor";
        // Selecting all first makes the typed text replace the cell's text rather than add to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the text once the key is through; the closed editor goes,
        // so that the next cell's is the one found.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Lists the table names the server has now, reading the first column of SHOW TABLES row by row
    // until Eof.
    QStringList serverTables()
    {
        TMySQLDataset ds;
        ds.SetServer(&m_database->Server());
        ds.SetMacrosEnabled(false);
        ds.SetSQL(QStringLiteral("show tables"));
        ds.Open();
        QStringList names;
        for (; !ds.Eof(); ds.Next())
            names << ds.Fields(0)->AsString();
        return names;
    }

    // Members are built in the order declared. The folder comes before the store that keeps its
    // file there, and the store before the settings made from it. The scripted UI comes before the
    // access object that uses it, and that before the connection.
    testsupport::TempFolder m_folder;
    testsupport::ScriptedUi m_ui;
    SettingsStore m_store{m_folder.path() + QStringLiteral("/quarim.settings")};
    std::unique_ptr<TAdminSettings> m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
    testsupport::TestAccess m_windowAccess{m_ui};
    TAdmServer m_conn{m_windowAccess};
    // Filled in by SetUpDatabase before any test body runs.
    TAdmDatabase* m_database = nullptr;
    // Names passed to the window's add callback, in order.
    QStringList m_added;
    // Text of the last preview answered; tests clear it to tell whether a preview came at all.
    QString m_previewed;
    // What checkOpenDialogs reported, across every preview answered.
    QStringList m_previewCut;
    // An answer no preview took (a save refused before it) goes with its test, never
    // answering the next test's preview through a fixture already gone.
    QObject m_answers;
};

} // namespace

// A new table opens in new-table mode, with its third page visible and four index types. A save is
// refused until the field has a name and a type. The name question then loops until a free name is
// given.
TEST_F(TfrmTblDesignTest, NewTableIsNamedPreviewedAndCreated)
{
    TAdmTable* table = m_database->Tables.AddItem(m_database);
    QPointer<TfrmTblDesign> window = open(table);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[New Table] Srv: local Db: %1 Table: New Table").arg(databaseName()));
    EXPECT_TRUE(window->Pages()->isTabVisible(2));
    EXPECT_EQ(window->cmbIndexType()->count(), 4);

    // The freshly added field has no name or type yet, so the save stops and kNameAndTypeNeeded is
    // the last line shown.
    window->AddField();
    EXPECT_FALSE(window->SaveTable(false));
    EXPECT_TRUE(m_ui.lines.last().contains(kNameAndTypeNeeded));
    // The field and the index are filled in straight through the design structure, not through the
    // grid.
    TableDesign& design = window->Design();
    design.Fields[0].Name = QStringLiteral("code");
    design.Fields[0].Type = QStringLiteral("varchar");
    design.Fields[0].Length = 300;
    window->AddIndex();
    design.Indexes[0].FieldName = QStringLiteral("code");
    design.Indexes[0].Type = kUnique;

    // The name loop: a taken name asks again, then the preview's Cancel saves nothing.
    m_ui.inputs.push_back(QStringLiteral("T"));
    // Yes answers the question that follows the refused name "T", so the next queued input,
    // "made", is asked for.
    m_ui.buttons.push_back(platform::MsgYes);
    m_ui.inputs.push_back(QStringLiteral("made"));
    // The preview is cancelled: the save fails, the table keeps its empty name and nothing reaches
    // the server.
    answerPreview(false);
    EXPECT_FALSE(window->SaveTable(false));
    EXPECT_TRUE(m_ui.lines.join('\n').contains(QStringLiteral("The table name is either invalid or already exists")));
    EXPECT_TRUE(m_ui.lines.last().contains(kNotSaved));
    EXPECT_TRUE(table->Name.isEmpty());
    EXPECT_FALSE(serverTables().contains(QStringLiteral("made")));

    // Second try: "made" is free, so one input is enough and no question comes.
    m_ui.inputs.push_back(QStringLiteral("made"));
    answerPreview(true);
    ASSERT_TRUE(window->SaveTable(false)) << qPrintable(m_ui.lines.join('\n'));
    // The generated CREATE begins with the field as set, its length of 300 kept; the unique index
    // takes the default name NewIndex1.
    EXPECT_TRUE(m_previewed.startsWith(QStringLiteral("create table made\n(\n  code varchar(300) not null")))
        << qPrintable(m_previewed);
    EXPECT_TRUE(m_previewed.contains(QStringLiteral("unique NewIndex1(code)")));
    EXPECT_EQ(m_previewCut, QStringList());
    EXPECT_TRUE(serverTables().contains(QStringLiteral("made")));
    EXPECT_EQ(m_added, QStringList{QStringLiteral("made")});
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[Table Design] Srv: local Db: %1 Table: made").arg(databaseName()));
    // The same TAdmTable item is now found under its new name, so the design's table object became
    // the server's table.
    EXPECT_EQ(m_database->FindTable(QStringLiteral("made")), table);
    window->close();
}

// Renames a field by typing in the grid, then checks the save question on close: Cancel keeps the
// window open, and Yes saves through an edited preview.
TEST_F(TfrmTblDesignTest, EditedPreviewRunsAndTheCloseQuestionGuardsChanges)
{
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("t")));
    TableDesign& design = window->Design();
    ASSERT_EQ(design.Fields.size(), 2u);
    ASSERT_EQ(design.Indexes.size(), 1u);
    // The second field's name typed over in the grid.
    QTableWidget* fields = window->grdTableDef();
    // Row 1, column 0 is the name cell of the second field, which is name.
    const QRect cell = fields->visualItemRect(fields->item(1, 0));
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(fields->viewport(), Qt::LeftButton, {}, cell.center());
    auto* editor = fields->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the name cell opens no editor";
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("title"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The view takes the text once the key is through.
    QCoreApplication::processEvents();
    // Typing in the grid writes through to the design's field.
    ASSERT_EQ(design.Fields[1].Name, QStringLiteral("title"));

    // Cancel answers the save question, so close is refused and the window stays open.
    m_ui.buttons.push_back(platform::MsgCancel);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(m_ui.lines.last().contains(QStringLiteral("Do you want to save your changes to the table \"t\"?")));

    // Queued before close, since the save that Yes starts shows its preview from within close.
    answerPreview(true, QStringLiteral("\n, add column extra int"));
    m_ui.buttons.push_back(platform::MsgYes);
    EXPECT_TRUE(window->close()) << qPrintable(m_ui.lines.join('\n'));
    // The generated ALTER changes column name to title and keeps varchar(20).
    EXPECT_TRUE(m_previewed.contains(QStringLiteral("change column name title varchar(20)")));
    TAdmTable* table = m_database->FindTable(QStringLiteral("t"));
    // Fields are read from the server again, so the names checked are what the save made.
    ASSERT_TRUE(table->LoadFields());
    QStringList names;
    for (int i = 0; i < table->Fields.Count(); ++i)
        names << table->Fields.GetItem(i)->Name;
    EXPECT_TRUE(names.contains(QStringLiteral("title")));
    EXPECT_TRUE(names.contains(QStringLiteral("extra")));
}

// What the designer does not show (a column's CHECK, COMPRESSED, INVISIBLE, its
// comment, collation and ON UPDATE, a generated column) is kept when another
// attribute of the same column changes: the server's own statement for the table
// afterwards differs only by what was changed.
TEST_F(TfrmTblDesignTest, AChangeKeepsEveryAttributeTheDesignerDoesNotShow)
{
    // Each column carries something the grid does not edit: a CHECK, compressed and invisible with
    // a comment, ON UPDATE, a character set with a collation, and a generated column.
    exec(QStringLiteral("create table keep (id int primary key, c int check (c <> 13),"
                        " v varchar(10) compressed invisible default 'x' comment 'hi',"
                        " t timestamp not null default current_timestamp on update current_timestamp,"
                        " s varchar(5) character set latin1 collate latin1_bin, gv int as (id + 1) virtual)"));
    m_database->LoadTables();
    // Local to this test and fixed to table keep; it hides the fixture's showCreate.
    const auto showCreate = [this] {
        TMySQLDataset ds;
        ds.SetServer(&m_database->Server());
        ds.SetMacrosEnabled(false);
        ds.SetSQL(QStringLiteral("show create table keep"));
        ds.Open();
        return ds.Fields(1)->AsString();
    };
    const QString before = showCreate();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("keep")));
    QTableWidget* fields = window->grdTableDef();
    // Makes the named column's row current at column 0, so the editors below the grid show that
    // column.
    const auto select = [&](const char* name) {
        fields->setCurrentCell(fields->findItems(QLatin1String(name), Qt::MatchExactly).first()->row(), 0);
    };
    const struct {
        const char* column;
        const char* length; // typed into Length; none: Allow Null clicked
        const char* from;
        const char* to;
    } changes[] = {
        {"c", "12", "`c` int(11)", "`c` int(12)"},
        {"v", "12", "`v` varchar(10)", "`v` varchar(12)"},
        {"s", "6", "`s` varchar(5)", "`s` varchar(6)"},
        {"t", nullptr, "`t` timestamp NOT NULL", "`t` timestamp NULL"},
    };
    // expected starts as the server's statement and takes each change by text replacement. The
    // server writes plain int as int(11), so typing 12 must turn it into int(12).
    QString expected = before;
    for (const auto& change : changes) {
        select(change.column);
        if (change.length) {
            auto* length = window->findChild<QLineEdit*>(QStringLiteral("Length"));
            length->selectAll();
            QTest::keyClicks(length, QLatin1String(change.length));
        } else {
            auto* allowNull = window->findChild<QCheckBox*>(QStringLiteral("AllowNull"));
            // Clicked near the left edge at half height, where the check box's indicator is,
            // toggling Allow Null.
            QTest::mouseClick(allowNull, Qt::LeftButton, {}, QPoint(4, allowNull->height() / 2));
        }
        // The fragment must be present, or the replace would leave expected unchanged and the
        // compare would test nothing for that column.
        ASSERT_TRUE(expected.contains(QLatin1String(change.from))) << change.from;
        expected.replace(QLatin1String(change.from), QLatin1String(change.to));
    }
    answerPreview(true);
    // Saves through the menu action, as a user would, rather than calling SaveTable.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    EXPECT_EQ(showCreate(), expected) << qPrintable(m_previewed);
    // c = 13 is still refused, so the CHECK survived the length change.
    EXPECT_ANY_THROW(exec(QStringLiteral("insert into keep (id, c) values (1, 13)")));
    delete window;
}

// A column with its own CHECK, which another column's CHECK names too, renamed in
// its cell and saved: both CHECKs follow the new name and still hold. A column a
// CHECK names, deleted, is refused with the reason before anything is sent.
TEST_F(TfrmTblDesignTest, ARenamedColumnTakesItsChecksAlong)
{
    // a's CHECK names c, so renaming c must rewrite both CHECKs, and dropping it must be refused.
    exec(QStringLiteral("create table chk (id int primary key, c int check (c > 0), a int check (a > c))"));
    m_database->LoadTables();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("chk")));
    // A new index on the column, made before the rename, is on the new name.
    QTabBar* tabs = window->Pages()->tabBar();
    // Tab 1 is the index page. The new index goes in row 1, below the primary key in row 0, and
    // its column 1 takes the field name.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actIndexAdd")));
    typeIntoCell(window->grdIndexes(), 1, 1, QStringLiteral("c"));
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QTableWidget* fields = window->grdTableDef();
    ASSERT_EQ(fields->item(1, 0)->text(), QStringLiteral("c"));
    // Renaming in the fields grid also rewrites the new index's field name, as the index grid
    // check shows.
    typeIntoCell(fields, 1, 0, QStringLiteral("d"));
    EXPECT_EQ(window->grdIndexes()->item(1, 1)->text(), QStringLiteral("d"));
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    const QString renamed = showCreate(QStringLiteral("chk"));
    EXPECT_TRUE(renamed.contains(QLatin1String("`d` int(11) DEFAULT NULL CHECK (`d` > 0)"))) << qPrintable(renamed);
    EXPECT_TRUE(renamed.contains(QLatin1String("`a` int(11) DEFAULT NULL CHECK (`a` > `d`)"))) << qPrintable(renamed);
    EXPECT_TRUE(renamed.contains(QLatin1String("KEY `NewIndex1` (`d`)"))) << qPrintable(renamed);
    // d = -1 breaks d > 0, so the renamed CHECK still holds.
    EXPECT_ANY_THROW(exec(QStringLiteral("insert into chk (id, d, a) values (1, -1, 0)")));

    ASSERT_EQ(fields->item(1, 0)->text(), QStringLiteral("d"));
    // Clicking row 1 makes d the field the delete action works on; Yes answers its confirmation.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(fields->item(1, 0)).center());
    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actFieldDelete")));
    // The delete is only recorded in the design; nothing has gone to the server yet.
    ASSERT_EQ(window->Design().DeletedFields.size(), 1u);
    // Cleared so that an empty value afterwards shows that no preview was shown.
    m_previewed.clear();
    answerPreview(true); // answered, should one come
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_FALSE(window->Saved());
    EXPECT_EQ(m_previewed, QString());
    const QString said = m_ui.lines.join('\n');
    EXPECT_TRUE(said.contains(QLatin1String("Column \"d\" cannot be dropped: the CHECK of column \"a\" names it.")))
        << qPrintable(said);
    EXPECT_TRUE(m_ui.lines.last().contains(kNotSaved));
    // The table is as the first save left it.
    EXPECT_EQ(showCreate(QStringLiteral("chk")), renamed);
    delete window;
}

// An expression default shows as the server writes it and stays an expression when
// another attribute of its column changes; a default typed over one is a text, as
// any typed default is.
TEST_F(TfrmTblDesignTest, AnExpressionDefaultStaysOneUntilTypedOver)
{
    // Both defaults are expressions in parentheses. The first quotes a string holding an escaped
    // backslash, so its text must pass through unchanged.
    exec(QStringLiteral(R"(create table ex (id int primary key, a varchar(20) default (concat('a\\b','x')),)"
                        " b varchar(20) default (upper('q')))"));
    m_database->LoadTables();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("ex")));
    QTableWidget* fields = window->grdTableDef();
    auto* defaultText = window->findChild<QLineEdit*>(QStringLiteral("Default"));
    // Row 1 is a; its Default editor shows the expression as the server writes it, without the
    // outer parentheses.
    fields->setCurrentCell(1, 0);
    EXPECT_EQ(defaultText->text(), QStringLiteral(R"(concat('a\\b','x'))"));
    auto* allowNull = window->findChild<QCheckBox*>(QStringLiteral("AllowNull"));
    // Only Allow Null changes for a. The save makes a NOT NULL and keeps its default an
    // expression.
    QTest::mouseClick(allowNull, Qt::LeftButton, {}, QPoint(4, allowNull->height() / 2));
    fields->setCurrentCell(2, 0);
    EXPECT_EQ(defaultText->text(), QStringLiteral("ucase('q')")); // the server's own spelling
    // Once typed over, b's default is sent as text: the server then stores the string upper('r'),
    // with its quotes doubled.
    defaultText->selectAll();
    QTest::keyClicks(defaultText, QStringLiteral("upper('r')"));
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    const QString after = showCreate(QStringLiteral("ex"));
    EXPECT_TRUE(after.contains(QLatin1String(R"(`a` varchar(20) NOT NULL DEFAULT concat('a\\b','x'))"))) << qPrintable(after);
    EXPECT_TRUE(after.contains(QLatin1String(R"(`b` varchar(20) DEFAULT 'upper(''r'')')"))) << qPrintable(after);
    delete window;
}

// The catalog writes a default with '?' for what its set lacks: a change of the
// column (a VARBINARY renamed, a VARCHAR's length) keeps the bytes 00 FF and a
// text's emoji as the server keeps them, the designer shows the text whole, and a
// default typed over is the typed text.
TEST_F(TfrmTblDesignTest, ALengthChangeKeepsEveryDefaultExactly)
{
    // b holds bytes no text set can hold, v and x hold a four-byte character under utf8mb4, and w
    // is latin1. So each default goes through the catalog's text differently.
    exec(QStringLiteral("create table df (id int primary key, b varbinary(8) default 0x00FF, v varchar(10) default 'a😀', "
                        "w varchar(10) character set latin1 default 'café', x varchar(10) default 'a😀') "
                        "default charset = utf8mb4"));
    // The left join on 0 matches no row of df, so the select gives exactly one row. It runs after
    // the save, hence it names bb, the renamed column.
    const QString defaults = QStringLiteral("select hex(default(t.bb)), hex(default(t.v)), hex(default(t.w)), "
                                            "hex(default(t.x)) from (select 1) o left join df t on 0");
    m_database->LoadTables();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("df")));
    QTableWidget* fields = window->grdTableDef();
    auto* defaultText = window->findChild<QLineEdit*>(QStringLiteral("Default"));
    auto* length = window->findChild<QLineEdit*>(QStringLiteral("Length"));
    // The designer offers no length for a VARBINARY: it is renamed instead.
    typeIntoCell(fields, 1, 0, QStringLiteral("bb"));
    // Rows 2 to 4 are v, w and x. Each default is checked as shown (w's is the latin1 text) before
    // its Length is typed over with 12.
    for (int row = 2; row <= 4; ++row) {
        fields->setCurrentCell(row, 0);
        EXPECT_EQ(defaultText->text(), row == 3 ? QStringLiteral("café") : QStringLiteral("a😀")) << row;
        length->selectAll();
        QTest::keyClicks(length, QStringLiteral("12"));
        if (row == 4) {
            defaultText->selectAll();
            // Each character as the keyboard gives it, the emoji's two halves in one event.
            for (const QString& typed : {QStringLiteral("b"), QStringLiteral("😀")}) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
                QApplication::sendEvent(defaultText, &press);
            }
            EXPECT_EQ(defaultText->text(), QStringLiteral("b😀"));
        }
    }
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    // The first row's four hex defaults, in the order the select names them: bb, v and w
    // unchanged, and x the typed text.
    EXPECT_EQ(quarim::test::QueryRows(m_database->Server(), defaults).value(0),
              QStringLiteral("00FF|61F09F9880|636166E9|62F09F9880"))
        << qPrintable(m_previewed);
    EXPECT_TRUE(showCreate(QStringLiteral("df")).contains(QLatin1String("`v` varchar(12)")));
    delete window;
}

// Every stored value at the server's own limit (a koi8r table's comment of 2,048
// characters, a column's of 1,024, 64-character names, a default and a value list
// longer than a line editor holds by itself) shows whole and comes back whole when
// other attributes change: the statement names only what changed.
TEST_F(TfrmTblDesignTest, StoredValuesAtTheServersLimitsComeBackWhole)
{
    const QString phrase = QStringLiteral("Справочник адресов города, в котором живут наши клиенты; ");
    // Repeats the phrase to at least length characters and cuts there; length / size + 1 copies
    // always exceed length. For example, length 10 with a phrase of 4 takes 3 copies, 12
    // characters, cut to 10.
    const auto russian = [&](qsizetype length) { return phrase.repeated(length / phrase.size() + 1).left(length); };
    const QString tableComment = russian(2048);
    const QString longName(64, QLatin1Char('n'));
    const QString longDefault(40000, QLatin1Char('x'));
    QStringList values;
    // Makes 180 quoted members, each a v, a three-digit zero-padded number and 196 w's. For
    // example, i = 7 gives v007 followed by the w's, 200 characters between the quotes.
    for (int i = 0; i < 180; ++i)
        values << QStringLiteral("'v%1%2'").arg(i, 3, 10, QLatin1Char('0')).arg(QString(196, QLatin1Char('w')));
    // The long-named column's comment is 1,024 Russian characters and d's default the 40,000 x's.
    // e's default is its first member, and the table's comment the 2,048 characters, all in a
    // koi8r table.
    exec(QStringLiteral("create table lim (id int not null auto_increment primary key, a varchar(10) not null default 'x',"
                        " `%1` varchar(20) default 'q' comment '%2', d varchar(40000) character set latin1 default '%3',"
                        " e enum(%4) default %5, index `%6` (a)) engine=InnoDB default charset=koi8r row_format=dynamic"
                        " auto_increment=1000 comment='%7'")
             .arg(longName, russian(1024), longDefault, values.join(QLatin1Char(',')), values.first(),
                  QString(64, QLatin1Char('i')), tableComment));
    m_database->LoadTables();
    const QString before = showCreate(QStringLiteral("lim"));
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("lim")));
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("txtTableComment"))->text(), tableComment);
    QTableWidget* fields = window->grdTableDef();
    auto* length = window->findChild<QLineEdit*>(QStringLiteral("Length"));
    auto* allowNull = window->findChild<QCheckBox*>(QStringLiteral("AllowNull"));
    // Clicks the named column's cell; the ASSERT inside returns only from the lambda.
    const auto select = [&](const QString& name) {
        const QList<QTableWidgetItem*> found = fields->findItems(name, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << qPrintable(name);
        QTest::mouseClick(fields->viewport(), Qt::LeftButton, {}, fields->visualItemRect(found.first()).center());
    };
    const auto typeLength = [&](const char* text) {
        length->selectAll();
        QTest::keyClicks(length, QLatin1String(text));
    };
    select(QStringLiteral("a"));
    typeLength("12");
    select(longName);
    typeLength("21");
    select(QStringLiteral("d"));
    // The 40,000-character default shows whole in its editor.
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("Default"))->text(), longDefault);
    // Allow Null is toggled on d here and on e below, and both become NOT NULL.
    QTest::mouseClick(allowNull, Qt::LeftButton, {}, QPoint(4, allowNull->height() / 2));
    select(QStringLiteral("e"));
    EXPECT_EQ(window->findChild<QLineEdit*>(QStringLiteral("Values"))->text(), values.join(QLatin1Char(',')));
    QTest::mouseClick(allowNull, Qt::LeftButton, {}, QPoint(4, allowNull->height() / 2));
    QString expected = before;
    // Each fragment must occur exactly once, so each replace touches only its own column. The
    // backtick-led fragment ends the long name, the latin1_swedish_ci one is d, and the one
    // starting with a closing parenthesis ends e's value list.
    for (const auto& [from, to] : {std::pair{"`a` varchar(10)", "`a` varchar(12)"},
                                   {"` varchar(20) DEFAULT 'q'", "` varchar(21) DEFAULT 'q'"},
                                   {"latin1_swedish_ci DEFAULT", "latin1_swedish_ci NOT NULL DEFAULT"},
                                   {"') DEFAULT 'v000", "') NOT NULL DEFAULT 'v000"}}) {
        ASSERT_EQ(expected.count(QLatin1String(from)), 1) << from;
        expected.replace(QLatin1String(from), QLatin1String(to));
    }
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n'));
    EXPECT_EQ(showCreate(QStringLiteral("lim")), expected);
    // The preview names neither engine nor comment, since neither changed.
    EXPECT_FALSE(m_previewed.contains(QLatin1String("engine="))) << qPrintable(m_previewed.left(300));
    EXPECT_FALSE(m_previewed.contains(QLatin1String("comment="))) << qPrintable(m_previewed.left(300));
    delete window;
}

// Save As gives the copy the table as the server keeps it (a table CHECK, an index
// comment, a descending BTREE key, partitions, the next AUTO_INCREMENT), and the
// design's changes on top; the foreign keys it cannot copy are named first, and No
// saves nothing.
TEST_F(TfrmTblDesignTest, SaveAsCopiesTheTableAsStoredWithTheDesignsChanges)
{
    // The source has what a copy must keep: a table CHECK, a commented descending BTREE key and
    // range partitions. Its row with id 20 makes the next AUTO_INCREMENT 21.
    exec(QStringLiteral("create table rules (id int not null auto_increment, qty int, name varchar(20), primary key (id), "
                        "key kq (qty desc) using btree comment 'by qty', constraint chk check (qty > 0)) comment 'r' "
                        "partition by range (id) (partition p0 values less than (10), partition p1 values less than "
                        "maxvalue)"));
    exec(QStringLiteral("insert into rules (id, qty) values (20, 1)"));
    m_database->LoadTables();
    const QString original = showCreate(QStringLiteral("rules"));
    ASSERT_TRUE(original.contains(QLatin1String("AUTO_INCREMENT=21"))) << qPrintable(original);
    // The expected copy is the original's statement with only the table name after CREATE TABLE
    // replaced.
    const auto renamed = [&](const QString& name) {
        return QString(original).replace(QStringLiteral("CREATE TABLE `rules`"), QStringLiteral("CREATE TABLE `%1`").arg(name));
    };
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("rules")));
    // The name given to the Save As question.
    m_ui.inputs.push_back(QStringLiteral("rules_copy"));
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTableAs")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n'));
    // An unchanged copy is made with CREATE ... LIKE, and an ALTER then sets the source's
    // auto_increment of 21.
    EXPECT_EQ(m_previewed, QStringLiteral("create table rules_copy like rules\n;\nalter table rules_copy\nauto_increment=21"));
    EXPECT_EQ(showCreate(QStringLiteral("rules_copy")), renamed(QStringLiteral("rules_copy")));
    delete window;

    // A longer name column in the design: the copy has it, the original stays.
    window = open(m_database->FindTable(QStringLiteral("rules")));
    // Second copy: name is widened to 30 in the design only. The copy gets the change on top of
    // LIKE, and the source stays as it was.
    QTableWidget* fields = window->grdTableDef();
    fields->setCurrentCell(fields->findItems(QStringLiteral("name"), Qt::MatchExactly).first()->row(), 0);
    auto* length = window->findChild<QLineEdit*>(QStringLiteral("Length"));
    length->selectAll();
    QTest::keyClicks(length, QStringLiteral("30"));
    m_ui.inputs.push_back(QStringLiteral("rules_wide"));
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTableAs")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    EXPECT_TRUE(m_previewed.startsWith(QStringLiteral("create table rules_wide like rules\n;\nalter table rules_wide\n")))
        << qPrintable(m_previewed);
    EXPECT_EQ(
        showCreate(QStringLiteral("rules_wide")),
        QString(renamed(QStringLiteral("rules_wide"))).replace(QStringLiteral("varchar(20)"), QStringLiteral("varchar(30)")));
    EXPECT_EQ(showCreate(QStringLiteral("rules")), original);
    delete window;

    // Changes the server refuses on the copy: the copy made a moment before goes again.
    window = open(m_database->FindTable(QStringLiteral("rules")));
    fields = window->grdTableDef();
    fields->setCurrentCell(fields->findItems(QStringLiteral("qty"), Qt::MatchExactly).first()->row(), 0);
    // The int column qty gets the default many, which the server refuses when the ALTER on the
    // copy runs.
    testsupport::typeText(window->findChild<QLineEdit*>(QStringLiteral("Default")), QStringLiteral("many"));
    m_ui.inputs.push_back(QStringLiteral("rules_bad"));
    answerPreview(true);
    // SaveTable(true) is Save As. It fails here, the server's error is shown once, and no
    // rules_bad table is left behind.
    EXPECT_FALSE(window->SaveTable(true));
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("1067")).size(), 1) << qPrintable(m_ui.lines.join('\n'));
    EXPECT_FALSE(serverTables().contains(QStringLiteral("rules_bad")));
    delete window;

    // A foreign key to t, which the copy cannot take.
    exec(QStringLiteral("create table child (id int primary key, tid int, constraint child_t foreign key (tid) "
                        "references t (id))"));
    m_database->LoadTables();
    window = open(m_database->FindTable(QStringLiteral("child")));
    // Each pass starts from cleared lines and preview. No, then Yes, answers the warning that
    // names the foreign keys left out. No leaves no copy and needs no preview answer; Yes makes
    // child_copy.
    for (const platform::MsgButton answer : {platform::MsgNo, platform::MsgYes}) {
        m_ui.lines.clear();
        m_previewed.clear();
        m_ui.inputs.push_back(QStringLiteral("child_copy"));
        m_ui.buttons.push_back(answer);
        if (answer == platform::MsgYes)
            answerPreview(true);
        EXPECT_EQ(window->SaveTable(true), answer == platform::MsgYes);
        EXPECT_EQ(m_ui.lines.filter(QStringLiteral("but not its foreign keys: child_t")).size(), 1)
            << qPrintable(m_ui.lines.join('\n'));
        EXPECT_EQ(serverTables().contains(QStringLiteral("child_copy")), answer == platform::MsgYes);
    }
    // The copy has no foreign key at all.
    EXPECT_FALSE(showCreate(QStringLiteral("child_copy")).contains(QLatin1String("FOREIGN KEY")));
    delete window;
}

// The options page sends what the user changed and nothing else: an emptied comment
// clears the table's, an engine is named only when it changes, and the options of
// the engine the table has (a MyISAM checksum) follow without naming it again. A
// copy (Save As) gets every option the table has.
TEST_F(TfrmTblDesignTest, TheOptionsSendOnlyWhatChanged)
{
    // An InnoDB table with a koi8r default charset and a comment; the options page is tab 2.
    exec(QStringLiteral("create table opt (id int primary key, a varchar(10)) engine=InnoDB default charset=koi8r"
                        " comment='old words'"));
    m_database->LoadTables();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("opt")));
    QTabBar* tabs = window->Pages()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    auto* comment = window->findChild<QLineEdit*>(QStringLiteral("txtTableComment"));
    auto* engine = window->findChild<QComboBox*>(QStringLiteral("cmbTableType"));
    auto* checksum = window->findChild<QCheckBox*>(QStringLiteral("chkChecksum"));
    // Saves through the menu action and returns the preview text. The text is cleared first, so
    // each result is only that save's statement.
    const auto save = [&] {
        m_previewed.clear();
        answerPreview(true);
        EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
        EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
        return m_previewed;
    };

    comment->selectAll();
    // Delete on the fully selected comment empties it. The ALTER then sets comment='' and SHOW
    // CREATE shows no COMMENT.
    QTest::keyClick(comment, Qt::Key_Delete);
    EXPECT_EQ(save(), QStringLiteral("alter table opt\ncomment=''"));
    EXPECT_FALSE(showCreate(QStringLiteral("opt")).contains(QLatin1String("COMMENT")));

    engine->lineEdit()->selectAll();
    // The engine combo is editable; typing MyISAM sends engine=MyISAM and nothing else.
    QTest::keyClicks(engine->lineEdit(), QStringLiteral("MyISAM"));
    EXPECT_EQ(save(), QStringLiteral("alter table opt\nengine=MyISAM"));
    EXPECT_TRUE(showCreate(QStringLiteral("opt")).contains(QLatin1String("ENGINE=MyISAM")));

    const QString typed = QStringLiteral("Справочник адресов города, в котором живут наши клиенты и партнёры по работе");
    testsupport::typeText(comment, typed);
    // The ALTER adds checksum=1 to the new comment without naming the engine again, and the server
    // keeps both.
    QTest::mouseClick(checksum, Qt::LeftButton, {}, QPoint(4, checksum->height() / 2));
    EXPECT_EQ(save(), QStringLiteral("alter table opt\ncomment='%1'\n, checksum=1").arg(typed));
    const QString after = showCreate(QStringLiteral("opt"));
    EXPECT_TRUE(after.contains(QStringLiteral("ENGINE=MyISAM")) && after.contains(QLatin1String("CHECKSUM=1"))
                && after.contains(QStringLiteral("COMMENT='%1'").arg(typed)))
        << qPrintable(after);

    // A Save As copy from the same window gets the engine, checksum and comment the table now has.
    m_ui.inputs.push_back(QStringLiteral("copy"));
    answerPreview(true);
    ASSERT_TRUE(window->SaveTable(true)) << qPrintable(m_ui.lines.join('\n'));
    const QString copy = showCreate(QStringLiteral("copy"));
    EXPECT_TRUE(copy.contains(QStringLiteral("ENGINE=MyISAM")) && copy.contains(QLatin1String("CHECKSUM=1"))
                && copy.contains(QStringLiteral("COMMENT='%1'").arg(typed)))
        << qPrintable(copy);
    delete window;
}

// A change writes the column's whole definition: a column kept out of the table's
// versioning stays out of it through a length change; a text column changed to a
// bytes type becomes one (its collation, kept, would keep it a text), and a bytes
// column changed to a text takes the table's collation, not a binary one (nor does
// an ENUM member's word make an attribute); a new DECIMAL
// or DOUBLE with Unsigned ticked is made unsigned; and the values a time type with
// fewer digits of a second cuts, which the server does not tell, are counted and told.
TEST_F(TfrmTblDesignTest, AChangeMakesWhatWasAskedAndKeepsWhatWasNot)
{
    // Each column has an explicit collation or a fractional-seconds type, so the retyping below
    // shows whether collation or precision is kept or dropped.
    exec(QStringLiteral("create table kinds (id int primary key, v varchar(10) collate utf8mb4_bin, m mediumtext collate "
                        "utf8mb4_bin, c char(4) character set latin1 collate latin1_bin, t text collate utf8mb4_unicode_ci, "
                        "d datetime(6), vb varbinary(10), e enum('compressed', 'plain') not null default 'plain')"));
    // Two of these d values have fractions of a second: .5 in row 1 and .000001 in row 3. Row 2
    // has none and row 4 is null, hence the message's count of 2.
    exec(QStringLiteral("insert into kinds (id, d) values (1, '2024-01-01 00:00:00.5'), (2, '2024-01-01 00:00:00'), "
                        "(3, '2024-01-01 00:00:01.000001'), (4, null)"));
    m_database->LoadTables();
    QPointer<TfrmTblDesign> window = open(m_database->FindTable(QStringLiteral("kinds")));
    QTableWidget* fields = window->grdTableDef();
    // rowOf and the helpers below capture by reference. Once fields and window are reassigned in
    // the versioning loop, they work on the new window.
    const auto rowOf = [&](const char* name) { return fields->findItems(QLatin1String(name), Qt::MatchExactly).first()->row(); };
    // Clears with Delete before typing, so an empty text leaves the editor empty.
    const auto typeInto = [&](const char* editorName, const QString& text) {
        auto* editor = window->findChild<QLineEdit*>(QLatin1String(editorName));
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, text);
    };
    const auto tick = [&](const char* boxName) {
        auto* box = window->findChild<QCheckBox*>(QLatin1String(boxName));
        // The box must be shown for the current column's type before it is clicked; the added
        // DECIMAL and DOUBLE need Unsigned offered.
        ASSERT_TRUE(box->isVisibleTo(window)) << boxName;
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    };
    const struct {
        const char* column;
        const char* type;
    } retyped[] = {{"v", "varbinary"}, {"m", "longblob"}, {"c", "binary"}, {"t", "blob"}, {"vb", "varchar"}};
    // Column 1 of the fields grid is the type; each type name here is typed over the old one.
    for (const auto& change : retyped)
        typeIntoCell(fields, rowOf(change.column), 1, QLatin1String(change.type));
    fields->setCurrentCell(rowOf("d"), 0);
    // Emptying d's Length turns datetime(6) into plain datetime, which cuts the fractions counted
    // above.
    typeInto("Length", QString());
    fields->setCurrentCell(rowOf("e"), 0);
    // e is NOT NULL; ticking Allow Null makes it nullable while it keeps DEFAULT 'plain'.
    tick("AllowNull");
    const struct {
        const char* name;
        const char* type;
        const char* length;
        const char* decimals;
    } added[] = {{"price", "decimal", "10", "2"}, {"ratio", "double", "", ""}};
    for (const auto& column : added) {
        // The new field is the last row. Its name and type are typed into its cells, then it is
        // made current so the editors show it.
        window->AddField();
        const int row = fields->rowCount() - 1;
        typeIntoCell(fields, row, 0, QLatin1String(column.name));
        typeIntoCell(fields, row, 1, QLatin1String(column.type));
        fields->setCurrentCell(row, 0);
        // Only price carries a length and decimals; ratio stays a plain double.
        if (*column.length) {
            typeInto("Length", QLatin1String(column.length));
            typeInto("Decimals", QLatin1String(column.decimals));
        }
        tick("Unsigned");
    }
    answerPreview(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
    EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
    const QString after = showCreate(QStringLiteral("kinds"));
    // Each fragment is one asked change: binary types for the text columns, a text type for vb,
    // and datetime without fraction digits. It also covers e made nullable and the two new
    // unsigned columns.
    for (const char* made :
         {"`v` varbinary(10) DEFAULT NULL", "`m` longblob DEFAULT NULL", "`c` binary(4) DEFAULT NULL", "`t` blob DEFAULT NULL",
          "`d` datetime DEFAULT NULL", "`vb` varchar(10) DEFAULT NULL", "`e` enum('compressed','plain') DEFAULT 'plain'",
          "`price` decimal(10,2) unsigned", "`ratio` double unsigned"})
        EXPECT_TRUE(after.contains(QLatin1String(made))) << made << "\n" << qPrintable(after + '\n' + m_previewed);
    // No CHARACTER SET remains: c's latin1 went with its change to binary, and vb took the table's
    // own.
    EXPECT_FALSE(after.contains(QLatin1String("CHARACTER SET"))) << qPrintable(after);
    EXPECT_TRUE(
        m_ui.lines.join('\n').contains(QStringLiteral("2 values of column d hold more digits of a second than datetime keeps")))
        << qPrintable(m_ui.lines.join('\n'));
    delete window;

    // Versioned: with history kept, a length change leaves an unversioned column
    // so; with changes refused, nothing changes and the save says so.
    for (const char* history : {"keep", "error"}) {
        // Each pass makes hist afresh, so both passes start from the same table.
        SCOPED_TRACE(history);
        exec(QStringLiteral("drop table if exists hist"));
        exec(QStringLiteral("create table hist (id int primary key, a varchar(10), b varchar(10) without system "
                            "versioning) with system versioning"));
        // Set through the database's own server object before the window opens on the table.
        m_database->Server().ExecSQL(QStringLiteral("set system_versioning_alter_history = ") + QLatin1String(history));
        m_database->LoadTables();
        const QString before = showCreate(QStringLiteral("hist"));
        ASSERT_TRUE(before.contains(QLatin1String("`b` varchar(10) DEFAULT NULL WITHOUT SYSTEM VERSIONING")))
            << qPrintable(before);
        window = open(m_database->FindTable(QStringLiteral("hist")));
        fields = window->grdTableDef();
        // rowOf finds b in the new window's grid, because it captured fields by reference.
        fields->setCurrentCell(rowOf("b"), 0);
        typeInto("Length", QStringLiteral("12"));
        m_ui.lines.clear();
        answerPreview(true);
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actSaveTable")));
        QString expected = before;
        // With keep, the save goes through and only b's length changes; WITHOUT SYSTEM VERSIONING
        // stays on it.
        if (QLatin1String(history) == QLatin1String("keep")) {
            EXPECT_TRUE(window->Saved()) << qPrintable(m_ui.lines.join('\n') + '\n' + m_previewed);
            expected.replace(QLatin1String("`b` varchar(10)"), QLatin1String("`b` varchar(12)"));
        } else {
            // With error, the save is refused, the user is told the table was not saved, and the
            // table stays as before.
            EXPECT_FALSE(window->Saved());
            EXPECT_TRUE(m_ui.lines.join('\n').contains(QLatin1String("Table not saved."))) << qPrintable(m_ui.lines.join('\n'));
        }
        EXPECT_EQ(showCreate(QStringLiteral("hist")), expected) << qPrintable(m_previewed);
        delete window;
    }
}
