#pragma once

#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/workstationsettings.h"

#include "common/hubframe/modulepacket.h"

#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace workstation::test {

// The core's services for the windows under test, recorded: packets sent, journal
// records and traces, the settings; one connection, pointed wherever the test
// says, serves every name unless the test gives the telegram database its own.
struct FakeCore : ModuleSender, WorkJournal, NamedConnections, StartupSettings, MainWindowService, ProgramControl {
    // The windows and subsystems under test ask the user through the test's ui.
    explicit FakeCore(platform::UiService& ui)
        : forms(ui)
    {
    }

    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        return true;
    }
    bool IsModuleConnected(int) const override { return true; }
    void Record(int type, const QString& text) override { journal.push_back({type, text}); }
    void Trace(const QString& text) override { traces.push_back(text); }
    DbConnection& Main() override { return main; }
    DbConnection& Tlg() override { return ownTlg ? tlg : main; }
    DbQuery& PaymentTypes() override { return payTypes; }
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool useCash) override { settings.useCash = useCash; }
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

    // The main connection open on the demo database "winzelk", at workplace 1 of department 1.
    void openDemo(const testsupport::PrivateDb& db)
    {
        pointAtPrivateDb(main, db, QStringLiteral("winzelk"));
        main.connect();
        settings.workPlaceDepart = 1;
        settings.workPlaceNumber = 1;
    }
    // The payment types the payment window offers, selected as the main window does.
    void selectPayTypes()
    {
        payTypes.setSql(QStringLiteral("select t1.*, t2.name as unit_name, t1.refund&2 as partial_refund, "
                                       "t1.refund&1 as full_refund from paytypes as t1 left join units as t2 on "
                                       "t1.unit=t2.id where t1.receive != 0 order by t1.significance desc, t1.code"));
    }
    int errors() const
    {
        return int(std::count_if(journal.begin(), journal.end(), [](const auto& r) { return r.first == kRecordError; }));
    }
    bool logged(int type, const QString& text) const
    {
        return std::find(journal.begin(), journal.end(), std::pair{type, text}) != journal.end();
    }
    // The records' texts in order, whatever their kind.
    QStringList texts() const
    {
        QStringList result;
        for (const auto& record : journal)
            result << record.second;
        return result;
    }

    std::vector<common::ModulePacket> sent;
    std::vector<std::pair<int, QString>> journal;
    QStringList traces;
    DbConnection main;
    DbConnection tlg;
    bool ownTlg = false;
    DbQuery payTypes{&main};
    WorkstationSettings settings;
    QString path;
    // The windows' own: a test's windows go before its FakeCore.
    FormServices forms;
};

} // namespace workstation::test
