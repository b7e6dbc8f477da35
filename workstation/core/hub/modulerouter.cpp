#include "workstation/core/hub/modulerouter.h"

#include "workstation/core/hub/cpacketserver.h"

#include "platform/codepage.h"
#include "workstation/core/ports/cashhubport.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/paymentlistport.h"
#include "workstation/core/ports/telegramport.h"

#include <algorithm>
#include <cstring>

namespace workstation {

namespace {

bool isTemplateAnswer(int command)
{
    return (command >= 551 && command <= 553) || (command >= 651 && command <= 653);
}

QString number(int value)
{
    return QString::number(value);
}

} // namespace

QString moduleName(int id)
{
    if (id < 0 || id >= static_cast<int>(ModuleNames.size()))
        id = common::hubmodule::kNone;
    return QString::fromUtf16(ModuleNames[static_cast<std::size_t>(id)]);
}

ModuleRouter::ModuleRouter(HubJournal& journal, RouterHost& host, RouterPorts ports, UiHandOff::Post post)
    : m_journal(journal)
    , m_host(host)
    , m_ports(ports)
    , m_toUi(std::move(post))
{
}

void ModuleRouter::attach(CPacketServer& server)
{
    server.setOnAccept([this](const std::string& peer) { return OnClientAccept(peer); });
    server.setOnConnect([this](CTcpIpPacketClient& slot) { OnClientConnect(slot); });
    server.setOnDisconnect([this](CTcpIpPacketClient& slot) { OnClientDisconnect(slot); });
    server.setOnReceive([this](CTcpIpPacketClient& slot) { OnClientReceive(slot); });
    server.setTimer([this] { return NextRegisterDeadline(); }, [this](Clock::time_point now) { DropUnregistered(now); });
}

void ModuleRouter::SetAllowedAddresses(const QStringList& addresses)
{
    std::lock_guard lock(m_lock);
    m_allowed = addresses;
}

void ModuleRouter::SetRegisterTimeLimit(std::chrono::milliseconds limit)
{
    std::lock_guard lock(m_lock);
    m_registerLimit = limit;
}

void ModuleRouter::toUi(std::function<void()> work)
{
    m_toUi.hand([this, work = std::move(work)] {
        if (const std::size_t dropped = m_toUi.takeDropped())
            journal(kRecordError, "Пока окно было занято, отброшено пакетов для него: " + QString::number(dropped));
        work();
    });
}

ModuleRouter::Clock::time_point ModuleRouter::NextRegisterDeadline() const
{
    std::lock_guard lock(m_lock);
    Clock::time_point next = Clock::time_point::max();
    for (const ModuleSlot& entry : m_slots) {
        if (entry.connection && entry.id == common::hubmodule::kNone)
            next = std::min(next, entry.registerBy);
    }
    return next;
}

void ModuleRouter::DropUnregistered(Clock::time_point now)
{
    std::vector<std::pair<CTcpIpPacketClient*, QString>> late;
    {
        std::lock_guard lock(m_lock);
        for (ModuleSlot& entry : m_slots) {
            if (!entry.connection || entry.id != common::hubmodule::kNone || now < entry.registerBy)
                continue;
            late.emplace_back(entry.connection, entry.peer);
            // Counted once: the hub thread reports the end when it sees it.
            entry.registerBy = Clock::time_point::max();
        }
    }
    for (const auto& [connection, peer] : late) {
        journal(kRecordError, "Клиент с адреса " + peer + " не зарегистрировался вовремя, соединение закрыто");
        connection->Shut();
    }
}

QString ModuleRouter::commandName(int command) const
{
    const QString name = m_host.CommandName(command);
    return name.isEmpty() ? number(command) : name;
}

QString ModuleRouter::idAndName(int id) const
{
    return number(id) + " " + moduleName(id);
}

ModuleSlot* ModuleRouter::entryOf(const CTcpIpPacketClient& connection)
{
    for (ModuleSlot& entry : m_slots) {
        if (entry.connection == &connection)
            return &entry;
    }
    return nullptr;
}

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

std::array<ModuleSlot, ModuleRouter::kModuleSlotCount> ModuleRouter::ModuleSlots() const
{
    std::lock_guard lock(m_lock);
    return m_slots;
}

bool ModuleRouter::OnClientAccept(const std::string& peerAddress)
{
    const QString peer = QString::fromStdString(peerAddress);
    {
        std::lock_guard lock(m_lock);
        if (m_allowed.isEmpty() || m_allowed.contains(peer))
            return true;
    }
    journal(kRecordError, "Соединение с адреса " + peer + " отклонено: адрес не из разрешённых");
    return false;
}

void ModuleRouter::OnClientConnect(CTcpIpPacketClient& connection)
{
    const QString peer = QString::fromStdString(connection.peerAddressText());
    bool placed = false;
    {
        std::lock_guard lock(m_lock);
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection)
                continue;
            entry = ModuleSlot{common::hubmodule::kNone, &connection, connection.generation(), peer,
                               Clock::now() + m_registerLimit};
            placed = true;
            break;
        }
    }
    journal(kRecordMessage, "Connect " + peer);
    if (!placed) // more hub slots than table entries: nothing could route it
        connection.Shut();
}

