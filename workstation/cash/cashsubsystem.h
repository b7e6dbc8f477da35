#pragma once

#include "platform/clock.h"
#include "workstation/cash/encashment/encashmentdatabase.h"
#include "workstation/cash/framework/cashcontext.h"
#include "workstation/cash/framework/cashexchange.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/initdovrant.h"
#include "workstation/cash/shift/lateshiftanswers.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/cash/workplace/shiftactions.h"
#include "workstation/cash/workplace/workplacerecord.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/ports/paymentcashport.h"
#include "workstation/core/ports/workplacecashport.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/shiftchoice/othershiftchoice.h"

#include <memory>

namespace workstation {

// What the cash subsystem asks of windows and of subsystems still to come; each
// left empty gets its null object.
struct CashHooks {
    std::unique_ptr<BeginRemainsPrompt> beginRemains;
    std::unique_ptr<ShiftCloseResults> closeResults;
    std::unique_ptr<CashMenuHooks> menu;
    std::unique_ptr<EncashmentEntryDialog> encashmentDialog;
    std::unique_ptr<WaitTicks> ticks; // one-second event-loop ticks by default
};

// Every program-wide object of the cash subsystem, built in one place in this
// order and destroyed in reverse: logger, access objects, the register, the shift
// strategies, the shift controller, the start-up object. It serves the core's cash
// ports (start-up, hub, workplace record) and what the payments and the workplace
// dialog take of it.
class CashSubsystem : public PaymentCashPort, public WorkplaceCashPort {
public:
    CashSubsystem(const CoreServices& core, CashHooks hooks);
    CashSubsystem(const CashSubsystem&) = delete;
    CashSubsystem& operator=(const CashSubsystem&) = delete;

    CashExchange& Exchange() { return m_exchange; }
    CInitDovrant& Startup() { return m_initDovrant; }
    WorkplaceRecord& Record() { return m_record; }
    CWorkcash& Cash() { return m_workcash; }
    CWorksmena& Shift() { return m_worksmena; }
    ShiftActions& Actions() { return m_actions; }
    ILogger& Logger() { return m_logger; }
    // For shift objects made for one report (the report window's own shifts).
    const CashContext& Context() const { return m_context; }
    // The computer's clock (the core's).
    const platform::Clock& LocalClock() const { return *m_clock; }
    ShiftStatusText& Status() { return m_status; }
    // The program's report text, which the operator report writes.
    ReportText& Report() { return *m_reportText; }
    OtherShiftChoice& OtherShift() { return *m_otherShift; }

    // PaymentCashPort
    const OperInfo& Oper() const override { return m_record.Info(); }
    int ShiftNumber() const override { return m_worksmena.Smena().SMENA_NUMBER; }
    int CheckOpenSmena() override;
    void CanAccess() override { m_workcash.CanAccess(); }
    RegisterIdentity Register() const override
    {
        return {m_workcash.m_ID, m_workcash.factoryNumber, m_workcash.registrationNumber};
    }

    // WorkplaceCashPort
    int CheckOpenSmenaAt(int depart, int number) override { return m_record.CheckOpenSmena(m_workcash.m_ID, depart, number); }
    bool ReadOperInfo() override { return m_record.ReadOperInfo(); }
    void OpenShift() override { m_actions.MOpenClick(); }
    void Trace(const QString& text) override { m_logger.Log(text); }

private:
    // Shared with the receipt exchange; held here so that it outlives every object
    // below that follows it and forgets itself at its end (the late answers).
    const std::shared_ptr<RegisterTurn> m_turn;
    CashHooks m_hooks;
    std::shared_ptr<ReportText> m_reportText;
    std::shared_ptr<OtherShiftChoice> m_otherShift;
    const std::shared_ptr<const platform::Clock> m_clock;
    CashExchange m_exchange;
    CLoggerWinZelk m_logger;
    ShiftStatusText m_status; // before the context, which counts the waits down in it
    CashContext m_context;
    WorkplaceRecord m_record;
    CCashAccess m_access;
    CCashAccess2 m_access2;
    CWorkcash m_workcash;
    CWorksmena* m_shiftForResults = nullptr;
    CWorksmenaInit m_smenaInit;
    CWorksmenaOpen m_smenaOpen;
    CWorksmenaOpen2 m_smenaOpen2;
    CWorksmenaOpen3 m_smenaOpen3;
    CWorksmenaClose m_smenaClose;
    CWorksmenaClose2 m_smenaClose2;
    CWorksmenaClose3 m_smenaClose3;
    CWorksmena m_worksmena;
    CInitDovrant m_initDovrant;
    ShiftActions m_actions;
    LateShiftAnswers m_lateAnswers;
};

} // namespace workstation
