#pragma once

#include "common/hubframe/modulepacket.h"
#include "workstation/core/hub/hubjournal.h"
#include "workstation/core/hub/routerhost.h"
#include "workstation/core/hub/uihandoff.h"
#include "workstation/core/services/modulesender.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace workstation {

class CPacketServer;
class CTcpIpPacketClient;

// Journal names of the module ids 0-10, five characters wide except entry 0.
inline constexpr std::array<const char16_t*, 11> ModuleNames{
    u"Неизвестный", u"Main ", u"Cash ", u"ICC  ", u"DBS  ", u"AAS  ", u"CTK  ", u"TLG  ", u"MAIL ", u"X400 ", u"066  ",
};
// Ids outside the table show as an unknown module.
QString moduleName(int id);

// One entry of the module table: a registered id (0 = none) and its connection.
struct ModuleSlot {
    using Clock = std::chrono::steady_clock;
    int id = common::hubmodule::kNone;
    CTcpIpPacketClient* connection = nullptr;
    std::uint64_t generation = 0; // which of the slot's connections this is
    QString peer;                 // the connection's address
    // Until when an unregistered connection may stay (max: no limit).
    Clock::time_point registerBy = Clock::time_point::max();
};

// The hub's router and send operation. The hub thread runs it: accepts,
// registrations, the hub's own questions and the routing between modules go on
// whatever the UI thread is doing. What the windows and the cash subsystem do
// with a packet is handed to the UI thread, in order, without waiting for it.
// Sending and the module table may be used from any thread.
class ModuleRouter : public ModuleSender {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kModuleSlotCount = 10;
    // A cash-module frame carries at least this many bytes.
    static constexpr int kCashFrameLength = 120;
    static constexpr int kNoticeLength = 40;
    static constexpr int kNoticeCopiedBytes = 20;
    static constexpr int kWordReplyLength = 24; // header plus one int32

    // `post` hands work to the UI thread (the platform's post unless given).
    ModuleRouter(HubJournal& journal, RouterHost& host, RouterPorts ports, UiHandOff::Post post = {});

    // Sets the hub thread's handlers and timer to this router; before its Start.
    void attach(CPacketServer& server);

    // The peer addresses allowed to connect; empty: any.
    void SetAllowedAddresses(const QStringList& addresses);
    // A connection that has not registered this long after connecting is closed,
    // so idle or foreign peers cannot hold the slots.
    void SetRegisterTimeLimit(std::chrono::milliseconds limit);
    static constexpr std::chrono::seconds kRegisterTimeLimit{10};
    // The ids a module may register as: the modules of the installation. The
    // workstation's own id and ids without a module are refused.
    static bool IsModuleId(int id) { return id >= common::hubmodule::kCash && id <= common::hubmodule::kLast; }

    // The hub thread's handlers.
    bool OnClientAccept(const std::string& peerAddress);
    void OnClientConnect(CTcpIpPacketClient& connection);
    void OnClientDisconnect(CTcpIpPacketClient& connection);
    // Routes the packet that the connection has just taken out.
    void OnClientReceive(CTcpIpPacketClient& connection);
    Clock::time_point NextRegisterDeadline() const;
    void DropUnregistered(Clock::time_point now);

    // Sends to every connection registered under the packet's target id.
    bool SendPacket(const unsigned char* packet, int length);
    bool SendPacket(const common::ModulePacket& packet) override { return SendPacket(packet.data(), packet.length()); }
    // True when an entry holds this id (for 0: when an entry is free or unregistered).
    bool IsModuleConnected(int id) const override;

    bool SendRestore(int id);
    bool SendRefresh(int id);
    bool RefreshModules();
    bool SendDbSync();
    bool SendClose(int id);
    // Asks every connection to save its journal; no journal lines.
    void BroadcastSaveJournal();

    // A copy of the module table.
    std::array<ModuleSlot, kModuleSlotCount> ModuleSlots() const;
    // UI thread.
    int DbSyncState() const { return m_dbSyncState; }

private:
    // The id a connection registered and its address, as the table holds them.
    struct Sender {
        int id = common::hubmodule::kNone;
        QString peer;
    };
    using Receivers = std::vector<std::pair<CTcpIpPacketClient*, std::uint64_t>>;

    Sender senderOf(const CTcpIpPacketClient& connection) const;
    void registerModule(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const QString& peer);
    void handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet, int registeredId);
    void handleOnUi(const common::ModulePacket& packet, int registeredId);
    void handleCashFrame(const common::ModulePacket& packet, const QString& commandText);
    void forward(const common::ModulePacket& packet);
    void toUi(std::function<void()> work);
    ModuleSlot* entryOf(const CTcpIpPacketClient& connection);
    QString commandName(int command) const;
    QString idAndName(int id) const;
    void journal(int type, const QString& text) { m_journal.record(type, text); }

    HubJournal& m_journal;
    RouterHost& m_host;
    RouterPorts m_ports;
    // Guards the table, the allowed addresses and the time limit; held only
    // while they are read or changed, never while sending, journalling or
    // handing to the UI thread.
    mutable std::mutex m_lock;
    std::array<ModuleSlot, kModuleSlotCount> m_slots{};
    QStringList m_allowed;
    std::chrono::milliseconds m_registerLimit = kRegisterTimeLimit;
    int m_dbSyncState = 0;
    UiHandOff m_toUi;
};

} // namespace workstation