void ModuleRouter::OnClientDisconnect(CTcpIpPacketClient& connection)
{
    bool found = false;
    int id = common::hubmodule::kNone;
    {
        std::lock_guard lock(m_lock);
        if (ModuleSlot* entry = entryOf(connection)) {
            found = true;
            id = entry->id;
            *entry = ModuleSlot{};
        }
    }
    journal(kRecordMessage, found ? "Отсоединился клиент с ID=" + idAndName(id) : QString("Отсоединился неизвестный клиент"));
    toUi([this] { m_host.ModulesChanged(); });
}

void ModuleRouter::OnClientReceive(CTcpIpPacketClient& connection)
{
    const auto packet = common::ModulePacket::fromBytes(connection.packet(), connection.packetLength());
    const int length = packet.length();
    journal(kRecordPacket, "Получен пакет, его длина: " + number(length));
    if (length < common::hubpacket::kHeaderWords) {
        // No complete source, target and command: nothing to route by.
        journal(kRecordError, "Пакет короче " + number(common::hubpacket::kHeaderWords) + " байт отброшен");
        return;
    }
    if (length < common::hubpacket::kBaseLength) {
        // The link program registers with 16 bytes; it is still handled.
        journal(kRecordTrace, "TMainForm::OnClientReceive: Длина пакета меньше длины базовой команды");
    }
    const int source = packet.source();
    const int target = packet.target();
    journal(kRecordPacket,
            "Пришел пакет от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда "
                + commandName(packet.command()));

    const Sender sender = senderOf(connection);
    if (sender.id == common::hubmodule::kNone) {
        // Until it has registered, a connection may only register.
        if (target == common::hubmodule::kHub && packet.command() == common::hubcommand::kRegister)
            registerModule(connection, packet, sender.peer);
        else
            journal(kRecordError, "Пакет от незарегистрированного клиента с адреса " + sender.peer + " отброшен");
        return;
    }
    // A registered connection speaks only for the id it registered.
    if (sender.id != source) {
        journal(kRecordError,
                "Пакет от ID=" + number(source) + " пришел по соединению клиента с ID=" + number(sender.id) + " и отброшен");
        return;
    }
    if (target == common::hubmodule::kHub)
        handleForHub(connection, packet, sender.id);
    else
        forward(packet);
}

