/*
 * Drives the main window against a live database server through the MainWindowTest fixture. Each
 * test builds the window with makeWindow and acts on it only as a user would: menu actions by
 * object name, keys on the tree, double clicks and pop-up menus. It then checks the connection
 * tree, the MDI area, the stored settings and the lines m_ui recorded. Answers to prompts and
 * message boxes are pushed into m_ui before the action that asks for them, so the order of pushes
 * matters. m_ui.lines is printed on a failed assertion to show what the window reported.
 */
#include "admin/shell/widgets/mainform/tests/mainwindowfixture.h"

#include "platform/files.h"
#include "testsupport/wait.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSessionManager>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <unistd.h>

namespace {

using quarim::TfrmMain;
using quarimtest::MainWindowTest;
using quarimtest::StubChild;

// An empty subclass gives these tests their own suite name over the shared fixture.
class TfrmMainServer : public MainWindowTest {};

// Logging out of the desktop session: the session manager asks the program to save,
// as the platform does through the application's session manager, and the settings
// (the window's placement and the connections among them) are on disk at once, with
// the window still open.
TEST_F(TfrmMainServer, LogoutWritesTheSettingsWithTheWindowOpen)
{
    makeWindow();
    m_window->show();
    // The signal takes a session manager as its argument, so the application's own one is found
    // among its children.
    auto* session = qApp->findChild<QSessionManager*>();
    ASSERT_NE(session, nullptr);
    const QString file = m_folder.filePath(QStringLiteral("quarim.settings"));
    // Removing the file first means the load below can only succeed if the signal's handler wrote
    // it just now.
    QFile::remove(file);
    emit qApp->commitDataRequest(*session);
    // Committing data only saves: the window must still be showing afterwards.
    EXPECT_TRUE(m_window->isVisible());
    quarim::SettingsStore written(file);
    ASSERT_TRUE(written.load()) << qPrintable(written.errorText());
    EXPECT_TRUE(written.valueExists(quarim::RegKeyBase, QStringLiteral("Placement")));
    // The connection named T must come back from disk with the fixture database's host, so the
    // connections were written and not only the placement.
    EXPECT_EQ(written.readString(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("Host")), db().host);
}

// File → Exit with a code template that the program's folder cannot take (here the
// name is taken by a folder; for an ordinary user a system-wide install does the
// same): the user is told which file and why before the window goes.
TEST_F(TfrmMainServer, ExitTellsATemplatesFileThatCannotBeWritten)
{
    makeWindow();
    m_window->show();
    // A folder under the templates file's name makes the write fail with a reason the message can
    // name.
    ASSERT_TRUE(QDir(m_folder.path()).mkdir(QStringLiteral("CodeTemplates.txt")));
    // One template in the settings gives the settings something to write at exit.
    m_settings->CodeTemplates.Items.push_back({QStringLiteral("selall"), QString(), QStringLiteral("select * from |")});
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actExit")));
    // Exit closes the window from a zero-time timer, so the test waits on the event loop instead
    // of checking at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_window->isVisible(); }));
    // The recorded line is the kind, the caption and the text, separated by tabs.
    EXPECT_TRUE(uiSaid(QStringLiteral("error\tQuarim\tCannot write the code templates file \"%1\": it is a folder, not a file")
                           .arg(m_folder.filePath(QStringLiteral("CodeTemplates.txt")))))
        << m_ui.lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TfrmMainServer, OpensAndClosesAConnection)
{
    makeWindow();
    QTreeWidgetItem* node = connectionNode();
    ASSERT_TRUE(node);
    // Before opening, the picture follows the connection's closed state.
    EXPECT_EQ(TfrmMain::NodePicture(node), quarim::kPicConnectionClosed);
    m_window->tvConns()->setCurrentItem(node);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    ASSERT_TRUE(connection()->Active()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(TfrmMain::NodePicture(node), quarim::kPicConnectionOpen);
    // Opening through the action expands the node; a double click would not.
    EXPECT_TRUE(node->isExpanded());
    const QStringList names = childTexts(node);
    EXPECT_TRUE(names.contains(databaseName()));
    QStringList sorted = names;
    sorted.sort();
    // The database nodes come out sorted by name.
    EXPECT_EQ(names, sorted);
    // No window is open on the first database yet, so it shows as inactive.
    EXPECT_EQ(TfrmMain::NodePicture(node->child(0)), quarim::kPicDatabaseInactive);

    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actCloseConnection")));
    EXPECT_FALSE(connection()->Active());
    // Closing takes every database node away as well as closing the server.
    EXPECT_EQ(node->childCount(), 0);
    EXPECT_EQ(TfrmMain::NodePicture(node), quarim::kPicConnectionClosed);
    // a closed connection does not expand
    node->setExpanded(true);
    EXPECT_FALSE(node->isExpanded());
}

TEST_F(TfrmMainServer, AskPasswordPromptsAndCancelStillTriesTheEmptyPassword)
{
    // AskPassword goes into the store before makeWindow so the loaded connection carries it.
    m_store->writeString(quarim::ConnectionKey(QStringLiteral("T")), QStringLiteral("AskPassword"), QStringLiteral("true"));
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    // The real password is queued as the answer to the prompt the double click raises.
    m_ui.inputs.push_back(db().password);
    // A double click on a top-level node opens the connection through the tree's handler.
    testsupport::doubleClickItem(*m_window->tvConns(), connectionNode());
    EXPECT_TRUE(connection()->Active());
    EXPECT_TRUE(uiSaid(QStringLiteral("input\tPassword for ") + db().user + QLatin1Char('@') + db().host
                       + QStringLiteral("\tPassword?")));
    EXPECT_FALSE(connectionNode()->isExpanded()); // not from an action

    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actCloseConnection")));
    m_ui.lines.clear();
    // nullopt answers the prompt as a cancel; the open is still tried, with an empty password.
    m_ui.inputs.push_back(std::nullopt);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    EXPECT_EQ(connection()->Server().Password(), QString());
    // Only an account that has a password can refuse the empty one, so the failure is only checked
    // then.
    if (!db().password.isEmpty()) {
        EXPECT_FALSE(connection()->Active());
        EXPECT_TRUE(uiSaid(QStringLiteral("error\t")));
        EXPECT_EQ(connectionNode()->childCount(), 0);
    }
}

TEST_F(TfrmMainServer, ListedDatabasesOnlyAndAutoOpenReachesTheDatabaseWindow)
{
    const QString key = quarim::ConnectionKey(QStringLiteral("T"));
    // With advanced settings on and ShowAllDBs off, only databases named under Adv_Srv_Settings
    // get nodes.
    m_store->writeString(key, QStringLiteral("UseAdvSettings"), QStringLiteral("true"));
    m_store->writeString(key, QStringLiteral("ShowAllDBs"), QStringLiteral("false"));
    // The text value is written first and the integer then written under the same name.
    m_store->writeString(key, QStringLiteral("AutoConnect"), QStringLiteral("ignored"));
    m_store->writeInteger(key, QStringLiteral("AutoConnect"), 1);
    // Of the two listed databases, the check on m_windows->opened below requires a window for this
    // one only.
    m_store->writeString(key + QStringLiteral("/Adv_Srv_Settings"), databaseName(), QStringLiteral(",,false,true"));
    m_store->writeString(key + QStringLiteral("/Adv_Srv_Settings"), QStringLiteral("mysql"), QStringLiteral(",,true,false"));
    makeWindow(); // the first paint connects
    ASSERT_TRUE(connection()->Active()) << m_ui.lines.join(QLatin1Char('\n')).toStdString();
    // Every other database on the server is left out of the tree.
    EXPECT_EQ(childTexts(connectionNode()), (QStringList{QStringLiteral("mysql"), databaseName()}));
    // The auto open reached the database window without any user action.
    EXPECT_EQ(m_windows->opened, QStringList{databaseName()});
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1);
}

TEST_F(TfrmMainServer, NewAndDropDatabase)
{
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    // The process id keeps names apart when several runs share one server.
    const QString name = QStringLiteral("qshell_new_%1").arg(::getpid());
    m_ui.inputs.push_back(name);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actNewDatabase")));
    // Level 1 is a node under a connection, looked up here by its text.
    QTreeWidgetItem* node = m_window->FindTreeNode(1, 3, nullptr, name);
    ASSERT_TRUE(node) << m_ui.lines.join(QLatin1Char('\n')).toStdString();

    m_window->tvConns()->setCurrentItem(node);
    // No is queued for the drop confirmation, so this first drop must leave the node in place.
    m_ui.buttons.push_back(platform::MsgNo);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actDropDatabase")));
    EXPECT_TRUE(m_window->FindTreeNode(1, 3, nullptr, name));
    EXPECT_TRUE(
        uiSaid(QStringLiteral("Are you sure? This will drop the \"") + name + QStringLiteral("\" database and all its tables.")));
    m_ui.buttons.push_back(platform::MsgYes);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actDropDatabase")));
    EXPECT_FALSE(m_window->FindTreeNode(1, 3, nullptr, name));
    QStringList names;
    // The server itself is asked, so the database is gone there and not only from the tree.
    connection()->Server().GetDatabaseNames(names);
    EXPECT_FALSE(names.contains(name));
}

// F5 on the tree shows the databases as the server has them now: one another client
// created comes, one it dropped goes.
TEST_F(TfrmMainServer, F5OnTheTreeShowsDatabasesMadeAndDroppedElsewhere)
{
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    const QString name = QStringLiteral("qshell_f5_%1").arg(::getpid());
    // The database is made through the fixture's own connection, so the window learns of it only
    // on F5.
    ASSERT_TRUE(db().exec("create database " + name.toUtf8()));
    EXPECT_FALSE(m_window->FindTreeNode(1, 3, nullptr, name));
    // F5 reaches the tree's event filter before the tree sees the key.
    QTest::keyClick(m_window->tvConns(), Qt::Key_F5);
    QTreeWidgetItem* node = m_window->FindTreeNode(1, 3, nullptr, name);
    ASSERT_TRUE(node) << m_ui.lines.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(db().exec("drop database " + name.toUtf8()));
    // The vanished database's own node is current when F5 is pressed the second time.
    m_window->tvConns()->setCurrentItem(node);
    QTest::keyClick(m_window->tvConns(), Qt::Key_F5);
    EXPECT_FALSE(m_window->FindTreeNode(1, 3, nullptr, name));
    EXPECT_TRUE(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
    // The connection's database list drops it as well as the tree.
    EXPECT_FALSE(connection()->Databases.FindByName(name));
}

TEST_F(TfrmMainServer, OpenDatabaseByNameUnlistedAndInOtherCase)
{
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    m_ui.inputs.push_back(QStringLiteral("no_such_db"));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenDatabaseByName"))); // connects first
    ASSERT_TRUE(connection()->Active());
    // An unknown name still gets a database window, but it gets no tree node.
    EXPECT_EQ(m_windows->opened, QStringList{QStringLiteral("no_such_db")});
    EXPECT_FALSE(m_window->FindTreeNode(1, 3, nullptr, QStringLiteral("no_such_db")));

    const int count = connection()->Databases.Count();
    // The same name in upper case is not found among the loaded databases, so a new entry is added
    // for it.
    m_ui.inputs.push_back(databaseName().toUpper());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenDatabaseByName")));
    EXPECT_EQ(connection()->Databases.Count(), count + 1);
    EXPECT_EQ(m_windows->opened.last(), databaseName().toUpper());

    // A name of spaces only opens nothing, so the count stays at two.
    m_ui.inputs.push_back(QStringLiteral("   "));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenDatabaseByName")));
    EXPECT_EQ(m_windows->opened.size(), 2);
}

TEST_F(TfrmMainServer, FlushKeepsTheConnectionStateAndInformationLists)
{
    makeWindow();
    m_window->tvConns()->setCurrentItem(connectionNode());
    m_ui.buttons.push_back(platform::MsgYes);
    // Flushing with the connection closed must leave it closed and report no error.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actFlushTables")));
    // The connection's pop-up menu, as a right click on its node opens it.
    const auto showProperties = [this] {
        QTreeWidget* tree = m_window->tvConns();
        return testsupport::choosePopupItem(*tree->viewport(), QStringLiteral("mnuShow"),
                                            tree->visualItemRect(connectionNode()).center());
    };
    EXPECT_FALSE(connection()->Active());
    EXPECT_FALSE(uiSaid(QStringLiteral("error\t"))) << m_ui.lines.join(QLatin1Char('\n')).toStdString();

    ASSERT_TRUE(showProperties());
    // The name-value lines are joined with a literal backslash and n in the recorded line.
    EXPECT_TRUE(uiSaid(QStringLiteral("namevalue\tServer T\tProperties\\nConnection Name=T\\nServer Host/IP=") + db().host
                       + QStringLiteral("\\nServer Port=") + QString::number(db().port) + QStringLiteral("\\nUser=") + db().user
                       + QStringLiteral("\\nStatus=Not connected")))
        << m_ui.lines.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    ASSERT_TRUE(showProperties());
    // Once connected, the properties add the server version and the status changes.
    EXPECT_TRUE(uiSaid(QStringLiteral("\\nServer Version=") + connection()->Server().ServerVersion()));
    EXPECT_TRUE(uiSaid(QStringLiteral("\\nStatus=Connected")));
}

TEST_F(TfrmMainServer, ARefusingChildKeepsConnectionRemovalAndProgram)
{
    // Database windows made from here on refuse to close until canClose is set on one.
    m_windows->databaseWindowsClose = false;
    makeWindow();
    m_window->show();
    m_window->tvConns()->setCurrentItem(connectionNode());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenConnection")));
    QTreeWidgetItem* dbNode = m_window->FindTreeNode(1, 3, nullptr, databaseName());
    ASSERT_TRUE(dbNode);
    m_window->tvConns()->setCurrentItem(dbNode);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenDatabase")));
    ASSERT_EQ(m_window->mdiArea()->subWindowList().size(), 1);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenDatabase"))); // at most one window per database
    EXPECT_EQ(m_window->mdiArea()->subWindowList().size(), 1);

    m_window->tvConns()->setCurrentItem(connectionNode());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actCloseConnection")));
    // The close is refused because the database window will not go, so the connection stays
    // active.
    EXPECT_TRUE(connection()->Active());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actRemoveConnection")));
    // Removal is refused for the same reason and the connection stays in Servers.
    EXPECT_EQ(m_window->Servers.Count(), 1);
    // Closing the main window is refused too, and it stays on screen.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());

    // Letting the only child close unblocks removal and then the program's own close.
    m_windows->lastChild->canClose = true;
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actRemoveConnection")));
    EXPECT_EQ(m_window->Servers.Count(), 0);
    // Removal deletes the connection's key from the settings store.
    EXPECT_FALSE(m_store->keyExists(quarim::ConnectionKey(QStringLiteral("T"))));
    EXPECT_TRUE(m_window->close());
}

} // namespace
