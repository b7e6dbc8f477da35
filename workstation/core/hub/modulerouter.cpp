/*
 * Routes packets between the hub's client connections and the workstation, and screens every
 * connection. attach installs ModuleRouter's handlers on a CPacketServer, so accept, connect,
 * receive, disconnect and the timer all run on the hub thread. Each connection gets an entry in
 * the fixed slot table guarded by m_lock, and must register within a time limit; until then its
 * only accepted packet is a registration. Registered packets are checked, then either handled for
 * the hub, partly on the UI thread through m_toUi, or forwarded to the target's connection. Every
 * journal line from peer traffic passes a throttle guarded by m_throttleLock, and the timer
 * callback also closes late connections and flushes throttled lines.
 */
#include "workstation/core/hub/modulerouter.h"

#include "workstation/core/hub/cpacketserver.h"

#include "platform/codepage.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace workstation {

namespace {

// True for the two three-command ranges; handleOnUi gives these answers to the command-template
// port instead of treating them as cash or unknown commands.
bool isTemplateAnswer(int command)
{
    return (command >= 551 && command <= 553) || (command >= 651 && command <= 653);
}

QString number(int value)
{
    return QString::number(value);
}

} // namespace

// An id outside ModuleNames, such as -1 or ModuleNames.size(), falls back to the kNone entry, so
// the index is always within the table.
QString moduleName(int id)
{
    if (id < 0 || id >= static_cast<int>(ModuleNames.size()))
        id = common::hubmodule::kNone;
    return QString::fromUtf16(ModuleNames[static_cast<std::size_t>(id)]);
}

// m_account is the process's effective uid; OnClientAccept gives it to platform::accountOf to
// judge whose account a connecting peer runs under.
ModuleRouter::ModuleRouter(HubJournal& journal, RouterHost& host, RouterPorts ports, UiHandOff::Post post)
    : m_journal(journal)
    , m_host(host)
    , m_account(::geteuid())
    , m_ports(ports)
    , m_toUi(std::move(post))
{
}

// The lambdas hold this and a reference to server, so both must stay alive while the hub thread
// can call them.
void ModuleRouter::attach(CPacketServer& server)
{
    server.setOnAccept(
        [this](const std::string& address, const platform::TcpPeer& peer) { return OnClientAccept(address, peer); });
    server.setOnConnect([this](CTcpIpPacketClient& slot) { OnClientConnect(slot); });
    server.setOnDisconnect([this](CTcpIpPacketClient& slot) { OnClientDisconnect(slot); });
    server.setOnReceive([this](CTcpIpPacketClient& slot) { OnClientReceive(slot); });
    server.setTimer([this] { return NextRegisterDeadline(); }, [this](Clock::time_point now) { DropUnregistered(now); });
    // Lets SetModuleIds and ModuleIdsUnread, called from other threads, end the hub's wait so that
    // NextRegisterDeadline is asked again and held registrations can be decided.
    m_wakeHub = [&server] { server.Wake(); };
    // A module's packets wait in its socket while the window is behind with its
    // share, never dropped; the other modules' are read on.
    server.setMayTake([this](CTcpIpPacketClient& connection) { return m_toUi.hasRoom(senderOf(connection).id); });
    // When the hand-off frees room, the hub is woken so connections that mayTake held back are
    // read again.
    m_toUi.setOnRoom([&server] { server.Wake(); });
}

void ModuleRouter::SetAllowedAddresses(const QStringList& addresses)
{
    std::lock_guard lock(m_lock);
    m_allowed = addresses;
}

// The set is replaced under the lock; the wake comes after the lock is released, and once the list
// is decided NextRegisterDeadline reports held registrations as already due.
void ModuleRouter::SetModuleIds(const std::vector<int>& ids)
{
    {
        std::lock_guard lock(m_lock);
        m_moduleIds = std::set<int>(ids.begin(), ids.end());
    }
    if (m_wakeHub)
        m_wakeHub();
}

// While this flag is set, registerModule refuses every module id with the list-not-read line
// instead of holding it; the wake lets the hub decide the registrations it holds.
void ModuleRouter::ModuleIdsUnread()
{
    {
        std::lock_guard lock(m_lock);
        m_moduleIdsUnread = true;
    }
    if (m_wakeHub)
        m_wakeHub();
}

// Only entries that start waiting later (a new connection or an unregister) use the new limit;
// registerBy of waiting entries is left as it was.
void ModuleRouter::SetRegisterTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_lock);
    m_registerLimit = limit;
}

// Returns m_toUi.hand's answer; callers that coalesce work with a pending flag clear the flag when
// it is false, so later requests are not blocked by work that will never run.
bool ModuleRouter::toUi(std::function<void()> work, int sender)
{
    return m_toUi.hand(
        [this, work = std::move(work)] {
            // Told once a minute at most, the count of all dropped since the last line.
            const RefusalThrottle::Key key{QString(), int(Said::HandOffFull), 0};
            bool due = false;
            {
                std::lock_guard lock(m_throttleLock);
                due = m_throttle.writesNow(key, Clock::now());
            }
            if (due) {
                // A zero count writes nothing even when the line is due.
                if (const std::size_t dropped = m_toUi.takeDropped())
                    journalFromPeer(key.address, Said::HandOffFull, key.id, kRecordError,
                                    "Модули прислали пакетов больше, чем окно успевало разобрать; не разобрано: "
                                        + QString::number(dropped));
            }
            // The queued work runs after the drop check, on the thread that runs the hand-off.
            work();
        },
        sender);
}

