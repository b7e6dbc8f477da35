/*
 * Runs the program's main window: a tree of server connections and their databases beside an MDI
 * area of child windows. Connections are read from the settings store at construction but become
 * tree nodes only after the first show, when FillConnectionTree runs. Opening a connection loads
 * its databases and adds them as child nodes. Each node keeps a raw pointer to its model object
 * and its kind in item data roles, so nodes must be deleted before the objects they point at.
 * Child windows are found by kind and bound object, and any child that refuses CanClose stops a
 * connection close, a removal or the program's exit. Placement, connections and settings are
 * written on close, on a session's commit request and in EndSession.
 */
#include "admin/shell/widgets/mainform/tfrmmain.h"

#include "admin/shell/widgets/reports/treportobjects.h"

#include "admin/shell/connectionstore.h"
#include "admin/shell/handleexceptions.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/vxdialogs.h"
#include "admin/shell/widgets/images.h"
#include "admin/shell/widgets/tfrmconnprops.h"
#include "admin/shell/widgets/tveltrosplash.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/journaltext.h"
#include "platform/uiservice.h"
#include "platform/widgets/sessionend.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>

#include <cstdlib>

namespace quarim {

namespace {

// Roles on column 0 hold the model pointer, the node kind and the picture last set as the icon.
constexpr int kDataRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kPictureRole = Qt::UserRole + 2;
// Kinds start at 1, so an item with no kind role reads as 0 and matches neither kind.
enum NodeKind { kConnectionNode = 1, kDatabaseNode = 2 };

// The hourglass for the life of the object.

int level(const QTreeWidgetItem* node)
{
    // Any node with a parent counts as level 1; the tree is only built two levels deep.
    return node->parent() ? 1 : 0;
}

void* nodeData(const QTreeWidgetItem* node)
{
    // The pointer is kept as a quintptr inside a QVariant and cast back; the node does not own it.
    return reinterpret_cast<void*>(node->data(0, kDataRole).value<quintptr>());
}

mysqlaccess::TAdmServer* nodeConnection(const QTreeWidgetItem* node)
{
    // The kind is checked before the cast, so a database node never reads as a connection; a null
    // node gives null.
    return node && node->data(0, kKindRole).toInt() == kConnectionNode ? static_cast<mysqlaccess::TAdmServer*>(nodeData(node))
                                                                       : nullptr;
}

mysqlaccess::TAdmDatabase* nodeDatabase(const QTreeWidgetItem* node)
{
    return node && node->data(0, kKindRole).toInt() == kDatabaseNode ? static_cast<mysqlaccess::TAdmDatabase*>(nodeData(node))
                                                                     : nullptr;
}

// The new node has no picture role yet, so the next refreshPictures always sets its icon; the
// caller must add it to the tree.
QTreeWidgetItem* makeNode(const QString& text, void* data, NodeKind kind)
{
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, kDataRole, QVariant::fromValue(reinterpret_cast<quintptr>(data)));
    node->setData(0, kKindRole, kind);
    return node;
}

} // namespace

TfrmMain::TfrmMain(SettingsStore& store, TAdminSettings& settings, ShellServices services,
                   const mysqlaccess::AccessServices& access, QString programFolder, TVeltroSplash* splash)
    : m_store(store)
    , m_settings(settings)
    , m_ui(services.ui)
    , m_services(std::move(services))
    , m_programFolder(std::move(programFolder))
    , m_access(access)
    , m_thisDB(access)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quarim"));
    setFont(QFont(QStringLiteral("Arial"), font().pointSize()));
    m_thisDB.SetUserName(QStringLiteral("root"));
    // Report help requests are routed back to this window's OnHelp.
    m_reports = std::make_unique<TReportObjects>(m_ui, m_thisDB, m_settings.Display);
    m_reports->OnReportHelp = [this] { OnHelp(); };
    buildTree();
    buildActions();
    giveActionIcons(*this);
    buildMenus();
    buildToolbars();
    loadPlacement();

    if (splash)
        splash->SetText3(QStringLiteral("Loading Server Connections..."));
    // Connections go into Servers here; their nodes wait for FormPaint.
    LoadConnections(m_store, Servers, m_programFolder, m_access);
    m_thisDB.SetReservedWords(m_settings.ReservedWordList);
    // A session's logout asks first and may then end the process without the window
    // closing: what the window writes as it goes is on disk by then.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        // Children keep their unsaved work before placement, connections and settings are written,
        // and a settings failure is written to standard error rather than shown in a box.
        keepUnsavedWork();
        savePlacement();
        SaveConnections();
        finishSettings(Told::OnStderr);
    });
    if (splash)
        splash->close();
}