void ModuleRouter::registerModule(CTcpIpPacketClient& connection, const common::ModulePacket& packet, const QString& peer)
{
    const int id = packet.source();
    if (!IsModuleId(id)) {
        journal(kRecordError,
                "Регистрация с ID=" + number(id) + " с адреса " + peer + " отклонена: нет такого модуля, соединение закрыто");
        connection.Shut();
        return;
    }
    // One connection per module: a module that comes back (restarted, or its
    // old connection hung) takes its id over, and the old connection goes.
    CTcpIpPacketClient* replaced = nullptr;
    QString replacedPeer;
    {
        std::lock_guard lock(m_lock);
        ModuleSlot* entry = entryOf(connection);
        if (!entry || entry->id != common::hubmodule::kNone)
            return;
        for (ModuleSlot& other : m_slots) {
            if (other.connection && other.id == id) {
                replaced = other.connection;
                replacedPeer = other.peer;
                other.id = common::hubmodule::kNone;
                other.registerBy = Clock::time_point::max();
            }
        }
        entry->id = id;
    }
    if (replaced) {
        replaced->Shut();
        journal(kRecordMessage,
                "Клиент с ID=" + idAndName(id) + " с адреса " + replacedPeer + " заменён новым соединением с адреса " + peer
                    + ", прежнее соединение закрыто");
    }
    journal(kRecordMessage, "Подключился клиент с ID=" + idAndName(id) + " с адреса " + peer);
    toUi([this] { m_host.ModulesChanged(); });
    const int command = packet.command();
    if (id == common::hubmodule::kDbSync) {
        journal(kRecordSuccess, "Выдача команды " + commandName(command) + " с ID=" + idAndName(id));
        SendDbSync();
    }
    common::ModulePacket reply(common::hubmodule::kHub, id, common::hubcommand::kMinimise, kWordReplyLength);
    reply.setWord(common::hubpacket::kPayloadOffset, m_host.MainWindowHandle());
    if (!SendPacket(reply))
        journal(kRecordError, "Ошибка передачи команды " + commandName(command) + " для ID=" + idAndName(id));
    // A cash request may be waiting for this module to come up.
    toUi([this, packet, id] { m_ports.cash.OfferToRequestBuffer(packet.data(), packet.length(), id); });
}

void ModuleRouter::handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet, int registeredId)
{
    switch (packet.command()) {
    case common::hubcommand::kRegister:
        return; // already registered: nothing changes and nothing is answered
    case common::hubcommand::kUnregister: {
        {
            std::lock_guard lock(m_lock);
            if (ModuleSlot* entry = entryOf(connection)) {
                entry->id = common::hubmodule::kNone;
                // Unregistered again, it has the same time to register as a new one.
                entry->registerBy = Clock::now() + m_registerLimit;
            }
        }
        journal(kRecordError, "Отключился клиент с ID=" + number(registeredId));
        toUi([this] { m_host.ModulesChanged(); });
        return;
    }
    case common::hubcommand::kAskAdminMode: {
        common::ModulePacket reply(common::hubmodule::kHub, registeredId, common::hubcommand::kAdminMode, kWordReplyLength);
        reply.setWord(common::hubpacket::kPayloadOffset, m_host.AdminModeActive() ? 1 : 0);
        SendPacket(reply);
        return;
    }
    default:
        toUi([this, packet, registeredId] { handleOnUi(packet, registeredId); });
        return;
    }
}

void ModuleRouter::handleOnUi(const common::ModulePacket& packet, int registeredId)
{
    if (m_ports.cash.OfferToRequestBuffer(packet.data(), packet.length(), registeredId))
        return;
    const int command = packet.command();
    switch (command) {
    case common::hubcommand::kSyncState0:
    case common::hubcommand::kSyncState1:
        if (registeredId != common::hubmodule::kDbSync)
            return;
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
        m_ports.moduleCommands.OnModuleAnswer(packet.data(), packet.length());
        return;
    }
    const QString name = commandName(command);
    // Only the connection registered as the cash module answers for the register.
    if (registeredId != common::hubmodule::kCash) {
        journal(kRecordError, "Получена неизвестная команда от " + moduleName(registeredId) + ": " + name);
        return;
    }
    if (packet.length() < kCashFrameLength) {
        journal(kRecordError,
                "Получена команда от кассы: " + name + " неверный размер (" + number(packet.length()) + ") вместо "
                    + number(kCashFrameLength));
        return;
    }
    handleCashFrame(packet, name);
}

