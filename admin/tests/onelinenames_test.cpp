/*
 * Tests that database object names holding line breaks are shown on one line, with each break
 * written as \n, across the tools windows and dialogs. Actions taken through those rows must still
 * reach the object by its real name. The fixture creates the table, column, index and ENUM member
 * with such names, plus a second database, and drops that database on tear down. Each check
 * gathers the texts a widget shows and passes them to expectOneLine. Modal windows are read by
 * single-shot timers queued before the action that opens them.
 */
#include "admin/shell/tests/dumpsourcefixture.h"
#include "admin/shell/widgets/reports/tdaquerybuilder.h"
#include "admin/shell/widgets/reports/tppdesigner.h"
#include "admin/shell/widgets/reports/treportobjects.h"
#include "admin/shell/widgets/tfrmconnprops.h"
#include "admin/shell/widgets/tfrmdump.h"
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmsqldesign.h"
#include "admin/tools/widgets/tfrmtablemaintenance.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "mysqlaccess/widgets/onelinecombobox.h"
#include "platform/widgets/windowtitle.h"
#include "testsupport/itemtexts.h"
#include "testsupport/typing.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace quarim;

namespace {

// Each name below holds a line break; the table name also carries a statement and a # after its
// breaks.
const QString kTable = QStringLiteral("evil\ndrop table canary;\n#");
const QString kColumn = QStringLiteral("evil\ncol");
const QString kIndex = QStringLiteral("evil\nidx");
const QString kMember = QStringLiteral("b\nc");

QString shown(const QString& name)
{
    // A name's shown form turns each line feed into a backslash and an n, so "b", line feed, "c"
    // shows as b\nc on one line.
    return QString(name).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// A table, a column, an index and an ENUM member named with line breaks, and a
// second database whose name holds one.
class OneLineNamesTest : public quarimtest::ToolsWindowTest {
protected:
    void SetUpDatabase() override
    {
        MainWindowTest::SetUpDatabase();
        // The column and index keep their line breaks inside backquotes, which MySQL uses to quote
        // identifiers.
        exec("create table `evil\ndrop table canary;\n#` (id int primary key, `evil\ncol` int, key `evil\nidx` (`evil\ncol`))");
        exec("insert into `evil\ndrop table canary;\n#` values (1, 1), (2, 2), (3, 2)");
        // Statements typed in the SQL and report windows keep their lines apart, so they
        // reach the table through a view, whose plan names the table and its columns.
        exec("create view v_evil as select * from `evil\ndrop table canary;\n#`");
        // Editable: a table named with "#" is taken for a temporary one, whose rows are read-only.
        exec("create table `evil\nkinds` (id int primary key, kind enum('a','b\nc'))");
        exec("insert into `evil\nkinds` values (1, 'a')");
        // The second database is the test database's name with a line break and x added.
        m_otherDatabase = databaseName() + QStringLiteral("\nx");
        exec("create database `" + m_otherDatabase.toUtf8() + "`");
        exec("create table `" + m_otherDatabase.toUtf8() + "`.`other\ntable` (a int)");
    }
    void TearDown() override
    {
        // The database is dropped only when set-up got far enough to name it.
        if (!m_otherDatabase.isEmpty())
            exec("drop database if exists `" + m_otherDatabase.toUtf8() + "`");
        ToolsWindowTest::TearDown();
    }
    // All the lines the UI service recorded, joined for failure messages.
    QString log() const { return m_ui.lines.join(QLatin1Char('\n')); }
    void selectTable(TfrmDB* window, const QString& name)
    {
        QTreeWidget* list = window->lvTables();
        // The selection is cleared first, so the menu action acts on this table only.
        list->clearSelection();
        list->topLevelItem(TfrmDB::FindItemByCaption(list, name))->setSelected(true);
    }

    QString m_otherDatabase;
};

// Every shown text is one line; the names with line breaks are among them, shown with \n.
void expectOneLine(const QStringList& texts, const QStringList& names, const char* where)
{
    // Failures inside this function name the widget being checked.
    SCOPED_TRACE(where);
    // A carriage return fails the check as well as a line feed.
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << qPrintable(text);
    // Each expected name must be a whole shown text, not just a part of one.
    for (const QString& name : names)
        EXPECT_TRUE(texts.contains(shown(name))) << qPrintable(shown(name)) << " not in " << qPrintable(texts.join(u'|'));
}

QStringList comboTexts(QComboBox* combo)
{
    // A box that is not a OneLineComboBox records a failure, and its plain current text is used so
    // the other checks still run.
    const auto* oneLine = dynamic_cast<const mysqlaccess::OneLineComboBox*>(combo);
    EXPECT_NE(oneLine, nullptr) << qPrintable(combo->objectName());
    return QStringList{oneLine ? oneLine->shownText() : combo->currentText()} + testsupport::shownItemTexts(*combo->view());
}

// The table designer, the data sheet's column list, filter box and SET/ENUM list, the
// table maintenance results, the explain grid, the query builder and the report
// designer: each name on one row, and each acts on the real name.
TEST_F(OneLineNamesTest, TheToolsWindowsShowEachNameOnOneRow)
{
    // The saved query goes under the connection's folder for this database, where the database
    // window lists it as "q".
    const QString folder = m_folder.filePath(QStringLiteral("T/")) + databaseName();
    QDir().mkpath(folder);
    QFile query(folder + QStringLiteral("/q.sql"));
    ASSERT_TRUE(query.open(QIODevice::WriteOnly));
    // Through the view this keeps rows with id above 1, which is two of the three rows inserted.
    query.write("select * from v_evil where id > 1");
    query.close();
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(log());
    const mysqlaccess::TAdmTable* table = m_database->FindTable(kTable);
    ASSERT_NE(table, nullptr);

    // The designer's grids; a field name is edited as it is.
    selectTable(window, kTable);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignTable")));
    auto* designer = qobject_cast<TfrmTblDesign*>(window->FindTableDesigner(table));
    ASSERT_NE(designer, nullptr) << qPrintable(log());
    expectOneLine(testsupport::shownItemTexts(*designer->grdTableDef()), {kColumn}, "grdTableDef");
    expectOneLine({designer->windowTitle()}, {}, "designer's title");
    // It opens wide enough for its title and its Type column.
    EXPECT_GE(designer->parentWidget()->width(),
              std::min(platform::titleRoom(*designer->parentWidget()), m_window->mdiArea()->viewport()->width()));
    // The Type column must be at least as wide as the text "varchar".
    EXPECT_GE(designer->grdTableDef()->columnWidth(1),
              designer->grdTableDef()->fontMetrics().horizontalAdvance(QStringLiteral("varchar")));
    expectOneLine(testsupport::shownItemTexts(*designer->grdIndexes()), {kIndex, kColumn}, "grdIndexes");
    QTableWidget* fields = designer->grdTableDef();
    const auto found = fields->findItems(kColumn, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    fields->setCurrentItem(found.first());
    // F2 opens the cell editor, which must start from the real name with its line break.
    QTest::keyClick(fields, Qt::Key_F2);
    auto* editor = fields->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), kColumn);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral("2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents(); // the delegate commits after the key
    // The edit keeps the break and adds 2 at the end.
    EXPECT_EQ(found.first()->text(), kColumn + QStringLiteral("2"));
    // The answer is queued before the close, so the prompt the close raises finds it.
    m_ui.buttons.push_back(platform::MsgNo); // leave the change unsaved
    designer->parentWidget()->close();

    // The data sheet: its column list, the filter box acting on the real column, and
    // the ENUM member list.
    selectTable(window, kTable);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TfrmTblView* view = window->FindTableView(table);
    ASSERT_NE(view, nullptr) << qPrintable(log());
    TDataSheet& sheet = view->fraTable();
    // The window's title, the grid's column titles and the Window menu: one row each.
    QStringList titles{view->windowTitle()};
    for (int column = 0; column < sheet.Grid()->model()->columnCount(); ++column)
        titles << sheet.Grid()->model()->headerData(column, Qt::Horizontal).toString();
    auto* windows = m_window->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    ASSERT_NE(windows, nullptr);
    // aboutToShow is raised by hand, so the menu's entries are read as they are when it opens.
    emit windows->aboutToShow();
    for (const QAction* entry : windows->actions())
        titles << entry->text();
    expectOneLine(titles, {}, "titles");
    EXPECT_TRUE(view->windowTitle().endsWith(shown(kTable))) << qPrintable(view->windowTitle());
    EXPECT_TRUE(titles.contains(shown(kColumn))) << qPrintable(titles.join(u'|'));
    // These keys on the grid are expected to bring up the column list and then the filter controls
    // read next.
    ASSERT_TRUE(testsupport::pressKeys(*sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+W"))));
    expectOneLine(testsupport::shownItemTexts(*sheet.ColumnsBox()), {kColumn}, "clbMain");
    ASSERT_TRUE(testsupport::pressKeys(*sheet.Grid(), QKeySequence(QStringLiteral("Ctrl+Alt+Z"))));
    QComboBox* filterField = sheet.FilterFieldBox();
    // The box is searched by the real name, and the filter must act on that column.
    filterField->setCurrentIndex(filterField->findText(kColumn));
    expectOneLine(comboTexts(filterField), {kColumn}, "cmbFilterField");
    sheet.FilterTemplateBox()->setCurrentText(QStringLiteral("equals"));
    sheet.FilterValueEdit()->setText(QStringLiteral("2"));
    QTest::keyClick(sheet.FilterValueEdit(), Qt::Key_Return);
    // Column equal to 2 keeps rows 2 and 3.
    EXPECT_EQ(sheet.Grid()->model()->rowCount(), 2) << qPrintable(log());
    expectOneLine(testsupport::shownItemTexts(*sheet.FilterView()), {kColumn}, "filter view");
    selectTable(window, QStringLiteral("evil\nkinds"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TfrmTblView* kinds = window->FindTableView(m_database->FindTable(QStringLiteral("evil\nkinds")));
    ASSERT_NE(kinds, nullptr) << qPrintable(log());
    // Editing the ENUM cell brings up the member list.
    kinds->fraTable().SetCurrentField(QStringLiteral("kind"));
    kinds->fraTable().EditCell();
    QListWidget* members = kinds->fraTable().CheckList();
    ASSERT_TRUE(members->isVisible());
    expectOneLine(testsupport::shownItemTexts(*members), {kMember}, "lbxField");
    const auto member = members->findItems(kMember, Qt::MatchExactly);
    ASSERT_EQ(member.size(), 1);
    // The click makes the member current and Space checks it; the field must then hold the real
    // member with its break.
    QTest::mouseClick(members->viewport(), Qt::LeftButton, {}, members->visualItemRect(member.first()).center());
    QTest::keyClick(members, Qt::Key_Space);
    EXPECT_EQ(kinds->tblView().FieldByName(QStringLiteral("kind"))->AsString(), kMember);
    // Cancelling drops the edit, so the row stays as inserted.
    kinds->tblView().Cancel();

    // Table maintenance results.
    QStringList results;
    // The timer is queued before the menu action because the dialog is modal: it fires inside the
    // dialog's event loop, reads the grid and closes it.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<TfrmTableMaintenance*>(QApplication::activeModalWidget())) {
            results = testsupport::shownItemTexts(*dialog->grdInfo());
            dialog->accept();
        }
    });
    selectTable(window, kTable);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("mnuCheckNormal")));
    // The results name the table as database, dot, table.
    expectOneLine(results, {databaseName() + QLatin1Char('.') + kTable}, "grdInfo");

    // The explain grid of a saved query.
    ASSERT_GE(TfrmDB::FindItemByCaption(window->lvQueries(), QStringLiteral("q")), 0) << qPrintable(log());
    window->lvQueries()->topLevelItem(TfrmDB::FindItemByCaption(window->lvQueries(), QStringLiteral("q")))->setSelected(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenQuery")));
    auto* sql = qobject_cast<TfrmSQLDesign*>(window->FindQueryDesigner(m_database->FindQuery(QStringLiteral("q"))));
    ASSERT_NE(sql, nullptr) << qPrintable(log());
    EXPECT_EQ(sql->qryResult().RecordCount(), 2) << qPrintable(log());
    ASSERT_TRUE(testsupport::chooseMenuItem(*sql, QStringLiteral("actExplain")));
    expectOneLine(testsupport::shownItemTexts(*sql->grdExplain()), {kTable}, "grdExplain");

    // The query builder: a double click adds the real table, whose fields are offered.
    TReportObjects& reports = m_window->Reports();
    // The report designer is connected here and disconnected at the end of the test.
    window->ConnectReportDesigner();
    {
        TdaQueryBuilder builder(m_ui, reports.Session());
        builder.show();
        expectOneLine(testsupport::shownItemTexts(*builder.lstTables()), {kTable}, "query builder's tables");
        const auto tables = builder.lstTables()->findItems(kTable, Qt::MatchExactly);
        ASSERT_EQ(tables.size(), 1);
        const QRect rect = builder.lstTables()->visualItemRect(tables.first());
        QTest::mouseClick(builder.lstTables()->viewport(), Qt::LeftButton, {}, rect.center());
        // The single click selects the row, and the double click adds the table.
        QTest::mouseDClick(builder.lstTables()->viewport(), Qt::LeftButton, {}, rect.center());
        // The field is added as table.column, using both real names.
        builder.AddField(kTable + QLatin1Char('.') + kColumn);
        for (QTableWidget* grid : builder.findChildren<QTableWidget*>()) {
            expectOneLine(testsupport::shownItemTexts(*grid), {}, "query builder's grid");
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    if (auto* combo = qobject_cast<QComboBox*>(grid->cellWidget(row, column)))
                        expectOneLine(comboTexts(combo), {}, "query builder's choice");
        }
        // The builder's SQL must hold the real column name, line break included.
        EXPECT_TRUE(builder.SQLText().join(u' ').contains(kColumn)) << qPrintable(builder.SQLText().join(u' '));
    }

    // The report designer's columns.
    QStringList columns;
    // This is the same modal pattern: inside the designer's loop it fills the columns from a query
    // on the view, reads them, queues No for the close prompt and rejects.
    QTimer::singleShot(0, [&] {
        TppDesigner* report = reports.Designer();
        if (!report)
            return;
        report->memSQL()->setPlainText(QStringLiteral("select * from v_evil"));
        report->FillColumnsFromSQL();
        columns = testsupport::shownItemTexts(*report->grdColumns());
        m_ui.buttons.push_back(platform::MsgNo);
        report->reject();
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actReportNew")));
    expectOneLine(columns, {kColumn}, "grdColumns");
    window->DisconnectReportDesigner();
}

// The connection's database list and the dump dialog's database box; the database
// chosen in the box is the one whose tables are listed.
TEST_F(OneLineNamesTest, DatabaseNamesShowOnOneLineAndTheChoiceKeepsTheRealName)
{
    // This is written before makeWindow, so the window starts with this setting for connection T.
    m_store->writeString(ConnectionKey(QStringLiteral("T")), QStringLiteral("UseAdvSettings"), QStringLiteral("true"));
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    {
        TfrmConnProps props(m_window.get(), m_folder.path(), m_access);
        props.Connection = connection();
        props.LoadFromConnection();
        // The second page holds the database list.
        props.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
        expectOneLine(testsupport::shownItemTexts(*props.findChild<QListWidget*>(QStringLiteral("clbDB"))), {m_otherDatabase},
                      "clbDB");
    }

    TfrmDump dump(*m_settings, m_access);
    dump.SetupWindow(quarimtest::selectedDatabase(db(), databaseName()));
    dump.show();
    auto* box = dump.findChild<QComboBox*>(QStringLiteral("comDB"));
    ASSERT_NE(box, nullptr);
    // The box is searched by the real name.
    const int other = box->findText(m_otherDatabase);
    ASSERT_GE(other, 0) << qPrintable(box->currentText());
    box->setCurrentIndex(other);
    expectOneLine(comboTexts(box), {m_otherDatabase}, "comDB");
    // Return confirms the choice. The box's text must stay the real name, and the table list must
    // follow it.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(box->currentText(), m_otherDatabase);
    auto* tables = dump.findChild<QListWidget*>(QStringLiteral("lstTables"));
    // The other database holds exactly one table.
    ASSERT_EQ(tables->count(), 1) << qPrintable(log());
    // The item keeps the real name, and the check below looks at its shown form.
    EXPECT_EQ(tables->item(0)->text(), QStringLiteral("other\ntable"));
    expectOneLine(testsupport::shownItemTexts(*tables), {QStringLiteral("other\ntable")}, "lstTables");
}

} // namespace