TfrmMain::~TfrmMain()
{
    savePlacement();
    // Children first: they hold the model's objects.
    if (m_mdi)
        for (QMdiSubWindow* window : m_mdi->subWindowList())
            delete window;
    // Connections are saved only after the children that still used them are gone.
    SaveConnections();
}

void TfrmMain::SaveConnections()
{
    quarim::SaveConnections(m_store, Servers);
}

void TfrmMain::buildTree()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splVertical"));
    m_tree = new QTreeWidget(m_splitter);
    mysqlaccess::showOnOneLine(m_tree);
    m_tree->setObjectName(QStringLiteral("tvConns"));
    m_tree->setHeaderHidden(true);
    // A double click opens instead of expanding; the itemDoubleClicked handler below does it.
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter takes Return, Enter and F5 before the tree handles them.
    m_tree->installEventFilter(this);
    m_mdi = new QMdiArea(m_splitter);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // The tree keeps its width when the window is resized; the MDI area takes the rest.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({220, 680});

    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* node) {
        // Only an open connection expands.
        auto* connection = nodeConnection(node);
        // Collapsing at once undoes an expand on a closed connection or any node that is not a
        // connection.
        if (!connection || !connection->Active())
            m_tree->collapseItem(node);
    });
    // Return and Enter on the tree reach this same handler through the event filter.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* node) {
        m_tree->setCurrentItem(node);
        // A connection opens without expanding, since the sender is the tree; a database node
        // opens its window.
        if (level(node) == 0)
            OnOpenConnection(Sender::Tree);
        else
            OnOpenDatabase();
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right click selects the node under the cursor; on empty space the menu is for the
        // current node, if there is one.
        if (QTreeWidgetItem* node = m_tree->itemAt(at))
            m_tree->setCurrentItem(node);
        QTreeWidgetItem* node = m_tree->currentItem();
        if (!node)
            return;
        QMenu* menu = level(node) == 0 ? m_menuConnection : m_menuDatabase;
        menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TfrmMain::childActivated);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key acts as a double click on the current node, and it is eaten even when no
            // node is current.
            if (QTreeWidgetItem* node = m_tree->currentItem())
                emit m_tree->itemDoubleClicked(node, 0);
            return true;
        }
        if (key == Qt::Key_F5) {
            RefreshConnectionNode();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The tree is filled from the event loop once the window is on screen; m_painted stops later
    // shows from queuing again.
    if (!m_painted)
        QTimer::singleShot(0, this, &TfrmMain::FormPaint);
}

void TfrmMain::FormPaint()
{
    // A second queued call from an earlier show returns here.
    if (m_painted)
        return;
    m_painted = true;
    FillConnectionTree();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // One child that refuses to close keeps the whole window open.
    if (!CloseAllChildren()) {
        event->ignore();
        return;
    }
    // The settings are on disk the moment the window goes, whatever ends the process.
    savePlacement();
    // The window is still up, so a settings failure can be shown in a message box.
    finishSettings(Told::InABox);
    event->accept();
}

void TfrmMain::keepUnsavedWork()
{
    // Only TMdiChild windows are asked; other subwindows are skipped.
    for (QMdiSubWindow* window : m_mdi->subWindowList())
        if (auto* child = dynamic_cast<TMdiChild*>(window->widget()))
            child->KeepUnsavedWork();
}

