#pragma once

#include "workstation/cash/framework/cashrequest.h"
#include "workstation/core/services/registerturn.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace workstation {

class ILogger;
class ModuleLauncher;
class ModuleSender;
class WorkJournal;

// Commands to the cash-register module and its answer codes.
namespace cashcmd {
inline constexpr int kSmenaOpen = 201;
inline constexpr int kReport = 203;
inline constexpr int kElReport = 217;
inline constexpr int kFreeResources = 222;
inline constexpr int kCashInfo = 223;
inline constexpr int kSerialNumber = 224;
inline constexpr int kAnswerDone = 301;
inline constexpr int kAnswerError = 302;
} // namespace cashcmd

// Where an answer's fields lie, and the shortest answer that holds them.
namespace cashanswer {
inline constexpr int kErrorTextOffset = 20;
inline constexpr int kDataOffset = 119;
inline constexpr int kStateShiftNumberOffset = 127;
inline constexpr int kStateMinLength = 131;
inline constexpr std::array<int, 7> kInfoTextOffsets{119, 219, 319, 369, 369, 469, 519};
inline constexpr int kInfoFactoryIndex = 2;
inline constexpr int kInfoRegistrationIndex = 3;
inline constexpr int kInfoMinLength = 520;
inline constexpr int kSerialOffset = 319;
inline constexpr int kSerialMinLength = 320;
inline constexpr int kCounterSumOffset = 2199;
inline constexpr int kCounterSumMinLength = 2207;
} // namespace cashanswer

// What every cash request needs: the hub to send through, the register's turn it
// waits for, and the journal for the answers it refuses.
struct CashChannel {
    ModuleSender& sender;
    RegisterTurn& turn;
    ILogger* logger = nullptr;
};

// Why the register is not a cash request's now (what it still owes the other side,
// or a request given up whose late answer a done could be); empty when it is.
QString registerBusy(const RegisterTurn& turn);

// A request to module 2 with its answer rules: answers from another module, or
// shorter than their fields, leave it as it is. It is not sent while receipts or
// the X report wait at the register (their done or refusal would end it), and it
// ends at once, refused with the reason, when it cannot be sent or the register goes.
class CCashRequest : public CRequest3Entity {
public:
    CCashRequest(IBuffer* buffer, const CashChannel& channel, int command, int length);
    int Send() override;
    int OnAnswer(const unsigned char* packet, int length) override;
    void SetDone(bool done) override;
    void ModulesChanged() override;
    void GiveUp() override;
    // It reached the register, which went before it answered: what the register did
    // with it is unknown (a Z report may be printed).
    bool RegisterWentWithIt() const { return m_registerWent; }
    // The register itself refused it (its 302), not this side before sending.
    bool RefusedByRegister() const { return m_refusedByRegister; }

protected:
    // The answer code's effect; false for a code this request does not know.
    virtual bool onCode(int code, const unsigned char* packet, int length);
    // The data answer (the request's own code) of at least its minimum length.
    virtual void onData(const unsigned char* packet, int length);
    virtual int minDataLength() const { return 0; }
    void ok() { SetResult(0, kRequestSucceeded); }
    void finish()
    {
        SetDone(true);
        SetHandled(true);
    }
    int command() const { return m_command; }
    // Its own data answer came: the register has answered all that went before.
    void caughtUp();

private:
    // Ends the request unanswered: the reason stands as the register's refusal would.
    void refuse(const QString& reason);

    CashChannel m_channel;
    int m_command;
    int m_length;
    bool m_shortAnswerTold = false;
    bool m_givenUp = false;
    bool m_registerWent = false;
    bool m_refusedByRegister = false;
    std::optional<RegisterTurn::Hold> m_atRegister; // sent and not yet ended
};