// The throttle decides from the key (peer, kind, id) whether the line is written now; the line is
// written outside m_throttleLock, and the result is true only when it was written.
bool ModuleRouter::journalFromPeer(const QString& peer, Said kind, int id, int type, const QString& text)
{
    std::optional<RefusalThrottle::Line> line;
    {
        std::lock_guard lock(m_throttleLock);
        line = m_throttle.note({peer, int(kind), id}, {type, text}, Clock::now());
    }
    if (line)
        journal(line->type, line->text);
    return line.has_value();
}

// Only the last line goes through the throttle; the earlier ones are written just when it is, so a
// packet's lines appear together or not at all. lines must hold at least one entry.
void ModuleRouter::journalPacket(std::vector<std::pair<int, QString>>& lines, const QString& peer, Said kind, int id)
{
    // Taken by value before pop_back, which would leave a reference to back() dangling.
    const auto [type, text] = lines.back();
    lines.pop_back();
    std::optional<RefusalThrottle::Line> named;
    {
        std::lock_guard lock(m_throttleLock);
        named = m_throttle.note({peer, int(kind), id}, {type, text}, Clock::now());
    }
    if (!named)
        return;
    for (const auto& [earlierType, earlier] : lines)
        journal(earlierType, earlier);
    journal(named->type, named->text);
}

// Due lines are taken under the lock and written after it is released, so journal() never runs
// while m_throttleLock is held.
void ModuleRouter::journalDue(Clock::time_point now)
{
    std::vector<RefusalThrottle::Line> lines;
    {
        std::lock_guard lock(m_throttleLock);
        lines = m_throttle.due(now);
    }
    for (const RefusalThrottle::Line& line : lines)
        journal(line.type, line.text);
}

// exchange(true) returns true when a repaint is already queued, so a burst of table changes queues
// one UI call; a refused hand-off clears the flag so the next change tries again.
void ModuleRouter::modulesChanged()
{
    if (m_modulesChangedPending.exchange(true))
        return;
    if (!toUi([this] {
            // Cleared first: a change while the buttons are redrawn is not lost.
            m_modulesChangedPending = false;
            m_host.ModulesChanged();
        }))
        m_modulesChangedPending = false;
}

// Only the newest sync state is kept: if one is already waiting, the new packet replaces it and no
// second hand-off is queued. States 0, 1, 0 arriving before the UI runs give one hand-off that
// sees 0.
void ModuleRouter::mergeSyncState(const common::ModulePacket& packet)
{
    {
        std::lock_guard lock(m_syncStateLock);
        const bool waiting = m_waitingSyncState.has_value();
        m_waitingSyncState = packet;
        if (waiting)
            return;
    }
    const auto takeWaiting = [this] {
        std::lock_guard lock(m_syncStateLock);
        std::optional<common::ModulePacket> latest;
        latest.swap(m_waitingSyncState);
        return latest;
    };
    // A refused hand-off empties the waiting state, so the next state queues a new hand-off
    // instead of waiting for one that will never run.
    if (!toUi([this, takeWaiting] {
            if (const auto latest = takeWaiting())
                handleOnUi(*latest, Sender{common::hubmodule::kDbSync, QString()});
        }))
        takeWaiting();
}

// The earliest of the throttle's next due line and each waiting entry's registerBy; a held
// registration contributes nothing until the list is decided, then a past time so the next pass
// decides it. The two locks are taken one after the other, never nested.
ModuleRouter::Clock::time_point ModuleRouter::NextRegisterDeadline() const
{
    Clock::time_point next = Clock::time_point::max();
    {
        std::lock_guard lock(m_throttleLock);
        next = m_throttle.nextDue();
    }
    std::lock_guard lock(m_lock);
    for (const ModuleSlot& entry : m_slots) {
        if (!entry.waitingToRegister())
            continue;
        if (!entry.heldRegistration)
            next = std::min(next, entry.registerBy);
        else if (moduleIdsDecided())
            next = Clock::time_point{}; // due already: decided at once
    }
    return next;
}

// Held registrations are collected and cleared under m_lock, then decided after it is released,
// since registerModule takes m_lock itself. Nothing happens while the module list is undecided.
void ModuleRouter::decideHeldRegistrations()
{
    struct Held {
        CTcpIpPacketClient* connection;
        common::ModulePacket packet;
        QString peer;
    };
    std::vector<Held> held;
    {
        std::lock_guard lock(m_lock);
        if (!moduleIdsDecided())
            return;
        for (ModuleSlot& entry : m_slots) {
            if (!entry.waitingToRegister() || !entry.heldRegistration)
                continue;
            held.push_back({entry.connection, *entry.heldRegistration, entry.peer});
            entry.heldRegistration.reset();
        }
    }
    for (const Held& registration : held)
        registerModule(*registration.connection, registration.packet, registration.peer);
}