void TfrmMain::EndSession(std::function<void()> ended, int mainLoopLevel)
{
    keepUnsavedWork();
    // On disk first, whatever the windows do next.
    savePlacement();
    SaveConnections();
    finishSettings(Told::OnStderr);
    // A question open now is left unanswered; the windows close only once the code
    // that asked it has returned, never under its loop.
    platform::endSessionInMainLoop(
        mainLoopLevel,
        [this, ended] {
            close();
            if (ended)
                ended();
        },
        [] {
            // This callback ends the process at once with status 0, without running destructors or
            // this window's close handler; what is on disk is what was written above.
            platform::writeStandardLine(platform::StandardStream::Error,
                                        platform::JournalLine(QStringLiteral(
                                            "quarim: a window is still waiting for its server; the session ends without it")));
            std::_Exit(0);
        });
}

void TfrmMain::finishSettings(Told told)
{
    // The outcome tests true on success, and only a failure is reported.
    const platform::Outcome finished = m_settings.Finish();
    if (finished)
        return;
    // What the user set (code templates, options) is lost when the program ends now.
    if (told == Told::InABox)
        m_ui.messageBox(kProgramCaption, finished.reason(), platform::MsgIcon::Error);
    else
        platform::writeStandardLine(platform::StandardStream::Error, platform::JournalLine(finished.reason()));
}

void TfrmMain::ExitProgram()
{
    // Called from a child's menu: its windows are closed (and deleted) only after that
    // menu's handler has returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

// The live state of the model object decides the picture; a node of neither kind falls back on its
// stored picture role, or -1 when it has none.
int TfrmMain::NodePicture(const QTreeWidgetItem* node)
{
    if (auto* connection = nodeConnection(node))
        return connection->Active() ? kPicConnectionOpen : kPicConnectionClosed;
    if (auto* database = nodeDatabase(node))
        return database->Active() ? kPicDatabaseActive : kPicDatabaseInactive;
    return node->data(0, kPictureRole).isValid() ? node->data(0, kPictureRole).toInt() : -1;
}

// Visits connection nodes and their children only. An icon is reset only when the picture changed,
// and -1 leaves a node's icon alone.
void TfrmMain::refreshPictures()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        QList<QTreeWidgetItem*> nodes{top};
        for (int c = 0; c < top->childCount(); ++c)
            nodes << top->child(c);
        for (QTreeWidgetItem* node : nodes) {
            const int picture = NodePicture(node);
            if (picture < 0 || node->data(0, kPictureRole).toInt() == picture)
                continue;
            node->setData(0, kPictureRole, picture);
            node->setIcon(0, quarim::picture(picture));
        }
    }
    m_tree->viewport()->update();
}

void TfrmMain::FillConnectionTree()
{
    // Clearing deletes every node, so a second fill starts from an empty tree.
    m_tree->clear();
    for (int i = 0; i < Servers.Count(); ++i) {
        mysqlaccess::TAdmServer* connection = Servers.GetItem(i);
        QTreeWidgetItem* node = makeNode(connection->ConnectionName, connection, kConnectionNode);
        node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        m_tree->addTopLevelItem(node);
        // AutoConnect connections open as if from the window, so their nodes are not expanded.
        if (connection->AutoConnect) {
            m_tree->setCurrentItem(node);
            OnOpenConnection(Sender::Window);
        }
    }
    refreshPictures();
    // With no child window open, a hidden navigator is shown so the window is not left empty.
    if (m_mdi->subWindowList().isEmpty() && !NavigatorVisible())
        ShowServerNavigator();
}

bool TfrmMain::NavigatorVisible() const
{
    return !m_tree->isHidden();
}

// Toggles the tree: a shown tree is hidden and a hidden one shown, with the splitter handle
// following.
void TfrmMain::ShowServerNavigator()
{
    // The splitter's handle stands for the splitter beside the tree.
    const bool show = m_tree->isHidden();
    m_tree->setVisible(show);
    m_splitter->setHandleWidth(show ? 5 : 0);
}

