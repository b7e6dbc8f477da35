#pragma once
// The services the receipt exchange (TCash) is built over, as its tests stand them in.
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QString>

#include <set>
#include <utility>
#include <vector>

namespace workstation::cashfakes {

struct FakeSender : ModuleSender {
    std::vector<common::ModulePacket> sent;
    bool accept = true;
    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        return accept;
    }
    bool IsModuleConnected(int) const override { return accept; }
};

struct FakeJournal : WorkJournal {
    std::vector<std::pair<int, QString>> records;
    void Record(int type, const QString& text) override { records.emplace_back(type, text); }
    void Trace(const QString& text) override { records.emplace_back(kRecordTrace, text); }
};

// The hub's limit of the register's lines into a journal: `withinAMinute` writes
// the first line of each kind only, as the hub does within a minute; else every
// line is written.
struct FakePeerLines : PeerLines {
    explicit FakePeerLines(WorkJournal& into, bool withinAMinute = false)
        : journal(into)
        , limited(withinAMinute)
    {
    }
    bool Record(int kind, int recordType, const QString& text) override
    {
        ++offered;
        if (limited && !written.insert(kind).second)
            return false;
        journal.Record(recordType, text);
        return true;
    }
    WorkJournal& journal;
    bool limited;
    std::set<int> written;
    int offered = 0;
};

struct FakeSettings : StartupSettings {
    WorkstationSettings settings;
    QString path;
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool useCash) override { settings.useCash = useCash; }
};

struct FakeWindow : MainWindowService {
    int cashMenus = 0;
    void SetStatusText(int, const QString&) override {}
    void BlockUserInput() override {}
    void UnblockUserInput() override {}
    void EnableCashMenus() override { ++cashMenus; }
};

} // namespace workstation::cashfakes