// The timer's due callback. Held registrations are decided first; an entry still holding a
// registration made it in time and is never closed as late, however long the list takes.
void ModuleRouter::DropUnregistered(Clock::time_point now)
{
    decideHeldRegistrations();
    std::vector<std::pair<CTcpIpPacketClient*, QString>> late;
    {
        std::lock_guard lock(m_lock);
        for (ModuleSlot& entry : m_slots) {
            if (!entry.waitingToRegister() || entry.heldRegistration || now < entry.registerBy)
                continue;
            late.emplace_back(entry.connection, entry.peer);
            // Counted once: the hub thread reports the end when it sees it.
            entry.closing = true;
        }
    }
    for (const auto& [connection, peer] : late) {
        journalRefusal(peer, Said::LateToRegister,
                       "Клиент с адреса " + peer + " не зарегистрировался вовремя, соединение закрыто");
        // Shut runs outside the lock; the entry stays until the hub reports the end and
        // OnClientDisconnect frees it.
        connection->Shut();
    }
    // The throttle's due lines share this timer, since NextRegisterDeadline includes the
    // throttle's next due time.
    journalDue(now);
}

// Falls back to the bare number when the host knows no name for the command.
QString ModuleRouter::commandName(int command) const
{
    const QString name = m_host.CommandName(command);
    return name.isEmpty() ? number(command) : name;
}

QString ModuleRouter::idAndName(int id) const
{
    return number(id) + " " + moduleName(id);
}

// The caller must hold m_lock; nullptr when the connection has no entry, such as one that found no
// free slot.
ModuleSlot* ModuleRouter::entryOf(const CTcpIpPacketClient& connection)
{
    for (ModuleSlot& entry : m_slots) {
        if (entry.connection == &connection)
            return &entry;
    }
    return nullptr;
}

// Copies id and peer under the lock, so the caller keeps a consistent pair after the table
// changes; a connection without an entry gets a default Sender.
ModuleRouter::Sender ModuleRouter::senderOf(const CTcpIpPacketClient& connection) const
{
    std::lock_guard lock(m_lock);
    for (const ModuleSlot& entry : m_slots) {
        if (entry.connection == &connection)
            return {entry.id, entry.peer};
    }
    return {};
}

bool ModuleRouter::IsModuleConnected(int id) const
{
    std::lock_guard lock(m_lock);
    return std::any_of(m_slots.begin(), m_slots.end(), [id](const ModuleSlot& entry) { return entry.id == id; });
}

// A whole copy of the table taken under the lock, for readers on other threads.
std::array<ModuleSlot, ModuleRouter::kModuleSlotCount> ModuleRouter::ModuleSlots() const
{
    std::lock_guard lock(m_lock);
    return m_slots;
}

// Checks run in order: the owner's account, refused when unknown or foreign, then the address
// list; true accepts the connection.
bool ModuleRouter::OnClientAccept(const std::string& peerAddress, const platform::TcpPeer& owner)
{
    const QString peer = QString::fromStdString(peerAddress);
    const platform::PeerAccount account = platform::accountOf(owner, m_account);
    if (account == platform::PeerAccount::Unknown) {
        // Gone already, or its socket not to be found: nobody can say who it is.
        // One key for all, so a peer that connects and closes in a loop is one line a minute.
        journalFromPeer(QString(), Said::UnknownOwner, 0, kRecordError,
                        "Соединение с адреса " + peer
                            + " отклонено: не удалось узнать, под чьей учётной записью работает клиент");
        return false;
    }
    if (account == platform::PeerAccount::Foreign) {
        // Keyed on the account, not the address: another account may connect from
        // every loopback address there is, but it has one uid.
        const auto uid = static_cast<int>(*owner.owner);
        journalFromPeer(QString(), Said::ForeignAccount, uid, kRecordError,
                        "Соединение с адреса " + peer + " отклонено: клиент работает под чужой учётной записью (uid "
                            + number(uid) + ")");
        return false;
    }
    {
        std::lock_guard lock(m_lock);
        // An empty list lets every address in.
        if (m_allowed.isEmpty() || m_allowed.contains(peer))
            return true;
    }
    journalRefusal(peer, Said::NotAllowed, "Соединение с адреса " + peer + " отклонено: адрес не из разрешённых");
    return false;
}

// Takes the first free entry, then enforces the unregistered limits, first per address and then
// over all, closing the oldest waiting connection when either is exceeded.
void ModuleRouter::OnClientConnect(CTcpIpPacketClient& connection)
{
    const QString peer = QString::fromStdString(connection.peerAddressText());
    bool placed = false;
    {
        std::lock_guard lock(m_lock);
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection)
                continue;
            // Reset first, so nothing the previous connection left (id, closing, held
            // registration) carries over.
            entry = ModuleSlot{};
            entry.connection = &connection;
            entry.generation = connection.generation();
            entry.peer = peer;
            entry.registerBy = Clock::now() + m_registerLimit;
            // Each new entry gets a larger number, so the smallest arrival is the oldest;
            // chooseUnregisteredToClose relies on this.
            entry.arrival = ++m_arrivals;
            placed = true;
            break;
        }
    }
    journalConnection(peer, Said::Connect, 0, "Connect " + peer);
    // The connection without an entry is not counted below, since only entries are.
    if (!placed) // more hub slots than table entries: nothing could route it
        connection.Shut();
    // Over the address's own share the oldest of that address goes, else over the
    // share of all the oldest of all.
    bool fromPeer = true;
    CTcpIpPacketClient* oldest = chooseUnregisteredToClose(peer, fromPeer);
    if (!oldest) {
        fromPeer = false;
        oldest = chooseUnregisteredToClose(peer, fromPeer);
    }
    if (!oldest)
        return;
    QString oldestPeer;
    {
        std::lock_guard lock(m_lock);
        // Dereferenced without a check: entries are freed only in OnClientDisconnect, on this same
        // hub thread, so the chosen connection's entry is still there.
        ModuleSlot& entry = *entryOf(*oldest);
        entry.closing = true;
        oldestPeer = entry.peer;
    }
    if (fromPeer)
        journalRefusal(oldestPeer, Said::TooManyFromAddress,
                       "С адреса " + oldestPeer + " больше " + number(kUnregisteredPerAddress)
                           + " незарегистрированных соединений: самое старое закрыто");
    else
        journalRefusal(oldestPeer, Said::TooManyInAll,
                       "Незарегистрированных соединений больше " + number(kUnregisteredLimit) + ": самое старое, с адреса "
                           + oldestPeer + ", закрыто");
    // Marked closing under the lock before Shut, so deliver and registerModule already skip it.
    oldest->Shut();
}

