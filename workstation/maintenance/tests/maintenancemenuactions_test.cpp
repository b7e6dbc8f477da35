#include "workstation/maintenance/widgets/maintenancemenuactions.h"

#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"

#include "testsupport/scriptedui.h"

#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

struct NoCore : ModuleSender, WorkJournal, NamedConnections, StartupSettings, MainWindowService, ProgramControl {
    bool SendPacket(const common::ModulePacket&) override { return false; }
    bool IsModuleConnected(int) const override { return false; }
    void Record(int, const QString&) override {}
    void Trace(const QString& text) override { traces << text; }
    DbConnection& Main() override { return main; }
    DbConnection& Tlg() override { return tlg; }
    DbQuery& PaymentTypes() override { return payTypes; }
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool) override {}
    void SetStatusText(int, const QString&) override {}
    void BlockUserInput() override {}
    void UnblockUserInput() override {}
    void EnableCashMenus() override {}
    void SaveJournals() override {}
    bool FirstActivationPending() const override { return false; }
    void SetUpdateTimerEnabled(bool) override {}
    void ShowStatus(const QString&) override {}
    void ShutdownModules() override {}
    void TerminateForUpdate() override {}

    QStringList traces;
    DbConnection main;
    DbConnection tlg;
    DbQuery payTypes{&main};
    WorkstationSettings settings;
    QString path;
};

} // namespace

TEST(MaintenanceMenuActionsTest, ArchiveWithoutAdministratorModeOpensNothing)
{
    testsupport::ScopedScriptedUi ui;
    NoCore fake;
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