// Walks every node depth first and returns the first that passes each test selected in flags; with
// no flag set, the first node in the tree matches.
QTreeWidgetItem* TfrmMain::FindTreeNode(int wantedLevel, int flags, const void* wantedData, const QString& text) const
{
    // Empty text with null data gives null at once, even when only the level is asked for.
    if (text.isEmpty() && !wantedData)
        return nullptr;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        if ((flags & kByLevel) && level(node) != wantedLevel)
            continue;
        if ((flags & kByText) && node->text(0) != text)
            continue;
        if ((flags & kByData) && nodeData(node) != wantedData)
            continue;
        return node;
    }
    return nullptr;
}

// Adds a node only for databases not already present by level, name and pointer, so existing nodes
// stay; new ones go at the end of the list.
void TfrmMain::AddDatabaseNodes(mysqlaccess::TAdmServer* connection)
{
    QTreeWidgetItem* parent = FindTreeNode(0, kByLevel | kByText | kByData, connection, connection->ConnectionName);
    if (!parent)
        return;
    for (int i = 0; i < connection->Databases.Count(); ++i) {
        mysqlaccess::TAdmDatabase* database = connection->Databases.GetItem(i);
        if (!FindTreeNode(1, kByLevel | kByText | kByData, database, database->Name))
            parent->addChild(makeNode(database->Name, database, kDatabaseNode));
    }
    refreshPictures();
}

mysqlaccess::TAdmServer* TfrmMain::selectedConnection() const
{
    return nodeConnection(m_tree->currentItem());
}

mysqlaccess::TAdmDatabase* TfrmMain::selectedDatabase() const
{
    return nodeDatabase(m_tree->currentItem());
}

void TfrmMain::OnOpenConnection(Sender sender)
{
    QTreeWidgetItem* node = m_tree->currentItem();
    mysqlaccess::TAdmServer* connection = nodeConnection(node);
    // A node that is not a connection, or an already open connection, is left as it is.
    if (!connection || connection->Active())
        return;
    // The hourglass lasts to the end of this method, auto opens included.
    mysqlaccess::Hourglass hourglass(m_access);
    try {
        // The prompt's result is not checked and the password starts empty, so a cancelled prompt
        // still tries the empty password.
        if (connection->AskPassword) {
            mysqlaccess::TMySQLServer& server = connection->Server();
            QString password;
            InputQueryExDef(m_ui, QStringLiteral("Password for ") + server.UserName() + QLatin1Char('@') + server.Host(),
                            QStringLiteral("Password?"), QString(), QLatin1Char('*'), password);
            server.SetPassword(password);
        }
        connection->Server().Open();
        connection->LoadDatabases();
        // Updates are turned back on in the catch too, so a failure cannot leave the tree frozen.
        m_tree->setUpdatesEnabled(false);
        for (int i = 0; i < connection->Databases.Count(); ++i) {
            mysqlaccess::TAdmDatabase* database = connection->Databases.GetItem(i);
            // A database counts as listed when DbProps has an entry with its name in any case.
            const bool listed = std::any_of(connection->DbProps.begin(), connection->DbProps.end(), [&](const auto& e) {
                return e.first.compare(database->Name, Qt::CaseInsensitive) == 0;
            });
            if (connection->UseAdvSettings && !connection->ShowAllDBs && !listed)
                continue;
            node->addChild(makeNode(database->Name, database, kDatabaseNode));
        }
        node->sortChildren(0, Qt::AscendingOrder);
        m_tree->setUpdatesEnabled(true);
        // Only an action expands the node; a double click or an auto connect leave it collapsed.
        if (sender == Sender::Action && !node->isExpanded())
            node->setExpanded(true);
        refreshPictures();
    } catch (const std::exception& e) {
        m_tree->setUpdatesEnabled(true);
        platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
    }
    // This runs after a failure too, so the node shows the connection's actual state.
    refreshPictures();
    if (!connection->UseAdvSettings || !connection->Active())
        return;
    // Each auto open entry opens its database's window, but only when that database is shown in
    // the tree.
    for (const auto& [name, props] : connection->DbProps) {
        if (!props || !props->AutoOpen)
            continue;
        mysqlaccess::TAdmDatabase* database = connection->Databases.DatabaseByName(name);
        if (database && FindTreeNode(1, kByLevel | kByText | kByData, database, name))
            OnOpenDatabase(database);
    }
}