// Counts waiting entries (only those from peer when fromPeerOnly) and returns nullptr while the
// count is within the limit; otherwise the oldest, after giving it a chance to register from what
// it already sent. Each round that does not return found the oldest registered, so the count drops
// by one.
CTcpIpPacketClient* ModuleRouter::chooseUnregisteredToClose(const QString& peer, bool fromPeerOnly)
{
    const int limit = fromPeerOnly ? kUnregisteredPerAddress : kUnregisteredLimit;
    for (;;) {
        CTcpIpPacketClient* oldest = nullptr;
        {
            std::lock_guard lock(m_lock);
            int waiting = 0;
            std::uint64_t oldestArrival = 0;
            for (const ModuleSlot& entry : m_slots) {
                if (!entry.waitingToRegister() || (fromPeerOnly && entry.peer != peer))
                    continue;
                ++waiting;
                if (!oldest || entry.arrival < oldestArrival) {
                    oldest = entry.connection;
                    oldestArrival = entry.arrival;
                }
            }
            // With a limit of L, L waiting entries close nothing; L + 1 close one.
            if (waiting <= limit)
                return nullptr;
        }
        // What it sent and the hub has not read yet (it came after this pass's
        // reads): a module's registration registers it now, and the next oldest
        // is looked at.
        if (!oldest->HasUnreadInput() && !oldest->HasBacklog())
            return oldest;
        // A module registers with its first packet: a pass's share is read, what
        // waits beyond the last pass first, never a flood's whole backlog.
        int read = 0;
        // read is shared by both calls, so at most kPacketsPerPass packets are handled in all.
        const auto readShare = [&] {
            for (; read < CPacketServer::kPacketsPerPass && oldest->NextPacket(); ++read)
                OnClientReceive(*oldest);
        };
        readShare();
        // A full share means framed packets still wait, so the socket is read only when the share
        // was not used up. Example: 10 framed packets leave room for 6 more after Receive.
        if (read < CPacketServer::kPacketsPerPass) {
            oldest->setBacklog(false);
            oldest->Receive();
            readShare();
        }
        // What is left waits for the passes, if the connection stays.
        oldest->setBacklog(true);
        // Its entry is there: only this thread frees one, when its end is reported.
        std::lock_guard lock(m_lock);
        // Checked again under the lock: a registration handled by readShare removes it from the
        // waiting entries and the count is redone.
        if (entryOf(*oldest)->waitingToRegister())
            return oldest; // it spoke, or went, without registering
    }
}

// The entry is freed by resetting it, which makes it free for the next connection; the table
// changed for the window only when a registered module went.
void ModuleRouter::OnClientDisconnect(CTcpIpPacketClient& connection)
{
    bool found = false;
    int id = common::hubmodule::kNone;
    QString peer;
    {
        std::lock_guard lock(m_lock);
        if (ModuleSlot* entry = entryOf(connection)) {
            found = true;
            id = entry->id;
            peer = entry->peer;
            *entry = ModuleSlot{};
        }
    }
    if (!found)
        journalConnection(QString(), Said::Disconnect, 0, "Отсоединился неизвестный клиент");
    else if (id == common::hubmodule::kNone)
        journalConnection(peer, Said::Disconnect, 0, "Отсоединился незарегистрированный клиент с адреса " + peer);
    else
        journalConnection(peer, Said::Disconnect, id, "Отсоединился клиент с ID=" + idAndName(id));
    if (id != common::hubmodule::kNone)
        modulesChanged();
}

