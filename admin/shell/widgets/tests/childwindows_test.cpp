/*
 * Tests the main window's child windows with a TChildWindows service passed in at construction.
 * Opening Security Settings for the selected connection gives one window per connection, which
 * closes together with that connection. Server Monitor opens a new window on each choice and lists
 * the window's servers. Each test builds and shows the window itself and checks that kNotInstalled
 * was never shown through the scripted UI.
 */
#include "admin/shell/widgets/childwindows.h"
#include "admin/shell/widgets/mainform/tests/mainwindowfixture.h"

#include "admin/shell/widgets/tfrmsrvcontrol.h"

#include <QAction>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class ChildWindowsTest : public quarimtest::MainWindowTest {};

TEST_F(ChildWindowsTest, SecuritySettingsOpensOneWindowPerConnectionClosedWithIt)
{
    quarim::ShellServices services(m_ui);
    // The window takes the service in its constructor, so the service must be set in services
    // before the window is built.
    services.childWindows = std::make_shared<quarim::TChildWindows>(*m_settings, m_access);
    m_window = std::make_unique<quarim::TfrmMain>(*m_store, *m_settings, services, m_access, m_folder.path());
    quarimtest::showAsAtStart(*m_window);
    m_window->tvConns()->setCurrentItem(connectionNode());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenSecuritySettings")));
    QWidget* security = m_window->FindSecurityWindow(connection());
    // On failure, the messages the scripted UI received are printed.
    ASSERT_NE(security, nullptr) << qPrintable(m_ui.lines.join(QLatin1Char('\n')));
    EXPECT_EQ(security->windowTitle(), QStringLiteral("[Security Settings] Srv: T"));
    EXPECT_FALSE(uiSaid(quarim::kNotInstalled));
    // Choosing the command a second time returns the same window rather than opening another.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenSecuritySettings")));
    EXPECT_EQ(m_window->FindSecurityWindow(connection()), security);

    EXPECT_TRUE(m_window->CloseConnectionWindows(connection()));
    // Pending events are processed before checking that the window is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window->FindSecurityWindow(connection()), nullptr);
}

} // namespace

namespace {

TEST_F(ChildWindowsTest, ServerMonitorOpensANewWindowOverTheConnections)
{
    quarim::ShellServices services(m_ui);
    services.childWindows = std::make_shared<quarim::TChildWindows>(*m_settings, m_access);
    m_window = std::make_unique<quarim::TfrmMain>(*m_store, *m_settings, services, m_access, m_folder.path());
    quarimtest::showAsAtStart(*m_window);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow")));
    // Chosen twice, and unlike Security Settings each choice adds a window, so two sub-windows are
    // expected.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow")));
    const auto windows = m_window->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    auto* monitor = dynamic_cast<quarim::TfrmSrvControl*>(windows[0]->widget());
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Server Monitor"));
    // The monitor has one list entry per server of the main window; the first is "T" and is
    // unchecked.
    ASSERT_EQ(monitor->lstServers()->count(), m_window->Servers.Count());
    EXPECT_EQ(monitor->lstServers()->item(0)->text(), QStringLiteral("T"));
    EXPECT_EQ(monitor->lstServers()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_FALSE(uiSaid(quarim::kNotInstalled));
}

} // namespace
