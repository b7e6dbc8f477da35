/*
 * Tests the table view window against a live server, with each window built the way the database
 * window builds one. The fixture creates two tables: t, with a primary key and 45 rows, and nokey,
 * with no key. It points a model database at the test database and loads its tables. The tests
 * drive the window through grid keys, toolbar action names, the limit navigator's buttons and
 * typed cells. They check the SQL the dataset last ran, the page fields, the lines the scripted UI
 * records for each message, and the rows the server holds. Each test queues a button on m_ui to
 * answer the next question.
 */
#include "admin/grid/tests/guievents.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/toolbarlayout.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// A server test whose database window model holds the test database, so that FindTable finds the
// tables created here and in the tests.
class TfrmTblViewTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        // The table has a primary key, so its window can edit rows and raises no key warning.
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20))"));
        exec(QStringLiteral("create table nokey (a int, b varchar(5))"));
        QStringList rows;
        // 45 rows at 10 a page make five pages; page 3 starts at offset 20, with id 21.
        for (int i = 1; i <= 45; ++i)
            rows << QStringLiteral("(%1, 'n%1')").arg(i);
        exec(QStringLiteral("insert into t values ") + rows.join(QLatin1Char(',')));
        // The connection's server is set up for the test database first; the database then copies
        // those settings and names itself.
        mysqlaccess::test::configure(m_conn.Server(), db());
        m_conn.ConnectionName = QStringLiteral("local");
        m_database = m_conn.Databases.AddItem(&m_conn);
        m_database->Name = databaseName();
        CopyServerSettings(m_conn.Server(), m_database->Server());
        m_database->Server().SetDatabaseName(databaseName());
        // The database is made active and its tables loaded so that FindTable can find them. Tests
        // that create tables later call LoadTables again.
        m_database->SetActive(true);
        m_database->LoadTables();
    }
    // A window on the table, as the database window makes it.
    TfrmTblView* open(const QString& table)
    {
        // The window reads and writes layout through m_store and m_settings, and puts every
        // message through m_ui.
        auto* window = new TfrmTblView(m_store, *m_settings, m_ui);
        window->SetTable(m_database->FindTable(table));
        window->SetupWindow();
        window->show();
        return window;
    }
    // The key goes to the grid, not the window. Ctrl+Shift is the default because the paging keys
    // use it; F5 is sent with no modifiers.
    void key(QWidget* window, Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier | Qt::ShiftModifier)
    {
        quarim::test::key(static_cast<TfrmTblView*>(window)->fraTable().Grid(), k, mods);
    }

    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_folder;
    // The store file lives in a temporary folder and outlasts each window within a test, so a
    // reopened window reads back what the closed one saved.
    SettingsStore m_store{m_folder.path() + QStringLiteral("/quarim.settings")};
    std::unique_ptr<TAdminSettings> m_settings = std::make_unique<TAdminSettings>(m_store, m_folder.path());
    // m_access comes from the server test base.
    TAdmServer m_conn{m_access};
    TAdmDatabase* m_database = nullptr;
};

} // namespace

