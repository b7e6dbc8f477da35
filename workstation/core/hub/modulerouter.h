#pragma once

#include "common/hubframe/modulepacket.h"
#include "workstation/core/hub/hubjournal.h"
#include "workstation/core/hub/routerhost.h"
#include "workstation/core/services/modulesender.h"

#include <QString>
#include <QStringList>

#include <array>
#include <chrono>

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
    int id = common::hubmodule::kNone;
    CTcpIpPacketClient* connection = nullptr;
    QString peer; // the connection's address
    std::chrono::steady_clock::time_point connectedAt{};
};

// The hub's router and send operation. It runs on the UI thread: the hub thread
// hands it every connect, disconnect and packet with a blocking call. The main
// window owns it and delegates its hub operations to it.
class ModuleRouter : public ModuleSender {
public:
    static constexpr int kModuleSlotCount = 10;
    // A cash-module frame carries at least this many bytes.
    static constexpr int kCashFrameLength = 120;
    static constexpr int kNoticeLength = 40;
    static constexpr int kNoticeCopiedBytes = 20;
    static constexpr int kWordReplyLength = 24; // header plus one int32

    ModuleRouter(HubJournal& journal, RouterHost& host, RouterPorts ports);

    // Sets the hub thread's connect, disconnect, receive and tick events to this router.
    void attach(CPacketServer& server);

    // The peer addresses allowed to connect; empty: any.
    void SetAllowedAddresses(const QStringList& addresses) { m_allowed = addresses; }
    // A connection that has not registered this long after connecting is closed,
    // so idle or foreign peers cannot hold the slots.
    void SetRegisterTimeLimit(std::chrono::milliseconds limit) { m_registerLimit = limit; }
    static constexpr std::chrono::seconds kRegisterTimeLimit{10};
    void DropUnregistered(std::chrono::steady_clock::time_point now);

    void OnClientConnect(CTcpIpPacketClient& connection);
    void OnClientDisconnect(CTcpIpPacketClient& connection);
    // Routes the packet that the connection has just taken out.
    void OnClientReceive(CTcpIpPacketClient& connection);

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

    const std::array<ModuleSlot, kModuleSlotCount>& ModuleSlots() const { return m_slots; }
    int DbSyncState() const { return m_dbSyncState; }

private:
    void route(CTcpIpPacketClient& connection, const common::ModulePacket& packet);
    void handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet);
    void handleCashFrame(const common::ModulePacket& packet, const QString& commandText, int registeredId);
    void forward(const common::ModulePacket& packet);
    ModuleSlot* entryOf(const CTcpIpPacketClient& connection);
    QString commandName(int command) const;
    QString idAndName(int id) const;
    void journal(int type, const QString& text) { m_journal.record(type, text); }

    HubJournal& m_journal;
    RouterHost& m_host;
    RouterPorts m_ports;
    std::array<ModuleSlot, kModuleSlotCount> m_slots{};
    int m_dbSyncState = 0;
    QStringList m_allowed;
    std::chrono::milliseconds m_registerLimit = kRegisterTimeLimit;
};

} // namespace workstation
