// The table window inside the program window, as a user has it: the keys go to its
// grid, its File menu closes it whole, Ctrl+W is its own, and a logout or a signal
// keeps what is typed anywhere and asks nothing.
#include "admin/grid/tests/guievents.h"
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/mysqldataset.h"
#include "platform/termination.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>

#include <csignal>
#include <sys/stat.h>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class TableWindowInProgramTest : public quarimtest::ToolsWindowTest {
protected:
    void SetUpDatabase() override
    {
        MainWindowTest::SetUpDatabase();
        exec("create table colours (id int not null primary key, name varchar(20) not null) engine=InnoDB");
        exec("insert into colours values (1, 'red'), (2, 'green'), (3, 'blue')");
    }
    TfrmTblView* openTable()
    {
        TfrmDB* window = openDatabaseWindow();
        if (!window)
            return nullptr;
        // A double click on its row, as a table is opened.
        QTreeWidget* list = window->lvTables();
        testsupport::doubleClickItem(*list, list->topLevelItem(TfrmDB::FindItemByCaption(list, QStringLiteral("colours"))));
        TfrmTblView* view = window->FindTableView(m_database->FindTable(QStringLiteral("colours")));
        if (view)
            m_window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
        QApplication::setActiveWindow(m_window.get());
        QCoreApplication::processEvents();
        return view;
    }
    // The menu bar's item of that title and its entry of that object name.
    QAction* menuEntry(const QString& title, const QString& name) const
    {
        for (QAction* item : m_window->menuBar()->actions())
            if (QMenu* menu = item->menu(); menu && item->isVisible() && item->text() == title)
                for (QAction* entry : menu->actions())
                    if (entry->objectName() == name)
                        return entry;
        return nullptr;
    }
    QString stored(const QString& sql) { return quarim::test::QueryRows(m_database->Server(), sql).value(0); }
};

} // namespace

TEST_F(TableWindowInProgramTest, KeysGoToTheGridAndFileCloseClosesTheWholeWindow)
{
    TfrmTblView* view = openTable();
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(u'\n'));
    QTableView* grid = view->fraTable().Grid();
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // Ctrl+W shows and hides the columns box; the frame closes with Ctrl+F4.
    quarim::test::key(grid, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(view->fraTable().ColumnsVisible());
    quarim::test::key(grid, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(view->fraTable().ColumnsVisible());
    auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->windowIcon().isNull());

    QAction* close = menuEntry(QStringLiteral("&File"), QStringLiteral("actClose"));
    ASSERT_NE(close, nullptr);
    QMenu* file = nullptr;
    for (QAction* item : m_window->menuBar()->actions())
        if (item->menu() && item->menu()->actions().contains(close))
            file = item->menu();
    ASSERT_NE(file, nullptr);
    const QPointer<QMdiSubWindow> closedFrame(frame);
    file->popup(m_window->mapToGlobal(QPoint(10, 10)));
    file->setActiveAction(close);
    quarim::test::key(file, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closedFrame.isNull());
    for (QMdiSubWindow* left : m_window->mdiArea()->subWindowList())
        EXPECT_NE(left->windowTitle(), QString()) << "an empty frame stayed";
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1); // the database window
    auto* windows = m_window->findChild<QMenu*>(QStringLiteral("mnuWindow"));
    ASSERT_NE(windows, nullptr);
    emit windows->aboutToShow();
    for (const QAction* entry : windows->actions())
        EXPECT_FALSE(entry->text().contains(QLatin1String("[Table View]"))) << qPrintable(entry->text());
    EXPECT_NE(menuEntry(QStringLiteral("&File"), QStringLiteral("actExit")), nullptr);
}

// A termination signal (a logout's last word): the cell still being typed is stored,
// the unsaved SQL goes to the recovery file beside the settings, nothing is asked and
// the settings are on disk.
TEST_F(TableWindowInProgramTest, ASignalKeepsTheOpenCellAndTheUnsavedSql)
{
    TfrmTblView* view = openTable();
    ASSERT_NE(view, nullptr) << qPrintable(m_ui.lines.join(u'\n'));
    m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
    auto* sql = dynamic_cast<SqlEditorWindow*>(m_window->FindSQLWindow(m_database));
    ASSERT_NE(sql, nullptr);
    sql->mmoSQL()->setFocus();
    quarim::test::type(sql->mmoSQL(), QStringLiteral("select 'not saved'"));
    ASSERT_TRUE(sql->mmoSQL()->Modified());

    m_window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(view->parentWidget()));
    QTableView* grid = view->fraTable().Grid();
    grid->setFocus();
    quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(1, 1)).center());
    quarim::test::type(grid, QStringLiteral("t"));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    quarim::test::type(editor, QStringLiteral("eal"));

    const QString settings = m_folder.filePath(QStringLiteral("quarim.settings"));
    QFile::remove(settings);
    bool ended = false;
    platform::onTerminationRequest([&] {
        m_window->EndSession();
        ended = true;
    });
    // What was typed may be a password: the file is the owner's alone whatever the umask.
    const mode_t umask = ::umask(022);
    ::raise(SIGTERM);
    for (int i = 0; i < 100 && !ended; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(ended);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(stored(QStringLiteral("select name from colours where id = 2")), QStringLiteral("teal"));
    EXPECT_TRUE(QFile::exists(settings));
    QFile recovered(sqlview::RecoveryFilePath(settings));
    ASSERT_TRUE(recovered.open(QIODevice::ReadOnly));
    EXPECT_TRUE(recovered.readAll().contains("select 'not saved'"));
    ::umask(umask);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(recovered.fileName()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << qPrintable(m_ui.lines.join(u'\n'));
}