// Checks run in order, and each early return drops the packet: length, unregistered sender,
// foreign source, workstation-only command. The sender is read once, before any of them.
void ModuleRouter::OnClientReceive(CTcpIpPacketClient& connection)
{
    const auto packet = common::ModulePacket::fromBytes(connection.packet(), connection.packetLength());
    const int length = packet.length();
    const Sender sender = senderOf(connection);
    // A peer can send any of these as fast as its line carries them: every line
    // goes through the limit, and a packet that is dropped writes its own line alone.
    if (length < common::hubpacket::kHeaderWords) {
        // No complete source, target and command: nothing to route by.
        journalFromPeer(sender.peer, Said::ShortPacket, sender.id, kRecordError,
                        "Пакет короче " + number(common::hubpacket::kHeaderWords) + " байт отброшен");
        return;
    }
    const int source = packet.source();
    const int target = packet.target();
    const int command = packet.command();
    const bool forHub = target == common::hubmodule::kHub;
    // The only packet an unregistered connection may send is a registration addressed to the hub.
    if (sender.id == common::hubmodule::kNone && !(forHub && command == common::hubcommand::kRegister)) {
        // Until it has registered, a connection may only register.
        journalRefusal(sender.peer, Said::UnregisteredPacket,
                       "Пакет от незарегистрированного клиента с адреса " + sender.peer + " отброшен");
        return;
    }
    // A registered connection speaks only for the id it registered.
    if (sender.id != common::hubmodule::kNone && sender.id != source) {
        // Keyed on the id claimed where it is the workstation's or a module's.
        const int claimed = source == common::hubmodule::kHub || IsModuleId(source) ? source : common::hubmodule::kNone;
        journalFromPeer(sender.peer, Said::ForeignSource, sender.id * 100 + claimed, kRecordError,
                        "Пакет от ID=" + number(source) + " пришел по соединению клиента с ID=" + number(sender.id)
                            + " и отброшен");
        return;
    }
    if (!forHub && IsWorkstationCommand(command)) {
        // Keyed on the command and the module too: six of them to each, each told.
        const int to = IsModuleId(target) ? target : common::hubmodule::kNone;
        // Module 4 sending command 102 to module 5, when 5 is a module id, is keyed 405102.
        journalFromPeer(sender.peer, Said::WorkstationCommand, (sender.id * 100 + to) * 1000 + command, kRecordError,
                        "Пакет от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда " + commandName(command)
                            + " отброшен: эти команды модулям дает только рабочее место");
        return;
    }
    // The last line, the route line, is the one the throttle judges in journalPacket.
    std::vector<std::pair<int, QString>> lines{{kRecordPacket, "Получен пакет, его длина: " + number(length)}};
    if (length < common::hubpacket::kBaseLength) {
        // The link program registers with 16 bytes; it is still handled.
        lines.emplace_back(kRecordTrace, "TMainForm::OnClientReceive: Длина пакета меньше длины базовой команды");
    }
    lines.emplace_back(kRecordPacket,
                       "Пришел пакет от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда "
                           + commandName(command));
    if (forHub && command == common::hubcommand::kRegister) {
        // A registration is keyed on the module it names when that is one (a
        // handful of keys), so each module's is written; any other id shares one key.
        journalPacket(lines, sender.peer, Said::RegisterPacket, IsModuleId(source) ? source : common::hubmodule::kNone);
        // A registration from an already registered connection is only journalled.
        if (sender.id == common::hubmodule::kNone)
            registerModule(connection, packet, sender.peer);
        return; // already registered: nothing changes and nothing is answered
    }
    // Unregister packets get their own kind, so they are not throttled together with ordinary
    // traffic.
    journalPacket(lines, sender.peer,
                  forHub && command == common::hubcommand::kUnregister ? Said::UnregisterPacket : Said::ModulePacketLines,
                  sender.id);
    if (forHub)
        handleForHub(connection, packet, sender);
    else
        forward(packet, sender);
}

// Decides in order: held while the list is undecided, refused when the list is unread, the id
// unknown, or the id held by a live connection, else accepted. A refusal marks the entry closing
// under the lock, then journals and shuts it outside.
void ModuleRouter::registerModule(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const QString& peer)
{
    const int id = packet.source();
    // A live module keeps its id: another connection registering it (a second
    // copy of the program, or anyone on the machine) is refused, so nothing can
    // take a module's packets over. The id is free once the holder's connection
    // ends, unregisters or is found dead.
    QString refusal;
    Said refusalKind = Said::NoSuchModule;
    {
        std::lock_guard lock(m_lock);
        ModuleSlot* entry = entryOf(connection);
        // No entry, already registered, or already closing: a second decision for the same
        // connection does nothing.
        if (!entry || entry->id != common::hubmodule::kNone || entry->closing)
            return;
        const ModuleSlot* holder = nullptr;
        for (const ModuleSlot& other : m_slots) {
            // A holder counts only while its connection is connected, so a dead one does not keep
            // the id.
            if (other.connection && other.id == id && other.connection->IsConnected())
                holder = &other;
        }
        // Held with no deadline: NextRegisterDeadline skips its registerBy.
        if (IsModuleId(id) && !moduleIdsDecided() && !holder) {
            // Registered in time: it waits for the list, however long that takes.
            entry->heldRegistration = packet;
            return;
        }
        if (IsModuleId(id) && m_moduleIdsUnread)
            refusal = "Регистрация с ID=" + number(id) + " с адреса " + peer
                + " отклонена: список модулей не прочитан, соединение закрыто";
        else if (!IsModuleId(id) || !m_moduleIds || !m_moduleIds->contains(id))
            refusal
                = "Регистрация с ID=" + number(id) + " с адреса " + peer + " отклонена: нет такого модуля, соединение закрыто";
        else if (holder) {
            refusalKind = Said::IdHeld;
            refusal = "Регистрация с ID=" + idAndName(id) + " с адреса " + peer + " отклонена: модуль уже подключён с адреса "
                + holder->peer + ", соединение закрыто";
        } else {
            entry->id = id;
            connection.setRegistered(true);
        }
        if (!refusal.isEmpty())
            entry->closing = true;
    }
    if (!refusal.isEmpty()) {
        // An IdHeld refusal is keyed on the id; the other refusals share the kNone key.
        journalFromPeer(peer, refusalKind, refusalKind == Said::IdHeld ? id : common::hubmodule::kNone, kRecordError, refusal);
        connection.Shut();
        return;
    }
    journalConnection(peer, Said::Registered, id, "Подключился клиент с ID=" + idAndName(id) + " с адреса " + peer);
    modulesChanged();
    const int command = packet.command();
    if (id == common::hubmodule::kDbSync) {
        journalFromPeer(peer, Said::SyncOnRegistration, id, kRecordSuccess,
                        "Выдача команды " + commandName(command) + " с ID=" + idAndName(id));
        if (!answerRegistration(
                common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kDbSync, common::hubcommand::kRefresh), peer,
                id))
            journalFromPeer(peer, Said::SyncOnRegistration, -id, kRecordError,
                            "Ошибка передачи команды синхронизации с DB2 для ID=" + idAndName(id));
    }
    // Every accepted module is answered kMinimise carrying the main window handle in the first
    // payload word; the sync module gets the refresh command before it.
    common::ModulePacket reply(common::hubmodule::kHub, id, common::hubcommand::kMinimise, kWordReplyLength);
    reply.setWord(common::hubpacket::kPayloadOffset, m_host.MainWindowHandle());
    if (!answerRegistration(reply, peer, id))
        journalFromPeer(peer, Said::RegistrationAnswerFailed, id, kRecordError,
                        "Ошибка передачи команды " + commandName(command) + " для ID=" + idAndName(id));
    // A cash request may be waiting for this module to come up.
    toUi([this, packet, id] { m_ports.cash.OfferToRequestBuffer(packet.data(), packet.length(), id); }, id);
}

