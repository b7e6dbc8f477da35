#include "workstation/maintenance/widgets/maintenancemenuactions.h"

#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include "testsupport/scriptedui.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace workstation;

TEST(MaintenanceMenuActionsTest, ArchiveWithoutAdministratorModeOpensNothing)
{
    testsupport::ScopedScriptedUi ui;
    test::FakeCore fake;
    AdminMode admin;
    ProcessModuleLauncher launcher;
    const CoreServices core{fake, fake, fake, fake, admin, fake, launcher, fake};
    MaintenanceMenuActions actions(core, QString(), true);
    QWidget mainWindow;
    EXPECT_TRUE(actions.Archive(&mainWindow));
    EXPECT_EQ(QStringList{"error\tВнимание!\tВключите режим администратора"}, ui->lines);
    EXPECT_TRUE(mainWindow.findChildren<QDialog*>().isEmpty());
    EXPECT_TRUE(fake.traces.isEmpty());
}
