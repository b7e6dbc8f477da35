/*
 * Shared setup for the main-window tests. StubChild stands in for a child window of any kind and
 * records the actions forwarded to it. StubWindows hands out such stubs for database windows and
 * monitors and notes which databases were requested. SwitchableStatementWait lets a test choose
 * whether statements wait off the test thread. MainWindowTest writes connection T for the
 * temporary test database into a settings file in a temporary folder; makeWindow then builds
 * TfrmMain over that store and shows it, so any change to the stored settings must come before
 * that call.
 */
#pragma once

#include "admin/shell/connectionstore.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/passwordcipher.h"
#include "admin/shell/widgets/images.h"
#include "admin/shell/widgets/mainform/tfrmmain.h"
#include "mysqlaccess/ports/statementwait.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"
#include "testsupport/typing.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <memory>

namespace quarimtest {

// Shown as at start: the first paint fills the connection tree and opens what opens at start.
inline void showAsAtStart(quarim::TfrmMain& window)
{
    window.show();
    // Processing events runs the posted show and paint events now; otherwise the tree would stay
    // empty until the test's next event loop.
    QCoreApplication::processEvents();
}

// A child window of any kind that records what the main window asks of it.
class StubChild : public QWidget, public quarim::TMdiChild {
public:
    StubChild(quarim::TChildKind kind, mysqlaccess::TAdmDatabase* database = nullptr, mysqlaccess::TAdmServer* server = nullptr)
        : m_kind(kind)
        , m_database(database)
        , m_server(server)
    {
        setWindowTitle(QStringLiteral("stub"));
    }
    quarim::TChildKind ChildKind() const override { return m_kind; }
    mysqlaccess::TAdmDatabase* ChildDatabase() const override { return m_database; }
    mysqlaccess::TAdmServer* ChildServer() const override { return m_server; }
    bool CanClose() override { return canClose; }
    bool RunAction(const QString& name) override
    {
        actions << name;
        return true;
    }
    // The bar state carries only resultPage, so a test can set it before the stub is activated.
    quarim::ChildBarState BarState() const override { return {resultPage}; }
    bool RawData() const override { return rawData; }

    // Public so a test can decide what the main window sees: whether closing is allowed, the
    // result-page state and the raw-data state. actions collects the names passed to RunAction, in
    // order.
    bool canClose = true;
    bool resultPage = false;
    bool rawData = false;
    QStringList actions;

private:
    quarim::TChildKind m_kind;
    mysqlaccess::TAdmDatabase* m_database;
    mysqlaccess::TAdmServer* m_server;
};

// Database windows become stubs; every request is remembered.
class StubWindows : public quarim::ChildWindowsPort {
public:
    using ChildWindowsPort::ChildWindowsPort;
    QWidget* CreateDatabaseWindow(QWidget*, mysqlaccess::TAdmDatabase& database) override
    {
        // Database names are recorded in request order, so a test can see what was opened and how
        // often.
        opened << database.Name;
        auto* child = new StubChild(quarim::TChildKind::Database, &database);
        lastChild = child;
        // Clearing databaseWindowsClose before a request makes the new stub refuse to close. The
        // latest stub is reachable through lastChild.
        child->canClose = databaseWindowsClose;
        return child;
    }
    // Each request makes a new stub, so several monitors can be open at once; they are not
    // recorded.
    QWidget* CreateServerMonitor(QWidget*) override { return new StubChild(quarim::TChildKind::Monitor); }

    QStringList opened;
    bool databaseWindowsClose = true;
    StubChild* lastChild = nullptr;
};

// The main window over an in-memory store with one connection "T" to the private
// server, whose settings a test may change before making the window.
// The statement wait of the window's connections, off until a test gives it one:
// off, every call stays on the test's thread.
class SwitchableStatementWait final : public mysqlaccess::StatementWait {
public:
    void wait(const mysqlaccess::WaitedCall& call) override { use->wait(call); }
    // With use null, the wait reports that it does not run off the calling thread.
    bool runsOffThread() const override { return use && use->runsOffThread(); }

    std::shared_ptr<mysqlaccess::StatementWait> use;
};

class MainWindowTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        // Host, port, user and password come from the temporary database, so connection T points
        // at it. The password is stored through EncodePassword.
        m_store = std::make_unique<quarim::SettingsStore>(m_folder.filePath(QStringLiteral("quarim.settings")));
        m_settings = std::make_unique<quarim::TAdminSettings>(*m_store, m_folder.path());
        const QString key = quarim::ConnectionKey(QStringLiteral("T"));
        m_store->writeString(key, QStringLiteral("ConnectionName"), QStringLiteral("T"));
        m_store->writeString(key, QStringLiteral("Host"), db().host);
        m_store->writeInteger(key, QStringLiteral("Port"), qint32(db().port));
        m_store->writeString(key, QStringLiteral("UserName"), db().user);
        m_store->writeString(key, QStringLiteral("Pwd"), quarim::EncodePassword(db().password));
        m_store->writeString(key, QStringLiteral("ShowAllDBs"), QStringLiteral("true"));
    }
    void makeWindow()
    {
        // Only the child-window port is replaced; the rest of ShellServices is built on the
        // scripted UI.
        quarim::ShellServices services(m_ui);
        services.childWindows = m_windows;
        m_window = std::make_unique<quarim::TfrmMain>(*m_store, *m_settings, services, m_access, m_folder.path());
        showAsAtStart(*m_window);
    }
    QTreeWidgetItem* connectionNode() const { return m_window->FindTreeNode(0, 3, nullptr, QStringLiteral("T")); }
    // The store holds only T, so the first server is its connection.
    mysqlaccess::TAdmServer* connection() const { return m_window->Servers.GetItem(0); }
    QStringList childTexts(QTreeWidgetItem* node) const
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    // Matches any part of any recorded UI line, so a test can check a message without its full
    // wording.
    bool uiSaid(const QString& part) const
    {
        for (const QString& line : m_ui.lines)
            if (line.contains(part))
                return true;
        return false;
    }

    testsupport::TempFolder m_folder;
    testsupport::ScriptedUi m_ui;
    // Shared with the access object, so a test can set use after the window has been made.
    std::shared_ptr<SwitchableStatementWait> m_statementWait = std::make_shared<SwitchableStatementWait>();
    // Declared after m_statementWait and m_ui because members are built in declaration order and
    // this one takes both.
    testsupport::TestAccess m_access{m_statementWait, m_ui};
    std::unique_ptr<quarim::SettingsStore> m_store;
    std::unique_ptr<quarim::TAdminSettings> m_settings;
    std::shared_ptr<StubWindows> m_windows = std::make_shared<StubWindows>(m_ui);
    // Declared last so it is destroyed first, before the store, the settings and the stubs it
    // refers to.
    std::unique_ptr<quarim::TfrmMain> m_window;
};

} // namespace quarimtest
