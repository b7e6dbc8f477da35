#pragma once

#include "common/hubframe/modulepacket.h"
#include "platform/tcppeer.h"
#include "workstation/core/hub/hubjournal.h"
#include "workstation/core/hub/refusalthrottle.h"
#include "workstation/core/hub/routerhost.h"
#include "workstation/core/hub/uihandoff.h"
#include "workstation/core/services/modulesender.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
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
    std::uint64_t arrival = 0; // counts connections: the lower, the older
    bool closing = false;      // shut by the hub; gone at its next pass
    // A registration that came before the installation's modules were known,
    // decided once they are.
    std::optional<common::ModulePacket> heldRegistration;

    bool waitingToRegister() const { return connection && id == common::hubmodule::kNone && !closing; }
};

// The hub's router and send operation. The hub thread runs it: accepts,
// registrations, the hub's own questions and the routing between modules go on
// whatever the UI thread is doing. What the windows and the cash subsystem do
// with a packet is handed to the UI thread, in order, without waiting for it.
// Sending and the module table may be used from any thread.
class ModuleRouter : public ModuleSender {
public:
    using Clock = std::chrono::steady_clock;
    // A live module keeps its id, so at most one connection per module id is
    // registered. Connections that have not registered are limited apart (per
    // address, the oldest going first), and one slot stays free to accept the
    // newcomer that makes the oldest go: a flood of them never takes a slot a
    // module needs.
    static constexpr int kModuleIdCount = common::hubmodule::kLast - common::hubmodule::kCash + 1;
    static constexpr int kUnregisteredLimit = 32;
    static constexpr int kUnregisteredPerAddress = 16;
    static constexpr int kModuleSlotCount = kModuleIdCount + kUnregisteredLimit + 1;
    // A cash-module frame carries at least this many bytes.
    static constexpr int kCashFrameLength = 120;
    static constexpr int kNoticeLength = 40;
    static constexpr int kNoticeCopiedBytes = 20;
    static constexpr int kWordReplyLength = 24; // header plus one int32
    // The workstation's own commands to its modules (minimise, restore, close,
    // non-delivery, administrator mode, save the journal): a module never gives
    // them to another, so the hub drops such a packet instead of routing it.
    static bool IsWorkstationCommand(int command)
    {
        return command >= common::hubcommand::kMinimise && command <= common::hubcommand::kSaveJournal;
    }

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
    // The ids of the installation's modules (table `modules`). A registration
    // of a module id that comes before they are given (a module still running
    // from before a restart connects while the list is read) is held and decided
    // once they are. The workstation's own id and ids outside the module range
    // are refused whatever the table says.
    void SetModuleIds(const std::vector<int>& ids);
    // The list could not be read: held and later registrations are refused.
    void ModuleIdsUnread();
    static bool IsModuleId(int id) { return id >= common::hubmodule::kCash && id <= common::hubmodule::kLast; }

    // The hub thread's handlers. A peer on this machine is taken only when it
    // runs under the installation's account, the one the workstation runs as
    // (the module programs it starts, and the link program its user starts):
    // any other account reaches the loopback port too, and could otherwise take
    // a module's id and its packets before the module comes. Then the allowed
    // addresses decide.
    bool OnClientAccept(const std::string& peerAddress, const platform::TcpPeer& owner);
    void OnClientConnect(CTcpIpPacketClient& connection);
    void OnClientDisconnect(CTcpIpPacketClient& connection);
    // Routes the packet that the connection has just taken out.
    void OnClientReceive(CTcpIpPacketClient& connection);
    // The hub thread's timer: registration deadlines and the refusal counts due.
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
    struct Receiver {
        CTcpIpPacketClient* connection;
        std::uint64_t generation;
        QString peer;
    };