void TfrmMain::closeConnectionNodes(QTreeWidgetItem* node, mysqlaccess::TAdmServer* connection)
{
    // The nodes go before the databases are cleared, since each node points at one of them.
    m_tree->setUpdatesEnabled(false);
    node->setExpanded(false);
    qDeleteAll(node->takeChildren());
    m_tree->setUpdatesEnabled(true);
    connection->Databases.Clear();
    connection->Server().Close();
    refreshPictures();
}

void TfrmMain::OnCloseConnection()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection)
        return;
    mysqlaccess::Hourglass hourglass(m_access);
    // Nodes and server are only closed when every window on the connection closed.
    if (CloseConnectionWindows(connection))
        closeConnectionNodes(m_tree->currentItem(), connection);
}

void TfrmMain::handlePending() const
{
    // Deferred deletes run now, so windows closed just before are destroyed before callers free
    // the objects they show.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Asks each database's database window and SQL window in turn; the first refusal returns false,
// and windows already closed stay closed. The security window is closed without being asked.
bool TfrmMain::CloseConnectionWindows(mysqlaccess::TAdmServer* connection)
{
    for (int i = 0; i < connection->Databases.Count(); ++i) {
        mysqlaccess::TAdmDatabase* database = connection->Databases.GetItem(i);
        for (QWidget* window : {FindDatabaseWindow(database), FindSQLWindow(database)}) {
            if (!window)
                continue;
            if (!dynamic_cast<TMdiChild*>(window)->CanClose())
                return false;
            // The child's parent is its MDI subwindow, which is what gets closed.
            window->parentWidget()->close();
        }
    }
    if (QWidget* window = FindSecurityWindow(connection))
        window->parentWidget()->close();
    handlePending();
    return true;
}

bool TfrmMain::CloseAllChildren()
{
    for (int i = 0; i < Servers.Count(); ++i)
        if (!CloseConnectionWindows(Servers.GetItem(i)))
            return false;
    // The windows of no one connection (server monitors, whose timers would go on
    // listing) close too.
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        // A window with no TMdiChild inside closes without being asked.
        if (auto* child = dynamic_cast<TMdiChild*>(window->widget()); child && !child->CanClose())
            return false;
        window->close();
    }
    handlePending();
    return true;
}

// Without a window the database is closed here; with one, only the window is asked and closed. The
// result tells whether it closed.
bool TfrmMain::CloseDatabase(mysqlaccess::TAdmDatabase* database)
{
    QWidget* window = FindDatabaseWindow(database);
    if (!window) {
        database->Close();
        return true;
    }
    const bool closed = dynamic_cast<TMdiChild*>(window)->CanClose();
    if (closed)
        window->parentWidget()->close();
    handlePending();
    return closed;
}

void TfrmMain::OnNewConnection()
{
    // The entry is added before the dialog so the dialog can edit it; a cancel or an exception
    // takes it out again.
    mysqlaccess::TAdmServer* connection = Servers.AddItem(m_access);
    try {
        TfrmConnProps dialog(this, m_programFolder, m_access);
        dialog.Connection = connection;
        dialog.LoadFromConnection();
        if (dialog.exec() != QDialog::Accepted) {
            Servers.Remove(connection); // any way out but OK leaves nothing
            return;
        }
        SaveConnections();
    } catch (const std::exception& e) {
        Servers.Remove(connection);
        HandleException(m_ui, e);
        return;
    }
    // The node is only made once the connection was saved.
    QTreeWidgetItem* node = makeNode(connection->ConnectionName, connection, kConnectionNode);
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_tree->addTopLevelItem(node);
    refreshPictures();
}

void TfrmMain::OnRemoveConnection()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection || !CloseConnectionWindows(connection))
        return;
    // Store key, node, then model object: the node points at the object, so the node goes first.
    m_store.deleteKey(ConnectionKey(connection->ConnectionName));
    delete m_tree->currentItem();
    Servers.Remove(connection);
}

