// The main window without a server: toolbars, forwarding and the hooks' answers.
#include "admin/shell/widgets/mainform/tests/mainwindowfixture.h"
#include "admin/shell/widgets/tveltrosplash.h"
#include "platform/widgets/qtuiservice.h"
#include "testsupport/testaccess.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace quarim;
using quarimtest::StubChild;

// Fixture with no server: the settings store starts empty in a temporary folder. The window is
// built and shown in the constructor, so each test starts from the state right after start-up.
class TfrmMainBars : public testing::Test {
protected:
    // The initializer list relies on m_folder being declared before m_store and m_settings, since
    // both take paths from it.
    TfrmMainBars()
        : m_store(m_folder.filePath(QStringLiteral("quarim.settings")))
        , m_settings(m_store, m_folder.path())
    {
        ShellServices services(m_ui);
        services.childWindows = m_windows;
        m_window = std::make_unique<TfrmMain>(m_store, m_settings, services, m_access, m_folder.path());
        quarimtest::showAsAtStart(*m_window);
    }
    // Adds a stub of the given kind as a sub-window and makes it active. It then lets the main
    // window react before returning the stub for checks.
    StubChild* activate(TChildKind kind)
    {
        auto* child = new StubChild(kind);
        QMdiSubWindow* window = m_window->AddChildWindow(child);
        window->show();
        m_window->mdiArea()->setActiveSubWindow(window);
        // Runs the activation's events so the bars are shown, hidden and laid out before the test
        // reads them.
        QCoreApplication::processEvents();
        return child;
    }
    // isHidden asks about the bar's own hidden flag, not whether it is currently on screen.
    bool shown(TToolbar bar) const { return !m_window->toolbar(bar)->isHidden(); }
    int left(TToolbar bar) const { return m_window->toolbar(bar)->x(); }
    // The right edge is one past the last pixel. Example: a navigator at x 0 and 200 wide gives
    // 200, so a bar placed one pixel apart starts at 201.
    int right(TToolbar bar) const { return left(bar) + m_window->toolbar(bar)->width(); }

    testsupport::TempFolder m_folder;
    testsupport::ScriptedUi m_ui;
    testsupport::TestAccess m_access{m_ui};
    SettingsStore m_store;
    TAdminSettings m_settings;
    std::shared_ptr<quarimtest::StubWindows> m_windows = std::make_shared<quarimtest::StubWindows>(m_ui);
    std::unique_ptr<TfrmMain> m_window;
};

TEST_F(TfrmMainBars, OnlyTheNavigatorBarAtStart)
{
    EXPECT_TRUE(shown(tbSrvNav));
    for (TToolbar bar : {tbDataSheet, tbSQLMemo, tbCopyPaste, tbBlobEd})
        EXPECT_FALSE(shown(bar));
    // The data-sheet bar is hidden at start but already at least 300 pixels wide.
    EXPECT_GE(m_window->toolbar(tbDataSheet)->width(), 300);
    EXPECT_EQ(m_window->toolbar(tbCopyPaste)->windowTitle(), QStringLiteral("Data Copy and Paste"));
}

TEST_F(TfrmMainBars, SqlWindowShowsItsBarsOnePixelApartAndSecurityLeavesThem)
{
    activate(TChildKind::SQL);
    EXPECT_TRUE(shown(tbSQLMemo));
    EXPECT_TRUE(shown(tbCopyPaste));
    EXPECT_FALSE(shown(tbDataSheet));
    // The bars are packed from the left edge: navigator, then copy-paste, then the SQL bar, each
    // one pixel after the one before.
    EXPECT_EQ(left(tbSrvNav), 0);
    EXPECT_EQ(left(tbCopyPaste), right(tbSrvNav) + 1);
    EXPECT_EQ(left(tbSQLMemo), right(tbCopyPaste) + 1);

    // Activating a security window leaves the previous child's bars shown.
    activate(TChildKind::Security);
    EXPECT_TRUE(shown(tbSQLMemo));
    EXPECT_TRUE(shown(tbCopyPaste));

    activate(TChildKind::Blob);
    EXPECT_TRUE(shown(tbBlobEd));
    EXPECT_FALSE(shown(tbSQLMemo));
    // The blob bar takes the place right after the navigator, where copy-paste was.
    EXPECT_EQ(left(tbBlobEd), right(tbSrvNav) + 1);
}

