#pragma once

#include "common/hubframe/modulepacket.h"
#include "workstation/core/modulescripts/accessprogress.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>
#include <vector>

// What the module scripts run against in the tests: the modules, the journal, the
// settings and the wait window, each recording what the scripts did to it.
namespace workstation::test {

constexpr int kSubscriberModule = 5;

struct FakeModules : ModuleSender {
    std::set<int> connected{kSubscriberModule};
    std::vector<common::ModulePacket> sent;
    std::function<void(const common::ModulePacket&)> onSend;
    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        if (onSend)
            onSend(packet);
        return true;
    }
    bool IsModuleConnected(int id) const override { return connected.count(id) != 0; }
};

// Records and traces alike, texts only.
struct FakeJournal : WorkJournal {
    QStringList lines;
    void Record(int, const QString& text) override { lines << text; }
    void Trace(const QString& text) override { lines << text; }
};

struct FakeSettings : StartupSettings {
    WorkstationSettings values;
    QString path;
    const WorkstationSettings& Settings() const override { return values; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool) override {}
};

// What a progress window saw; kept by the fake UI after the window is gone.
struct ViewState {
    bool ended = false;
    std::int64_t position = 0;
    std::int64_t maximum = 0;
};

// A window that is a plain event loop: modal until the wait ends it.
struct LoopView : AccessProgressView {
    explicit LoopView(std::shared_ptr<ViewState> viewState)
        : state(std::move(viewState))
    {
    }
    QEventLoop loop;
    std::shared_ptr<ViewState> state;
    void SetProgress(std::int64_t p, std::int64_t m) override
    {
        state->position = p;
        state->maximum = m;
    }
    void RunModal() override
    {
        if (!state->ended)
            loop.exec();
    }
    void End() override
    {
        state->ended = true;
        loop.quit();
    }
};

struct FakeUi : AccessProgressUi {
    QStringList captions;
    QStringList messages;
    std::vector<std::shared_ptr<ViewState>> views;
    // Runs once the window is up (inside its modal wait).
    std::function<void(AccessProgressWait&)> onShow;
    std::unique_ptr<AccessProgressView> CreateView(AccessProgressWait& wait, const QString& caption) override
    {
        captions << caption;
        views.push_back(std::make_shared<ViewState>());
        auto view = std::make_unique<LoopView>(views.back());
        if (onShow) {
            auto action = onShow;
            QTimer::singleShot(0, [action, &wait] { action(wait); });
        }
        return view;
    }
    void ShowMessage(const QString& text) override { messages << text; }
};

} // namespace workstation::test