void TfrmMain::OnConnectionProperties()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection)
        return;
    // Properties are only edited on a closed connection, so an open one is closed first after the
    // user agrees.
    if (connection->Active()) {
        if (m_ui.messageBox(QStringLiteral("Quarim"),
                            QStringLiteral("The server connection must be closed before you can continue. Close the connection?"),
                            platform::MsgIcon::Information, platform::MsgYes | platform::MsgNo, platform::MsgYes)
            != platform::MsgYes)
            return;
        if (!CloseConnectionWindows(connection))
            return;
        closeConnectionNodes(m_tree->currentItem(), connection);
    }
    // The old name is kept to detect a rename after the dialog.
    const QString storedName = connection->ConnectionName;
    try {
        TfrmConnProps dialog(this, m_programFolder, m_access);
        dialog.Connection = connection;
        dialog.LoadFromConnection();
        if (dialog.exec() != QDialog::Accepted)
            return;
        SaveConnections();
        if (connection->ConnectionName != storedName) {
            // After saving under the new name, the old name's entry is handed to
            // RetireRenamedConnection and the node's text is renamed.
            RetireRenamedConnection(m_store, storedName, connection->ConnectionName);
            if (QTreeWidgetItem* node = m_tree->currentItem())
                node->setText(0, connection->ConnectionName);
        }
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

// With discardOnError, the database is removed from its connection when its window cannot be made
// or set up; OnOpenDatabaseByName passes true for an entry it has just added.
void TfrmMain::openDatabaseWindow(mysqlaccess::TAdmDatabase* database, bool discardOnError)
{
    mysqlaccess::Hourglass hourglass(m_access);
    // The database's server is pointed at this database, and its tables list is emptied before the
    // window is made.
    database->Server().SetDatabaseName(database->Name);
    database->Tables.Clear();
    QWidget* window = nullptr;
    try {
        // A throw and a null return both lead to the no-window path below.
        window = m_services.childWindows->CreateDatabaseWindow(this, *database);
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
    if (!window) {
        if (discardOnError)
            database->AdmServer()->Databases.Remove(database);
        refreshPictures();
        return;
    }
    QMdiSubWindow* sub = AddChildWindow(window);
    try {
        dynamic_cast<TMdiChild*>(window)->SetupWindow();
        sub->show();
    } catch (const std::exception& e) {
        // A failed setup closes the subwindow and runs the deferred deletes before the database
        // may be removed, so the window is gone before its object.
        platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
        database->Close();
        sub->close();
        handlePending();
        if (discardOnError)
            database->AdmServer()->Databases.Remove(database);
    }
    refreshPictures();
}

void TfrmMain::OnOpenDatabase(mysqlaccess::TAdmDatabase* sender)
{
    mysqlaccess::TAdmDatabase* database = sender ? sender : selectedDatabase();
    if (!database)
        return;
    // A database that already has a window gets that window activated; there is at most one window
    // per database.
    if (QWidget* window = FindDatabaseWindow(database)) {
        m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
        refreshPictures();
        return;
    }
    openDatabaseWindow(database, false);
}

void TfrmMain::OnOpenDatabaseByName()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection)
        return;
    // A closed connection is opened first, and the prompt follows even if that open failed.
    if (!connection->Active())
        OnOpenConnection(Sender::Window);
    const auto answer = m_ui.inputBox(QStringLiteral("Open Database"), QStringLiteral("Enter Database Name"), QString());
    const QString name = answer.value_or(QString());
    // A cancel, an empty name or one of spaces only does nothing.
    if (name.trimmed().isEmpty())
        return;
    mysqlaccess::TAdmDatabase* database = connection->Databases.FindByName(name);
    // An unknown name gets a new entry with a copy of the connection's server settings and
    // compression; its own server starts closed and the entry is dropped again if the window
    // fails.
    if (!database) {
        database = connection->Databases.AddItem(connection);
        database->Name = name;
        mysqlaccess::CopyServerSettings(connection->Server(), database->Server());
        database->Server().SetCompression(connection->Server().Compression());
        database->Server().Close();
        openDatabaseWindow(database, true);
    } else if (QWidget* window = FindDatabaseWindow(database)) {
        m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
    } else {
        openDatabaseWindow(database, false);
    }
    refreshPictures();
}