// Unregister and the admin-mode question are answered on the hub thread; refresh is coalesced, the
// sync module's states are merged, and everything else is handed to the UI.
void ModuleRouter::handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const Sender& sender)
{
    const int registeredId = sender.id;
    switch (packet.command()) {
    case common::hubcommand::kUnregister: {
        {
            std::lock_guard lock(m_lock);
            if (ModuleSlot* entry = entryOf(connection)) {
                entry->id = common::hubmodule::kNone;
                connection.setRegistered(false);
                // Unregistered again, it has the same time to register as a new one.
                entry->registerBy = Clock::now() + m_registerLimit;
            }
        }
        // A module unregistering and registering again in a loop is journalled as a refusal is.
        journalFromPeer(sender.peer, Said::Unregistered, registeredId, kRecordError,
                        "Отключился клиент с ID=" + number(registeredId));
        modulesChanged();
        return;
    }
    case common::hubcommand::kAskAdminMode: {
        common::ModulePacket reply(common::hubmodule::kHub, registeredId, common::hubcommand::kAdminMode, kWordReplyLength);
        reply.setWord(common::hubpacket::kPayloadOffset, m_host.AdminModeActive() ? 1 : 0);
        sendForPeer(reply, sender.peer, Said::AdminModeAnswer, registeredId);
        return;
    }
    case common::hubcommand::kRefresh:
        // exchange(true) finds a refresh already queued and drops this one; a refused hand-off
        // clears the flag.
        if (m_refreshPending.exchange(true))
            return; // the refresh still waiting re-reads the lists for this one too
        if (!toUi(
                [this, packet, sender] {
                    // Cleared first: a refresh asked while this one reads is not lost.
                    m_refreshPending = false;
                    handleOnUi(packet, sender);
                },
                registeredId))
            m_refreshPending = false;
        return;
    case common::hubcommand::kSyncState0:
    case common::hubcommand::kSyncState1:
        // Sync states from any other sender fall through to the UI, where handleOnUi drops them
        // after the request buffer declines.
        if (registeredId == common::hubmodule::kDbSync) {
            mergeSyncState(packet);
            return;
        }
        [[fallthrough]];
    default:
        toUi([this, packet, sender] { handleOnUi(packet, sender); }, registeredId);
        return;
    }
}

// Runs on the UI side. The cash request buffer gets first look at every packet; only packets it
// declines reach the switch.
void ModuleRouter::handleOnUi(const common::ModulePacket& packet, const Sender& sender)
{
    const int registeredId = sender.id;
    if (m_ports.cash.OfferToRequestBuffer(packet.data(), packet.length(), registeredId))
        return;
    const int command = packet.command();
    switch (command) {
    case common::hubcommand::kSyncState0:
    case common::hubcommand::kSyncState1:
        if (registeredId != common::hubmodule::kDbSync)
            return;
        // 1 for kSyncState1, 0 for kSyncState0.
        m_dbSyncState = command == common::hubcommand::kSyncState1 ? 1 : 0;
        m_host.ModulesChanged();
        m_ports.payments.SyncStateChanged();
        return;
    case common::hubcommand::kRefresh:
        m_ports.payments.RefreshPayments();
        m_ports.telegrams.RefreshTlgList(0);
        return;
    default:
        break;
    }
    if (isTemplateAnswer(command)) {
        // A non-empty text means the port did not take the answer; that text is journalled as the
        // refusal.
        if (const QString dropped = m_ports.moduleCommands.OnModuleAnswer(packet.data(), packet.length()); !dropped.isEmpty())
            journalFromPeer(sender.peer, Said::StrayTemplateAnswer, registeredId, kRecordError, dropped);
        return;
    }
    const QString name = commandName(command);
    // Only the connection registered as the cash module answers for the register.
    if (registeredId != common::hubmodule::kCash) {
        journalFromPeer(sender.peer, Said::UnknownCommand, registeredId, kRecordError,
                        "Получена неизвестная команда от " + moduleName(registeredId) + ": " + name);
        return;
    }
    // A cash frame shorter than kCashFrameLength is refused before its payload is read.
    if (packet.length() < kCashFrameLength) {
        journalFromPeer(sender.peer, Said::CashFrameLength, registeredId, kRecordError,
                        "Получена команда от кассы: " + name + " неверный размер (" + number(packet.length()) + ") вместо "
                            + number(kCashFrameLength));
        return;
    }
    handleCashFrame(packet, name, sender.peer);
}

