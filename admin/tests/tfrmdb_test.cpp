/*
 * Tests the database window against a live server through the scripted user interface of the
 * fixture. The fixture adds three tables, t, m1 and `my table`. Its helpers act as a user would:
 * select rows, rename through the menu and the in-place editor, and read the server's own table
 * list. Each test opens the database window first, then selects rows and chooses menu items on it
 * or on the program window, and checks the logged messages, the list captions, the server and the
 * files under the save folder. Scripted answers (buttons, inputs, file names) are pushed before
 * the action that asks for them, and dialogs that run their own modal loop are handled by a
 * zero-delay timer set before the action opens them.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/shell/displayformats.h"
#include "admin/shell/widgets/childwindows.h"
#include "admin/shell/widgets/reports/tdaquerybuilder.h"
#include "admin/shell/widgets/reports/tppdesigner.h"
#include "admin/shell/widgets/reports/treportobjects.h"
#include "admin/shell/widgets/tfrmsrvcontrol.h"
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmimport.h"
#include "admin/tools/widgets/tfrmsqldesign.h"
#include "admin/tools/widgets/tfrmtablemaintenance.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "admin/tools/widgets/toolschildwindows.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/mysqldataset.h"
#include "testsupport/screenfit.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// Fixture for the database-window tests, with helpers shared by all of them: list captions,
// selection, renames, a read of the server's tables, the last logged line and files in the save
// folder.
class TfrmDBTest : public quarimtest::ToolsWindowTest {
protected:
    // The base tables come first, then three of this file's own. The list sorts them as m1, `my
    // table`, t, the order the caption checks expect. The name with a space is what makes
    // BuildTableList quote a name.
    void SetUpDatabase() override
    {
        MainWindowTest::SetUpDatabase();
        // The only table with rows; two of them, so a table window on it shows RecordCount 2 and a
        // copy gives two data lines.
        exec("create table t (id int not null primary key, name varchar(20)) engine=InnoDB");
        exec("insert into t values (1, 'a'), (2, 'b')");
        exec("create table m1 (a int) engine=MyISAM");
        exec("create table `my table` (a int) engine=MyISAM");
    }
    // Column 0 of each top-level row, in display order, so comparing with a literal list also
    // checks the list's sort.
    QStringList captions(QTreeWidget* list) const
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0);
        return texts;
    }
    // A rename as a user gives it: the list's "Rename" item, the new caption typed
    // over the old one in the editor, Enter.
    static void rename(TfrmDB& window, QTreeWidget* list, const char* item, const QString& text)
    {
        // The chosen row is the current one too, as after a click on it.
        ASSERT_EQ(list->selectedItems().size(), 1);
        // The list's own tab is clicked first, so the rename item acts on this list and not on the
        // page shown before. indexOf is given the list's parent widget, which must be the page
        // itself.
        QTabWidget* pages = window.PageControl();
        ASSERT_TRUE(testsupport::clickTab(*pages, pages->tabText(pages->indexOf(list->parentWidget()))));
        list->setCurrentItem(list->selectedItems().first());
        // In the active window, so that the editor keeps the focus the closing menu gives back.
        window.window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.window()));
        ASSERT_TRUE(testsupport::chooseMenuItem(window, QString::fromLatin1(item)));
        // The open editor; those of earlier renames may wait for their deletion, hidden.
        QLineEdit* editor = nullptr;
        for (QLineEdit* open : list->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                editor = open;
        ASSERT_NE(editor, nullptr);
        // Select-all and Delete empty the editor before typing, so an empty text ends as an empty
        // caption; the refusal tests rely on that.
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        testsupport::typeText(editor, text);
        // Return commits the edit, which runs the window's rename; its refusal or error is logged
        // as the last UI line.
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the text once the key is through, then drops the editor.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Clears the selection, then selects every named row and returns the item of the first name
    // given. If a name is missing it returns nullptr at once, and the rows already selected stay
    // selected. Example: {"t", "m1"} selects both and returns t's item, even though m1 sits above
    // t in the list.
    QTreeWidgetItem* select(QTreeWidget* list, const QStringList& names)
    {
        list->clearSelection();
        QTreeWidgetItem* first = nullptr;
        for (const QString& name : names) {
            // FindItemByCaption gives a top-level index, or a negative value when no caption
            // matches.
            const int at = TfrmDB::FindItemByCaption(list, name);
            if (at < 0)
                return nullptr;
            list->topLevelItem(at)->setSelected(true);
            if (!first)
                first = list->topLevelItem(at);
        }
        return first;
    }
    // Asks the server itself with "show tables" on the database's own connection, so a check does
    // not depend on what the window's list or the database object holds.
    QStringList serverTables()
    {
        TMySQLDataset ds;
        ds.SetServer(&m_database->Server());
        // Macros are turned off so the statement is sent as written.
        ds.SetMacrosEnabled(false);
        ds.SetSQL(QStringLiteral("show tables"));
        ds.Open();
        QStringList names;
        for (; !ds.Eof(); ds.Next())
            names << ds.Fields(0)->AsString();
        return names;
    }
    // An empty string when nothing has been logged yet, so contains and endsWith simply fail
    // instead of reading past the end.
    QString lastLine() const { return m_ui.lines.isEmpty() ? QString() : m_ui.lines.last(); }
    // Creates the folder chain first, because the save folder does not exist before the first
    // save. A failed open ends only this helper, not the calling test.
    void writeFile(const QString& path, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The folder <test folder>/T/<database name>, where the window lists the .sql queries and .rtm
    // reports of this database.
    QString saveFolder() const { return m_folder.filePath(QStringLiteral("T/")) + databaseName(); }
};

// A table window opens once per table, and while it is open the table cannot be designed, deleted
// or renamed.
TEST_F(TfrmDBTest, OpenTableWindowAndTheRefusalsWhileItIsOpen)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // The title is built from the server's name (T) and the database name.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[Database] Srv: T Db: ") + databaseName());
    EXPECT_EQ(captions(window->lvTables()), (QStringList{QStringLiteral("m1"), QStringLiteral("my table"), QStringLiteral("t")}));
    const int row = TfrmDB::FindItemByCaption(window->lvTables(), QStringLiteral("m1"));
    // Column 1 of a table row holds its storage engine.
    EXPECT_EQ(window->lvTables()->topLevelItem(row)->text(1), QStringLiteral("MyISAM"));

    select(window->lvTables(), {QStringLiteral("t")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TfrmTblView* view = window->FindTableView(m_database->FindTable(QStringLiteral("t")));
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    EXPECT_EQ(view->tblView().RecordCount(), 2);
    // Choosing Open again for the same table must reuse the open window, so the number of MDI
    // child windows stays the same.
    const qsizetype windows = m_window->mdiArea()->subWindowList().size();
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), windows);

    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignTable")));
    EXPECT_TRUE(lastLine().endsWith(QStringLiteral("Please close the Table \"t\" first"))) << qPrintable(lastLine());
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteTable")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("You can't delete the table t while it's open.")));
    // Selected again because the rename helper requires exactly one selected row.
    select(window->lvTables(), {QStringLiteral("t")});
    rename(*window, window->lvTables(), "actTableRename", QStringLiteral("t9"));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("You can't rename the table t while it's open.")));
    // The refused rename never reached the server: t is still there under its old name.
    EXPECT_TRUE(serverTables().contains(QStringLiteral("t")));

    // The frame is closed and the deferred deletions are flushed, so the view is really destroyed
    // before the window is asked for it again.
    view->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->FindTableView(m_database->FindTable(QStringLiteral("t"))), nullptr);
}

// A designer open on t blocks opening t's data and deleting t. A new, unnamed table survives a
// list refresh and leaves nothing behind when its designer closes.
TEST_F(TfrmDBTest, DesignerExcludesTheTableWindowAndANewTableSurvivesARefresh)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    select(window->lvTables(), {QStringLiteral("t")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignTable")));
    QWidget* designer = window->FindTableDesigner(m_database->FindTable(QStringLiteral("t")));
    ASSERT_NE(designer, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    EXPECT_TRUE(lastLine().endsWith(QStringLiteral("Please close the Table Designer for \"t\" first")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteTable")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("You can't delete the table t while it's in design.")));
    designer->parentWidget()->close();

    // A new table's designer is found by its empty name and its visible frame; the closed designer
    // of t may still be waiting for deletion among the frames.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actNewTable")));
    QPointer<TfrmTblDesign> fresh;
    for (QMdiSubWindow* sub : m_window->mdiArea()->subWindowList())
        if (auto* d = qobject_cast<TfrmTblDesign*>(sub->widget()); d && !sub->isHidden() && d->Table()->Name.isEmpty())
            fresh = d;
    ASSERT_TRUE(fresh);
    // The refresh rebuilds the list from the server, so the unnamed table is not listed, yet its
    // designer and its table object stay alive.
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actTableRefresh")));
    EXPECT_EQ(captions(window->lvTables()), (QStringList{QStringLiteral("m1"), QStringLiteral("my table"), QStringLiteral("t")}));
    EXPECT_TRUE(fresh->Table()->Name.isEmpty()); // still alive
    // Counted after the refresh, so an unchanged count shows that closing the unsaved designer
    // added no table to the database object.
    const int tables = m_database->Tables.Count();
    fresh->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_database->Tables.Count(), tables);
}

// Refusals: "t" is the table's own name, "T" and "M1" match t and m1 in another case, and "" is
// empty. Each is refused by the window before any statement is sent.
TEST_F(TfrmDBTest, RenameRefusalsAndAServerRefusalKeepTheName)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    QTreeWidgetItem* item = select(window->lvTables(), {QStringLiteral("t")});
    for (const char* same : {"t", "T", "M1", ""}) {
        rename(*window, window->lvTables(), "actTableRename", QString::fromLatin1(same));
        EXPECT_TRUE(lastLine().contains(QStringLiteral(" is either invalid or the table already exists in the ") + databaseName()
                                        + QStringLiteral(" database.")))
            << same;
    }
    // 65 characters is one more than the server's 64-character limit for identifiers, so the
    // window sends the rename and the server refuses it.
    rename(*window, window->lvTables(), "actTableRename", QString(65, QLatin1Char('x')));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Could not rename table.")));
    // With the server's reason (1103 Incorrect table name).
    EXPECT_TRUE(lastLine().contains(QStringLiteral("1103 - "))) << qPrintable(lastLine());
    // After the server's refusal the row keeps its caption and the server keeps the table.
    EXPECT_EQ(item->text(0), QStringLiteral("t"));
    EXPECT_TRUE(serverTables().contains(QStringLiteral("t")));

    // A name with a space is accepted. The caption, the server and the database object's lookup
    // all follow it.
    rename(*window, window->lvTables(), "actTableRename", QStringLiteral("renamed one"));
    EXPECT_EQ(item->text(0), QStringLiteral("renamed one"));
    EXPECT_TRUE(serverTables().contains(QStringLiteral("renamed one")));
    EXPECT_NE(m_database->FindTable(QStringLiteral("renamed one")), nullptr);
}

// Another client drops m1 and creates a table. The refresh follows the server, while the table
// window keeps its own table object.
TEST_F(TfrmDBTest, RefreshFollowsAnotherClientWhileATableWindowHoldsADroppedTable)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    select(window->lvTables(), {QStringLiteral("m1")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TAdmTable* held = m_database->FindTable(QStringLiteral("m1"));
    QPointer<TfrmTblView> view = window->FindTableView(held);
    ASSERT_TRUE(view);

    exec("drop table m1");
    exec("create table fresh (a int) engine=MyISAM");
    // The list is rebuilt from the server: m1 is gone and fresh sorts first. Its icon and engine
    // column are filled like those of the first listing.
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actTableRefresh")));
    EXPECT_EQ(captions(window->lvTables()),
              (QStringList{QStringLiteral("fresh"), QStringLiteral("my table"), QStringLiteral("t")}));
    QTreeWidgetItem* fresh = window->lvTables()->topLevelItem(0);
    EXPECT_FALSE(fresh->icon(0).isNull());
    EXPECT_EQ(fresh->text(1), QStringLiteral("MyISAM"));
    // F5 in the list does the same.
    exec("create table other (a int) engine=MyISAM");
    // F5 reaches the list only with the program window active and the list focused.
    QApplication::setActiveWindow(m_window.get());
    window->lvTables()->setFocus();
    QTest::keyClick(window->lvTables(), Qt::Key_F5);
    EXPECT_EQ(captions(window->lvTables()),
              (QStringList{QStringLiteral("fresh"), QStringLiteral("my table"), QStringLiteral("other"), QStringLiteral("t")}));
    // The window's table left the list but not memory.
    EXPECT_EQ(view->Table(), held);
    EXPECT_EQ(held->Name, QStringLiteral("m1"));
    view->parentWidget()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.isNull());
}

// With several rows selected, Delete asks only about the first one in list order. Here that is m1,
// which sits above t although t was selected first.
TEST_F(TfrmDBTest, DeleteWithSeveralSelectedDropsTheFirstAndClearAsks)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    select(window->lvTables(), {QStringLiteral("t"), QStringLiteral("m1")});
    // The queued No is used by the first question, so the first Delete drops nothing and all three
    // tables remain.
    m_ui.buttons.push_back(platform::MsgNo);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteTable")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Are you sure? This will drop the \"m1\" table from the database.")));
    EXPECT_EQ(serverTables().size(), 3);
    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteTable")));
    // The second Delete, answered Yes, drops m1 from the server and from the list; t stays
    // selected.
    EXPECT_EQ(serverTables(), (QStringList{QStringLiteral("my table"), QStringLiteral("t")}));
    EXPECT_EQ(captions(window->lvTables()), (QStringList{QStringLiteral("my table"), QStringLiteral("t")}));

    select(window->lvTables(), {QStringLiteral("t")});
    m_ui.buttons.push_back(platform::MsgYes);
    // Clear asks before deleting all of t's rows; with the queued Yes the count that follows is 0.
    EXPECT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actClearTable")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Are you sure you want to delete all records in the table \"t\"?")));
    TMySQLDataset ds;
    ds.SetServer(&m_database->Server());
    ds.SetSQL(QStringLiteral("select count(*) from t"));
    ds.Open();
    EXPECT_EQ(ds.Fields(0)->AsInteger(), 0);
}

// The files are written before the window opens because the query and report lists are read from
// the save folder when it opens. sales.rtm counts as a report, not a query.
TEST_F(TfrmDBTest, SavedQueriesAndReports)
{
    writeFile(saveFolder() + QStringLiteral("/q1.sql"), "select * from t");
    writeFile(saveFolder() + QStringLiteral("/loader.sql"), "load data infile 'x' into table t");
    writeFile(saveFolder() + QStringLiteral("/sales.rtm"), "report");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(captions(window->lvQueries()), (QStringList{QStringLiteral("loader"), QStringLiteral("q1")}));
    // Each kind of statement has a picture of its own, no grey placeholder.
    const QIcon load = window->lvQueries()->topLevelItem(0)->icon(0);
    const QIcon rows = window->lvQueries()->topLevelItem(1)->icon(0);
    EXPECT_FALSE(load.name().isEmpty());
    EXPECT_FALSE(rows.name().isEmpty());
    EXPECT_NE(load.name(), rows.name());

    QTreeWidgetItem* q1 = select(window->lvQueries(), {QStringLiteral("q1")});
    // Refused query names: "LOADER" matches an existing query in another case, "" is empty, and
    // "../out" and " . " are path-like names. Each gets the same message and leaves the files as
    // they were.
    for (const char* refused : {"LOADER", "", "../out", " . "}) {
        rename(*window, window->lvQueries(), "actRenameQuery", QString::fromLatin1(refused));
        EXPECT_TRUE(lastLine().contains(QStringLiteral(" is either invalid or the query already exists in the "))) << refused;
    }
    // A rename moves the .sql file on disk; the old file is gone afterwards.
    rename(*window, window->lvQueries(), "actRenameQuery", QStringLiteral("q2"));
    EXPECT_EQ(q1->text(0), QStringLiteral("q2"));
    EXPECT_TRUE(QFile::exists(saveFolder() + QStringLiteral("/q2.sql")));
    EXPECT_FALSE(QFile::exists(saveFolder() + QStringLiteral("/q1.sql")));

    // A stored placement for designer window q2. Deleting the query must remove that key along
    // with the file.
    const QString placement = RegKeyServers + QStringLiteral("/T/") + databaseName() + QStringLiteral("/SQLDesign_Form_Pos/q2");
    m_store->writeString(placement, QStringLiteral("Placement"), QStringLiteral("1,2,3,4"));
    select(window->lvQueries(), {QStringLiteral("q2")});
    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteQuery")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Are you sure? This will drop the q2 query.")))
        << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_FALSE(QFile::exists(saveFolder() + QStringLiteral("/q2.sql")));
    EXPECT_FALSE(m_store->keyExists(placement));
    EXPECT_EQ(captions(window->lvQueries()), QStringList{QStringLiteral("loader")});

    // The report is still listed, but its file is deleted, so opening it has to report the missing
    // path by its full name.
    QFile::remove(saveFolder() + QStringLiteral("/sales.rtm"));
    select(window->lvReports(), {QStringLiteral("sales")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actReportOpen")));
    EXPECT_TRUE(
        lastLine().contains(QStringLiteral("Could not find report file \"") + saveFolder() + QStringLiteral("/sales.rtm\"")))
        << qPrintable(lastLine());
    EXPECT_TRUE(m_window->ThisDB().DatabaseName().isEmpty()); // the report connection was not touched
}

// A report is made in the designer, saved into the report folder, previewed, printed to PDF and
// built as a text document from its own SQL.
TEST_F(TfrmDBTest, ReportsAreDesignedSavedAndPreviewed)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    TReportObjects& reports = m_window->Reports();
    QString caption;
    bool askedFirst = false;
    // A new report: SQL typed, columns from its fields, saved by a bare name into the
    // report folder, which the first save creates.
    m_ui.files.push_back(saveFolder() + QStringLiteral("/orders"));
    // Runs once the designer's modal loop is spinning; chooseMenuItem for actReportNew returns
    // only after this callback rejects the designer.
    QTimer::singleShot(0, [&] {
        TppDesigner* designer = reports.Designer();
        ASSERT_NE(designer, nullptr);
        caption = designer->windowTitle();
        designer->edTitle()->setText(QStringLiteral("Orders"));
        designer->memSQL()->setPlainText(QStringLiteral("select id, name from t order by id"));
        // Two columns, one for each field the SQL selects (id and name). The first caption is then
        // changed to "No." to show that column captions come from the grid.
        designer->FillColumnsFromSQL();
        EXPECT_EQ(designer->grdColumns()->rowCount(), 2);
        EXPECT_EQ(testsupport::checkWindow(*designer, QStringLiteral("report-designer")), QStringList());
        designer->grdColumns()->item(0, 1)->setText(QStringLiteral("No."));
        // Closing unsaved asks; Cancel keeps the designer.
        m_ui.buttons.push_back(platform::MsgCancel);
        // With the report still unsaved, reject asks a question. The queued Cancel keeps the
        // designer open, so Save can still be called on it.
        designer->reject();
        askedFirst = lastLine().contains(QStringLiteral("Do you want to save the report?"));
        EXPECT_TRUE(designer->isVisible());
        EXPECT_TRUE(designer->Save());
        // The caption is read again after Save, so the check below sees the caption that shows the
        // saved file's name.
        caption = designer->windowTitle();
        designer->reject();
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actReportNew")));
    EXPECT_TRUE(askedFirst);
    EXPECT_EQ(caption, QStringLiteral("Quarim Report: orders"));
    EXPECT_EQ(captions(window->lvReports()), QStringList{QStringLiteral("orders")});
    ASSERT_TRUE(QFile::exists(saveFolder() + QStringLiteral("/orders.rtm")));
    // Designing and saving leave the report connection closed.
    EXPECT_FALSE(m_window->ThisDB().Connected());

    // The preview shows the rows of the SQL; printed from it to a PDF file.
    const QString pdf = m_folder.filePath(QStringLiteral("orders.pdf"));
    bool previewed = false;
    // Runs inside the preview dialog's modal loop. Emitting paintRequested with a PDF printer
    // renders the report into the file, so the "%PDF" header shows that real output was written.
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        emit preview->paintRequested(&printer);
        previewed = true;
        preview->reject();
    });
    select(window->lvReports(), {QStringLiteral("orders")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actReportOpen")));
    EXPECT_TRUE(previewed) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    EXPECT_FALSE(m_window->ThisDB().Connected());

    // BuildDocument needs the report connection, so it is connected around the call and
    // disconnected afterwards.
    window->ConnectReportDesigner();
    const std::unique_ptr<QTextDocument> document = reports.ppReport().BuildDocument(reports.Servers());
    // Title, the column captions ("No." as renamed, then name), then id and name of each row of t
    // in id order.
    EXPECT_EQ(document->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Orders"), QStringLiteral("No."), QStringLiteral("name"), QStringLiteral("1"),
                           QStringLiteral("a"), QStringLiteral("2"), QStringLiteral("b")}));
    window->DisconnectReportDesigner();
}

// A query built with the query builder drives a report's SQL. Example: orders with total above 6
// are ids 11 (total 7) and 12 (total 9). Both have t_id 2, so name b, and the descending order
// puts 12 first.
TEST_F(TfrmDBTest, AReportBuiltWithTheQueryBuilderPrintsItsRows)
{
    exec("create table orders (id int, t_id int, total int, price decimal(10,2), day date)");
    exec("insert into orders values (10, 1, 5, 0.5, '2026-12-12'), (11, 2, 7, 0.7, '2026-12-14'), (12, 2, 9, 1, "
         "'2026-12-15')");
    // Reports show values by the grid's rule: its dates, a DECIMAL with its scale.
    const auto gridDate = [](int day) { return QLocale().toString(QDate(2026, 12, day), QLocale::ShortFormat); };
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    TReportObjects& reports = m_window->Reports();
    window->ConnectReportDesigner();
    {
        TdaQueryBuilder builder(m_ui, reports.Session());
        // The builder offers every table of the database, including the one whose name has a
        // space.
        EXPECT_TRUE(builder.lstTables()->findItems(QStringLiteral("my table"), Qt::MatchExactly).size() == 1);
        builder.AddTable(QStringLiteral("orders"), QStringLiteral("o"));
        builder.AddTable(QStringLiteral("t"), QString(), TdaJoinType::dajtInner);
        builder.AddCondition(QStringLiteral("t"), QStringLiteral("o.t_id"), QStringLiteral("="), QStringLiteral("t.id"));
        builder.AddField(QStringLiteral("o.id"), QStringLiteral("order"));
        builder.AddField(QStringLiteral("t.name"));
        builder.AddCriterion(QStringLiteral("o.total"), QStringLiteral(">"), QStringLiteral("6"));
        builder.AddOrder(QStringLiteral("o.id"), true);
        EXPECT_EQ(testsupport::checkWindow(builder, QStringLiteral("query-builder")), QStringList());
        builder.show();
        // Shown first, so that the row heights and column widths checked below are the laid-out
        // ones.
        for (const QTableWidget* grid : builder.findChildren<QTableWidget*>()) { // its few rows show whole
            if (const int last = grid->rowCount() - 1; last >= 0) {
                EXPECT_LE(grid->visualRect(grid->model()->index(last, 0)).bottom(), grid->viewport()->height());
            }
            // and each choice whole in its column (a field is named with its table)
            for (int row = 0; row < grid->rowCount(); ++row)
                for (int column = 0; column < grid->columnCount(); ++column)
                    if (const auto* combo = qobject_cast<const QComboBox*>(grid->cellWidget(row, column))) {
                        EXPECT_GE(grid->columnWidth(column), combo->sizeHint().width()) << qPrintable(combo->currentText());
                    }
        }
        // The builder's SQL is one string per clause. The field alias is quoted because "order" is
        // an SQL keyword.
        EXPECT_EQ(builder.SQLText(),
                  (QStringList{QStringLiteral("SELECT o.id AS `order`, t.name"),
                               QStringLiteral("FROM orders o INNER JOIN t ON (o.t_id = t.id)"),
                               QStringLiteral("WHERE o.total > 6"), QStringLiteral("ORDER BY o.id DESC")}));
        // Reset first so that nothing from an earlier report template is kept alongside the new
        // SQL.
        reports.ppReport().Reset();
        reports.ppReport().Template.SQL = builder.SQLText();
    }
    const QString pdf = m_folder.filePath(QStringLiteral("built.pdf"));
    // DeviceType PDFFile with TextFileName makes Print write the PDF straight to the file, with no
    // preview dialog.
    reports.ppReport().DeviceType = TppReport::TDeviceType::PDFFile;
    reports.ppReport().TextFileName = pdf;
    reports.ppReport().Print(reports.Servers(), window);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    const std::unique_ptr<QTextDocument> document = reports.ppReport().BuildDocument(reports.Servers());
    EXPECT_EQ(document->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("order"), QStringLiteral("name"), QStringLiteral("12"), QStringLiteral("b"),
                           QStringLiteral("11"), QStringLiteral("b")}));
    // Rows 11 and 12: price 0.7 shows as 0.70 and 1 as 1.00, the DECIMAL scale of 2, and days 14
    // and 15 show as the grid shows dates.
    reports.ppReport().Template.SQL = QStringList{QStringLiteral("SELECT price, day FROM orders WHERE id > 10 ORDER BY id")};
    const std::unique_ptr<QTextDocument> formats = reports.ppReport().BuildDocument(reports.Servers());
    EXPECT_EQ(formats->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("price"), QStringLiteral("day"), QStringLiteral("0.70"), gridDate(14),
                           QStringLiteral("1.00"), gridDate(15)}));
    window->DisconnectReportDesigner();
}

// Each query opens in one designer only. A new query joins the list when it is first saved, and
// closing the database asks any modified designer.
TEST_F(TfrmDBTest, QueryDesignersOpenOncePerQueryAndNewQueriesJoinTheList)
{
    writeFile(saveFolder() + QStringLiteral("/q1.sql"), "select * from t");
    writeFile(saveFolder() + QStringLiteral("/fix.sql"), "update t set name = name");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);

    // A SELECT opens on its rows, anything else on its text; one designer per query.
    select(window->lvQueries(), {QStringLiteral("q1")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenQuery")));
    TAdmQuery* q1 = m_database->FindQuery(QStringLiteral("q1"));
    auto* designer = qobject_cast<TfrmSQLDesign*>(window->FindQueryDesigner(q1));
    ASSERT_NE(designer, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // q1 is a SELECT, so the designer opens on page 1 with its result: the two rows of t.
    EXPECT_EQ(designer->ActivePage(), 1);
    EXPECT_EQ(designer->qryResult().RecordCount(), 2);
    const qsizetype windows = m_window->mdiArea()->subWindowList().size();
    // Design on a query that is already open adds no window.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignQuery")));
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), windows);
    select(window->lvQueries(), {QStringLiteral("fix")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignQuery")));
    auto* fix = qobject_cast<TfrmSQLDesign*>(window->FindQueryDesigner(m_database->FindQuery(QStringLiteral("fix"))));
    ASSERT_NE(fix, nullptr);
    // An UPDATE opens on page 0, the SQL text.
    EXPECT_EQ(fix->ActivePage(), 0);

    select(window->lvQueries(), {QStringLiteral("q1")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDeleteQuery")));
    // The whole logged line is compared, including the \r\n between the two sentences of the
    // message.
    EXPECT_EQ(lastLine(),
              platform::uiLogLine(QStringLiteral("message"), QStringLiteral("Quarim"),
                                  QStringLiteral("You can't delete the query q1 while it's open.\r\n"
                                                 "Close the query, and then delete it.")));
    rename(*window, window->lvQueries(), "actRenameQuery", QStringLiteral("q9"));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("You can't rename the query q1 while it's open.")));
    EXPECT_TRUE(QFile::exists(saveFolder() + QStringLiteral("/q1.sql")));

    // A new query joins the list with its first save.
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actNewQuery")));
    // The new query is the last one in the database's query list.
    auto* added
        = qobject_cast<TfrmSQLDesign*>(window->FindQueryDesigner(m_database->Queries.GetItem(m_database->Queries.Count() - 1)));
    ASSERT_NE(added, nullptr);
    added->mmoSQL()->insertPlainText(QStringLiteral("select id from t"));
    // The queued input answers the name prompt of the first save; the list row and ids.sql both
    // appear under that name.
    m_ui.inputs.push_back(QStringLiteral("ids"));
    EXPECT_TRUE(testsupport::chooseMenuItem(*added, QStringLiteral("actSave")));
    EXPECT_NE(TfrmDB::FindItemByCaption(window->lvQueries(), QStringLiteral("ids")), -1);
    EXPECT_TRUE(QFile::exists(saveFolder() + QStringLiteral("/ids.sql")));

    // Closing the database asks the modified designer; Cancel keeps everything open.
    added->mmoSQL()->insertPlainText(QStringLiteral(" "));
    m_ui.buttons.push_back(platform::MsgCancel);
    EXPECT_FALSE(m_window->CloseDatabase(m_database));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Do you want to save your changes to the query \"ids\"?")));
    EXPECT_NE(m_window->FindDatabaseWindow(m_database), nullptr);
    // The modified flag is cleared so that later closing has no question left to ask.
    added->mmoSQL()->SetModified(false);
}

// CloseDatabase stops when any child window of the database refuses to close. Once all agree,
// every window goes, the connection closes and the placement is saved.
TEST_F(TfrmDBTest, ClosingAsksTheWindowsOfTheDatabase)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    auto* sql = new quarimtest::StubChild(TChildKind::SQL, m_database);
    sql->canClose = false;
    m_window->AddChildWindow(sql)->show();
    EXPECT_FALSE(m_window->CloseDatabase(m_database));
    EXPECT_NE(m_window->FindDatabaseWindow(m_database), nullptr);
    // The refusal left the database window open and the connection active.
    EXPECT_TRUE(m_database->Active());

    sql->canClose = true;
    EXPECT_TRUE(m_window->CloseDatabase(m_database));
    // Flushing the deferred deletions makes the Find calls below see the closed windows as gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_window->FindDatabaseWindow(m_database), nullptr);
    EXPECT_EQ(m_window->FindSQLWindow(m_database), nullptr);
    EXPECT_FALSE(m_database->Active());
    // The database window's placement is written under its server and database key when it closes.
    EXPECT_TRUE(m_store
                    ->readString(RegKeyServers + QStringLiteral("/T/") + databaseName() + QStringLiteral("/DB_Form_Pos"),
                                 QStringLiteral("Placement"))
                    .has_value());
}

// Every engine is maintained (InnoDB with MyISAM), each command on every selected
// table, and the server's own answer shows per table, in columns wide enough to read.
TEST_F(TfrmDBTest, MaintenanceRunsOnEverySelectedTableOfEveryEngine)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    // What the menu offers is set as it opens.
    window->Tools1()->popup(QPoint());
    window->Tools1()->hide();
    for (const char* name : {"mnuOptimizeTables", "mnuCheckTables", "mnuCheckQuick", "mnuAnalyzeTables", "mnuRepairTables"}) {
        auto* item = window->Tools1()->findChild<QAction*>(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr) << name;
        EXPECT_TRUE(item->isEnabled()) << name;
        // Only the quick check item has no icon of its own.
        if (QString::fromLatin1(name) != QLatin1String("mnuCheckQuick")) {
            EXPECT_FALSE(item->icon().name().isEmpty()) << name; // a picture, not a grey square
        }
    }

    window->lvTables()->clearSelection();
    // With nothing selected the command is refused with a message before any dialog opens.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("mnuCheckNormal")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("No tables selected."))) << qPrintable(lastLine());

    ASSERT_NE(select(window->lvTables(), {QStringLiteral("m1"), QStringLiteral("my table"), QStringLiteral("t")}), nullptr)
        << qPrintable(captions(window->lvTables()).join(u'|'));
    // Names are joined with ", " and backquoted only where needed: `my table` has a space, while
    // m1 and t stay bare.
    EXPECT_EQ(window->BuildTableList(), QStringLiteral("m1, `my table`, t")) << qPrintable(window->BuildTableList());
    const struct {
        const char* item;
        const char* caption;
    } commands[] = {{"mnuCheckNormal", "Check table results"},
                    {"mnuOptimizeTables", "Optimize table results"},
                    {"mnuAnalyzeTables", "Analyze table results"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command.item);
        QString caption;
        QStringList tables;
        QStringList answers;
        QStringList cut;
        // Runs inside the result dialog's modal loop. It is reset for each command because each
        // singleShot fires only once.
        QTimer::singleShot(0, [&] {
            auto* result = qobject_cast<TfrmTableMaintenance*>(QApplication::activeModalWidget());
            if (!result)
                return;
            caption = result->windowTitle();
            const QAbstractItemModel* model = result->grdInfo()->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                // Column 0 holds "<database>.<table>". section(u'.', 1) keeps the part after the
                // first dot, so "<database>.m1" gives "m1".
                tables << model->index(row, 0).data().toString().section(u'.', 1);
                // Column 3 holds the server's message for that table; an empty cell would mean a
                // table got no answer.
                answers << model->index(row, 3).data().toString();
            }
            cut = testsupport::checkOpenDialogs(QStringLiteral("quarim-maintenance"));
            result->accept();
        });
        ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QString::fromLatin1(command.item)));
        EXPECT_EQ(caption, QString::fromLatin1(command.caption));
        for (const char* table : {"m1", "my table", "t"})
            EXPECT_TRUE(tables.contains(QString::fromLatin1(table))) << table << qPrintable(tables.join(u','));
        EXPECT_FALSE(answers.contains(QString())) << qPrintable(answers.join(u'|'));
        EXPECT_EQ(cut, QStringList());
    }
}

// Main-window commands act on the active table window: sort, filter box, raw data and copy.
TEST_F(TfrmDBTest, MainWindowToolbarsActOnTheActiveTableWindow)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    select(window->lvTables(), {QStringLiteral("t")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TfrmTblView* view = window->FindTableView(m_database->FindTable(QStringLiteral("t")));
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // Made the active child so that the program window's actions are routed to this view.
    m_window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    view->fraTable().SetCurrentField(QStringLiteral("id"));

    // Sorting t descending by id puts id 2 first, so First lands on it.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSortDescending")));
    view->tblView().First();
    EXPECT_EQ(view->tblView().FieldByName(QStringLiteral("id"))->AsString(), QStringLiteral("2"));

    ASSERT_TRUE(testsupport::press(*m_window, QStringLiteral("tbnDataSheetShowFilter")));
    EXPECT_TRUE(view->fraTable().FilterBoxVisible());
    // The same button hides the filter box it showed.
    ASSERT_TRUE(testsupport::press(*m_window, QStringLiteral("tbnDataSheetShowFilter")));
    EXPECT_FALSE(view->fraTable().FilterBoxVisible());
    ASSERT_TRUE(testsupport::press(*m_window, QStringLiteral("tbnShowRawData")));
    EXPECT_TRUE(view->RawData());

    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actDataSheetCopy")));
    // The copy has the header row, then the rows in the current descending order, tab-separated
    // with CRLF line ends.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("id\tname\r\n2\tb\r\n1\ta\r\n"))
        << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
}

} // namespace

// The import dialog runs with the database's connection, and the table list is refreshed after the
// dialog closes.
TEST_F(TfrmDBTest, ImportDialogGetsTheDatabaseConnectionAndTheListFollows)
{
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    bool shown = false;
    // Runs inside the import dialog's modal loop; the table is created from outside while the
    // dialog is up.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TfrmImport*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        // What a plug-in would do through the connection it was handed.
        exec("create table imported (a int)");
        dialog->reject();
    });
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actImportTable")));
    EXPECT_TRUE(shown);
    // The new table appears without an explicit refresh, so the window re-read the list after the
    // dialog closed.
    EXPECT_TRUE(captions(window->lvTables()).contains(QStringLiteral("imported")));
}

// EditCell on a BLOB field opens the BLOB window as a child of the program window's MDI area.
// Program-window actions then reach it when it is active.
TEST_F(TfrmDBTest, BlobWindowIsAChildOfTheMainWindowAndItsToolbarActsOnIt)
{
    exec("create table docs (id int not null primary key, body blob) engine=InnoDB");
    exec("insert into docs values (1, 'bytes')");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    select(window->lvTables(), {QStringLiteral("docs")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    TfrmTblView* view = window->FindTableView(m_database->FindTable(QStringLiteral("docs")));
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    view->fraTable().SetCurrentField(QStringLiteral("body"));
    view->fraTable().EditCell();
    TfrmBlob* blob = view->fraTable().FindBlobWindow(QStringLiteral("body"));
    ASSERT_NE(blob, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(blob->parentWidget());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(blob->Content(), QByteArray("bytes"));
    m_window->mdiArea()->setActiveSubWindow(sub);
    // acClearField acts on the active child, here the BLOB window, and sets the field of the
    // table's current row to null.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("acClearField")));
    EXPECT_TRUE(view->tblView().FindField(QStringLiteral("body"))->IsNull());
    // Post writes the change and returns the dataset from editing to browsing.
    view->tblView().Post();
    EXPECT_EQ(view->tblView().State(), dsBrowse);
    // Closing the table window takes its BLOB windows along.
    QPointer<QMdiSubWindow> blobFrame = sub;
    view->parentWidget()->close();
    // Two flushes, because deletions posted while the first flush destroys the table window are
    // handled only by the second.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The frame may be deleted, or may stay with its BLOB widget already gone; either counts as
    // taken along.
    EXPECT_TRUE(blobFrame.isNull() || blobFrame->widget() == nullptr);
}

// The ways out of the program, each with every kind of child window open (database,
// table, SQL, security, and a server monitor listing processes on a timer): File >
// Exit pulled down from each child's merged menu in turn, and closing the program
// window. The child whose menu ran the Exit outlives that menu's handler, then
// everything closes and the settings are on disk.
TEST_F(TfrmDBTest, EveryWayOutClosesAfterTheMenuAndWritesTheSettings)
{
    // Removed at the start of every round, so its existence at the end proves that this round
    // wrote it.
    const QString settingsFile = m_folder.filePath(QStringLiteral("quarim.settings"));
    // Which child is active when Exit is chosen. WindowClose closes the program window instead,
    // with the monitor left in front.
    enum class Front { DatabaseWindow, TableWindow, SqlWindow, SecurityWindow, Monitor, WindowClose };
    for (const Front front : {Front::DatabaseWindow, Front::TableWindow, Front::SqlWindow, Front::SecurityWindow, Front::Monitor,
                              Front::WindowClose}) {
        SCOPED_TRACE(int(front));
        QFile::remove(settingsFile);
        TfrmDB* window = openDatabaseWindow();
        ASSERT_NE(window, nullptr);
        select(window->lvTables(), {QStringLiteral("t")});
        ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
        TfrmTblView* table = window->FindTableView(m_database->FindTable(QStringLiteral("t")));
        ASSERT_NE(table, nullptr);
        m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
        ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
        QWidget* sql = m_window->FindSQLWindow(m_database);
        ASSERT_NE(sql, nullptr);
        m_window->tvConns()->setCurrentItem(connectionNode());
        ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenSecuritySettings")));
        QWidget* security = m_window->FindSecurityWindow(connection());
        ASSERT_NE(security, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
        ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow")));
        TfrmSrvControl* monitor = nullptr;
        for (QMdiSubWindow* frame : m_window->mdiArea()->subWindowList())
            if (auto* found = dynamic_cast<TfrmSrvControl*>(frame->widget()))
                monitor = found;
        ASSERT_NE(monitor, nullptr);
        // The monitor lists processes of the first server every second. leaveField commits the
        // typed interval before the refresh check box and the list button start the timer.
        monitor->lstServers()->item(0)->setCheckState(Qt::Checked);
        monitor->txtSeconds()->setText(QStringLiteral("1"));
        testsupport::leaveField(monitor->txtSeconds());
        monitor->chkRefresh()->click();
        monitor->cmdProcesslist()->click();
        ASSERT_TRUE(monitor->tmrProcessList()->isActive());

        // WindowClose falls through to the monitor, so in that round the monitor is the active
        // child.
        QWidget* inFront = front == Front::DatabaseWindow ? static_cast<QWidget*>(window)
            : front == Front::TableWindow                 ? static_cast<QWidget*>(table)
            : front == Front::SqlWindow                   ? sql
            : front == Front::SecurityWindow              ? security
                                                          : static_cast<QWidget*>(monitor);
        m_window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(inFront->parentWidget()));
        QCoreApplication::processEvents();
        const QPointer<QWidget> child(inFront);
        const QPointer<QWidget> monitorAlive(monitor);

        if (front == Front::WindowClose) {
            EXPECT_TRUE(m_window->close());
        } else {
            QMenu* file = nullptr;
            QAction* exit = nullptr;
            // Searches the visible menus of the menu bar, the one merged from the active child,
            // for the Exit item by object name or text.
            for (QAction* item : m_window->menuBar()->actions()) {
                if (QMenu* menu = item->menu(); menu && item->isVisible()) {
                    for (QAction* entry : menu->actions()) {
                        if (entry->objectName() == QLatin1String("actExit") || entry->text() == QLatin1String("E&xit")) {
                            file = menu;
                            exit = entry;
                        }
                    }
                }
            }
            ASSERT_NE(exit, nullptr);
            const QPointer<QMenu> menu(file);
            file->popup(m_window->mapToGlobal(QPoint(10, 10)));
            file->setActiveAction(exit);
            // Right after Return, the menu, the child and the program window must still exist. The
            // exit runs after the menu's handler has returned.
            quarim::test::key(file, Qt::Key_Return);
            EXPECT_FALSE(menu.isNull());
            EXPECT_FALSE(child.isNull());
            EXPECT_TRUE(m_window->isVisible());
            QCoreApplication::processEvents();
        }
        // The posted exit and the deferred deletions are processed; then the window is hidden,
        // every child is gone and the settings are on disk.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(m_window->isVisible());
        EXPECT_TRUE(child.isNull());
        EXPECT_TRUE(monitorAlive.isNull()) << "the monitor's timer must not outlive the program window";
        EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(QFile::exists(settingsFile));
        // Destroys this round's program window before the next round opens a database window
        // again.
        m_window.reset();
    }
}

// Every window of a working session shows its captions and column titles whole: the
// program window with the database window, a table, the SQL window and the table
// designer (its index grid too), each in front in turn. With WINDOW_SHOTS set, each
// one's picture is saved.
TEST_F(TfrmDBTest, EveryChildWindowShowsItsTextsWhole)
{
    // The index makes the designer's index grid show a row, so its column titles are checked along
    // with its captions.
    exec("create index by_name on t (name(8))");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr);
    // The program window as large as the smallest screen holds.
    m_window->resize(testsupport::kSmallestScreen - testsupport::kWindowFrame);
    select(window->lvTables(), {QStringLiteral("t")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actOpenTable")));
    QWidget* table = window->FindTableView(m_database->FindTable(QStringLiteral("t")));
    select(window->lvTables(), {QStringLiteral("m1")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*window, QStringLiteral("actDesignTable")));
    QWidget* designer = window->FindTableDesigner(m_database->FindTable(QStringLiteral("m1")));
    m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
    QWidget* sql = m_window->FindSQLWindow(m_database);
    ASSERT_TRUE(table && designer && sql);
    const std::pair<QWidget*, const char*> children[]
        = {{window, "database"}, {table, "table"}, {sql, "sql"}, {designer, "table-design"}};
    for (const auto& [child, name] : children) {
        SCOPED_TRACE(name);
        auto* frame = qobject_cast<QMdiSubWindow*>(child->parentWidget());
        m_window->mdiArea()->setActiveSubWindow(frame);
        // Each child is maximized while checked, then restored, so the next child is checked on
        // its own.
        frame->showMaximized();
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::checkWindow(*child, QStringLiteral("quarim-") + QLatin1String(name)), QStringList());
        EXPECT_EQ(testsupport::checkWindow(*m_window, QStringLiteral("quarim-main-") + QLatin1String(name)), QStringList());
        frame->showNormal();
    }
}

// A name with line breaks is shown on one row, with \n; a double click on that row
// opens that table.
TEST_F(TfrmDBTest, ANameWithLineBreaksIsOneRow)
{
    const QString evil = QStringLiteral("evil\ndrop table canary;\n#");
    exec("create table `evil\ndrop table canary;\n#` (id int)");
    exec("insert into `evil\ndrop table canary;\n#` values (1), (2), (3)");
    TfrmDB* window = openDatabaseWindow();
    ASSERT_NE(window, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    QTreeWidget* list = window->lvTables();
    // Four rows: m1, `my table`, t and the new table, so its name did not split into extra rows.
    EXPECT_EQ(list->topLevelItemCount(), 4);
    const int row = TfrmDB::FindItemByCaption(list, evil);
    ASSERT_GE(row, 0);
    QTreeWidgetItem* item = list->topLevelItem(row);
    // The delegate's display text writes each line break as a backslash followed by n, while the
    // item keeps the raw name.
    EXPECT_EQ(static_cast<QStyledItemDelegate*>(list->itemDelegate())->displayText(item->text(0), QLocale()),
              QStringLiteral("evil\\ndrop table canary;\\n#"));

    const QRect rect = list->visualItemRect(item);
    // The single click selects and focuses the row first; the double click at the same point then
    // opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    TfrmTblView* view = window->FindTableView(m_database->FindTable(evil));
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    // The view is found by the exact name with its breaks and holds the three rows inserted into
    // that table.
    EXPECT_EQ(view->tblView().RecordCount(), 3);
}