void ModuleRouter::handleCashFrame(const common::ModulePacket& packet, const QString& commandText)
{
    journal(kRecordPacket, "Получена команда от кассы: " + commandText);
    if (packet.command() != common::hubcommand::kCashPrintError
        && m_ports.cash.PushToCashQueue(packet.data(), packet.length(), common::hubmodule::kCash))
        return;
    // The text ends at its zero byte, or at the end of the packet when the
    // module sent none.
    const auto* text = packet.data() + common::hubpacket::kPayloadOffset;
    const auto* end = packet.data() + packet.length();
    const auto* zero = std::find(text, end, 0);
    const QByteArrayView bytes(reinterpret_cast<const char*>(text), zero - text);
    m_ports.cash.CashAnswer(packet.command(), platform::toUnicode(bytes, platform::CodePage::Cp1251));
}

void ModuleRouter::forward(const common::ModulePacket& packet)
{
    const int source = packet.source();
    const int target = packet.target();
    journal(kRecordMessage,
            "Маршрутизация пакета от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда "
                + commandName(packet.command()));
    if (SendPacket(packet))
        return;
    journal(kRecordError,
            "  Не смог маршрутизировать пакет на ID=" + idAndName(target)
                + "/r/n Уведомление о недоставке возвращаем на ID=" + idAndName(source));
    common::ModulePacket notice(common::hubmodule::kHub, source, common::hubcommand::kNotDelivered, kNoticeLength);
    std::memcpy(notice.data() + common::hubpacket::kPayloadOffset, packet.data(),
                static_cast<std::size_t>(std::min(packet.length(), kNoticeCopiedBytes)));
    if (!SendPacket(notice))
        journal(kRecordError, "  Не можем доставить сообщение о недоставке на ID=" + idAndName(source));
}

bool ModuleRouter::SendPacket(const unsigned char* packet, int length)
{
    if (length < common::hubpacket::kBaseLength) { // a negative length too
        journal(kRecordError, "Неправильная длина сообщения");
        return false;
    }
    if (length > common::hubframe::kOutgoingBufferSize) {
        journal(kRecordError, "Сообщение длиной " + number(length) + " байт больше буфера передачи");
        return false;
    }
    const int target = common::hubpacket::readInt32(packet, common::hubpacket::kTargetOffset);
    Receivers receivers;
    if (target != common::hubmodule::kNone) {
        std::lock_guard lock(m_lock);
        for (const ModuleSlot& entry : m_slots) {
            if (entry.id == target && entry.connection)
                receivers.emplace_back(entry.connection, entry.generation);
        }
    }
    // Sent outside the table's lock: a module slow to read holds up only its sender.
    bool delivered = false;
    for (const auto& [connection, generation] : receivers) {
        if (connection->SendPacket(packet, length, generation) > 0)
            delivered = true;
    }
    const QString name = commandName(common::hubpacket::readInt32(packet, common::hubpacket::kCommandOffset));
    if (delivered)
        journal(kRecordSuccess, "Успешная передача команды " + name + " для ID=" + idAndName(target));
    else
        journal(kRecordError, "Ошибка передачи команды " + name + " для ID=" + idAndName(target));
    return delivered;
}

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

void ModuleRouter::BroadcastSaveJournal()
{
    std::vector<std::pair<int, std::pair<CTcpIpPacketClient*, std::uint64_t>>> everyone;
    {
        std::lock_guard lock(m_lock);
        for (const ModuleSlot& entry : m_slots) {
            if (entry.connection)
                everyone.push_back({entry.id, {entry.connection, entry.generation}});
        }
    }
    for (const auto& [id, receiver] : everyone) {
        const common::ModulePacket packet(common::hubmodule::kHub, id, common::hubcommand::kSaveJournal);
        receiver.first->SendPacket(packet.data(), packet.length(), receiver.second);
    }
}

} // namespace workstation
