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

ModuleRouter::ModuleRouter(HubJournal& journal, RouterHost& host, RouterPorts ports)
    : m_journal(journal)
    , m_host(host)
    , m_ports(ports)
{
}

void ModuleRouter::attach(CPacketServer& server)
{
    server.setOnConnect([this](CTcpIpPacketClient& slot) { OnClientConnect(slot); });
    server.setOnDisconnect([this](CTcpIpPacketClient& slot) { OnClientDisconnect(slot); });
    server.setOnReceive([this](CTcpIpPacketClient& slot) { OnClientReceive(slot); });
    server.setOnTick([this] { DropUnregistered(std::chrono::steady_clock::now()); });
}

void ModuleRouter::DropUnregistered(std::chrono::steady_clock::time_point now)
{
    for (ModuleSlot& entry : m_slots) {
        if (!entry.connection || entry.id != common::hubmodule::kNone || now - entry.connectedAt < m_registerLimit)
            continue;
        journal(kRecordError, "Клиент с адреса " + entry.peer + " не зарегистрировался вовремя, соединение закрыто");
        entry.connection->Shut();
        // Counted once: the hub thread reports the end when it sees it.
        entry.connectedAt = std::chrono::steady_clock::time_point::max();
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

bool ModuleRouter::IsModuleConnected(int id) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [id](const ModuleSlot& entry) { return entry.id == id; });
}

void ModuleRouter::OnClientConnect(CTcpIpPacketClient& connection)
{
    const QString peer = QString::fromStdString(connection.peerAddressText());
    if (!m_allowed.isEmpty() && !m_allowed.contains(peer)) {
        journal(kRecordError, "Соединение с адреса " + peer + " отклонено: адрес не из разрешённых");
        connection.Shut();
        return;
    }
    for (ModuleSlot& entry : m_slots) {
        if (!entry.connection) {
            entry.connection = &connection;
            entry.id = common::hubmodule::kNone;
            entry.peer = peer;
            entry.connectedAt = std::chrono::steady_clock::now();
            break;
        }
    }
    journal(kRecordMessage, "Connect " + peer);
}

void ModuleRouter::OnClientDisconnect(CTcpIpPacketClient& connection)
{
    if (ModuleSlot* entry = entryOf(connection)) {
        journal(kRecordMessage, "Отсоединился клиент с ID=" + idAndName(entry->id));
        *entry = ModuleSlot{};
    } else {
        journal(kRecordMessage, "Отсоединился неизвестный клиент");
    }
    m_host.ModulesChanged();
}

void ModuleRouter::OnClientReceive(CTcpIpPacketClient& connection)
{
    route(connection, common::ModulePacket::fromBytes(connection.packet(), connection.packetLength()));
}

void ModuleRouter::route(CTcpIpPacketClient& connection, const common::ModulePacket& packet)
{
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

    // A registered connection speaks only for the id it registered.
    if (const ModuleSlot* entry = entryOf(connection); entry && entry->id != common::hubmodule::kNone && entry->id != source) {
        journal(kRecordError,
                "Пакет от ID=" + number(source) + " пришел по соединению клиента с ID=" + number(entry->id) + " и отброшен");
        return;
    }

    if (target == common::hubmodule::kHub)
        handleForHub(connection, packet);
    else
        forward(packet);
}

void ModuleRouter::handleForHub(CTcpIpPacketClient& connection, const common::ModulePacket& packet)
{
    const ModuleSlot* sender = entryOf(connection);
    const int registeredId = sender ? sender->id : common::hubmodule::kNone;
    if (m_ports.cash.OfferToRequestBuffer(packet.data(), packet.length(), registeredId))
        return;

    const int source = packet.source();
    const int command = packet.command();
    switch (command) {
    case common::hubcommand::kRegister:
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection != &connection || entry.id != common::hubmodule::kNone)
                continue;
            entry.id = source;
            journal(kRecordMessage, "Подключился клиент с ID=" + idAndName(source) + " с адреса " + entry.peer);
            m_host.ModulesChanged();
            if (source == common::hubmodule::kDbSync) {
                journal(kRecordSuccess, "Выдача команды " + commandName(command) + " с ID=" + idAndName(source));
                SendDbSync();
            }
            common::ModulePacket reply(common::hubmodule::kHub, source, common::hubcommand::kMinimise, kWordReplyLength);
            reply.setWord(common::hubpacket::kPayloadOffset, m_host.MainWindowHandle());
            if (!SendPacket(reply))
                journal(kRecordError, "Ошибка передачи команды " + commandName(command) + " для ID=" + idAndName(source));
        }
        return;
    case common::hubcommand::kUnregister:
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection != &connection)
                continue;
            journal(kRecordError, "Отключился клиент с ID=" + number(entry.id));
            entry.id = common::hubmodule::kNone;
            m_host.ModulesChanged();
        }
        return;
    case common::hubcommand::kAskAdminMode: {
        common::ModulePacket reply(common::hubmodule::kHub, source, common::hubcommand::kAdminMode, kWordReplyLength);
        reply.setWord(common::hubpacket::kPayloadOffset, m_host.AdminModeActive() ? 1 : 0);
        SendPacket(reply);
        return;
    }
    case common::hubcommand::kSyncState0:
    case common::hubcommand::kSyncState1:
        if (source != common::hubmodule::kDbSync)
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
    if (source != common::hubmodule::kCash) {
        journal(kRecordError, "Получена неизвестная команда от " + moduleName(source) + ": " + name);
        return;
    }
    if (packet.length() < kCashFrameLength) {
        journal(kRecordError,
                "Получена команда от кассы: " + name + " неверный размер (" + number(packet.length()) + ") вместо "
                    + number(kCashFrameLength));
        return;
    }
    handleCashFrame(packet, name, registeredId);
}

void ModuleRouter::handleCashFrame(const common::ModulePacket& packet, const QString& commandText, int registeredId)
{
    journal(kRecordPacket, "Получена команда от кассы: " + commandText);
    if (packet.command() != common::hubcommand::kCashPrintError
        && m_ports.cash.PushToCashQueue(packet.data(), packet.length(), registeredId))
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
    bool delivered = false;
    if (target != common::hubmodule::kNone) {
        for (const ModuleSlot& entry : m_slots) {
            if (entry.id == target && entry.connection && entry.connection->SendPacket(packet, length) > 0)
                delivered = true;
        }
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
    for (const ModuleSlot& entry : m_slots) {
        if (!entry.connection)
            continue;
        const common::ModulePacket packet(common::hubmodule::kHub, entry.id, common::hubcommand::kSaveJournal);
        entry.connection->SendPacket(packet.data(), packet.length());
    }
}

} // namespace workstation