// Covers paging by keys, refresh, and the layout and page a closed window leaves for the next one
// on the same table.
TEST_F(TfrmTblViewTest, PagingKeysSettingsAndReopen)
{
    QPointer<TfrmTblView> window = open(QStringLiteral("t"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("[Table View] Srv: local Db: %1 Table: t").arg(databaseName()));
    EXPECT_EQ(window->tblView().LastSQL(), QStringLiteral("select * from t LIMIT 0,10"));

    // Ctrl+Shift+Up raises the page size from 10 to 20, and two Ctrl+Shift+Down bring it back to
    // 10.
    key(window, Qt::Key_Up);
    EXPECT_EQ(window->fraTable().GetPageSize(), QStringLiteral("20"));
    key(window, Qt::Key_Down);
    key(window, Qt::Key_Down);
    EXPECT_EQ(window->fraTable().GetPageSize(), QStringLiteral("10"));
    // PageUp on the first page leaves it at page 1.
    key(window, Qt::Key_PageUp);
    EXPECT_EQ(window->fraTable().GetPageNumber(), QStringLiteral("1"));
    // Two PageDowns reach page 3: offset (3 − 1) × 10 = 20, so the first row is id 21.
    key(window, Qt::Key_PageDown);
    key(window, Qt::Key_PageDown);
    EXPECT_EQ(window->tblView().LastSQL(), QStringLiteral("select * from t LIMIT 20,10"));
    EXPECT_EQ(window->tblView().FieldByName(QStringLiteral("id"))->AsInteger(), 21);

    // A refresh reruns the query on the same page, so the current row is still id 21.
    key(window, Qt::Key_F5, {});
    EXPECT_EQ(window->fraTable().GetPageNumber(), QStringLiteral("3"));
    EXPECT_EQ(window->tblView().FieldByName(QStringLiteral("id"))->AsInteger(), 21);

    // These are changes the reopened window must restore: width 133 for column 1, column 0 hidden
    // and raw data on.
    window->fraTable().Grid()->setColumnWidth(1, 133);
    window->fraTable().Grid()->setColumnHidden(0, true);
    window->SetShowRawData(true);
    window->close();
    // Closing schedules the window's deletion, and sending the deferred deletes carries it out. A
    // null QPointer then shows the window is gone before the reopen.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());

    window = open(QStringLiteral("t"));
    EXPECT_EQ(window->fraTable().GetPageNumber(), QStringLiteral("3"));
    EXPECT_TRUE(window->RawData());
    EXPECT_EQ(window->fraTable().Grid()->columnWidth(1), 133);
    EXPECT_TRUE(window->fraTable().Grid()->isColumnHidden(0));
    // The reopened window's keys answer: Ctrl+Alt+D sorts the current column down.
    ASSERT_TRUE(testsupport::pressKeys(*window->fraTable().Grid(), QKeySequence(QStringLiteral("Ctrl+Alt+D"))));
    // On failure the streamed text prints the SQL that ran.
    EXPECT_TRUE(window->tblView().LastSQL().contains(QStringLiteral(" desc"), Qt::CaseInsensitive))
        << qPrintable(window->tblView().LastSQL());
    window->close();
}

// Checks that the missing-key warning depends on ioShowPrimKeyWarning and is raised only for a
// table without a key.
TEST_F(TfrmTblViewTest, KeylessTableWarnsOnlyWhenAsked)
{
    m_settings->InterfaceOptions.reset(ioShowPrimKeyWarning);
    // With the option off, opening nokey records nothing.
    open(QStringLiteral("nokey"))->close();
    EXPECT_TRUE(m_ui.lines.isEmpty());
    m_settings->InterfaceOptions.set(ioShowPrimKeyWarning);
    open(QStringLiteral("nokey"))->close();
    // With the option on, nokey warns once and t, which has a key, adds nothing, so exactly one
    // line is recorded.
    open(QStringLiteral("t"))->close();
    ASSERT_EQ(m_ui.lines.size(), 1);
    // Each recorded line holds the kind, title and text, separated by tabs.
    EXPECT_TRUE(m_ui.lines[0].startsWith(QLatin1String("warning\tWarning\tTable \"nokey\" does not have a primary key.")));
}

// Checks that each main-window sort, filter and show action, in both states of its down flag, maps
// to an action the table frame has.
TEST_F(TfrmTblViewTest, EveryTableAndCopyToolbarActionReachesTheWindow)
{
    QPointer<TfrmTblView> window = open(QStringLiteral("t"));
    const char* const mainActions[]
        = {"actSortAscending",      "actSortDescending",      "actSortRemove",          "actSortRemoveAll",
           "actFilterForSelection", "actFilterExSelection",   "actFilterFor",           "actFilterRemove",
           "actFilterRemoveAll",    "actDataSheetShowFilter", "actDataSheetShowColumns"};
    for (const char* name : mainActions)
        for (bool down : {false, true}) {
            // forwardedAction gives the name of the table view's action for the main action; an
            // empty name means it maps to nothing.
            const QString target = forwardedAction(QString::fromLatin1(name), TChildKind::TableView, down);
            ASSERT_FALSE(target.isEmpty()) << name;
            EXPECT_NE(window->fraTable().Action(target), nullptr) << name << " -> " << target.toStdString();
        }
    // The filter box actions are run by name on the window itself.
    window->RunAction(QStringLiteral("acShowFilterBox"));
    EXPECT_TRUE(window->FilterBoxVisible());
    window->RunAction(QStringLiteral("acHideFilterBox"));
    EXPECT_FALSE(window->FilterBoxVisible());
    window->close();
}

// «>>» on a table larger than what the window reads at once asks first, with the
// server's estimate of its rows: No keeps the page, Yes reads every row without
// asking again on the way.
TEST_F(TfrmTblViewTest, FetchingEveryRowOfALargeTableAsksFirst)
{
    // The 150,000 rows come from the seq_1_to_150000 sequence table, far more than one read of the
    // window holds.
    exec(QStringLiteral("create table big (id int not null primary key, name varchar(20))"));
    exec(QStringLiteral("insert into big select seq, concat('n', seq) from seq_1_to_150000"));
    // ANALYZE updates the server's row estimate, which the question quotes as "about".
    exec(QStringLiteral("analyze table big"));
    m_database->LoadTables();
    QPointer<TfrmTblView> window = open(QStringLiteral("big"));
    ASSERT_TRUE(window);
    // The first pass answers No, which keeps page size 10 and 10 rows. The second answers Yes,
    // which gives page size 0 and all 150,000 rows, with only one question asked.
    for (const bool everyRow : {false, true}) {
        // The lines are cleared so the count covers this press alone.
        m_ui.lines.clear();
        m_ui.buttons.push_back(everyRow ? platform::MsgYes : platform::MsgNo);
        ASSERT_TRUE(testsupport::press(*window->fraTable().LimitNav(), QStringLiteral("nbFetchAll")));
        ASSERT_EQ(m_ui.lines.size(), 1) << qPrintable(m_ui.lines.join(u'\n'));
        EXPECT_TRUE(m_ui.lines.first().startsWith(QLatin1String("question\tFetch all\tTable big holds about ")))
            << qPrintable(m_ui.lines.first());
        EXPECT_EQ(window->fraTable().GetPageSize(), everyRow ? QStringLiteral("0") : QStringLiteral("10"));
        EXPECT_EQ(window->fraTable().Grid()->model()->rowCount(), everyRow ? 150000 : 10);
    }
    window->close();
}

// A table whose estimate is within the budget is read without the question, but the
// budget holds as the rows come: 70 rows of 1 MiB pass its 64 MB, and the question
// says that limit; No keeps what was read.
TEST_F(TfrmTblViewTest, FetchingEveryRowUnaskedKeepsTheBudget)
{
    exec(QStringLiteral("create table wide (id int not null primary key, body longtext)"));
    // Each body is 1,048,576 characters, so the 70 rows come to 70 MiB, past the 64 MB budget
    // while the estimate of 70 rows raises no question.
    exec(QStringLiteral("insert into wide select seq, repeat('x', 1048576) from seq_1_to_70"));
    exec(QStringLiteral("analyze table wide"));
    m_database->LoadTables();
    QPointer<TfrmTblView> window = open(QStringLiteral("wide"));
    ASSERT_TRUE(window);
    m_ui.lines.clear();
    m_ui.buttons.push_back(platform::MsgNo);
    ASSERT_TRUE(testsupport::press(*window->fraTable().LimitNav(), QStringLiteral("nbFetchAll")));
    ASSERT_EQ(m_ui.lines.size(), 1) << qPrintable(m_ui.lines.join(u'\n'));
    EXPECT_TRUE(m_ui.lines.first().startsWith(QLatin1String("question\tLarge result\tThe result is larger than 64 MB (")))
        << qPrintable(m_ui.lines.first());
    // Answering No stops the read part way through, with fewer than the 70 rows.
    EXPECT_LT(window->fraTable().Grid()->model()->rowCount(), 70);
    window->close();
}

// An INVISIBLE key is read with the rows: rows alike in what "*" shows are told
// apart by it, and a cell typed into reaches its own row only.
TEST_F(TfrmTblViewTest, AnInvisibleKeyNamesTheRowTypedInto)
{
    // An invisible key is left out of "select *"; v alone makes the three rows identical.
    exec(QStringLiteral("create table iv (id int auto_increment invisible primary key, v int)"));
    exec(QStringLiteral("insert into iv (v) values (1), (1), (1)"));
    m_database->LoadTables();
    // The warning option is on, yet no line may appear, because the invisible key counts as a
    // primary key.
    m_settings->InterfaceOptions.set(ioShowPrimKeyWarning);
    QPointer<TfrmTblView> window = open(QStringLiteral("iv"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
    // A hidden read-only line means the sheet is editable.
    EXPECT_TRUE(window->fraTable().ReadOnlyLine()->isHidden());
    QTableView* grid = window->fraTable().Grid();
    // The column of v is found by its header, because the grid's column order is not fixed here.
    int column = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("v"))
            column = c;
    ASSERT_GE(column, 0);
    // A click on row 1, the second row, makes it current. Typing opens an editor there, and Return
    // closes it.
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(1, column)).center());
    quarim::test::type(grid, QStringLiteral("7"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid) << "typing opened no editor";
    quarim::test::key(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits on a queued call
    // PostPendingEdit writes the edited row to the server.
    ASSERT_TRUE(window->fraTable().PostPendingEdit());
    TMySQLDataset check;
    check.SetServer(&m_server);
    // Each row comes back as hex id and hex v, ordered by id; only id 2 may have changed.
    check.SetSQL(QStringLiteral("select group_concat(concat(hex(id), '|', hex(v)) order by id) from iv"));
    check.Open();
    EXPECT_EQ(check.Fields(0)->AsString(), QStringLiteral("1|1,2|7,3|1"));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
    window->close();
}

// A trigger stores other than what was typed: the cell shows what the table holds.
TEST_F(TfrmTblViewTest, ACellShowsTheValueTheServerStored)
{
    exec(QStringLiteral("create table cut (id int not null primary key, v varchar(10))"));
    // The trigger stores v in upper case on every update.
    exec(QStringLiteral("create trigger cut_upper before update on cut for each row set new.v = upper(new.v)"));
    exec(QStringLiteral("insert into cut values (1, 'x')"));
    m_database->LoadTables();
    QPointer<TfrmTblView> window = open(QStringLiteral("cut"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTableView* grid = window->fraTable().Grid();
    int column = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->model()->headerData(c, Qt::Horizontal).toString() == QLatin1String("v"))
            column = c;
    ASSERT_GE(column, 0);
    m_ui.lines.clear();
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(0, column)).center());
    // The first character opens the editor and the rest goes into it, so the typed text is "abc".
    quarim::test::type(grid, QStringLiteral("a"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor && editor != grid) << "typing opened no editor";
    quarim::test::type(editor, QStringLiteral("bc"));
    quarim::test::key(editor, Qt::Key_Return);
    QApplication::processEvents(); // the delegate commits on a queued call
    ASSERT_TRUE(window->fraTable().PostPendingEdit());
    // The cell shows ABC, the value the server stored, not the typed "abc".
    EXPECT_EQ(grid->model()->index(0, column).data().toString(), QStringLiteral("ABC"));
    TMySQLDataset check;
    check.SetServer(&m_server);
    check.SetSQL(QStringLiteral("select hex(v) from cut"));
    check.Open();
    // 414243 is hex for ASCII "ABC".
    EXPECT_EQ(check.Fields(0)->AsString(), QStringLiteral("414243"));
    EXPECT_EQ(m_ui.lines, QStringList());
    window->close();
}
