/*
 * Runs the cash start-up. It always builds the registry buffer. When the register is used, it
 * launches the module program and waits for it with a countdown. On success it initialises the
 * register, then the shift data, then calls the follow-up callback if one is set.
 */
#include "workstation/cash/shift/initdovrant.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/cash/shift/worksmena.h"

namespace workstation {

CInitDovrant::CInitDovrant(ILogger* logger, const CashContext& context, ICash& cash, CWorksmena& shift)
    : CLogBase(logger)
    , m_context(context)
    , m_cash(cash)
    , m_shift(shift)
{
}

int CInitDovrant::CashId() const
{
    return m_cash.m_ID;
}

void CInitDovrant::Init(bool useCash)
{
    Log(QStringLiteral("CInitDovrant::Init: Инициализация приложения Dovrant"));
    CBufferDovrant buffer(m_context.registry);
    if (!useCash)
        return;
    CRequest3ModuleRun run(&buffer, common::hubmodule::kCash, kCashModuleProgram, m_context.launcher, &m_context.journal);
    CRun2Sync wait(cashtries::kModuleRun, m_context.ticks, &m_context.window);
    wait.ShowCountdown(m_context.countdown, QStringLiteral("запуска модуля кассы"));
    Log(QStringLiteral("CInitDovrant::Init: Запуск модуля КАССА"));
    // Starts as failure, so only a run that the wait completes can clear it through GetResult.
    unsigned char code = 1;
    QString text;
    if (wait.Run(run) == 0)
        run.GetResult(code, text);
    if (code != 0) { // timed out, or the program could not be started at all
        Log(QStringLiteral("CInitDovrant::Init: Ошибка при запуске модуля КАССА"));
        return;
    }
    Log(QStringLiteral("CInitDovrant::Init: ККМ данных смены"));
    // The register comes before the shift data, and the callback runs only after both.
    m_cash.Init();
    Log(QStringLiteral("CInitDovrant::Init: Инициализация данных смены"));
    m_shift.Init();
    if (m_shiftInitialised)
        m_shiftInitialised();
}

} // namespace workstation
