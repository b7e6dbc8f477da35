#include "workstation/core/hub/modulerouter.h"

#include "workstation/core/hub/cpacketserver.h"

#include "platform/codepage.h"

#include <algorithm>
#include <cstring>

namespace {

HubWindowHooks noWindow;
HubCashHooks noCash;
HubListHooks noLists;
HubModuleAnswerHooks noModuleAnswers;

bool isTemplateAnswer(int command)
{
    return (command >= 551 && command <= 553) || (command >= 651 && command <= 653);
}

QString number(int value) { return QString::number(value); }

} // namespace

QString moduleName(int id)
{
    if (id < 0 || id >= static_cast<int>(ModuleNames.size()))
        id = hubmodule::kNone;
    return QString::fromUtf16(ModuleNames[static_cast<std::size_t>(id)]);
}

ModuleRouter::ModuleRouter(HubJournal& journal)
    : m_journal(journal)
    , m_window(&noWindow)
    , m_cash(&noCash)
    , m_lists(&noLists)
    , m_moduleAnswers(&noModuleAnswers)
{
}

void ModuleRouter::setWindowHooks(HubWindowHooks* hooks) { m_window = hooks ? hooks : &noWindow; }
void ModuleRouter::setCashHooks(HubCashHooks* hooks) { m_cash = hooks ? hooks : &noCash; }
void ModuleRouter::setListHooks(HubListHooks* hooks) { m_lists = hooks ? hooks : &noLists; }
void ModuleRouter::setModuleAnswerHooks(HubModuleAnswerHooks* hooks)
{
    m_moduleAnswers = hooks ? hooks : &noModuleAnswers;
}

void ModuleRouter::attach(CPacketServer& server)
{
    server.setOnConnect([this](CTcpIpPacketClient& slot) { OnClientConnect(slot); });
    server.setOnDisconnect([this](CTcpIpPacketClient& slot) { OnClientDisconnect(slot); });
    server.setOnReceive([this](CTcpIpPacketClient& slot) { OnClientReceive(slot); });
}

QString ModuleRouter::commandName(int command) const
{
    const QString name = m_commandNames ? m_commandNames(command) : QString();
    return name.isEmpty() ? number(command) : name;
}

QString ModuleRouter::idAndName(int id) const { return number(id) + " " + moduleName(id); }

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
    for (ModuleSlot& entry : m_slots) {
        if (!entry.connection) {
            entry.connection = &connection;
            entry.id = hubmodule::kNone;
            break;
        }
    }
    journal(kRecordMessage, "Connect");
}

void ModuleRouter::OnClientDisconnect(CTcpIpPacketClient& connection)
{
    if (ModuleSlot* entry = entryOf(connection)) {
        journal(kRecordMessage, "Отсоединился клиент с ID=" + idAndName(entry->id));
        *entry = ModuleSlot{};
    } else {
        journal(kRecordMessage, "Отсоединился неизвестный клиент");
    }
    m_window->ModulesChanged();
}

void ModuleRouter::OnClientReceive(CTcpIpPacketClient& connection)
{
    route(connection, ModulePacket::fromBytes(connection.packet(), connection.packetLength()));
}

void ModuleRouter::route(CTcpIpPacketClient& connection, const ModulePacket& packet)
{
    const int length = packet.length();
    journal(kRecordPacket, "Получен пакет, его длина: " + number(length));
    if (length < hubpacket::kHeaderWords) {
        // No complete source, target and command: nothing to route by.
        journal(kRecordError, "Пакет короче " + number(hubpacket::kHeaderWords) + " байт отброшен");
        return;
    }
    if (length < hubpacket::kBaseLength) {
        // The link program registers with 16 bytes; it is still handled.
        journal(kRecordTrace, "TMainForm::OnClientReceive: Длина пакета меньше длины базовой команды");
    }
    const int source = packet.source();
    const int target = packet.target();
    journal(kRecordPacket, "Пришел пакет от ID=" + idAndName(source) + " на ID=" + idAndName(target) + " команда "
                               + commandName(packet.command()));

    // A registered connection speaks only for the id it registered.
    if (const ModuleSlot* entry = entryOf(connection); entry && entry->id != hubmodule::kNone && entry->id != source) {
        journal(kRecordError, "Пакет от ID=" + number(source) + " пришел по соединению клиента с ID="
                                  + number(entry->id) + " и отброшен");
        return;
    }

    if (target == hubmodule::kHub)
        handleForHub(connection, packet);
    else
        forward(packet);
}

