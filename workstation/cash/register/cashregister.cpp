/*
 * Register-side operations of the workstation: identifying the register, reading its numbers,
 * opening and closing the shift, and reading its shift number. Each operation builds a cash
 * request over a local buffer and runs it synchronously with CRun2Sync, which shows a countdown in
 * the window. Results come through GetResult and reach the operator through the shift-status text
 * and message boxes. Identification goes from CWorkcash through CCheckCashInDatabase to
 * CCashIDbySerial, which asks the register for its serial number and looks it up in the cash list
 * for this workplace. Requests that a done can end are preceded by catchUp.
 */
#include "workstation/cash/register/cashregister.h"

#include "platform/uiservice.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/framework/oldgeneration.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/progressticker.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/settings/workstationsettings.h"

namespace workstation {

namespace {

// Compared for exact equality with the info request's error text to choose the serial-number path
// in Init.
const QString kNotFiscalised = QStringLiteral("Контроллер ЭКЛЗ не обнаружен");
const QString kInfoResult = QStringLiteral("CWorkcash::Init: Результат выполнения запроса ИНФОРМАЦИЯ О ККМ: ");
const QString kSerialResult = QStringLiteral("CWorkcash::Init: Результат выполнения запроса СЕРИЙНЫЙ НОМЕР: ");

void registerErrorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(QStringLiteral("Ошибка!"), text, platform::MsgIcon::None, platform::MsgOk);
}

// The channel holds references into the context, so the context must outlive every request built
// from it.
CashChannel channelOf(const CashContext& context)
{
    return CashChannel{context.sender, context.turn, context.logger};
}

// Runs one data request and discards its result. What catchUp needs is the effect its data answer
// has on the turn through caughtUp.
template<typename Request>
void askForData(const CashContext& context, const QString& what)
{
    CBufferDovrant buffer(context.registry);
    Request request(&buffer, channelOf(context));
    CRun2Sync run(cashtries::kShort, context.ticks, &context.window);
    run.ShowCountdown(context.countdown, what);
    run.Run(request);
}

// Reads the counter (else the state) before a request a done can end: the register
// answers in order, so once such a data answer has come no done owed from before
// (the 301 after an identification's data, an answer sent twice) is left to end
// that request. A register that gives neither: the request after is refused as
// not caught up.
void catchUp(const CashContext& context, ILogger* log)
{
    // Each check is repeated because the request before it may already have settled the turn. The
    // state request goes out only when the counter request did not settle it.
    if (!context.turn.Settled())
        askForData<CRequest3ElReport>(context, QStringLiteral("показаний счетчика кассы"));
    if (!context.turn.Settled())
        askForData<CRequest3CashState>(context, QStringLiteral("номера смены кассы"));
    if (!context.turn.Settled() && log)
        log->Log(QStringLiteral("Касса не ответила ни на ЭЛЕКТРОННЫЙ ОТЧЕТ, ни на СВОБОДНЫЕ РЕСУРСЫ перед запросом к ней"));
}

} // namespace

// Parses base 10 and rejects empty text and any text not starting with a digit, so signs are
// refused. For example, "12 345" with removeBlanks gives 12345; without it, the inner blank makes
// toLongLong fail and the result is empty.
std::optional<long long> wholeNumber(QString text, bool removeBlanks)
{
    if (removeBlanks)
        text.remove(QLatin1Char(' '));
    bool ok = false;
    const long long value = text.toLongLong(&ok, 10);
    if (!ok || text.isEmpty() || !text.front().isDigit())
        return std::nullopt;
    return value;
}

// Stores the text so that Show can bring it back after a countdown has replaced it.
void ShiftStatusText::Set(const QString& text)
{
    m_text = text;
    Show();
    // "Произвести гашение" follows the shift's state.
    m_window.EnableCashMenus();
}

void ShiftStatusText::Show()
{
    m_window.SetStatusText(3, m_text);
}

// Writes the countdown into the same slot 3 without touching m_text.
void ShiftStatusText::Left(const QString& what, int seconds)
{
    m_window.SetStatusText(3, waitCountdownText(what, seconds));
}

