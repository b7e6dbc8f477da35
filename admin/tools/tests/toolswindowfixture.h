/*
 * A test fixture that builds the program's main window with the tools child windows and opens the
 * test database's window through the connection tree, as a user would.
 */
#pragma once

#include "admin/shell/widgets/childwindows.h"
#include "admin/shell/widgets/tests/mainwindowfixture.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/toolschildwindows.h"

#include <QTreeWidget>

namespace quarimtest {

// The program window with the real child windows, the test's database open in its
// database window.
class ToolsWindowTest : public MainWindowTest {
protected:
    // The steps run in order: build the window, paint and show it, select the connection node,
    // open the connection so its database nodes appear, then select and open the database node. It
    // returns null when no node names the test database, and also when the found window is not a
    // TfrmDB.
    quarim::TfrmDB* openDatabaseWindow()
    {
        quarim::ShellServices services;
        services.childWindows = std::make_shared<quarim::ToolsChildWindows>(*m_store, *m_settings,
                                                                            std::make_shared<quarim::TChildWindows>(*m_settings));
        m_window = std::make_unique<quarim::TfrmMain>(*m_store, *m_settings, services, m_folder.path());
        m_window->FormPaint();
        m_window->show();
        m_window->tvConns()->setCurrentItem(connectionNode());
        m_window->OnOpenConnection(quarim::TfrmMain::Sender::Action);
        QTreeWidgetItem* node = m_window->FindTreeNode(1, 3, nullptr, databaseName());
        if (!node)
            return nullptr;
        m_window->tvConns()->setCurrentItem(node);
        m_window->OnOpenDatabase();
        // m_database is set only once the database window has been opened.
        m_database = connection()->Databases.FindByName(databaseName());
        return qobject_cast<quarim::TfrmDB*>(m_window->FindDatabaseWindow(m_database));
    }

    mysqlaccess::TAdmDatabase* m_database = nullptr;
};

} // namespace quarimtest