void TfrmMain::OnCloseDatabase()
{
    mysqlaccess::TAdmDatabase* database = selectedDatabase();
    if (database && CloseDatabase(database))
        refreshPictures();
}

void TfrmMain::OnNewDatabase()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    // With a database node current, its connection is used.
    if (!connection)
        if (mysqlaccess::TAdmDatabase* database = selectedDatabase())
            connection = database->AdmServer();
    if (!connection)
        return;
    const auto answer = m_ui.inputBox(QStringLiteral("Create New Database"), QStringLiteral("Database Name"), QString());
    const QString name = answer.value_or(QString());
    if (name.isEmpty() || !connection->CreateDatabase(name))
        return;
    bool refreshed = false;
    try {
        refreshed = connection->RefreshDatabases();
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
    }
    // New nodes are only added after a successful refresh of the database list.
    if (refreshed)
        AddDatabaseNodes(connection);
}

void TfrmMain::OnDropDatabase()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    mysqlaccess::TAdmDatabase* database = nodeDatabase(node);
    if (!database)
        return;
    // The name and connection are copied before the database is closed and dropped.
    const QString name = database->Name;
    mysqlaccess::TAdmServer* connection = database->AdmServer();
    const QString question
        = QStringLiteral("Are you sure? This will drop the \"") + name + QStringLiteral("\" database and all its tables.");
    // No is the default button, so only an explicit Yes drops the database.
    if (m_ui.messageBox(QStringLiteral("Quarim"), question, platform::MsgIcon::Warning, platform::MsgYes | platform::MsgNo,
                        platform::MsgNo)
        != platform::MsgYes)
        return;
    // The node goes only when the window closed and the server dropped the database; deleting the
    // item takes it out of its parent.
    if (CloseDatabase(database) && connection->DropDatabase(name))
        delete node;
}

void TfrmMain::OnReloadDatabase()
{
    if (mysqlaccess::TAdmServer* connection = selectedConnection()) {
        try {
            connection->Server().Reload();
        } catch (const std::exception& e) {
            platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
        }
    }
}

void TfrmMain::actFlushExecute(const QString& actionName)
{
    // Maps an action's object name to the word handed to Flush; any other name does nothing.
    static const std::map<QString, QString> kWords = {
        {QStringLiteral("actFlushPrivileges"), QStringLiteral("privileges")},
        {QStringLiteral("actFlushHosts"), QStringLiteral("hosts")},
        {QStringLiteral("actFlushLogs"), QStringLiteral("logs")},
        {QStringLiteral("actFlushStatus"), QStringLiteral("status")},
        {QStringLiteral("actFlushTables"), QStringLiteral("tables")},
    };
    mysqlaccess::TAdmServer* connection = selectedConnection();
    const auto word = kWords.find(actionName);
    if (!connection || word == kWords.end())
        return;
    // The state before the flush is restored afterwards, so flushing a closed connection leaves it
    // closed.
    const bool wasActive = connection->Active();
    connection->Flush(word->second);
    try {
        connection->SetActive(wasActive);
    } catch (const std::exception& e) {
        platform::errorBox(m_ui, kProgramCaption, mysqlaccess::MessageOf(e));
    }
    refreshPictures();
}