// Returns 0 when no access interface is set; otherwise the interface's ID is returned as it comes.
int ICash::CanAccess()
{
    Log(QStringLiteral("ICash::CanAccess()"));
    if (!m_access) {
        Log(QStringLiteral("ICash::CanAccess: Интерфейс ICashAccess не задан"));
        Log(QStringLiteral("ICash::CanAccess: Выход с кодом 0"));
        return 0;
    }
    return m_access->GetCashID();
}

// m_ID starts as the given ID, and Init replaces it.
CWorkcash::CWorkcash(int cashId, ILogger* logger, ICashAccess* access, const CashContext& context, ShiftStatusText& status)
    : ICash(logger)
    , m_context(context)
    , m_status(status)
{
    m_ID = cashId;
    SetAccess(access);
}

// Puts the text between the status prefix and suffix, and shows the bare text in a box.
void CWorkcash::registerFailure(const QString& text)
{
    m_status.Set(shiftstatus::kUnknown + text + shiftstatus::kCheckRegister);
    registerErrorBox(m_context.ui, text);
}

// Sets m_ID and the register's factory and registration numbers. An m_ID of 0 afterwards means the
// register is unidentified: the database found nothing, or the numbers read back were not numbers.
// A failed run returns with m_ID as found and the numbers unchanged.
void CWorkcash::Init()
{
    Log(QStringLiteral("CWorkcash::Init"));
    // The register cannot be asked now: the one identified stays, as does what a
    // late answer it owes will be written under.
    if (const QString busy = registerBusy(m_context.turn); !busy.isEmpty()) {
        Log(QStringLiteral("CWorkcash::Init: ") + busy);
        registerErrorBox(m_context.ui, busy);
        return;
    }
    // IsCanUse runs the serial-number identification; a result of 0 ends Init with a status asking
    // for a restart.
    m_ID = IsCanUse();
    if (m_ID == 0) {
        m_status.Set(shiftstatus::kUnknown + QStringLiteral("Проверте ККМ и перезапустите Dovrant"));
        return;
    }
    // The info request can be ended by a 301, so the register is caught up first.
    catchUp(m_context, Logger());
    CBufferDovrant buffer(m_context.registry);
    CRequest3CashInfo info(&buffer, channelOf(m_context));
    CRun2Sync run(cashtries::kShort, m_context.ticks, &m_context.window);
    run.ShowCountdown(m_context.countdown, QStringLiteral("номеров кассы"));
    Log(QStringLiteral("CWorkcash::Init: Запуск запроса ИНФОРМАЦИЯ О ККМ"));
    // A non-zero Run result is treated as failure, and no result code is read.
    if (run.Run(info) != 0) {
        Log(QStringLiteral("CWorkcash::Init:Ошибка отправки запроса ИНФОРМАЦИЯ О ККМ"));
        return;
    }
    unsigned char code = 1;
    QString text;
    info.GetResult(code, text);
    if (code == 0) {
        // Both numbers are parsed with blanks removed: "00 012 345" gives 12345, and the "00000"
        // defaults give 0 when only a 301 came.
        const auto factory = wholeNumber(info.FactoryNumberText(), true);
        const auto registration = wholeNumber(info.RegistrationNumberText(), true);
        // These are copies, because the accessors return const references and remove changes its
        // string.
        QString factoryText = info.FactoryNumberText();
        QString registrationText = info.RegistrationNumberText();
        Log(kInfoResult + factoryText.remove(QLatin1Char(' ')) + QStringLiteral("   ")
            + registrationText.remove(QLatin1Char(' ')));
        if (!factory || !registration) {
            // Numbers that are not numbers cannot key the shift documents.
            Log(QStringLiteral("CWorkcash::Init: Заводской или регистрационный номер ККМ не является числом, "
                               "ККМ не определена"));
            m_ID = 0;
            return;
        }
        factoryNumber = int(*factory);
        registrationNumber = int(*registration);
        return;
    }
    // Any refusal except the not-fiscalised text goes to the operator. That text means there is no
    // registration number, so the serial number is asked for instead.
    if (text != kNotFiscalised) {
        Log(kInfoResult + text);
        registerFailure(text);
        return;
    }
    Log(QStringLiteral("CWorkcash::Init: Запрос ИНФОРМАЦИЯ О ККМ вернул ") + text
        + QStringLiteral(" ККМ не фискализирован. Следовательно рег номера нет, запрашиваем сер номер."));
    // Caught up again before the serial-number request, which a 301 can also end.
    catchUp(m_context, Logger());
    // Reuses the buffer and the run, so the same number of tries applies.
    CRequest3SerialNumber serial(&buffer, channelOf(m_context));
    Log(QStringLiteral("CWorkcash::Init: Запуск запроса СЕРИЙНЫЙ НОМЕР"));
    if (run.Run(serial) != 0) {
        Log(QStringLiteral("CWorkcash::Init:Ошибка отправки запроса СЕРИЙНЫЙ НОМЕР"));
        return;
    }
    serial.GetResult(code, text);
    if (code != 0) {
        Log(kSerialResult + text);
        registerFailure(text);
        return;
    }
    QString cleaned = serial.serialNumber;
    cleaned.remove(QLatin1Char(' '));
    Log(kSerialResult + cleaned);
    // Blanks were already removed above, so the parse does not remove them again.
    if (const auto factory = wholeNumber(cleaned, false)) {
        factoryNumber = int(*factory);
    } else {
        Log(QStringLiteral("CWorkcash::Init: Серийный номер ККМ не является числом, ККМ не определена"));
        m_ID = 0;
    }
}