// First start: every kind of child finds all its bars within the window; a window
// made narrower wraps them into rows, none hidden, none past the right edge.
TEST_F(TfrmMainBars, FirstStartFitsTheBarsAndANarrowWindowWrapsThem)
{
    // For each kind, every shown bar must sit on the first row and end within the window width.
    for (TChildKind kind : {TChildKind::TableView, TChildKind::SQL, TChildKind::Blob}) {
        SCOPED_TRACE(int(kind));
        activate(kind);
        for (TToolbar bar : {tbSrvNav, tbDataSheet, tbSQLMemo, tbCopyPaste, tbBlobEd})
            if (shown(bar)) {
                EXPECT_EQ(m_window->toolbar(bar)->y(), 0) << bar;
                EXPECT_LE(right(bar), m_window->width()) << bar;
            }
    }
    activate(TChildKind::TableView);
    const int oneRow = m_window->toolbar(tbSrvNav)->height();
    // Example: narrowing the window to the data-sheet bar's right edge plus 20 pixels leaves no
    // room for copy-paste on row one. It wraps to x 0 and y of one bar height, and the bar area
    // grows to at least two rows.
    m_window->resize(right(tbDataSheet) + 20, m_window->height());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(tbCopyPaste));
    EXPECT_EQ(left(tbCopyPaste), 0);
    EXPECT_EQ(m_window->toolbar(tbCopyPaste)->y(), oneRow);
    EXPECT_GE(m_window->toolbar(tbCopyPaste)->parentWidget()->height(), 2 * oneRow);
    // The streamed message is only evaluated when the check fails, so the second checkWindow call
    // only serves to report the clipped parts.
    EXPECT_TRUE(testsupport::checkWindow(*m_window, QStringLiteral("quarim-main")).isEmpty())
        << qPrintable(testsupport::checkWindow(*m_window, QStringLiteral("quarim-main")).join(u'\n'));
}

// Every button of the bars shows a picture of the icon theme that its caption calls
// for, not one placeholder for all.
TEST_F(TfrmMainBars, EveryBarButtonHasAThemeIconOfItsOwn)
{
    QSet<QString> names;
    int buttons = 0;
    for (TToolbar bar : {tbSrvNav, tbDataSheet, tbSQLMemo, tbCopyPaste, tbBlobEd})
        for (QToolButton* button : m_window->toolbar(bar)->findChildren<QToolButton*>()) {
            // Skips unnamed buttons and those named with Qt's qt_ prefix.
            if (button->objectName().isEmpty() || button->objectName().startsWith(QLatin1String("qt_")))
                continue; // the bar's own extension button
            ++buttons;
            EXPECT_FALSE(button->icon().isNull()) << qPrintable(button->objectName());
            // An icon from the theme keeps its theme name; a drawn or placeholder icon has an
            // empty one.
            EXPECT_FALSE(button->icon().name().isEmpty()) << qPrintable(button->objectName());
            names << button->icon().name();
        }
    // More than 40 buttons with more than 30 distinct icon names shows the buttons do not share
    // one icon.
    EXPECT_GT(buttons, 40);
    EXPECT_GT(names.size(), 30);
    EXPECT_EQ(m_window->action(QStringLiteral("actExit"))->icon().name(), QStringLiteral("application-exit"));
}