void TfrmMain::mnuShowClick()
{
    mysqlaccess::TAdmServer* connection = selectedConnection();
    if (!connection)
        return;
    mysqlaccess::TMySQLServer& server = connection->Server();
    QStringList lines{
        QStringLiteral("Connection Name=") + connection->ConnectionName, QStringLiteral("Server Host/IP=") + server.Host(),
        QStringLiteral("Server Port=") + QString::number(server.Port()), QStringLiteral("User=") + server.UserName()};
    // Version, protocol and info are only asked for while connected.
    if (server.Connected()) {
        lines << QStringLiteral("Server Version=") + server.ServerVersion()
              << QStringLiteral("Client Version=") + server.ClientVersion() << QStringLiteral("Protocol=") + server.Protocol()
              << QStringLiteral("Info=") + server.Info() << QStringLiteral("Status=Connected");
    } else {
        lines << QStringLiteral("Status=Not connected");
    }
    ShowNameValueDialog(m_ui, QStringLiteral("Server ") + connection->ConnectionName, QStringLiteral("Properties"), lines);
}

void TfrmMain::popServersPopup()
{
    // The list is rebuilt from Servers, so the check marks and icons show each connection's
    // current state.
    qDeleteAll(m_popServers->actions());
    m_popServers->clear();
    for (int i = 0; i < Servers.Count(); ++i) {
        mysqlaccess::TAdmServer* connection = Servers.GetItem(i);
        QAction* item = m_popServers->addAction(connection->ConnectionName);
        item->setCheckable(true);
        item->setChecked(connection->Active());
        item->setIcon(picture(connection->Active() ? kPicConnectionOpen : kPicConnectionClosed));
        connect(item, &QAction::triggered, this, [this, item] { popServersHandler(item); });
    }
}

void TfrmMain::popServersHandler(QAction* item)
{
    // The menu checks a checkable item as it is chosen: the mark it showed is the
    // connection's state.
    const bool wasChecked = !item->isChecked();
    // Nodes are found by name only, so of two connections with one name the first in the tree is
    // used.
    QTreeWidgetItem* node = FindTreeNode(0, kByLevel | kByText, nullptr, item->text());
    if (!node)
        return;
    m_tree->setCurrentItem(node);
    if (wasChecked) {
        OnCloseConnection();
    } else {
        OnOpenConnection(Sender::Window);
        // The node is expanded here because an open from the window does not expand it.
        node->setExpanded(true);
    }
}

// Security windows are bound to a connection, the others to a database, and they match by pointer.
// The child widget is returned, and its parent is the subwindow.
QWidget* TfrmMain::findChildWindow(TChildKind kind, const void* object) const
{
    for (QMdiSubWindow* window : m_mdi->subWindowList()) {
        auto* child = dynamic_cast<TMdiChild*>(window->widget());
        if (!child || child->ChildKind() != kind)
            continue;
        const void* bound = kind == TChildKind::Security ? static_cast<const void*>(child->ChildServer())
                                                         : static_cast<const void*>(child->ChildDatabase());
        if (bound == object)
            return window->widget();
    }
    return nullptr;
}

QWidget* TfrmMain::FindDatabaseWindow(const mysqlaccess::TAdmDatabase* database) const
{
    return findChildWindow(TChildKind::Database, database);
}

QWidget* TfrmMain::FindSQLWindow(const mysqlaccess::TAdmDatabase* database) const
{
    return findChildWindow(TChildKind::SQL, database);
}

QWidget* TfrmMain::FindSecurityWindow(const mysqlaccess::TAdmServer* connection) const
{
    return findChildWindow(TChildKind::Security, connection);
}

void TfrmMain::ShowDatabaseWindow(mysqlaccess::TAdmDatabase* database)
{
    if (QWidget* window = FindDatabaseWindow(database))
        m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
}

QList<QMdiSubWindow*> TfrmMain::ChildWindows() const
{
    return m_mdi->subWindowList();
}

void TfrmMain::ActivateChildWindow(QMdiSubWindow* window)
{
    m_mdi->setActiveSubWindow(window);
}

void TfrmMain::RefreshConnectionTree()
{
    m_tree->viewport()->update();
}

void TfrmMain::NewConnection()
{
    // Going through the action means a disabled action does nothing.
    if (QAction* act = action(QStringLiteral("actNewConnection")))
        act->trigger();
}

void TfrmMain::SetupExternalTools()
{
    if (QAction* act = action(QStringLiteral("acSetupExTools")))
        act->trigger();
}

} // namespace quarim