int CWorkcash::IsCanUse()
{
    Log(QStringLiteral("CWorkcash::IsCanUse"));
    m_ID = CCheckCashInDatabase(m_context).IsCanUse();
    Log(QStringLiteral("CWorkcash::IsCanUse:m_ID = %1").arg(m_ID));
    return m_ID;
}

// Runs with the given tries and logs each stage from log; ran is logged only when it is set.
// Returns nullopt when Run fails, otherwise the result code with text filled. code starts at 1, so
// it stays a failure unless GetResult writes it.
std::optional<unsigned char> CWorkcash::runLogged(IRequest3& request, int tries, const RequestLog& log, QString& text)
{
    CRun2Sync run(tries, m_context.ticks, &m_context.window);
    run.ShowCountdown(m_context.countdown, log.what);
    Log(log.start);
    const int result = run.Run(request);
    if (!log.ran.isEmpty())
        Log(log.ran);
    if (result != 0) {
        Log(log.notRun);
        return std::nullopt;
    }
    unsigned char code = 1;
    request.GetResult(code, text);
    Log(log.answer + text);
    return code;
}

// Maps the run to shiftchange codes: no run gives kUnanswered; a refusal after the register went
// with the request gives kRegisterWent; the register's own 302 gives kRegisterRefused; a refusal
// on this side gives kRefused; success gives kDone with the done status.
int CWorkcash::changeShift(CCashRequest& request, int tries, const RequestLog& log, const QString& refused, const QString& done,
                           const QString& what)
{
    QString text;
    const std::optional<unsigned char> code = runLogged(request, tries, log, text);
    if (!code) {
        // The window was held for the whole wait: the operator learns the shift did
        // not change yet, and that the register may still do it.
        m_status.Set(refused + cashrefusal::kUnanswered);
        registerErrorBox(m_context.ui,
                         cashrefusal::kUnanswered
                             + QStringLiteral(".\n\nКасса может еще %1 и ответить позже: когда она "
                                              "ответит, Dovrant запишет это в базу и сообщит.")
                                   .arg(what));
        return shiftchange::kUnanswered;
    }
    // RegisterWentWithIt is checked before RefusedByRegister, so a request lost with the register
    // gets the warning that the shift may have changed anyway.
    if (*code != 0) {
        m_status.Set(refused + text);
        if (request.RegisterWentWithIt()) {
            registerErrorBox(m_context.ui,
                             text
                                 + QStringLiteral(".\n\nКасса могла %1 до отключения: "
                                                  "проверьте чековую ленту кассы. Прежде чем повторить, "
                                                  "Dovrant спросит кассу или вас.")
                                       .arg(what));
            return shiftchange::kRegisterWent;
        }
        registerErrorBox(m_context.ui, text);
        return request.RefusedByRegister() ? shiftchange::kRegisterRefused : shiftchange::kRefused;
    }
    m_status.Set(done);
    return shiftchange::kDone;
}

