#pragma once

// The hub on loopback with its router, and what a test of it records: shared by
// the hub's tests.
#include "workstation/core/hub/cpacketserver.h"
#include "workstation/core/hub/modulerouter.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include "testsupport/hubtestclient.h"
#include "testsupport/wait.h"

#include <netinet/in.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace hubtest {

using namespace workstation;
using Bytes = std::vector<unsigned char>;
using testsupport::HubTestClient;

inline constexpr int kWaitMs = testsupport::kDefaultWaitMs;
// Every module id but 6 has a row in `modules`.
inline const std::vector<int> kInstalledModules{1, 2, 3, 4, 5, 7, 8, 9, 10};

struct Line {
    int type;
    QString text;
    bool operator==(const Line&) const = default;
};

inline void PrintTo(const Line& line, std::ostream* out)
{
    *out << line.type << " " << line.text.toStdString();
}

class RecordingJournal : public HubJournal {
public:
    void record(int type, const QString& text) override
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back({type, text});
    }
    std::vector<Line> lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }
    bool contains(const Line& line) const
    {
        const auto all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    int count(const Line& line) const
    {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    // Waits (bounded) until the line has been written `times` times.
    bool waitFor(const Line& line, int times = 1) const
    {
        return testsupport::waitUntil([&] { return count(line) >= times; }, kWaitMs);
    }

private:
    mutable std::mutex m_lock;
    std::vector<Line> m_lines;
};

// The hub thread asks for names and the mode while the test changes them.
struct Window : RouterHost {
    std::atomic<int> modulesChanges{0};
    void ModulesChanged() override { ++modulesChanges; }
    std::int32_t MainWindowHandle() override { return 0x12345678; }
    std::int32_t ModulePanelHandle() override { return 0x0A0B0C0D; }
    QString CommandName(int command) const override
    {
        std::lock_guard lock(namesLock);
        return names ? names(command) : QString();
    }
    bool AdminModeActive() const override { return adminMode; }
    void setNames(std::function<QString(int)> given)
    {
        std::lock_guard lock(namesLock);
        names = std::move(given);
    }
    mutable std::mutex namesLock;
    std::function<QString(int)> names;
    std::atomic<bool> adminMode{false};
};

struct Lists : PaymentListPort {
    int syncChanges = 0;
    int paymentRefreshes = 0;
    void SyncStateChanged() override { ++syncChanges; }
    void RefreshPayments() override { ++paymentRefreshes; }
};

struct Telegrams : TelegramPort {
    int telegramRefreshes = 0;
    void RefreshTlgList(int) override { ++telegramRefreshes; }
};

struct Cash : CashHubPort {
    bool queueExists = false;
    std::vector<int> queued;
    std::vector<std::pair<int, QString>> answers;
    std::vector<std::pair<int, int>> offers; // command, registered id
    bool OfferToRequestBuffer(const unsigned char* packet, int, int registeredId) override
    {
        offers.emplace_back(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset), registeredId);
        return false;
    }
    bool PushToCashQueue(const unsigned char* packet, int, int) override
    {
        if (queueExists)
            queued.push_back(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset));
        return queueExists;
    }
    // With `lineKind` set, a line for each answer under the limit, as the receipt
    // exchange writes for an answer that ends no request.
    std::optional<int> lineKind;
    void CashAnswer(int code, const QString& text, PeerLines& lines) override
    {
        answers.emplace_back(code, text);
        if (lineKind)
            lines.Record(*lineKind, kRecordError, text);
    }
};

struct ModuleAnswers : ModuleCommandPort {
    std::vector<int> commands;
    QString refusal; // what the templates say of an answer nobody waits for
    QString OnModuleAnswer(const unsigned char* packet, int) override
    {
        commands.push_back(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset));
        return refusal;
    }
};

// A router's subsystems when a test needs none of them.
struct NoPorts {
    CashHubPort cash;
    PaymentListPort payments;
    TelegramPort telegrams;
    ModuleCommandPort moduleCommands;
    RouterPorts ports() { return RouterPorts{cash, payments, telegrams, moduleCommands}; }
};

// A router with no subsystems behind it, its UI work run at once, attached to a
// hub server the test starts.
struct RouterOnServer {
    RouterOnServer() { router.attach(server); }
    RecordingJournal journal;
    Window window;
    NoPorts ports;
    ModuleRouter router{journal, window, ports.ports(), [](const std::function<void()>& work) { work(); }};
    CPacketServer server;
};

inline Bytes header(std::int32_t source, std::int32_t target, std::int32_t command)
{
    return common::ModulePacket(source, target, command).bytes;
}

inline Bytes withWord(Bytes bytes, std::int32_t word)
{
    bytes.resize(bytes.size() + 4);
    common::hubpacket::writeInt32(bytes.data(), static_cast<int>(bytes.size()) - 4, word);
    return bytes;
}

// The hub on loopback with its router. What the router hands to the UI thread
// runs at once on the hub thread, under the lock the test's own calls into the
// router take, so the two never overlap.
class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server = std::make_unique<CPacketServer>();
        router.attach(*m_server);
        router.SetModuleIds(kInstalledModules);
        ASSERT_TRUE(m_server->Start(ModuleRouter::kModuleSlotCount, 0, INADDR_LOOPBACK));
    }
    void TearDown() override { m_server->Stop(); }

    template<typename F>
    auto inUi(F&& call)
    {
        std::lock_guard lock(m_ui);
        return call();
    }

    // A module connected and registered under `id`, its 101 answer taken.
    std::unique_ptr<HubTestClient> module(int id)
    {
        auto client = std::make_unique<HubTestClient>();
        EXPECT_TRUE(client->connectTo(m_server->port()));
        EXPECT_TRUE(client->registerAs(id));
        EXPECT_TRUE(client->receiveCommand(common::hubcommand::kMinimise));
        return client;
    }

    // Round trip through the hub on this connection: everything the client sent
    // before has been handled when the 105 answer is back.
    static void sync(HubTestClient& client, int id)
    {
        ASSERT_TRUE(client.send(common::ModulePacket(id, common::hubmodule::kHub, common::hubcommand::kAskAdminMode)));
        ASSERT_TRUE(client.receiveCommand(common::hubcommand::kAdminMode));
    }

    int connections()
    {
        const auto table = router.ModuleSlots();
        return int(std::count_if(table.begin(), table.end(), [](const ModuleSlot& entry) { return entry.connection; }));
    }

    // Recursive: the hand-off posts its rest from inside a post that runs at once
    // when a slice ends, as it does on a busy machine.
    std::recursive_mutex m_ui;
    RecordingJournal journal;
    Window window;
    Lists lists;
    Telegrams telegrams;
    Cash cash;
    ModuleAnswers moduleAnswers;
    ModuleRouter router{journal, window, RouterPorts{cash, lists, telegrams, moduleAnswers},
                        [this](const std::function<void()>& work) {
                            std::lock_guard lock(m_ui);
                            work();
                        }};
    std::unique_ptr<CPacketServer> m_server;
};

} // namespace hubtest
