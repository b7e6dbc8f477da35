/*
 * Runs the workstation's hub on loopback for tests of the link program. Hub owns a packet server
 * on a port chosen at start, which port() reads back. A module router is attached to that server
 * and given the host and ports it needs. Hub offers sending a command to a module, as the hub or
 * as another module, and asking whether the link module is connected. Journal keeps the router's
 * lines under a lock, because the hub thread writes them while a test thread polls has(). Host
 * answers the router's questions with fixed values.
 */
#pragma once

#include "common/hubframe/modulepacket.h"
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include <netinet/in.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace testhub {

class Journal : public workstation::HubJournal {
public:
    // The level argument is dropped, and lines are kept in the order they arrive.
    void record(int, const QString& text) override
    {
        std::lock_guard lock(m_lock);
        m_lines << text;
    }
    bool has(const QString& text) const
    {
        std::lock_guard lock(m_lock);
        return m_lines.contains(text);
    }

private:
    mutable std::mutex m_lock;
    QStringList m_lines;
};

struct Host : workstation::RouterHost {
    void ModulesChanged() override {}
    std::int32_t MainWindowHandle() override { return 1; }
    std::int32_t ModulePanelHandle() override { return 2; }
    QString CommandName(int) const override { return {}; }
    bool AdminModeActive() const override { return false; }
};

// The workstation's hub on loopback; what it hands to the UI thread (nothing
// here looks at it) runs at once on the hub thread.
class Hub {
public:
    // The router is attached before the server starts. At first it accepts only the link module's
    // id, and a test that needs more modules calls SetModuleIds again.
    Hub()
    {
        m_server = std::make_unique<workstation::CPacketServer>();
        router.attach(*m_server);
        router.SetModuleIds({common::hubmodule::kLink});
        m_server->Start(workstation::ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK);
    }
    ~Hub() { m_server->Stop(); }
    int port() const { return m_server->port(); }
    bool send(int command) { return sendTo(common::hubmodule::kLink, command); }
    bool sendTo(int module, int command) { return sendAs(common::hubmodule::kHub, module, command); }
    // A packet as another module would have it passed on.
    bool sendAs(int source, int module, int command) { return router.SendPacket(common::ModulePacket(source, module, command)); }
    bool linkConnected() { return router.IsModuleConnected(common::hubmodule::kLink); }

    Journal journal;
    Host host;
    workstation::CashHubPort cash;
    workstation::PaymentListPort payments;
    workstation::TelegramPort telegrams;
    workstation::ModuleCommandPort commands;
    // The last argument is how the router hands work to the UI thread. Running it inline keeps all
    // that work on the hub thread, which is why Journal needs its lock.
    workstation::ModuleRouter router{journal, host, workstation::RouterPorts{cash, payments, telegrams, commands},
                                     [](const std::function<void()>& work) { work(); }};

private:
    std::unique_ptr<workstation::CPacketServer> m_server;
};

} // namespace testhub