// The name/value list of Connection Information and Table Properties: every name and
// value whole, the window wide enough for both columns.
TEST_F(TfrmMainBars, NameValueListShowsEveryTextWhole)
{
    const QStringList lines{QStringLiteral("Connection Name=Demo server with a long name"),
                            QStringLiteral("Server Host/IP=127.0.0.1"),
                            QStringLiteral("Server Port=13513"),
                            QStringLiteral("Server Version=10.11.19-MariaDB-0+deb12u1"),
                            QStringLiteral("Client Version=3.3.20"),
                            QStringLiteral("Status=Connected")};
    const std::unique_ptr<platform::UiService> service = platform::makeQtUiService();
    QStringList cut;
    QStringList clipped;
    // nameValueList blocks in a modal dialog, so the checks run from a zero-delay timer that fires
    // inside the dialog's event loop and then closes it.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        auto* grid = dialog->findChild<QTableWidget*>(QStringLiteral("grid"));
        ASSERT_NE(grid, nullptr);
        int total = 0;
        for (int column = 0; column < 2; ++column) {
            total += grid->columnWidth(column);
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QString text = grid->item(row, column)->text();
                // A text counts as cut when its pixel width plus 6 exceeds its column's width.
                if (grid->fontMetrics().horizontalAdvance(text) + 6 > grid->columnWidth(column))
                    cut << text;
            }
        }
        // Example: columns of 180 and 260 pixels in a 400-pixel viewport add "columns 440 px in
        // 400 px" to the list.
        if (total > grid->viewport()->width())
            cut << QStringLiteral("columns %1 px in %2 px").arg(total).arg(grid->viewport()->width());
        clipped = testsupport::checkOpenDialogs(QStringLiteral("quarim-connection-information"));
        dialog->close();
    });
    service->nameValueList(QStringLiteral("Server Demo"), QStringLiteral("Properties"), lines);
    EXPECT_EQ(cut, QStringList());
    EXPECT_EQ(clipped, QStringList());
}

TEST_F(TfrmMainBars, ClosingTheMonitorHidesTheBarsAndMonitorsMayRepeat)
{
    // Chosen twice, and each choice opens a new monitor, giving two sub-windows.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow")));
    ASSERT_EQ(m_window->mdiArea()->subWindowList().size(), 2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(tbCopyPaste));
    m_window->mdiArea()->subWindowList().first()->close();
    // Closed sub-windows are deleted later, so the deferred deletes are sent before the bars are
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // Even with the second monitor still open, no bar besides the navigator remains shown.
    for (TToolbar bar : {tbDataSheet, tbSQLMemo, tbCopyPaste, tbBlobEd})
        EXPECT_FALSE(shown(bar)) << bar;
}

TEST_F(TfrmMainBars, ForwardingRunsOnlyTheActiveChildsOwnActions)
{
    StubChild* sql = activate(TChildKind::SQL);
    // Sorting is no SQL window's: not offered.
    EXPECT_FALSE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSortAscending")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actDataSheetPaste")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLExecute")));
    // Main-window actions reach the child under the child's own names: actDataSheetPaste arrives
    // as acDataPaste, and actSQLExecute as actExecuteQuery.
    EXPECT_EQ(sql->actions, (QStringList{QStringLiteral("acDataPaste"), QStringLiteral("actExecuteQuery")}));

    StubChild* table = activate(TChildKind::TableView);
    // A toolbar button forwards too: the filter button reaches the table window as
    // acShowFilterBox.
    ASSERT_TRUE(testsupport::press(*m_window, QStringLiteral("tbnDataSheetShowFilter")));
    EXPECT_EQ(table->actions, QStringList{QStringLiteral("acShowFilterBox")});
}

TEST_F(TfrmMainBars, RawDataButtonFollowsTheActivatedWindowWithoutRunningIt)
{
    // Activated directly, without processing events, so the button must follow the child at
    // activation itself.
    StubChild* sql = new StubChild(TChildKind::SQL);
    sql->rawData = true;
    QMdiSubWindow* window = m_window->AddChildWindow(sql);
    window->show();
    m_window->mdiArea()->setActiveSubWindow(window);
    EXPECT_TRUE(m_window->toolButton(QStringLiteral("tbnSQLShowRawData"))->defaultAction()->isChecked());
    // The button's checked state is set without triggering it, so the child receives no action.
    EXPECT_TRUE(sql->actions.isEmpty());
}

// A child wider than the area (the BLOB window beside the navigator) opens with its
// left edge and title in view.
TEST_F(TfrmMainBars, AChildWiderThanTheAreaOpensInsideIt)
{
    // Two windows open already, as the database and the table window are.
    activate(TChildKind::Other);
    activate(TChildKind::Other);
    auto* wide = new StubChild(TChildKind::Other);
    const QRect room = m_window->mdiArea()->viewport()->rect();
    // 300 pixels wider than the visible area, so the window cannot fit at any position.
    wide->setMinimumWidth(room.width() + 300);
    QMdiSubWindow* window = m_window->AddChildWindow(wide);
    window->show();
    // It cannot be made narrower than its least width: it starts at the area's left edge.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window->x() == 0 && window->y() >= 0; }))
        << window->x() << ',' << window->width() << " in " << room.width();
}