void ModuleRouter::handleForHub(CTcpIpPacketClient& connection, const ModulePacket& packet)
{
    if (m_cash->OfferToRequestBuffer(packet.data(), packet.length()))
        return;

    const int source = packet.source();
    const int command = packet.command();
    switch (command) {
    case hubcommand::kRegister:
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection != &connection || entry.id != hubmodule::kNone)
                continue;
            entry.id = source;
            journal(kRecordMessage, "Подключился клиент с ID=" + idAndName(source));
            m_window->ModulesChanged();
            if (source == hubmodule::kDbSync) {
                journal(kRecordSuccess, "Выдача команды " + commandName(command) + " с ID=" + idAndName(source));
                SendDbSync();
            }
            ModulePacket reply(hubmodule::kHub, source, hubcommand::kMinimise, kWordReplyLength);
            reply.setWord(hubpacket::kPayloadOffset, m_window->MainWindowHandle());
            if (!SendPacket(reply))
                journal(kRecordError, "Ошибка передачи команды " + commandName(command) + " для ID=" + idAndName(source));
        }
        return;
    case hubcommand::kUnregister:
        for (ModuleSlot& entry : m_slots) {
            if (entry.connection != &connection)
                continue;
            journal(kRecordError, "Отключился клиент с ID=" + number(entry.id));
            entry.id = hubmodule::kNone;
            m_window->ModulesChanged();
        }
        return;
    case hubcommand::kAskAdminMode: {
        ModulePacket reply(hubmodule::kHub, source, hubcommand::kAdminMode, kWordReplyLength);
        reply.setWord(hubpacket::kPayloadOffset, m_adminMode && m_adminMode() ? 1 : 0);
        SendPacket(reply);
        return;
    }
    case hubcommand::kSyncState0:
    case hubcommand::kSyncState1:
        if (source != hubmodule::kDbSync)
            return;
        m_dbSyncState = command == hubcommand::kSyncState1 ? 1 : 0;
        m_window->ModulesChanged();
        m_lists->SyncStateChanged();
        return;
    case hubcommand::kRefresh:
        m_lists->RefreshPayments();
        m_lists->RefreshTelegrams();
        return;
    default:
        break;
    }
    if (isTemplateAnswer(command)) {
        m_moduleAnswers->OnModuleAnswer(packet.data(), packet.length());
        return;
    }
    const QString name = commandName(command);
    if (source != hubmodule::kCash) {
        journal(kRecordError, "Получена неизвестная команда от " + moduleName(source) + ": " + name);
        return;
    }
    if (packet.length() < kCashFrameLength) {
        journal(kRecordError, "Получена команда от кассы: " + name + " неверный размер (" + number(packet.length())
                                  + ") вместо " + number(kCashFrameLength));
        return;
    }
    handleCashFrame(packet, name);
}

void ModuleRouter::handleCashFrame(const ModulePacket& packet, const QString& commandText)
{
    journal(kRecordPacket, "Получена команда от кассы: " + commandText);
    if (packet.command() != hubcommand::kCashPrintError && m_cash->PushToCashQueue(packet.data(), packet.length()))
        return;
    // The text ends at its zero byte, or at the end of the packet when the
    // module sent none.
    const auto* text = packet.data() + hubpacket::kPayloadOffset;
    const auto* end = packet.data() + packet.length();
    const auto* zero = std::find(text, end, 0);
    const QByteArrayView bytes(reinterpret_cast<const char*>(text), zero - text);
    m_cash->CashAnswer(packet.command(), platform::toUnicode(bytes, platform::CodePage::Cp1251));
}

