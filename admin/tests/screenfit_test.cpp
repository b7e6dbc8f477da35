// Quarim on the smallest screen the programs are made for: the program window of a
// first start and every kind of child window inside it, whole.
#include "admin/shell/widgets/tfrmsrvcontrol.h"
#include "admin/tests/toolswindowfixture.h"
#include "admin/tools/widgets/tfrmblob.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "testsupport/screenfit.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTreeWidget>

using namespace quarim;

namespace {

class QuarimScreenFit : public quarimtest::ToolsWindowTest {
protected:
    void SetUpDatabase() override
    {
        MainWindowTest::SetUpDatabase();
        exec("create table docs (id int not null primary key, body blob) engine=InnoDB");
        exec("insert into docs values (1, 'bytes')");
        exec("create table m1 (a int) engine=MyISAM");
    }
    void selectTable(TfrmDB& window, const QString& name)
    {
        window.lvTables()->clearSelection();
        window.lvTables()->topLevelItem(TfrmDB::FindItemByCaption(window.lvTables(), name))->setSelected(true);
    }
    QMdiSubWindow* lastChild() const
    {
        const QList<QMdiSubWindow*> frames = m_window->mdiArea()->subWindowList(QMdiArea::CreationOrder);
        return frames.isEmpty() ? nullptr : frames.last();
    }
};

// The program window of a first start, and a child window opened in it with the
// navigator beside it: each kind, as a user opens it, lies whole inside the area and
// can be made no larger than it (the BLOB window was wider than the area of a first
// start's program window, its right edge out of sight).
TEST_F(QuarimScreenFit, EveryKindOfChildWindowOpensWholeInTheFirstStartWindow)
{
    TfrmDB* database = openDatabaseWindow();
    ASSERT_NE(database, nullptr) << qPrintable(m_ui.lines.join(u'\n'));
    ASSERT_EQ(m_window->screen()->availableGeometry().size(), testsupport::kSmallestScreen);
    EXPECT_EQ(testsupport::screenFitFaults(*m_window), QStringList());
    EXPECT_GE(m_window->width() + testsupport::kWindowFrame.width(), testsupport::kSmallestScreen.width() * 3 / 4);
    // The area of the program window of 800 pixels that earlier first starts made, kept
    // in their settings: every kind of child window can be made as narrow as that too.
    const QSize firstStart = m_window->size();
    m_window->resize(800, firstStart.height());
    QCoreApplication::processEvents();
    const int earlierArea = m_window->mdiArea()->viewport()->width();
    m_window->resize(firstStart);
    QCoreApplication::processEvents();

    const std::pair<const char*, std::function<void()>> opens[] = {
        {"database", [] {}},
        {"table",
         [&] {
             selectTable(*database, QStringLiteral("docs"));
             ASSERT_TRUE(testsupport::chooseMenuItem(*database, QStringLiteral("actOpenTable")));
         }},
        {"blob",
         [&] {
             TfrmTblView* view = database->FindTableView(m_database->FindTable(QStringLiteral("docs")));
             ASSERT_NE(view, nullptr);
             view->fraTable().SetCurrentField(QStringLiteral("body"));
             view->fraTable().EditCell();
             ASSERT_NE(view->fraTable().FindBlobWindow(QStringLiteral("body")), nullptr);
         }},
        {"table design",
         [&] {
             selectTable(*database, QStringLiteral("m1"));
             ASSERT_TRUE(testsupport::chooseMenuItem(*database, QStringLiteral("actDesignTable")));
         }},
        {"query design", [&] { ASSERT_TRUE(testsupport::chooseMenuItem(*database, QStringLiteral("actNewQuery"))); }},
        {"sql",
         [&] {
             m_window->tvConns()->setCurrentItem(m_window->FindTreeNode(1, 3, nullptr, databaseName()));
             ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSQLWindow")));
         }},
        {"security",
         [&] {
             m_window->tvConns()->setCurrentItem(connectionNode());
             ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actOpenSecuritySettings")));
         }},
        {"monitor", [&] { ASSERT_TRUE(testsupport::chooseMenuItem(*m_window, QStringLiteral("actSrvControlShow"))); }},
    };
    int opened = 0;
    for (const auto& [kind, open] : opens) {
        SCOPED_TRACE(kind);
        open();
        ASSERT_FALSE(HasFatalFailure()) << qPrintable(m_ui.lines.join(u'\n'));
        ASSERT_EQ(m_window->mdiArea()->subWindowList().size(), ++opened);
        QMdiSubWindow* frame = lastChild();
        const QRect area = m_window->mdiArea()->viewport()->rect();
        // Placed once shown, after the window's own placement.
        EXPECT_TRUE(testsupport::waitUntil([&] { return area.contains(frame->geometry()); }))
            << frame->x() << ',' << frame->y() << ' ' << frame->width() << 'x' << frame->height() << " in " << area.width() << 'x'
            << area.height();
        const QSize least = frame->minimumSize().expandedTo(frame->minimumSizeHint());
        EXPECT_LE(least.width(), area.width());
        EXPECT_LE(least.height(), area.height());
        EXPECT_LE(least.width(), earlierArea);
        // And inside it, every caption whole.
        const QStringList cut = testsupport::checkWindow(*frame->widget(), QStringLiteral("quarim-first-start-") + kind);
        EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join(u'\n'));
    }
}

} // namespace
