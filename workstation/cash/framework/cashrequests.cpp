/*
 * Cash-register requests built on the request-entity base. Each one sends a single command packet
 * to the cash module through the channel's sender. The router then hands answer packets to
 * OnAnswer, which sorts them by code in onCode, and subclasses pull their fields out in onData.
 * All of them share the channel's RegisterTurn: Send asks it whether the register is free, tells
 * it of the send, and keeps a hold (m_atRegister) that SetDone gives back. The module-run request
 * works differently: it launches a program and waits for that module's registration packet.
 */
#include "workstation/cash/framework/cashrequests.h"

#include "common/hubframe/modulepacket.h"
#include "platform/codepage.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/workjournal.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <utility>

namespace workstation {

using common::hubpacket::readInt32;

// Reads from offset up to the first zero byte, or up to length when there is none, and decodes the
// bytes as code page 1251.
QString answerText(const unsigned char* packet, int length, int offset)
{
    // An offset at or past the end gives an empty string instead of a read beyond the packet, so a
    // field lying past a short packet reads as empty.
    if (offset >= length)
        return {};
    const unsigned char* begin = packet + offset;
    // std::find stops at the first zero or at packet + length. For example, with length 320 and
    // offset 319, at most one byte is decoded.
    const unsigned char* end = std::find(begin, packet + length, 0);
    return platform::toUnicode(QByteArrayView(reinterpret_cast<const char*>(begin), end - begin), platform::CodePage::Cp1251);
}

// command is both what goes out and the answer code that carries the data. length is the packet
// size given to ModulePacket in Send.
CCashRequest::CCashRequest(IBuffer* buffer, const CashChannel& channel, int command, int length)
    : CRequest3Entity(buffer)
    , m_channel(channel)
    , m_command(command)
    , m_length(length)
{
}

// Turns the blocker that RegisterTurn reports for a cash request into text for the operator. The
// kinds with no text (another cash request, a shift close in doubt, none) give an empty string,
// and Send and CWorkcash::Init read that as free to go on.
QString registerBusy(const RegisterTurn& turn)
{
    using Kind = RegisterTurn::Blocker::Kind;
    const RegisterTurn::Blocker blocker = turn.Busy(RegisterTurn::Asker::CashRequest);
    switch (blocker.kind) {
    case Kind::LateRequest:
        return QStringLiteral("Касса еще не ответила на запрос %1, время ожидания которого истекло. Запрос к кассе не "
                              "выполнен: ее ответ нельзя было бы отличить от ответа на тот запрос. Дождитесь ответа кассы.")
            .arg(blocker.lateCommand);
    case Kind::Receipts:
        return QStringLiteral("Касса еще не ответила на запрос чека: платеж № %1 ждет кассу. Запрос к кассе не выполнен: "
                              "ее ответ нельзя было бы отличить от ответа на чек. Дождитесь ответа кассы на чек.")
            .arg(paymentNumbersText(blocker.payments));
    case Kind::XReport:
        return QStringLiteral("Касса еще не ответила на запрос Х-отчета. Запрос к кассе не выполнен: дождитесь ответа "
                              "кассы на Х-отчет.");
    case Kind::CashRequest:
    case Kind::ShiftCloseInDoubt:
    case Kind::None:
        break;
    }
    return {};
}

// The checks run in a fixed order, and each one that fails ends in refuse and a return of 0. The
// method returns 1 only once the packet has gone out.
int CCashRequest::Send()
{
    // A register gone owes no answer, whoever was told of its going.
    const bool connected = m_channel.sender.IsModuleConnected(common::hubmodule::kCash);
    // This runs before the busy check, so registerBusy sees a turn that has already been told the
    // register is gone.
    if (!connected)
        m_channel.turn.RegisterGone();
    if (const QString busy = registerBusy(m_channel.turn); !busy.isEmpty()) {
        refuse(busy);
        return 0;
    }
    // Only commands that a done can end need the register settled, and only while it is connected.
    // When it is not connected, this check is skipped and the send itself decides.
    if (connected && RegisterTurn::EndedByDone(m_command) && !m_channel.turn.Settled()) {
        refuse(cashrefusal::kNotSettled);
        return 0;
    }
    // The turn is told before the packet goes. If the send then fails, the request is refused
    // without a hold having been taken.
    m_channel.turn.RequestSent();
    if (!m_channel.sender.SendPacket(
            common::ModulePacket(common::hubmodule::kHub, common::hubmodule::kCash, m_command, m_length))) {
        refuse(cashrefusal::kNotSent);
        return 0;
    }
    // The hold is taken only after a successful send, so SetDone releases it only for a request
    // that actually reached the register.
    m_atRegister.emplace(m_channel.turn, m_command);
    return 1;
}

// Logs the reason when a logger is set, stores it as result 1 and ends the request. Through the
// SetDone override, this also releases the hold if the request had been sent.
void CCashRequest::refuse(const QString& reason)
{
    if (m_channel.logger)
        m_channel.logger->Log(QStringLiteral("Запрос ") + QString::number(m_command) + QStringLiteral(" к кассе: ") + reason);
    SetResult(1, reason);
    SetDone(true);
}

// On done, Answered is called once and the hold is dropped, so a second SetDone(true) does nothing
// more. SetDone(false) keeps the hold.
void CCashRequest::SetDone(bool done)
{
    CRequest3Entity::SetDone(done);
    if (done && m_atRegister) {
        m_atRegister->Answered();
        m_atRegister.reset();
    }
}

// Acts only for a request that was sent and is not done, once the cash module is no longer
// connected. m_registerWent is set before refuse, so RegisterWentWithIt is already true when the
// caller reads the result.
void CCashRequest::ModulesChanged()
{
    if (m_atRegister && !IsDone() && !m_channel.sender.IsModuleConnected(common::hubmodule::kCash)) {
        m_registerWent = true;
        refuse(cashrefusal::kRegisterGone);
    }
}

// Sets result 1 but leaves the request not done. A repeat call, or a call after done, is ignored.
void CCashRequest::GiveUp()
{
    if (IsDone() || m_givenUp)
        return;
    // m_givenUp makes OnAnswer turn away every later packet. The hold is dropped without Answered,
    // unlike in SetDone, so the turn is never told that this request was answered.
    m_givenUp = true;
    SetResult(1, cashrefusal::kUnanswered);
    // Still owed by the register: its answer, whenever it comes, is a late one.
    m_atRegister.reset();
}

// Always returns 0; the request changes only through SetResult, SetDone and SetHandled inside
// onCode. Packets shorter than the header, and packets from any source but the cash module, are
// ignored.
int CCashRequest::OnAnswer(const unsigned char* packet, int length)
{
    // Given up, it takes nothing: the router hands the answer on as a late one.
    if (m_givenUp || !packet || length < common::hubpacket::kHeaderWords
        || readInt32(packet, common::hubpacket::kSourceOffset) != common::hubmodule::kCash)
        return 0;
    const int code = readInt32(packet, common::hubpacket::kCommandOffset);
    // Only the request's own code is checked against minDataLength; 301 and 302 pass at any
    // header-sized length, and with the base minimum of 0 nothing is skipped. std::exchange
    // returns the old flag and sets it, so only the first short answer is logged.
    if (code == m_command && length < minDataLength()) {
        // Its fields would lie beyond its end: the answer is not taken. Told once a
        // request: the register may send any number of them while it waits.
        if (m_channel.logger && !std::exchange(m_shortAnswerTold, true))
            m_channel.logger->Log(QStringLiteral("Ответ ") + QString::number(code) + QStringLiteral(" длиной ")
                                  + QString::number(length) + QStringLiteral(" байт короче ") + QString::number(minDataLength())
                                  + QStringLiteral(" и пропущен"));
        return 0;
    }
    // onCode returns false for an unknown code, but that result is not used here: the packet is
    // left as it came.
    onCode(code, packet, length);
    return 0;
}

// Own code: onData, then success. A 301 alone: success without data. A 302: result 1 with the
// register's text from kErrorTextOffset. All three mark the request done and handled; subclasses
// override this to change which codes complete them.
bool CCashRequest::onCode(int code, const unsigned char* packet, int length)
{
    if (code == m_command || code == cashcmd::kAnswerDone) {
        if (code == m_command)
            onData(packet, length);
        ok();
        finish();
        return true;
    }
    if (code == cashcmd::kAnswerError) {
        m_refusedByRegister = true;
        // A 302 no longer than the error offset gives an empty result text.
        SetResult(1, answerText(packet, length, cashanswer::kErrorTextOffset));
        finish();
        return true;
    }
    return false;
}

// The base keeps no data from the answer.
void CCashRequest::onData(const unsigned char*, int)
{
}

CRequest3CashSmenaOpen::CRequest3CashSmenaOpen(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kSmenaOpen, common::hubpacket::kBaseLength)
{
}

// The packet is kLength bytes long with command 203. Nothing here writes a payload, so the content
// is whatever ModulePacket builds for that length.
CRequest3CashSmenaClose::CRequest3CashSmenaClose(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kReport, kLength)
{
}

CRequest3ElReport::CRequest3ElReport(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kElReport, common::hubpacket::kBaseLength)
{
}

// Returning false leaves a 301 unused; the 302 and the 217 data answer still go to the base.
bool CRequest3ElReport::onCode(int code, const unsigned char* packet, int length)
{
    // A 301 does not complete it: the sum comes only with the data answer.
    return code == cashcmd::kAnswerDone ? false : CCashRequest::onCode(code, packet, length);
}

// Called only from onData, after a data answer has been accepted. AnswersCaughtUp returns the
// commands whose answers the turn no longer waits for, and each one is logged against this
// request's command.
void CCashRequest::caughtUp()
{
    const QList<int> dropped = m_channel.turn.AnswersCaughtUp();
    if (m_channel.logger)
        for (const int command : dropped)
            m_channel.logger->Log(QStringLiteral("Касса ответила на запрос %1, не ответив на запрос %2, время ожидания "
                                                 "которого истекло: ответа на него не будет")
                                      .arg(m_command)
                                      .arg(command));
}

// The eight bytes at kCounterSumOffset are read little-endian, with byte +7 the most significant,
// and their bit pattern is copied into the double. For example, 00 00 00 00 00 00 F0 3F gives
// 0x3FF0000000000000, which is 1.0. The minimum of 2207 = 2199 + 8 keeps every read inside the
// packet.
void CRequest3ElReport::onData(const unsigned char* packet, int)
{
    caughtUp();
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | packet[cashanswer::kCounterSumOffset + i];
    std::memcpy(&counterSum, &bits, sizeof counterSum);
}

CRequest3CashState::CRequest3CashState(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kFreeResources, common::hubpacket::kBaseLength)
{
}

// As with the electronic report, only its data answer or a 302 ends it.
bool CRequest3CashState::onCode(int code, const unsigned char* packet, int length)
{
    return code == cashcmd::kAnswerDone ? false : CCashRequest::onCode(code, packet, length);
}

// Reads two words at kDataOffset and +4, then the shift number at 127. The minimum of 131 = 127 +
// 4 covers that last int32.
void CRequest3CashState::onData(const unsigned char* packet, int)
{
    caughtUp();
    stateWord1 = readInt32(packet, cashanswer::kDataOffset);
    stateWord2 = readInt32(packet, cashanswer::kDataOffset + 4);
    shiftNumber = readInt32(packet, cashanswer::kStateShiftNumberOffset);
}

// The factory and registration texts start as "00000", so an info request ended by a 301 alone
// still parses as the number 0.
CRequest3CashInfo::CRequest3CashInfo(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kCashInfo, common::hubpacket::kBaseLength)
{
    texts[cashanswer::kInfoFactoryIndex] = QStringLiteral("00000");
    texts[cashanswer::kInfoRegistrationIndex] = QStringLiteral("00000");
}

// A 301 ends it with success but, unlike finish(), without SetHandled. A data answer or a 302 goes
// to the base and ends it handled.
bool CRequest3CashInfo::onCode(int code, const unsigned char* packet, int length)
{
    if (code == cashcmd::kAnswerDone) {
        // Done, but the packet stays for the router (the receipt exchange).
        ok();
        SetDone(true);
        return true;
    }
    return CCashRequest::onCode(code, packet, length);
}

// Reads all seven texts from their offsets. kInfoMinLength 520 lies past the last offset, 519, so
// none of them comes back empty for lying beyond the end.
void CRequest3CashInfo::onData(const unsigned char* packet, int length)
{
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = answerText(packet, length, cashanswer::kInfoTextOffsets[i]);
}

CRequest3SerialNumber::CRequest3SerialNumber(IBuffer* buffer, const CashChannel& channel)
    : CCashRequest(buffer, channel, cashcmd::kSerialNumber, common::hubpacket::kBaseLength)
{
}

// Its own code stores the data and marks the request handled, but not done; a later 301 marks it
// done with success, without handled. A 301 arriving before any data answer also ends it, leaving
// serialNumber empty.
bool CRequest3SerialNumber::onCode(int code, const unsigned char* packet, int length)
{
    if (code == cashcmd::kSerialNumber) {
        // The data answer alone does not complete it; the 301 after it does.
        onData(packet, length);
        SetHandled(true);
        return true;
    }
    if (code == cashcmd::kAnswerDone) {
        ok();
        SetDone(true);
        return true;
    }
    return CCashRequest::onCode(code, packet, length);
}

// kSerialMinLength 320 is the offset plus one, so at least one byte of the text is present.
void CRequest3SerialNumber::onData(const unsigned char* packet, int length)
{
    serialNumber = answerText(packet, length, cashanswer::kSerialOffset);
}

// failures may be null; a failed start is then reported only in the result.
CRequest3ModuleRun::CRequest3ModuleRun(IBuffer* buffer, int moduleId, const QString& program, ModuleLauncher& launcher,
                                       WorkJournal* failures)
    : CRequest3Entity(buffer)
    , m_moduleId(moduleId)
    , m_program(program)
    , m_launcher(launcher)
    , m_failures(failures)
{
}

// Returns 1 once the launcher reports a start, and the request then stays open until OnAnswer sees
// the registration. On failure it records the error (when a journal is set), sets result 1, ends
// at once and returns 0.
int CRequest3ModuleRun::Send()
{
    if (m_launcher.Start(m_program))
        return 1;
    const QString failure = QStringLiteral("Не удалось запустить программу модуля ") + m_program;
    if (m_failures)
        m_failures->Record(kRecordError, failure);
    SetResult(1, failure);
    SetDone(true);
    return 0;
}

// Matches a header-sized packet whose source is m_moduleId and whose command is the hub's register
// command. It returns 1 for every packet, whether it matches or not.
int CRequest3ModuleRun::OnAnswer(const unsigned char* packet, int length)
{
    if (packet && length >= common::hubpacket::kHeaderWords && readInt32(packet, common::hubpacket::kSourceOffset) == m_moduleId
        && readInt32(packet, common::hubpacket::kCommandOffset) == common::hubcommand::kRegister) {
        SetResult(0, kRequestSucceeded);
        SetDone(true);
        SetHandled(false); // the router still registers the module
    }
    return 1;
}

} // namespace workstation
