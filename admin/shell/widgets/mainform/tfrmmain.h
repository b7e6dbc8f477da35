#pragma once

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/services/mainwindowservice.h"
#include "admin/shell/shellservices.h"
#include "admin/shell/toolbarlayout.h"
#include "admin/shell/widgets/tmdichild.h"
#include "mysqlaccess/model/admmodel.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace quarim {

class TReportObjects;
class TVeltroSplash;

// The program's MDI frame: the connection tree (the Server Navigator) with the
// connection and database actions, the menu, the five toolbars shared by the child
// windows, and the actions that open the other windows.
class TfrmMain : public QMainWindow, public MainWindowService {
    Q_OBJECT
public:
    // How an action was started: from a menu or button, by the window itself, or by
    // the tree (the last two do not expand the node).
    enum class Sender { Action, Window, Tree };
    // Tree node search flags.
    enum : int { kByLevel = 1, kByText = 2, kByData = 4 };

    // Every connection of the window is made with the program's access services.
    TfrmMain(SettingsStore& store, TAdminSettings& settings, ShellServices services, const mysqlaccess::AccessServices& access,
             QString programFolder, TVeltroSplash* splash = nullptr);
    ~TfrmMain() override;

    mysqlaccess::TAdmServers Servers;
    mysqlaccess::TMySQLServer& ThisDB() { return m_thisDB; }
    // The report designer objects: the report on ThisDB, its designer and handlers.
    TReportObjects& Reports() override { return *m_reports; }

    QTreeWidget* tvConns() const { return m_tree; }
    QMdiArea* mdiArea() const { return m_mdi; }
    QAction* action(const QString& name) const;
    QToolBar* toolbar(TToolbar bar) const { return m_bars[bar]; }
    QMenu* MenuConnection() const { return m_menuConnection; }
    QMenu* MenuDatabase() const { return m_menuDatabase; }
    QMenu* popServers() const { return m_popServers; }
    QToolButton* toolButton(const QString& name) const;

    void FillConnectionTree();
    void ShowServerNavigator();
    bool NavigatorVisible() const;
    bool NavigatorRightAligned() const { return m_navRight; }
    QTreeWidgetItem* FindTreeNode(int level, int flags, const void* wantedData, const QString& text) const;
    void AddDatabaseNodes(mysqlaccess::TAdmServer* connection);
    bool CloseConnectionWindows(mysqlaccess::TAdmServer* connection);
    bool CloseDatabase(mysqlaccess::TAdmDatabase* database);
    bool CloseAllChildren();
    // Closes the program once the running handler has returned (see closeEvent).
    void ExitProgram() override;
    // The session ends without the user (a logout, a termination signal): the
    // children keep their unsaved work (saying what they cannot keep), the settings
    // are written, the open questions close unanswered, and once back in the main
    // loop (at mainLoopLevel) the windows close without a question and `ended` runs.
    void EndSession(std::function<void()> ended = {}, int mainLoopLevel = 1);
    QWidget* FindDatabaseWindow(const mysqlaccess::TAdmDatabase* database) const override;
    QWidget* FindSQLWindow(const mysqlaccess::TAdmDatabase* database) const;
    QWidget* FindSecurityWindow(const mysqlaccess::TAdmServer* connection) const;
    void ShowDatabaseWindow(mysqlaccess::TAdmDatabase* database) override;

    // Shows the bars that fit the child (nullptr: none of its own) and lays them out.
    void ArrangeToolbars(QWidget* form) override;
    void SetButtonDown(QToolButton* button, bool down);
    QMdiSubWindow* AddChildWindow(QWidget* child) override;
    QList<QMdiSubWindow*> ChildWindows() const override;
    void ActivateChildWindow(QMdiSubWindow* window) override;
    QWidget* Frame() override { return this; }
    void RefreshConnectionTree() override;
    void NewConnection() override;
    void SetupExternalTools() override;
    // The active child, its widget.
    QWidget* ActiveChild() const;
    // The picture a node shows now.
    static int NodePicture(const QTreeWidgetItem* node);
    // The settings of the connection properties dialog's OK: store all connections.
    void SaveConnections();
    SettingsStore& store() const { return m_store; }
    const QString& programFolder() const { return m_programFolder; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keepUnsavedWork();
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached through the menus, tool bars, the connection tree and the first paint.
    void FormPaint();
    void OnOpenConnection(Sender sender);
    void OnCloseConnection();
    void OnNewConnection();
    void OnRemoveConnection();
    void OnConnectionProperties();
    void OnOpenDatabase(mysqlaccess::TAdmDatabase* sender = nullptr);
    void OnOpenDatabaseByName();
    void OnCloseDatabase();
    void OnNewDatabase();
    void OnDropDatabase();
    void OnReloadDatabase();
    // F5 on the tree: databases created or dropped since are added or removed.
    void RefreshConnectionNode();
    void actFlushExecute(const QString& actionName);
    void mnuShowClick();
    void popServersPopup();
    void popServersHandler(QAction* item);
    // Where a failure to write the settings and the files beside the program goes:
    // a box while someone is there to read it, else the standard error.
    enum class Told { InABox, OnStderr };
    void finishSettings(Told told);
    void buildActions();
    void buildMenus();
    void buildToolbars();
    // Lays the shown bars out in rows as wide as the window.
    void placeToolbars();
    void buildTree();
    void loadPlacement();
    void savePlacement() const;
    QAction* addAction(const QString& name, const QString& caption, const QString& hint = {});
    void connectAction(const QString& name, void (TfrmMain::*handler)());
    void refreshPictures();
    mysqlaccess::TAdmServer* selectedConnection() const;
    mysqlaccess::TAdmDatabase* selectedDatabase() const;
    void closeConnectionNodes(QTreeWidgetItem* node, mysqlaccess::TAdmServer* connection);
    void openDatabaseWindow(mysqlaccess::TAdmDatabase* database, bool discardOnError);
    void handlePending() const;
    QWidget* findChildWindow(TChildKind kind, const void* object) const;
    void childActivated(QMdiSubWindow* window);
    void forward(const QString& mainAction);
    void mergeMenus(const TMdiChild* child);
    void OnSQLWindowExecute();
    void OnOpenSecuritySettings();
    void OnDumpDatabaseExecute();
    void actSrvControlShowExecute();
    void OnServerNavAlign();
    void actShowServerNavExecute();
    void actViewExecute();
    void OnHelp();
    void openAddress(const QString& address);
    void tileWindows(Qt::Orientation orientation);
    void actShowRawFieldDataExecute();

    SettingsStore& m_store;
    TAdminSettings& m_settings;
    platform::UiService& m_ui;
    ShellServices m_services;
    QString m_programFolder;
    const mysqlaccess::AccessServices& m_access;
    mysqlaccess::TMySQLServer m_thisDB;
    std::unique_ptr<TReportObjects> m_reports;
    bool m_painted = false;
    bool m_navRight = false;

    QTreeWidget* m_tree = nullptr;
    QSplitter* m_splitter = nullptr;
    QMdiArea* m_mdi = nullptr;
    QWidget* m_controlBar = nullptr;
    int m_barHeight = 0;
    std::array<QToolBar*, kToolbarCount> m_bars{};
    std::map<QString, QAction*> m_actions;
    std::map<QString, QToolButton*> m_buttons;
    QMenu* m_menuConnection = nullptr;
    QMenu* m_menuDatabase = nullptr;
    QMenu* m_popServers = nullptr;
    QMenu* m_mnuWindow = nullptr;
    // The main menu bar's own menus with their group indexes.
    std::vector<std::pair<int, QMenu*>> m_mainMenus;
};

} // namespace quarim
