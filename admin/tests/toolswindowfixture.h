#pragma once

#include "admin/shell/widgets/childwindows.h"
#include "admin/shell/widgets/mainform/tests/mainwindowfixture.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/toolschildwindows.h"

#include <QTreeWidget>

namespace quarimtest {

// The program window with the real child windows, the test's database open in its
// database window.
class ToolsWindowTest : public MainWindowTest {
protected:
    // A menu item chosen as a user chooses it; false, failing the test with the
    // reason, when no user could choose it.
    static bool choose(QWidget& window, const char* name)
    {
        const ::testing::AssertionResult chosen = testsupport::chooseMenuItem(window, QLatin1String(name));
        if (!chosen)
            ADD_FAILURE() << chosen.message();
        return bool(chosen);
    }
    quarim::TfrmDB* openDatabaseWindow() { return openDatabaseWindow(m_ui); }
    // ui: what the windows ask, as the program's UiService is given to them.
    quarim::TfrmDB* openDatabaseWindow(platform::UiService& ui)
    {
        quarim::ShellServices services(ui);
        services.childWindows = std::make_shared<quarim::ToolsChildWindows>(
            *m_store, *m_settings, ui, std::make_shared<quarim::TChildWindows>(*m_settings, m_access));
        m_window = std::make_unique<quarim::TfrmMain>(*m_store, *m_settings, services, m_access, m_folder.path());
        showAsAtStart(*m_window);
        // The connection, then the database opened with a double click on its node.
        testsupport::doubleClickItem(*m_window->tvConns(), connectionNode());
        QTreeWidgetItem* node = m_window->FindTreeNode(1, 3, nullptr, databaseName());
        if (!node)
            return nullptr;
        testsupport::doubleClickItem(*m_window->tvConns(), node);
        m_database = connection()->Databases.FindByName(databaseName());
        return qobject_cast<quarim::TfrmDB*>(m_window->FindDatabaseWindow(m_database));
    }

    mysqlaccess::TAdmDatabase* m_database = nullptr;
};

} // namespace quarimtest
