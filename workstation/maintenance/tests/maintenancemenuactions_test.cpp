/*
 * Tests for the maintenance menu actions, each built on a FakeCore that fills every service slot
 * of CoreServices and answers dialogs through a scripted UI. The first test checks that archiving
 * without administrator mode stops at a single error message, creates no dialog and records no
 * traces. The second opens the repair window under a parent widget and checks that its grid shows
 * every column and twelve rows without scrolling.
 */
#include "workstation/maintenance/widgets/maintenancemenuactions.h"
#include "workstation/maintenance/widgets/tfrmrepairtable.h"

#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include "testsupport/scriptedui.h"

#include <QDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>

#include <gtest/gtest.h>

using namespace workstation;

TEST(MaintenanceMenuActionsTest, ArchiveWithoutAdministratorModeOpensNothing)
{
    testsupport::ScopedScriptedUi ui;
    test::FakeCore fake{*ui};
    AdminMode admin;
    ProcessModuleLauncher launcher;
    const CoreServices core{fake, fake, fake, fake, admin, fake, launcher, fake, fake.forms};
    MaintenanceMenuActions actions(core, QString(), true);
    QWidget mainWindow;
    // Archive still returns true when it stops at the admin check, so the refusal is seen only
    // through the UI lines and the absence of dialogs.
    EXPECT_TRUE(actions.Archive(&mainWindow));
    EXPECT_EQ(QStringList{"error\tВнимание!\tВключите режим администратора"}, ui->lines);
    EXPECT_TRUE(mainWindow.findChildren<QDialog*>().isEmpty());
    EXPECT_TRUE(fake.traces.isEmpty());
}

TEST(MaintenanceMenuActionsTest, TheRepairWindowOpensWithEveryColumnAndAPageOfTablesInView)
{
    testsupport::ScopedScriptedUi ui;
    test::FakeCore fake{*ui};
    AdminMode admin;
    ProcessModuleLauncher launcher;
    const CoreServices core{fake, fake, fake, fake, admin, fake, launcher, fake, fake.forms};
    MaintenanceMenuActions actions(core, QString(), false);
    QWidget mainWindow;
    EXPECT_TRUE(actions.CheckRepairDatabase(&mainWindow));
    // The repair form is found as a child because CheckRepairDatabase parents it to the window
    // passed in.
    auto* repair = mainWindow.findChild<TfrmRepairTable*>();
    ASSERT_NE(nullptr, repair);
    // Showing the form makes the layout give the viewport real sizes; before that, the width and
    // height checks below would compare meaningless values.
    repair->show();
    QTableWidget* grid = repair->Grid();
    grid->setRowCount(12);
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columns += grid->columnWidth(c);
    // Every column whole and twelve tables without scrolling (it used to open at 278×242).
    EXPECT_GE(grid->viewport()->width(), columns) << repair->width();
    // The height target uses the default row height times twelve, so it does not depend on how the
    // rows set above are sized.
    EXPECT_GE(grid->viewport()->height(), 12 * grid->verticalHeader()->defaultSectionSize()) << repair->height();
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    repair->hide();
}