// Passes the cash port's lines through the throttle under this peer; kinds are clamped into the
// range, so -3 becomes 0 and 40 becomes 15.
class ModuleRouter::CashAnswerLines : public PeerLines {
public:
    // A kind outside the handful shares the last key, whatever the caller passed.
    static constexpr int kKinds = 16;

    CashAnswerLines(ModuleRouter& router, const QString& peer)
        : m_router(router)
        , m_peer(peer)
    {
    }
    bool Record(int kind, int recordType, const QString& text) override
    {
        return m_router.journalFromPeer(m_peer, Said::CashAnswerLine, std::clamp(kind, 0, kKinds - 1), recordType, text);
    }

private:
    ModuleRouter& m_router;
    // A reference: the object must not outlive the peer string, which holds for the local in
    // handleCashFrame.
    const QString& m_peer;
};

// Frames other than print errors go to the cash queue; a print error, or a frame the queue
// refuses, is decoded here and given to CashAnswer.
void ModuleRouter::handleCashFrame(const common::ModulePacket& packet, const QString& commandText, const QString& peer)
{
    journalFromPeer(peer, Said::CashFrame, common::hubmodule::kCash, kRecordPacket, "Получена команда от кассы: " + commandText);
    if (packet.command() != common::hubcommand::kCashPrintError
        && m_ports.cash.PushToCashQueue(packet.data(), packet.length(), common::hubmodule::kCash))
        return;
    // The text ends at its zero byte, or at the end of the packet when the
    // module sent none.
    const auto* text = packet.data() + common::hubpacket::kPayloadOffset;
    const auto* end = packet.data() + packet.length();
    // With no zero byte find returns end; a payload of 'A', 'B', 0, 'x' gives two bytes.
    const auto* zero = std::find(text, end, 0);
    const QByteArrayView bytes(reinterpret_cast<const char*>(text), zero - text);
    CashAnswerLines lines(*this, peer);
    // The payload bytes are read as Windows-1251 text.
    m_ports.cash.CashAnswer(packet.command(), platform::toUnicode(bytes, platform::CodePage::Cp1251), lines);
}

// Sends the packet to its target's connection; when that fails, a not-delivered notice carrying
// the start of the original packet goes back to the source.
void ModuleRouter::forward(const common::ModulePacket& packet, const Sender& sender)
{
    const int source = packet.source();
    const int target = packet.target();
    // Keyed on the target too where it is a module: a handful of keys for each sender.
    const int route = sender.id * 100 + (IsModuleId(target) ? target : common::hubmodule::kNone);
    journalFromPeer(sender.peer, Said::Routing, route, kRecordMessage,
                    "Маршрутизация пакета от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда "
                        + commandName(packet.command()));
    if (sendForPeer(packet, sender.peer, Said::RoutedSend, route))
        return;
    journalFromPeer(sender.peer, Said::NotRouted, route, kRecordError,
                    "  Не смог маршрутизировать пакет на ID=" + idAndName(target)
                        + ". Уведомление о недоставке возвращаем на ID=" + idAndName(source));
    common::ModulePacket notice(common::hubmodule::kHub, source, common::hubcommand::kNotDelivered, kNoticeLength);
    // Copies at most kNoticeCopiedBytes, fewer when the original packet is shorter.
    std::memcpy(notice.data() + common::hubpacket::kPayloadOffset, packet.data(),
                static_cast<std::size_t>(std::min(packet.length(), kNoticeCopiedBytes)));
    // The source equals the sender's registered id here, since OnClientReceive drops packets whose
    // source differs.
    if (!sendForPeer(notice, sender.peer, Said::NoticeSend, sender.id))
        journalFromPeer(sender.peer, Said::NoticeLost, sender.id, kRecordError,
                        "  Не можем доставить сообщение о недоставке на ID=" + idAndName(source));
}

// Checks both length bounds before deliver, then journals the outcome through the throttle; true
// only when deliver succeeded.
bool ModuleRouter::sendForPeer(const common::ModulePacket& packet, const QString& peer, Said kind, int id)
{
    if (packet.length() < common::hubpacket::kBaseLength) {
        journalFromPeer(peer, Said::WrongLength, id, kRecordError, "Неправильная длина сообщения");
        return false;
    }
    if (packet.length() > common::hubframe::kOutgoingBufferSize) {
        journalFromPeer(peer, Said::WrongLength, id, kRecordError,
                        "Сообщение длиной " + number(packet.length()) + " байт больше буфера передачи");
        return false;
    }
    const bool delivered = deliver(packet.data(), packet.length());
    const auto [type, text] = sendLine(packet.data(), delivered);
    // Keyed on the outcome too: a failure after successes is told at once.
    journalFromPeer(peer, kind, delivered ? id : -1 - id, type, text);
    return delivered;
}

// The same bounds as sendForPeer, but its lines go straight to the journal, not through the
// throttle.
bool ModuleRouter::lengthFits(int length)
{
    if (length < common::hubpacket::kBaseLength) { // a negative length too
        journal(kRecordError, "Неправильная длина сообщения");
        return false;
    }
    if (length > common::hubframe::kOutgoingBufferSize) {
        journal(kRecordError, "Сообщение длиной " + number(length) + " байт больше буфера передачи");
        return false;
    }
    return true;
}