    Sender senderOf(const CTcpIpPacketClient& connection) const;
    void registerModule(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const QString& peer);
    // Hub thread: the registrations held until the modules were known.
    void decideHeldRegistrations();
    // Whether the list of modules is read or given up; under m_lock.
    bool moduleIdsDecided() const { return m_moduleIds || m_moduleIdsUnread; }
    void handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const Sender& sender);
    void handleOnUi(const common::ModulePacket& packet, const Sender& sender);
    void handleCashFrame(const common::ModulePacket& packet, const QString& commandText, const QString& peer);
    void forward(const common::ModulePacket& packet, const Sender& sender);
    // False when the hand-off was full and the work dropped. `sender`: the registered
    // module whose packet it is, whose share of the hand-off it takes.
    bool toUi(std::function<void()> work, int sender = UiHandOff::kNoSender);
    // What the limit keys a line on, with its address (and module id where the
    // kinds differ by it): each kind from each address once a minute.
    enum class Said : int {
        NotAllowed = 1,
        LateToRegister,
        TooManyFromAddress,
        TooManyInAll,
        UnregisteredPacket,
        ShortPacket,
        NoSuchModule,
        IdHeld,
        Connect,
        Disconnect,
        Registered,
        Unregistered,
        RegistrationAnswer,
        RegistrationAnswerFailed,
        SyncOnRegistration,
        RegisterPacket,
        UnregisterPacket,
        ModulePacketLines,
        ForeignSource,
        WorkstationCommand,
        Routing,
        RoutedSend,
        NotRouted,
        NoticeSend,
        NoticeLost,
        WrongLength,
        AdminModeAnswer,
        UnknownCommand,
        CashFrameLength,
        CashFrame,
        StrayTemplateAnswer,
        NotTaking,
        HandOffFull,
        CashAnswerLine,
        ForeignAccount,
        UnknownOwner,
    };
    // The lines the cash subsystem writes for an answer of the register: under the
    // same limit, keyed on the kind of line the cash code names.
    class CashAnswerLines;
    // Every line a peer's packets or connections can cause goes through here, on
    // any thread: each kind from each address is written once a minute, with the
    // count of the ones held back meanwhile. True when written now.
    bool journalFromPeer(const QString& peer, Said kind, int id, int type, const QString& text);
    void journalRefusal(const QString& peer, Said kind, const QString& text)
    {
        journalFromPeer(peer, kind, 0, kRecordError, text);
    }
    void journalConnection(const QString& peer, Said kind, int id, const QString& text)
    {
        journalFromPeer(peer, kind, id, kRecordMessage, text);
    }
    // The lines of one received packet, together under `kind`: the last line
    // (sender, target, command) carries the count and the others go with it.
    void journalPacket(std::vector<std::pair<int, QString>>& lines, const QString& peer, Said kind, int id);
    // A line held back or due: what the limit says to write, outside its lock.
    void journalDue(Clock::time_point now);
    // Sends on a peer's behalf: the send's line goes through the limit.
    bool sendForPeer(const common::ModulePacket& packet, const QString& peer, Said kind, int id);
    // Whether a packet of this length can be sent; journals why not.
    bool lengthFits(int length);
    // Sends a packet whose length fits, without a journal line; false when nobody took it.
    bool deliver(const unsigned char* packet, int length);
    // The journal line of a send: success or error, with the command's name.
    std::pair<int, QString> sendLine(const unsigned char* packet, bool delivered) const;
    // Sends the hub's answer to a registration; its lines go through the throttle,
    // as a peer looping on register and unregister repeats them.
    bool answerRegistration(const common::ModulePacket& reply, const QString& peer, int id);
    // Before the oldest connection waiting to register is closed for a newcomer,
    // what it has sent meanwhile is read: a module's registration that came just
    // now registers it instead.
    CTcpIpPacketClient* chooseUnregisteredToClose(const QString& peer, bool fromPeerOnly);
    // The window's module buttons are redrawn once for a burst of changes.
    void modulesChanged();
    // A sync state of the DB2 module waiting for the UI thread takes the later ones in.
    void mergeSyncState(const common::ModulePacket& packet);
    // Sends to one connection; a connection whose queue overflows is journalled and goes.
    bool sendTo(int id, const Receiver& receiver, const unsigned char* packet, int length);
    ModuleSlot* entryOf(const CTcpIpPacketClient& connection);
    QString commandName(int command) const;
    QString idAndName(int id) const;
    void journal(int type, const QString& text) { m_journal.record(type, text); }

    HubJournal& m_journal;
    RouterHost& m_host;
    const uid_t m_account; // the installation's
    RouterPorts m_ports;
    // Guards the table, the allowed addresses and the time limit; held only
    // while they are read or changed, never while sending, journalling or
    // handing to the UI thread.
    mutable std::mutex m_lock;
    std::array<ModuleSlot, kModuleSlotCount> m_slots{};
    QStringList m_allowed;
    std::chrono::milliseconds m_registerLimit = kRegisterTimeLimit;
    std::optional<std::set<int>> m_moduleIds;
    bool m_moduleIdsUnread = false;
    // Ends the hub thread's wait, so that it decides the held registrations.
    std::function<void()> m_wakeHub;
    std::uint64_t m_arrivals = 0;
    // Guards the limit: the hub thread and the UI thread write through it.
    mutable std::mutex m_throttleLock;
    RefusalThrottle m_throttle;
    // A module's refresh (401) waiting for the UI thread: later ones until it
    // runs add nothing, so a burst costs one re-read of the lists.
    std::atomic<bool> m_refreshPending{false};
    std::atomic<bool> m_modulesChangedPending{false};
    // The sync state waiting for the UI thread: the latest one the module sent.
    std::mutex m_syncStateLock;
    std::optional<common::ModulePacket> m_waitingSyncState;
    int m_dbSyncState = 0;
    UiHandOff m_toUi;
};

} // namespace workstation