namespace cashrefusal {
inline const QString kNotSent = QStringLiteral("Запрос не передан кассе: модуль кассы не подключен");
inline const QString kRegisterGone = QStringLiteral("Модуль кассы отключился, не ответив на запрос");
// Given up after its tries: the register still holds it and may answer it later.
inline const QString kUnanswered = QStringLiteral("Касса не ответила на запрос: время ожидания истекло");
// A request that a done can end goes only once the register has caught up with
// its answers (RegisterTurn::Settled): a data request goes first (CRequest3CashState).
inline const QString kNotSettled = QStringLiteral("Касса не подтвердила, что ответила на прежние запросы: ее ответ "
                                                  "нельзя было бы отличить от ответа на них");
} // namespace cashrefusal

// 201: opens the shift on the register.
class CRequest3CashSmenaOpen : public CCashRequest {
public:
    CRequest3CashSmenaOpen(IBuffer* buffer, const CashChannel& channel);
};

// 203 with report kind 0: the Z report, which closes the shift.
class CRequest3CashSmenaClose : public CCashRequest {
public:
    static constexpr int kLength = 24;
    // The payload, the report kind, goes out as 0: the Z report.
    CRequest3CashSmenaClose(IBuffer* buffer, const CashChannel& channel);
};

// 217: the electronic report, with the register's counter sum.
class CRequest3ElReport : public CCashRequest {
public:
    CRequest3ElReport(IBuffer* buffer, const CashChannel& channel);
    double counterSum = 0;

protected:
    bool onCode(int code, const unsigned char* packet, int length) override;
    void onData(const unsigned char* packet, int length) override;
    int minDataLength() const override { return cashanswer::kCounterSumMinLength; }
};

// 222: the register's state with its shift number.
class CRequest3CashState : public CCashRequest {
public:
    CRequest3CashState(IBuffer* buffer, const CashChannel& channel);
    std::int32_t stateWord2 = 0;
    std::int32_t shiftNumber = 0;
    std::int32_t stateWord1 = 0;

protected:
    bool onCode(int code, const unsigned char* packet, int length) override;
    void onData(const unsigned char* packet, int length) override;
    int minDataLength() const override { return cashanswer::kStateMinLength; }
};

// 223: the register's numbers. A 301 alone completes it with "00000" for both.
class CRequest3CashInfo : public CCashRequest {
public:
    CRequest3CashInfo(IBuffer* buffer, const CashChannel& channel);
    std::array<QString, 7> texts;
    const QString& FactoryNumberText() const { return texts[cashanswer::kInfoFactoryIndex]; }
    const QString& RegistrationNumberText() const { return texts[cashanswer::kInfoRegistrationIndex]; }

protected:
    bool onCode(int code, const unsigned char* packet, int length) override;
    void onData(const unsigned char* packet, int length) override;
    int minDataLength() const override { return cashanswer::kInfoMinLength; }
};

// 224: the serial number; done only with the 301 after the data answer (or 302).
class CRequest3SerialNumber : public CCashRequest {
public:
    CRequest3SerialNumber(IBuffer* buffer, const CashChannel& channel);
    QString serialNumber;

protected:
    bool onCode(int code, const unsigned char* packet, int length) override;
    void onData(const unsigned char* packet, int length) override;
    int minDataLength() const override { return cashanswer::kSerialMinLength; }
};

// Starts a module program and waits for the module to register with the hub; the
// registration stays for the router to perform. A program that could not be
// started ends the wait at once with result 1: nothing would register.
class CRequest3ModuleRun : public CRequest3Entity {
public:
    // A program that cannot be started is journalled as an error.
    CRequest3ModuleRun(IBuffer* buffer, int moduleId, const QString& program, ModuleLauncher& launcher, WorkJournal* failures);
    int Send() override;
    int OnAnswer(const unsigned char* packet, int length) override;

private:
    int m_moduleId;
    QString m_program;
    ModuleLauncher& m_launcher;
    WorkJournal* m_failures;
};

// The text at `offset`, code page 1251, ending at its zero byte or the packet's end.
QString answerText(const unsigned char* packet, int length, int offset);

} // namespace workstation