// The target is read from the packet header; the receiver is the last matching entry that has a
// connection and is not closing.
bool ModuleRouter::deliver(const unsigned char* packet, int length)
{
    const int target = common::hubpacket::readInt32(packet, common::hubpacket::kTargetOffset);
    std::optional<Receiver> receiver;
    // A kNone target skips the search, so it is never delivered.
    if (target != common::hubmodule::kNone) {
        std::lock_guard lock(m_lock);
        for (const ModuleSlot& entry : m_slots) {
            if (entry.id == target && entry.connection && !entry.closing)
                receiver = Receiver{entry.connection, entry.generation, entry.peer};
        }
    }
    // Sent outside the table's lock; a send only queues, never waits for the module.
    return receiver && sendTo(target, *receiver, packet, length);
}

// The line names the command and the target read from the header, as success or error depending on
// delivered.
std::pair<int, QString> ModuleRouter::sendLine(const unsigned char* packet, bool delivered) const
{
    const int target = common::hubpacket::readInt32(packet, common::hubpacket::kTargetOffset);
    const QString name = commandName(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset));
    if (delivered)
        return {kRecordSuccess, "Успешная передача команды " + name + " для ID=" + idAndName(target)};
    return {kRecordError, "Ошибка передачи команды " + name + " для ID=" + idAndName(target)};
}

// The path for sends from outside the hub thread's receive handling; its lines are not throttled.
bool ModuleRouter::SendPacket(const unsigned char* packet, int length)
{
    if (!lengthFits(length))
        return false;
    const bool delivered = deliver(packet, length);
    const auto [type, text] = sendLine(packet, delivered);
    journal(type, text);
    return delivered;
}

// Module 4 answered command 101 is keyed 10104, command 401 is keyed 40104.
bool ModuleRouter::answerRegistration(const common::ModulePacket& reply, const QString& peer, int id)
{
    // Keyed on the command too: module 4 is answered 401 and 101.
    return sendForPeer(reply, peer, Said::RegistrationAnswer, reply.command() * 100 + id);
}

// A result above zero means queued; a full queue marks the entry closing only when its generation
// still matches, so a slot reused by a newer connection is left alone.
bool ModuleRouter::sendTo(int id, const Receiver& receiver, const unsigned char* packet, int length)
{
    const int result = receiver.connection->SendPacket(packet, length, receiver.generation);
    if (result != CTcpIpPacketClient::kQueueFull)
        return result > 0;
    {
        std::lock_guard lock(m_lock);
        if (ModuleSlot* entry = entryOf(*receiver.connection); entry && entry->generation == receiver.generation)
            entry->closing = true;
    }
    journalFromPeer(receiver.peer, Said::NotTaking, id, kRecordError,
                    "Клиент с ID=" + idAndName(id) + " с адреса " + receiver.peer
                        + " не забирает пакеты: в очереди передачи больше " + number(CTcpIpPacketClient::kOutputQueueLimit / 1024)
                        + " КБ, соединение закрыто");
    return false;
}

// The restore command carries the module panel handle in its first payload word.
bool ModuleRouter::SendRestore(int id)
{
    common::ModulePacket packet(common::hubmodule::kHub, id, common::hubcommand::kRestore, kWordReplyLength);
    packet.setWord(common::hubpacket::kPayloadOffset, m_host.ModulePanelHandle());
    const bool sent = SendPacket(packet);
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Restore для ID=" + number(id) + moduleName(id));
    return sent;
}

bool ModuleRouter::SendRefresh(int id)
{
    const bool sent = SendPacket(common::ModulePacket(common::hubmodule::kHub, id, common::hubcommand::kRefresh));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Refresh для ID=" + number(id) + moduleName(id));
    return sent;
}

// Both sends happen before the results are combined, so a failure of the first does not skip the
// second.
bool ModuleRouter::RefreshModules()
{
    const bool internetCentre = SendRefresh(common::hubmodule::kInternetCentre);
    const bool dbSync = SendRefresh(common::hubmodule::kDbSync);
    return internetCentre && dbSync;
}

bool ModuleRouter::SendDbSync()
{
    const bool sent
        = SendPacket(common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kDbSync, common::hubcommand::kRefresh));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды синхронизации с DB2 для ID=" + idAndName(common::hubmodule::kDbSync));
    return sent;
}

bool ModuleRouter::SendClose(int id)
{
    const bool sent = SendPacket(common::ModulePacket(common::hubmodule::kHub, id, common::hubcommand::kClose));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Close для ID=" + idAndName(id));
    return sent;
}

// Every connection with an entry that is not closing is included, unregistered ones too, each
// addressed with the id its entry holds.
void ModuleRouter::BroadcastSaveJournal()
{
    std::vector<std::pair<int, Receiver>> everyone;
    {
        std::lock_guard lock(m_lock);
        for (const ModuleSlot& entry : m_slots) {
            if (entry.connection && !entry.closing)
                everyone.push_back({entry.id, Receiver{entry.connection, entry.generation, entry.peer}});
        }
    }
    for (const auto& [id, receiver] : everyone) {
        const common::ModulePacket packet(common::hubmodule::kHub, id, common::hubcommand::kSaveJournal);
        // Results are not checked; a full queue still marks the connection closing inside sendTo.
        sendTo(id, receiver, packet.data(), packet.length());
    }
}

} // namespace workstation