TEST_F(TfrmMainBars, ItemsOfLaterPartsSayTheyAreNotInstalledAndNothingNeedsAConnection)
{
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSetOptions")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("acSetupExTools")));
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actDumpDatabase")));
    // Options, extended tools and dump each report the same "not installed" line once, because the
    // stub port implements none of them.
    EXPECT_EQ(m_ui.lines.count(QStringLiteral("information\tQuarim\tThis function is not installed in this version.")), 3);
    // Offered or not (disabled, or on a bar hidden without its window), none of them
    // asks for what is not there.
    for (const char* name :
         {"actOpenConnection", "actCloseConnection", "actRemoveConnection", "actConnectionProps", "actOpenDatabaseByName",
          "actOpenDatabase", "actCloseDatabase", "actNewDatabase", "actDropDatabase", "actFlushPrivileges", "actSQLWindow",
          "actOpenSecuritySettings", "actSortAscending", "actSQLExecute", "acClearField"}) {
        // Each item must either run or be refused as disabled or hidden. Any other refusal fails
        // the test.
        const ::testing::AssertionResult chosen = testsupport::chooseMenuItem(*m_window, QString::fromLatin1(name));
        const std::string refusal = chosen.message();
        EXPECT_TRUE(chosen || refusal.ends_with(" is disabled") || refusal.ends_with(" is hidden")) << refusal;
    }
    // Raw data is a button of the table and SQL windows' bars, hidden without them;
    // Reload is offered nowhere.
    EXPECT_EQ(std::string("tbnShowRawData is hidden"), testsupport::press(*m_window, QStringLiteral("tbnShowRawData")).message());
    EXPECT_EQ(std::string("«Reload (actReloadDatabase)» is in no menu, menu bar or tool bar"),
              testsupport::chooseMenuItem(*m_window, QStringLiteral("actReloadDatabase")).message());
    // Close All has its key only.
    activate(TChildKind::SQL);
    // Ctrl+F12 pressed on the connection tree closes every child window; deferred deletes are
    // flushed before the count.
    ASSERT_TRUE(testsupport::pressKeys(*m_window->tvConns(), QKeySequence(Qt::CTRL | Qt::Key_F12)));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window->mdiArea()->subWindowList().isEmpty());
    // Still the three lines from the start of this test, so none of the items above reported
    // anything.
    EXPECT_EQ(m_ui.lines.size(), 3);
}

TEST_F(TfrmMainBars, NavigatorShowsHidesAndChangesSides)
{
    // The action toggles: the first choice hides the navigator and unchecks its button, and the
    // second shows it again.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actShowServerNav")));
    EXPECT_FALSE(m_window->NavigatorVisible());
    EXPECT_FALSE(m_window->toolButton(QStringLiteral("tbnShowServerNav"))->defaultAction()->isChecked());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actShowServerNav")));
    EXPECT_TRUE(m_window->NavigatorVisible());
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actAlignServerNav")));
    EXPECT_TRUE(m_window->NavigatorRightAligned());
    // After right-aligning, the action's text offers the opposite side.
    EXPECT_EQ(m_window->action(QStringLiteral("actAlignServerNav"))->text(), QStringLiteral("&Left Align Server Navigator"));
}

TEST_F(TfrmMainBars, HelpWithoutFilesSaysSo)
{
    const auto menus = m_window->menuBar()->actions();
    // Five top-level menus, with File first and Help last.
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(menus[4]->text(), QStringLiteral("&Help"));
    // Chosen by its text. With no help files present, it only reports that through the UI.
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("Contents")));
    EXPECT_TRUE(m_ui.lines.contains(QStringLiteral("information\tQuarim\tHelp is not installed.")));
}

TEST(TVeltroSplash, ShowsTheProgramsTextsWhole)
{
    quarim::TVeltroSplash splash;
    // Shown for the test program's own file path; checkWindow must find no clipped text.
    quarim::ShowProgramSplash(splash, QCoreApplication::applicationFilePath());
    EXPECT_EQ(splash.Text3(), QStringLiteral("Loading..."));
    EXPECT_EQ(testsupport::checkWindow(splash, QStringLiteral("splash")), QStringList());
}

} // namespace