// ran is left empty, so nothing is logged right after the run.
int CWorkcash::SmenaOpen()
{
    Log(QStringLiteral("CWorkcash::SmenaOpen"));
    CBufferDovrant buffer(m_context.registry);
    CRequest3CashSmenaOpen request(&buffer, channelOf(m_context));
    return changeShift(request, cashtries::kSmenaOpen,
                       {.what = QStringLiteral("ответа кассы на открытие смены"),
                        .start = QStringLiteral("CWorkcash::SmenaOpen: Запуск команды ОТКРЫТЬ СМЕНУ"),
                        .notRun = QStringLiteral("CWorkcash::SmenaOpen: Ошибка выполнения запроса ОТКРЫТЬ СМЕНУ"),
                        .answer = QStringLiteral("CWorkcash::SmenaOpen: Результат выполнения запроса ОТКРЫТЬ СМЕНУ: ")},
                       QStringLiteral("Смена НЕ ОТКРЫТА: "), shiftstatus::kOpen, QStringLiteral("открыть смену"));
}

int CWorkcash::SmenaClose()
{
    Log(QStringLiteral("CWorkcash::SmenaClose"));
    CBufferDovrant buffer(m_context.registry);
    CRequest3CashSmenaClose request(&buffer, channelOf(m_context));
    return changeShift(request, cashtries::kSmenaClose,
                       {.what = QStringLiteral("ответа кассы на Z-отчет"),
                        .start = QStringLiteral("CWorkcash::SmenaClose: Запуск команды ЗАКРЫТЬ СМЕНУ"),
                        .ran = QStringLiteral("CWorkcash::SmenaClose: Пуск..."),
                        .notRun = QStringLiteral("CWorkcash::SmenaClose: Ошибка выполнения запроса ЗАКРЫТЬ СМЕНУ"),
                        .answer = QStringLiteral("CWorkcash::SmenaClose: Результат выполнения запроса ЗАКРЫТЬ СМЕНУ: ")},
                       QStringLiteral("Смена НЕ ЗАКРЫТА: "), shiftstatus::kClosed,
                       QStringLiteral("напечатать Z-отчет и закрыть смену"));
}

// Writes shiftNumber and returns 0 only on success. It returns 1 when the run failed (no box) or
// when the register refused (status text and box).
int CWorkcash::GetSmenaNumberKKM(int& shiftNumber)
{
    Log(QStringLiteral("CWorkcash::GetSmenaNumberFromKKM"));
    CBufferDovrant buffer(m_context.registry);
    CRequest3CashState request(&buffer, channelOf(m_context));
    QString text;
    const std::optional<unsigned char> code
        = runLogged(request, cashtries::kShort,
                    {.what = QStringLiteral("ответа кассы о номере ее смены"),
                     .start = QStringLiteral("CWorkcash::GetSmenaNumberKKM: Запуск запроса СВОБОДНЫЕ РЕСУРСЫ"),
                     .notRun = QStringLiteral("CWorkcash::GetSmenaNumberKKM: Ошибка выполнения запроса СВОБОДНЫЕ РЕСУРСЫ"),
                     .answer = QStringLiteral("CWorkcash::GetSmenaNumberKKM: Результат выполнения запроса СВОБОДНЫЕ РЕСУРСЫ: ")},
                    text);
    if (!code)
        return 1;
    if (*code != 0) {
        registerFailure(text);
        return 1;
    }
    shiftNumber = request.shiftNumber;
    return 0;
}

// The same database lookup as CWorkcash::IsCanUse, without its logging.
int CCashAccess::GetCashID()
{
    return CCheckCashInDatabase(m_context).IsCanUse();
}

// A fresh query on the context's connection, living only for this lookup.
int CCheckCashInDatabase::IsCanUse()
{
    if (m_context.logger)
        m_context.logger->Log(QStringLiteral("CCheckCashInDatabase::IsCanUse()"));
    DbQuery query(&m_context.connection);
    return CCashIDbySerial(&query, m_context).GetID();
}

CCashIDbySerial::CCashIDbySerial(DbQuery* query, const CashContext& context)
    : CDBHelperEntity(query, context.logger)
    , m_context(context)
{
}