void ModuleRouter::forward(const ModulePacket& packet)
{
    const int source = packet.source();
    const int target = packet.target();
    journal(kRecordMessage, "Маршрутизация пакета от ID=" + idAndName(source) + " на ID=" + idAndName(target)
                                + " команда " + commandName(packet.command()));
    if (SendPacket(packet))
        return;
    journal(kRecordError, "  Не смог маршрутизировать пакет на ID=" + idAndName(target)
                              + "/r/n Уведомление о недоставке возвращаем на ID=" + idAndName(source));
    ModulePacket notice(hubmodule::kHub, source, hubcommand::kNotDelivered, kNoticeLength);
    std::memcpy(notice.data() + hubpacket::kPayloadOffset, packet.data(),
                static_cast<std::size_t>(std::min(packet.length(), kNoticeCopiedBytes)));
    if (!SendPacket(notice))
        journal(kRecordError, "  Не можем доставить сообщение о недоставке на ID=" + idAndName(source));
}

bool ModuleRouter::SendPacket(const unsigned char* packet, int length)
{
    if (length < hubpacket::kBaseLength) { // a negative length too
        journal(kRecordError, "Неправильная длина сообщения");
        return false;
    }
    if (length > hubframe::kOutgoingBufferSize) {
        journal(kRecordError, "Сообщение длиной " + number(length) + " байт больше буфера передачи");
        return false;
    }
    const int target = hubpacket::readInt32(packet, hubpacket::kTargetOffset);
    bool delivered = false;
    if (target != hubmodule::kNone) {
        for (const ModuleSlot& entry : m_slots) {
            if (entry.id == target && entry.connection && entry.connection->SendPacket(packet, length) > 0)
                delivered = true;
        }
    }
    const QString name = commandName(hubpacket::readInt32(packet, hubpacket::kCommandOffset));
    if (delivered)
        journal(kRecordSuccess, "Успешная передача команды " + name + " для ID=" + idAndName(target));
    else
        journal(kRecordError, "Ошибка передачи команды " + name + " для ID=" + idAndName(target));
    return delivered;
}

bool ModuleRouter::SendRestore(int id)
{
    ModulePacket packet(hubmodule::kHub, id, hubcommand::kRestore, kWordReplyLength);
    packet.setWord(hubpacket::kPayloadOffset, m_window->ModulePanelHandle());
    const bool sent = SendPacket(packet);
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Restore для ID=" + number(id) + moduleName(id));
    return sent;
}

bool ModuleRouter::SendRefresh(int id)
{
    const bool sent = SendPacket(ModulePacket(hubmodule::kHub, id, hubcommand::kRefresh));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Refresh для ID=" + number(id) + moduleName(id));
    return sent;
}

bool ModuleRouter::RefreshModules()
{
    const bool internetCentre = SendRefresh(hubmodule::kInternetCentre);
    const bool dbSync = SendRefresh(hubmodule::kDbSync);
    return internetCentre && dbSync;
}

bool ModuleRouter::SendDbSync()
{
    const bool sent = SendPacket(ModulePacket(hubmodule::kHub, hubmodule::kDbSync, hubcommand::kRefresh));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды синхронизации с DB2 для ID=" + idAndName(hubmodule::kDbSync));
    return sent;
}

bool ModuleRouter::SendClose(int id)
{
    const bool sent = SendPacket(ModulePacket(hubmodule::kHub, id, hubcommand::kClose));
    if (!sent)
        journal(kRecordError, "Ошибка передачи команды Close для ID=" + idAndName(id));
    return sent;
}

void ModuleRouter::BroadcastSaveJournal()
{
    for (const ModuleSlot& entry : m_slots) {
        if (!entry.connection)
            continue;
        const ModulePacket packet(hubmodule::kHub, entry.id, hubcommand::kSaveJournal);
        entry.connection->SendPacket(packet.data(), packet.length());
    }
}