// Returns the cash-list ID for the register's serial number, or 0 when the serial is not a number
// or no row is found. Database errors are copied into this helper's own error.
int CCashIDbySerial::GetID()
{
    Log(QStringLiteral("CCashIDbySerial::GetID"));
    // The old-generation queue lives for the whole lookup, so the registry has it as its queue
    // while the serial-number request runs.
    CIOWinZelk io(m_context.registry, m_context.sender);
    CRequestIOWinZelk oldRequest(io, cashcmd::kSerialNumber);
    CAnswerIOWinZelk2CashInfo oldAnswer(io);
    CCashInfo info(oldRequest, oldAnswer);

    catchUp(m_context, m_context.logger);
    CBufferDovrant buffer(m_context.registry);
    CRequest3SerialNumber request(&buffer, channelOf(m_context));
    CRun2Sync run(cashtries::kIdentification, m_context.ticks, &m_context.window);
    run.ShowCountdown(m_context.countdown, QStringLiteral("серийного номера кассы"));
    Log(QStringLiteral("Run2Sync Request=CASH_CMD_SERIAL_NUMBER"));
    const int result = run.Run(request);
    Log(QStringLiteral("Получили ответ:"));
    // The timeout box does not end the method; the serial text read below decides whether a lookup
    // is made.
    if (result != 0) {
        Log(QStringLiteral("CCashIDbySerial::GetID: Серийный номер кассы не получен. Выход по тайм-ауту"));
        m_context.ui.messageBox(QStringLiteral("Ошибка"), QStringLiteral("Проверте ККМ. Перезапустите программу"),
                                platform::MsgIcon::Error, platform::MsgOk);
    }
    Log(QStringLiteral("Получили:"));
    Log(request.serialNumber);
    Log(QStringLiteral("Преоброзовали:"));
    const auto serial = wholeNumber(request.serialNumber, false);
    if (!serial) {
        // Nothing to look up: the register stays unidentified.
        Log(QStringLiteral("CCashIDbySerial::GetID: Серийный номер кассы \"") + request.serialNumber
            + QStringLiteral("\" не является числом, ККМ не определена"));
        return 0;
    }
    // Rebuilt from the parsed value, which drops leading zeros: "000123" is looked up as "123".
    info.serialNumber = QString::number(*serial);
    Log(info.serialNumber);
    // A helper with no logger, sharing this query; its errors come back through ErrorCode.
    CCashEntityDatabase helperCash(m_query, m_context);
    Log(QStringLiteral("Запрос ID = helperCash.LoadIDBySerial"));
    const int id = helperCash.LoadIDBySerial(info);
    if (helperCash.ErrorCode() != 0) {
        Log(helperCash.ErrorText());
        SetError(helperCash.ErrorText(), helperCash.ErrorCode(), helperCash.SecondText());
    }
    Log(QStringLiteral("Получили кассы по SN=%1 -> ID=%2").arg(info.serialNumber).arg(id));
    return id;
}

CCashEntityDatabase::CCashEntityDatabase(DbQuery* query, const CashContext& context)
    : CDBHelperEntity(query, nullptr)
    , m_context(context)
{
}

// Clears the error, then selects the cash with this factory number, status 0 and this workplace's
// department and number. It returns 0 with an error set when the query fails or finds no row, and
// otherwise id_cash from the first row.
int CCashEntityDatabase::LoadIDBySerial(const CCashInfo& command)
{
    ClearError();
    const WorkstationSettings& s = m_context.settings.Settings();
    // The serial is escaped through the connection before it goes inside the quoted SQL literal.
    const QString sql = QStringLiteral("SELECT id_cash FROM winzelk.cashlist WHERE factory_number='%1' and status=0 "
                                       "and WP_DEPART=%2 and WP_NUMBER=%3")
                            .arg(m_context.connection.escapeString(command.serialNumber), QString::number(s.workPlaceDepart),
                                 QString::number(s.workPlaceNumber));
    if (DbExecSQL(m_query, sql, 1, 1) != 0) {
        SetError(QStringLiteral("Ошибка получения идентификатора ККМ") + DbLastError(m_query), 1, QStringLiteral("Ошибка"));
        return 0;
    }
    if (m_query->isEmpty()) {
        SetError(QStringLiteral("Не найдена установленная ККМ в списке разрешенных"), 1, QStringLiteral("Ошибка"));
        return 0;
    }
    m_query->first();
    return DbGetInt(m_query, QStringLiteral("id_cash"));
}

} // namespace workstation
