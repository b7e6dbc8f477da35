#include "workstation/cash/shift/worksmena.h"

#include "common/hubframe/modulepacket.h"
#include "platform/uiservice.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/cash/register/cashregister.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/registerturn.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"

#include <QScopeGuard>

#include <limits>

namespace workstation {

namespace {

const QString kMainWindowTitle = QStringLiteral("WinZelk Телефонно-телеграфный пункт");
const QString kOpenRowSql = QStringLiteral("SELECT * FROM winzelk.report_mc12 WHERE cash_id=%1 and depart=%2 and "
                                           "number=%3 and restend_mrv is null and restend_agents is null");
const QString kClosedRowsSql
    = QStringLiteral("SELECT * FROM winzelk.report_mc12 WHERE cash_id=%1 and depart=%2 and number=%3 and restend_mrv is not null "
                     "and restend_agents is not null ORDER BY mc12_id");
const QString kLastShiftNumberSql = QStringLiteral(
    "SELECT MAX(smena_number) as last_number FROM winzelk.report_mc12 WHERE cash_id=%1 and depart=%2 and number=%3");
const QString kCarryOverSql = QStringLiteral(
    "INSERT INTO winzelk.report_mc12(mc12_date,cash_id, depart, number, smena_date, restbgn_mrv, restbgn_agents, "
    "EXT_ID, smena_number, oper_id, oper_name) VALUES(NOW(),%1, %2, %3, '%4', %5 , %6, 0, %7, %8, '%9') ");
const QString kManualRemainsSql = QStringLiteral(
    "INSERT INTO winzelk.report_mc12(mc12_date, cash_id, depart, number, smena_date, restbgn_mrv, restbgn_agents, "
    "EXT_ID, smena_number, oper_id, oper_name) VALUES(NOW(),%1, %2, %3, '%4', %5 , %6, 0, %7, %8, '%9') ");
const QString kInsertKm6Sql = QStringLiteral(
    "INSERT INTO winzelk.report_km6(oper,cash_registr,cash_factory,cash_id,smena_date,smena_number,time_begin,"
    "time_end,depart,number,counter_sum_begin,counter_sum_end) VALUES('%1',%2,%3,%4,'%5',%6, NOW(),NOW(),%7, %8, "
    "%9,%10) ");
const QString kUpdateKm6Sql = QStringLiteral("UPDATE winzelk.report_km6 SET time_end = NOW(),counter_sum_end = %1 "
                                             "WHERE cash_id =%2 and depart=%3 and number=%4 and smena_number =%5");
// Who numbered the shift stays with its row: a restart must not take a shift the
// database numbered for one the register did.
const QString kNumberingSql
    = QStringLiteral("UPDATE winzelk.report_mc12 SET numbered_by_kkm=%1 WHERE cash_id=%2 and depart=%3 "
                     "and number=%4 and smena_number=%5 and restend_mrv is null and restend_agents is null");
const QString kOpenShiftRowSql
    = QStringLiteral("SELECT * FROM winzelk.report_mc12 WHERE cash_id=%1 and depart=%2 and number=%3 and "
                     "smena_number=%4 and restend_mrv is null and restend_agents is null ORDER BY mc12_id DESC LIMIT 1");
// A Z in doubt kept with its shift, whether the row is open still or closed by then.
const QString kDoubtSql = QStringLiteral("UPDATE winzelk.report_mc12 SET z_in_doubt=%1 WHERE cash_id=%2 and depart=%3 and "
                                         "number=%4 and smena_number=%5");
// Cleared once the outcome is in the database: a printed Z's row must be closed by
// then, else the doubt stays and the Z is recorded at its next settlement.
const QString kClearDoubtSql = QStringLiteral("UPDATE winzelk.report_mc12 SET z_in_doubt=NULL WHERE cash_id=%1 and depart=%2 and "
                                              "number=%3 and smena_number=%4%5");
const QString kOpenDoubtSql = QStringLiteral("SELECT smena_number, z_in_doubt FROM winzelk.report_mc12 WHERE cash_id=%1 and "
                                             "depart=%2 and number=%3 and z_in_doubt is not null and restend_mrv is null and "
                                             "restend_agents is null ORDER BY mc12_id DESC LIMIT 1");
const QString kRowDoubtSql
    = QStringLiteral("SELECT mc12_id FROM winzelk.report_mc12 WHERE depart=%1 and number=%2 and "
                     "z_in_doubt is not null and restend_mrv is null and restend_agents is null%3 LIMIT 1");
const QString kKm6RowSql = QStringLiteral("SELECT smena_number FROM winzelk.report_km6 WHERE cash_id =%1 and depart=%2 and "
                                          "number=%3 and smena_number =%4");
QString money(double value)
{
    return QString::asprintf("%f", value);
}
// What a shift change's result leaves in doubt. An unanswered one stays as its
// late answer (or the register's going) left it meanwhile.
void settle(std::optional<InDoubt>& doubt, int result)
{
    if (result == shiftchange::kDone || result == shiftchange::kRefused || result == shiftchange::kRegisterRefused)
        doubt.reset();
    else if (result == shiftchange::kRegisterWent)
        doubt = InDoubt::Unknown;
}

QString dayText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

// What the open shift's own row keeps: how it was numbered (not known for a row
// from before the numbering was kept, or when it cannot be read) and its day.
struct OpenRow {
    ShiftNumbering numbering = ShiftNumbering::Unknown;
    QDate day;
};
OpenRow readOpenRow(DbConnection* connection, int cashId, int depart, int number, int shiftNumber)
{
    OpenRow row;
    DbQuery query(connection);
    if (DbExecSQL(&query, kOpenShiftRowSql.arg(cashId).arg(depart).arg(number).arg(shiftNumber), 1, 1) != 0 || query.isEmpty())
        return row;
    query.first();
    row.day = QDate::fromString(DbGetString(&query, QStringLiteral("smena_date")).left(10), Qt::ISODate);
    // A database not yet given the column has no field of that name.
    const int numbered = query.fieldIndex(QStringLiteral("numbered_by_kkm"));
    if (numbered >= 0 && !query.isNull(numbered))
        row.numbering
            = DbGetInt(&query, QStringLiteral("numbered_by_kkm")) == 1 ? ShiftNumbering::Register : ShiftNumbering::Database;
    return row;
}

void errorBox(platform::UiService& ui, const QString& text)
{
    ui.messageBox(QStringLiteral("Ошибка!"), text, platform::MsgIcon::None, platform::MsgOk);
}

QString identity(const void* object)
{
    return QString::number(reinterpret_cast<quintptr>(object), 16);
}

} // namespace

ElReport runElReport(const CashContext& context)
{
    CBufferDovrant buffer(context.registry);
    CRequest3ElReport request(&buffer, CashChannel{context.sender, context.turn, context.logger});
    CRun2Sync run(cashtries::kShort, context.ticks, &context.window);
    run.ShowCountdown(context.countdown, QStringLiteral("показаний счетчика кассы"));
    ElReport report;
    report.run = run.Run(request);
    request.GetResult(report.code, report.text);
    report.sum = request.counterSum;
    return report;
}

CWorksmena::CWorksmena(ISmenaInit* init, ISmenaOpen* open, ISmenaClose* close, ICash* cash, ILogger* logger)
    : CLogBase(logger)
    , m_init(init)
    , m_open(open)
    , m_close(close)
{
    m_smena.cash = cash;
    for (CInjectSmena* strategy :
         {static_cast<CInjectSmena*>(init), static_cast<CInjectSmena*>(open), static_cast<CInjectSmena*>(close)}) {
        if (strategy)
            strategy->SetSmena(&m_smena);
    }
}

CWorksmenaManagerDatabase& CWorksmena::ResetFigures()
{
    m_figures = std::make_unique<CWorksmenaManagerDatabase>(Logger(), m_smena.m_theConn, m_smena);
    return *m_figures;
}

int ISmena::CashId() const
{
    return cash ? cash->m_ID : 0;
}

int CWorksmena::CashId() const
{
    return m_smena.CashId();
}

void CWorksmena::Init()
{
    Log(QStringLiteral("CWorksmena::Init()"));
    if (!m_init) {
        Log(QStringLiteral("CWorksmena::Init: Интерфейс ISmenaInit не задан"));
        return;
    }
    m_init->Init();
    ResetFigures();
    if (m_smena.cash) {
        Log(QStringLiteral("CWorksmena::Init: Инициализация интерфейса ICash"));
        m_smena.cash->CanAccess();
        m_figures->LoadCashData();
    } else {
        Log(QStringLiteral("CWorksmena::Init: Интерфейс ICash не указан"));
    }
}

int CWorksmena::SmenaOpen()
{
    Log(QStringLiteral("CWorksmena::SmenaOpen"));
    ResetFigures();
    return m_open->Open(m_smena.SMENA_DATE, m_smena.SMENA_NUMBER, m_smena.DEPART, m_smena.NUMBER, m_smena.OPER, m_smena.OPER_ID);
}

void CWorksmena::SmenaClose()
{
    Log(QStringLiteral("CWorksmena::SmenaClose"));
    if (m_close)
        m_close->Close();
    else
        Log(QStringLiteral("CWorksmena: Не задан инетрфейс ISmenaClose "));
}

CWorksmenaInit::CWorksmenaInit(ILogger* logger, WorkplaceRecord& record, const CashContext& context)
    : CLogBase(logger)
    , m_record(record)
    , m_context(context)
{
}

int CWorksmenaInit::Init()
{
    Log(QStringLiteral("CWorksmenaInit::Init"));
    if (!m_theSmena) {
        Log(QStringLiteral("CWorksmenaInit::Init:Указатель на объект m_theSmena не указан"));
        Log(QStringLiteral("CWorksmenaInit::Init:Выход с кодом 0"));
        return 0;
    }
    const OperInfo& info = m_record.Info();
    const WorkstationSettings& s = m_context.settings.Settings();
    // "no_date" and impossible days leave no date at all.
    m_theSmena->SMENA_DATE = QDate::fromString(info.operD, QStringLiteral("yyyyMMdd"));
    Log(QStringLiteral("CWorksmenaInit::Init:SMENA_DATE=") + m_theSmena->SMENA_DATE.toString(QStringLiteral("dd.MM.yyyy")));
    m_theSmena->m_theConn = &m_context.connection;
    Log(QStringLiteral("CWorksmenaInit::Init:m_theSmena->m_theConn=") + identity(m_theSmena->m_theConn));
    m_theSmena->DEPART = s.workPlaceDepart;
    Log(QStringLiteral("CWorksmenaInit::Init:DEPART=%1").arg(m_theSmena->DEPART));
    m_theSmena->NUMBER = s.workPlaceNumber;
    Log(QStringLiteral("CWorksmenaInit::Init:NUMBER=%1").arg(m_theSmena->NUMBER));
    m_theSmena->OPER = info.operName;
    Log(QStringLiteral("CWorksmenaInit::Init:OPER=") + m_theSmena->OPER);
    m_theSmena->OPER_ID = info.operId;
    Log(QStringLiteral("CWorksmenaInit::Init:OPER_ID=%1").arg(m_theSmena->OPER_ID));
    const int cashId = m_theSmena->cash ? m_theSmena->cash->m_ID : 0;
    const bool open = m_record.CheckOpenSmena(cashId, m_theSmena->DEPART, m_theSmena->NUMBER) == 1;
    m_theSmena->SMENA_NUMBER = open ? m_record.Info().smenaNumber : 0;
    m_theSmena->numbering = ShiftNumbering::Unknown;
    if (open) {
        const OpenRow row
            = readOpenRow(m_theSmena->m_theConn, cashId, m_theSmena->DEPART, m_theSmena->NUMBER, m_theSmena->SMENA_NUMBER);
        m_theSmena->numbering = row.numbering;
        // The open shift's day is the one its row keeps: the operator's day read from a
        // stored time moves with the office's offset, and the row would not be found by it.
        if (row.day.isValid() && row.day != m_theSmena->SMENA_DATE) {
            m_theSmena->SMENA_DATE = row.day;
            Log(QStringLiteral("CWorksmenaInit::Init:SMENA_DATE=") + row.day.toString(QStringLiteral("dd.MM.yyyy"))
                + QStringLiteral(" (день открытой смены)"));
        }
    }
    Log(QStringLiteral("CWorksmenaInit::Init:SMENA_NUMBER=%1").arg(m_theSmena->SMENA_NUMBER));
    return 1;
}

int CWorksmenaOpen::Open(const QDate&, int, int, int, const QString&, int)
{
    Log(QStringLiteral("CWorksmenaOpen::Open"));
    return m_theSmena->cash->SmenaOpen();
}

CWorksmenaOpen2::CWorksmenaOpen2(ILogger* logger, const CashContext& context, BeginRemainsPrompt& remains)
    : CWorksmenaOpen(logger)
    , m_context(context)
    , m_query(&context.connection)
    , m_remains(remains)
{
}

int CWorksmenaOpen2::Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId)
{
    m_query.setConnection(m_theSmena->m_theConn);
    const ICash& cash = *m_theSmena->cash;
    // Numbered by the register unless it cannot say (newShiftNumber).
    const ShiftNumbering byRegister = ShiftNumbering::Register;
    OpeningAsked asked{date,      depart, number, oper, operId, 0, 0, cash.m_ID, cash.registrationNumber, cash.factoryNumber,
                       byRegister};
    if (!newShiftNumber(asked) || !readyToOpen(asked))
        return 1;
    // The register went with the last opening: it may have opened the shift.
    const bool askedOperator = m_doubt == InDoubt::Unknown;
    const bool openOnRegister = askedOperator && openOnRegisterSaysOperator();
    m_doubt.reset();
    m_asked = asked;
    if (!openOnRegister) {
        // Awaited from the send on: a late answer may come while the box that says
        // the wait ran out is still open, and it is what finishes the opening then.
        m_doubt = InDoubt::Awaited;
        const int result = CWorksmenaOpen::Open(date, shiftNumber, depart, number, oper, operId);
        settle(m_doubt, result);
        // The register may refuse because its shift is open already (the program ended
        // after sending the opening): the operator, not asked yet, says so.
        const bool openAlready = result == shiftchange::kRegisterRefused && !askedOperator && refusedAsOpenSaysOperator();
        if (result != 0 && !openAlready) {
            Log(QStringLiteral("CWorksmenaOpen2::Open: Ошибка при открытии рабочей смены"));
            return result;
        }
    }
    return opened(asked);
}

int CWorksmenaOpen2::opened(const OpeningAsked& asked)
{
    Log(QStringLiteral("CWorksmenaOpen2::Open"));
    const int cashId = asked.cashId;
    int found = 0;
    if (CheckSmenaOpen(cashId, asked.depart, asked.number, found) != 0) {
        m_theSmena->SMENA_NUMBER = found;
        m_theSmena->numbering = readOpenRow(m_theSmena->m_theConn, cashId, asked.depart, asked.number, found).numbering;
        Log(QStringLiteral("TransfRestbgn: Смена по базе уже открыта."));
        return 1;
    }
    m_theSmena->SMENA_NUMBER = asked.shiftNumber;
    m_theSmena->numbering = asked.numbering;
    Log(QStringLiteral("CWorksmenaOpen2::Open:SMENA_NUMBER=%1").arg(m_theSmena->SMENA_NUMBER));
    if (TransfRestbgn(cashId, asked.depart, asked.number, asked.date, asked.shiftNumber, asked.operId, asked.oper) < 0) {
        // Without its row the shift has no MC-12 reference: the opening did not succeed.
        const QString text = QStringLiteral("Строка смены в report_mc12 не записана");
        m_context.journal.Record(kRecordError, QStringLiteral("CWorksmenaOpen2::Open: ") + text);
        errorBox(m_context.ui, text);
        return -1;
    }
    // Written apart from the row: a database not yet given the column still opens
    // the shift, whose numbering then reads as not known (the Z asks the operator).
    DbQuery numbering(m_query.connection());
    if (DbExecSQL(&numbering,
                  kNumberingSql.arg(asked.numbering == ShiftNumbering::Register ? 1 : 0)
                      .arg(cashId)
                      .arg(asked.depart)
                      .arg(asked.number)
                      .arg(asked.shiftNumber),
                  0, 1)
        != 0)
        m_context.journal.Record(kRecordError,
                                 QStringLiteral("CWorksmenaOpen2::Open: нумерация смены %1 не записана: %2")
                                     .arg(asked.shiftNumber)
                                     .arg(DbLastError(&numbering)));
    return 0;
}

bool CWorksmenaOpen2::openOnRegisterSaysOperator()
{
    const auto answer = m_context.ui.messageBox(
        kMainWindowTitle,
        QStringLiteral("Модуль кассы отключился, не ответив на прошлое открытие смены: касса могла открыть смену.\n\n"
                       "Проверьте чековую ленту кассы. Открыть смену на кассе?\n\nДа: касса откроет смену. Нет: "
                       "смена на кассе уже открыта, она будет открыта только в базе."),
        platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo);
    const bool open = answer != platform::MsgYes;
    m_context.journal.Record(kRecordMessage,
                             open ? QStringLiteral("Смена открыта на кассе до ее отключения (со слов "
                                                   "оператора): открывается только в базе")
                                  : QStringLiteral("Смена не открыта на кассе до ее отключения (со слов "
                                                   "оператора): касса открывает смену"));
    return open;
}

bool CWorksmenaOpen2::refusedAsOpenSaysOperator()
{
    const auto answer = m_context.ui.messageBox(
        kMainWindowTitle,
        QStringLiteral("Касса отказала в открытии смены. Если смена на кассе уже открыта (например, программа была "
                       "завершена после запроса на открытие), ее можно открыть только в базе.\n\nСмена на кассе "
                       "открыта? Посмотрите чековую ленту.\n\nДа: открыть смену только в базе. Нет: смена не "
                       "открывается."),
        platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo);
    const bool open = answer == platform::MsgYes;
    m_context.journal.Record(kRecordMessage,
                             open ? QStringLiteral("Касса отказала в открытии смены, смена на кассе уже "
                                                   "открыта (со слов оператора): открывается только в базе")
                                  : QStringLiteral("Касса отказала в открытии смены: смена не открыта"));
    return open;
}

LateOutcome CWorksmenaOpen2::LateAnswer(int code, const QString& text)
{
    if (m_doubt != InDoubt::Awaited)
        return LateOutcome::NothingAwaited;
    m_doubt.reset();
    if (code == RegisterTurn::kRefused) {
        Log(QStringLiteral("CWorksmenaOpen2::LateAnswer: Касса отказала в открытии смены: ") + text);
        return LateOutcome::Refused;
    }
    Log(QStringLiteral("CWorksmenaOpen2::LateAnswer: Касса открыла смену после истечения ожидания"));
    return opened(m_asked) == 0 ? LateOutcome::Recorded : LateOutcome::NotRecorded;
}

void CWorksmenaOpen2::LateAnswerGone()
{
    if (m_doubt == InDoubt::Awaited)
        m_doubt = InDoubt::Unknown;
}

bool CWorksmenaOpen2::newShiftNumber(OpeningAsked& asked)
{
    const auto refuse = [&](const QString& why) {
        const QString text = QStringLiteral("Смена не открыта: ") + why;
        m_context.journal.Record(kRecordError, text);
        errorBox(m_context.ui, text);
        return false;
    };
    // The highest number this register had here: a new shift is numbered above it,
    // or it would take an old shift's documents.
    DbQuery query(m_theSmena->m_theConn);
    if (DbExecSQL(&query, kLastShiftNumberSql.arg(asked.cashId).arg(asked.depart).arg(asked.number), 1, 1) != 0)
        return refuse(QStringLiteral("не удалось прочитать номер последней смены в базе"));
    query.first();
    const long long highest = DbGetInt(&query, QStringLiteral("last_number"));
    int registerNumber = 0;
    // A register that cannot say, or has printed no Z yet, leaves the numbering to the database.
    if (m_theSmena->cash->GetSmenaNumberKKM(registerNumber) != 0 || registerNumber == 0) {
        if (highest < 0 || highest >= std::numeric_limits<int>::max())
            return refuse(QStringLiteral("номер последней смены в базе (%1) не допускает следующего").arg(highest));
        asked.shiftNumber = int(highest) + 1;
        asked.numbering = ShiftNumbering::Database;
        return true;
    }
    if (registerNumber < 0 || registerNumber == std::numeric_limits<int>::max() || registerNumber < highest)
        return refuse(QStringLiteral("касса сообщила номер смены %1, а в базе уже есть смена %2: номер новой смены "
                                     "совпал бы с номером прежней или недопустим. Проверьте кассу.")
                          .arg(registerNumber)
                          .arg(highest));
    asked.shiftNumber = registerNumber + 1;
    asked.numbering = ShiftNumbering::Register;
    return true;
}

int CWorksmenaOpen2::CheckSmenaOpen(int cashId, int depart, int number, int& shiftNumber)
{
    Log(QStringLiteral("CWorksmenaOpen2::CheckSmenaOpen: ZQuery1->Connection = ") + identity(m_query.connection()));
    Log(QStringLiteral("CWorksmenaOpen2::CheckSmenaOpen: m_theSmena->m_theConn = ") + identity(m_theSmena->m_theConn));
    if (DbExecSQL(&m_query, kOpenRowSql.arg(cashId).arg(depart).arg(number), 1, 1) != 0) {
        Log(QStringLiteral("CWorksmenaOpen2::CheckSmenaOpen: Ошибка выполнения запроса."));
        return -1;
    }
    if (m_query.isEmpty())
        return 0;
    m_query.last();
    shiftNumber = DbGetInt(&m_query, QStringLiteral("smena_number"));
    return 1;
}

int CWorksmenaOpen2::TransfRestbgn(int cashId, int depart, int number, const QDate& date, int shiftNumber, int operId,
                                   const QString& operName)
{
    Log(QStringLiteral("CWorksmenaOpen2::TransfRestbgn"));
    Log(QStringLiteral("CWorksmenaOpen2::TransfRestbgn: ZQuery1->Connection = ") + identity(m_query.connection()));
    Log(QStringLiteral("CWorksmenaOpen2::TransfRestbgn: m_theSmena->m_theConn = ") + identity(m_theSmena->m_theConn));
    if (DbExecSQL(&m_query, kClosedRowsSql.arg(cashId).arg(depart).arg(number), 1, 1) != 0) {
        Log(QStringLiteral("TransfRestbgn: Ошибка выполнения запроса. Необходимо сделать перенос остатков"));
        return -1;
    }
    const QString name = m_query.connection()->escapeString(operName);
    const auto insert = [&](const QString& pattern, double mrv, double agents) {
        // One arg() call: a name holding "%1" must stay as it is.
        const QString sql = pattern.arg(QString::number(cashId), QString::number(depart), QString::number(number), dayText(date),
                                        money(mrv), money(agents), QString::number(shiftNumber), QString::number(operId), name);
        DbQuery statement(m_query.connection());
        return DbExecSQL(&statement, sql, 0, 1) == 0;
    };
    if (!m_query.isEmpty()) {
        m_query.last();
        const double mrv = DbGetFloat(&m_query, QStringLiteral("restend_mrv"));
        const double agents = DbGetFloat(&m_query, QStringLiteral("restend_agents"));
        if (insert(kCarryOverSql, mrv, agents)) {
            Log(QStringLiteral("TransfRestbgn: Перенос остатков прошёл успешно"));
            return 1;
        }
        Log(QStringLiteral("TransfRestbgn: Ошибка переноса остатков"));
        return -1;
    }
    Log(QStringLiteral("TransfRestbgn: Предыдущей смены нет. Необходим ручной ввод остатков"));
    std::pair<double, double> remains{0, 0};
    std::optional<std::pair<double, double>> typed;
    if (m_context.ui.messageBox(kMainWindowTitle, QStringLiteral("Необходим ручной ввод остатков"), platform::MsgIcon::Question,
                                platform::MsgYes | platform::MsgNo, platform::MsgYes)
        == platform::MsgYes) {
        Log(QStringLiteral("TransfRestbgn: Ручной ввод остатков..."));
        typed = m_remains.Ask();
    }
    if (typed)
        remains = *typed;
    else
        m_context.ui.messageBox(kMainWindowTitle, QStringLiteral("Остатки на начало смены будут заполнены нулями"),
                                platform::MsgIcon::Information, platform::MsgOk);
    if (insert(kManualRemainsSql, remains.first, remains.second)) {
        Log(QStringLiteral("TransfRestbgn: Ввод остатков завершился успешно"));
        return 1;
    }
    Log(QStringLiteral("TransfRestbgn: Ошибка ввода остатков вручную"));
    return -1;
}

int CWorksmenaOpen3::Open(const QDate& date, int shiftNumber, int depart, int number, const QString& oper, int operId)
{
    m_query2.setConnection(m_theSmena->m_theConn);
    Log(QStringLiteral("CWorksmenaOpen3::Open"));
    const int result = CWorksmenaOpen2::Open(date, shiftNumber, depart, number, oper, operId);
    if (result != 0)
        Log(QStringLiteral("CWorksmenaOpen3::Open: Ошибка при открытии рабочей смены"));
    return result;
}

bool CWorksmenaOpen3::readyToOpen(OpeningAsked& asked)
{
    // Read before the opening: without it the shift would have no KM-6 row, and
    // its answer, data alone, is the last the register owes before the opening.
    Log(QStringLiteral("CWorksmenaOpen3::Open: Запуск запроса ЭЛЕКТРОННЫЙ ОТЧЕТ"));
    const ElReport report = runElReport(m_context);
    if (report.run != 0) {
        Log(QStringLiteral("CWorksmenaOpen3::Open: Ошибка выполнения запроса ЭЛЕКТРОННЫЙ ОТЧЕТ"));
        errorBox(m_context.ui, cashrefusal::kUnanswered);
        return false;
    }
    if (report.code != 0) {
        errorBox(m_context.ui, report.text);
        return false;
    }
    Log(QString::asprintf("CWorksmenaOpen3::Open: Результат запроса ЭЛЕКТРОННЫЙ ОТЧЕТ: Сумма %.02f", report.sum));
    asked.counterSum = report.sum;
    return true;
}

int CWorksmenaOpen3::opened(const OpeningAsked& asked)
{
    if (const int result = CWorksmenaOpen2::opened(asked); result != 0)
        return result;
    insert_km6(asked);
    return 0;
}

int CWorksmenaOpen3::insert_km6(const OpeningAsked& asked)
{
    Log(QStringLiteral("CWorksmenaOpen3::insert_km6"));
    const QString sql
        = kInsertKm6Sql.arg(m_query2.connection()->escapeString(asked.oper), QString::number(asked.registrationNumber),
                            QString::number(asked.factoryNumber), QString::number(asked.cashId), dayText(asked.date),
                            QString::number(asked.shiftNumber), QString::number(asked.depart), QString::number(asked.number),
                            money(asked.counterSum), money(asked.counterSum));
    if (DbExecSQL(&m_query2, sql, 0, 1) != 0) {
        Log(QStringLiteral("CWorksmenaOpen3::insert_km6: Ошибка вставки записи в report_km6"));
        return 1;
    }
    Log(QStringLiteral("CWorksmenaOpen3::insert_km6: Вставка записи в report_km6 - успешно"));
    return 0;
}

int CWorksmenaClose::Close()
{
    Log(QStringLiteral("CWorksmenaClose::Close"));
    return m_theSmena->cash->SmenaClose();
}

CWorksmenaClose2::CWorksmenaClose2(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift)
    : CWorksmenaClose(logger)
    , m_results(results)
    , m_shift(shift)
{
}

int CWorksmenaClose2::Close()
{
    Log(QStringLiteral("CWorksmenaClose2::Close"));
    const int result = CWorksmenaClose::Close();
    if (result != 0) {
        // The register's shift is still open (refused, gone or silent): closed in the
        // database it would leave whatever the register prints next in no shift document.
        Log(QStringLiteral("CWorksmenaClose2::Close: Ошибка при закрытии рабочей смены"));
        return result;
    }
    return closed();
}

int CWorksmenaClose2::closed()
{
    if (m_shift)
        m_results.Run(*m_shift);
    return 0;
}

CWorksmenaClose3::CWorksmenaClose3(ILogger* logger, ShiftCloseResults& results, CWorksmena*& shift, const CashContext& context)
    : CWorksmenaClose2(logger, results, shift)
    , m_context(context)
    , m_query(&context.connection)
{
}

int CWorksmenaClose3::Close()
{
    m_query.setConnection(m_theSmena->m_theConn);
    Log(QStringLiteral("CWorksmenaClose3::Close"));
    // A Z its row keeps in doubt is in doubt now too, even where the start could not
    // restore it (the register not identified then).
    if (!m_doubt)
        (void)RestoreDoubt();
    m_closing = true;
    const auto closingEnds = qScopeGuard([this] { m_closing = false; });
    // Asked before every Z: a Z printed as the register went, or as the program was
    // ended, is known by the register's number alone.
    const bool printedBefore = zPrintedBefore(m_doubt == InDoubt::Unknown);
    Log(QStringLiteral("CWorksmenaClose3::Close: Запуск запроса ЭЛЕКТРОННЫЙ ОТЧЕТ"));
    const ElReport report = runElReport(m_context);
    if (report.run != 0) {
        Log(QStringLiteral("CWorksmenaClose3::Close: Ошибка отправки запроса ЭЛЕКТРОННЫЙ ОТЧЕТ"));
        errorBox(m_context.ui, cashrefusal::kUnanswered);
        return 1;
    }
    if (report.code != 0) {
        Log(report.text);
        errorBox(m_context.ui, report.text);
        return 1;
    }
    Log(QString::asprintf("CWorksmenaClose3::Close: Результат запроса ЭЛЕКТРОННЫЙ ОТЧЕТ: Сумма %.02f", report.sum));
    // The Z report leaves the counter as it was read; its late answer closes this
    // shift of this register, whatever is identified or open by then.
    m_asked = ClosingAsked{m_theSmena->cash->m_ID, m_theSmena->DEPART, m_theSmena->NUMBER, m_theSmena->SMENA_NUMBER, report.sum};
    m_counterKnown = true;
    if (printedBefore) {
        m_doubt.reset();
        m_theSmena->cash->ShowShiftChanged(false);
        const int result = closed();
        doubtSettled(true);
        return result;
    }
    // Kept before it goes: a restart while its outcome is unknown must still settle it.
    if (!keepDoubt(m_registerNow)) {
        errorBox(m_context.ui, QStringLiteral("Z-отчет не выполнен: не удалось записать в базу отправку Z-отчета кассе"));
        return 1;
    }
    m_registerBefore = m_registerNow;
    // Awaited from the send on, as for the opening: the Z's late answer may come
    // while the box that says the wait ran out is still open.
    m_doubt = InDoubt::Awaited;
    m_recorded = false;
    const int result = CWorksmenaClose2::Close();
    settle(m_doubt, result);
    if (!m_doubt)
        doubtSettled(m_recorded);
    if (result != 0)
        Log(QStringLiteral("CWorksmenaClose3::Close: Ошибка при закрытии рабочей смены"));
    return result;
}

int CWorksmenaClose3::closed()
{
    m_recorded = true;
    // The shift figures and MC-12 results are those of the shift now identified: when
    // that is no longer the one the Z was sent for, they are not written (told).
    const bool sameShift = m_theSmena->cash->m_ID == m_asked.cashId && m_theSmena->DEPART == m_asked.depart
        && m_theSmena->NUMBER == m_asked.number && m_theSmena->SMENA_NUMBER == m_asked.shiftNumber;
    if (!sameShift) {
        m_context.journal.Record(kRecordError,
                                 QStringLiteral("Итоги смены %1 кассы %2 не записаны: с отправки Z-отчета "
                                                "определена другая касса или смена")
                                     .arg(m_asked.shiftNumber)
                                     .arg(m_asked.cashId));
        // Its KM-6 end is written all the same: the register did close that shift.
        (void)update_km6(m_asked);
        return 1;
    }
    CWorksmenaClose2::closed();
    // Only a shift the register closed gets its end in KM-6: a refused or unanswered
    // Z leaves it open, and its KM-6 row would otherwise show an end it never had.
    return update_km6(m_asked);
}

bool CWorksmenaClose3::keepDoubt(std::optional<int> registerBefore)
{
    DbQuery query(m_query.connection());
    const QString value = registerBefore ? QString::number(*registerBefore) : QStringLiteral("NULL");
    if (DbExecSQL(&query,
                  kDoubtSql.arg(value).arg(m_asked.cashId).arg(m_asked.depart).arg(m_asked.number).arg(m_asked.shiftNumber), 0, 1)
        == 0)
        return true;
    m_context.journal.Record(kRecordError,
                             QStringLiteral("CWorksmenaClose3: состояние Z-отчета смены %1 не записано: %2")
                                 .arg(m_asked.shiftNumber)
                                 .arg(DbLastError(&query)));
    return false;
}

void CWorksmenaClose3::doubtSettled(bool printed)
{
    m_doubt.reset();
    DbQuery query(m_query.connection());
    const QString closedOnly = printed ? QStringLiteral(" and not (restend_mrv is null and restend_agents is null)") : QString();
    if (DbExecSQL(
            &query,
            kClearDoubtSql.arg(m_asked.cashId).arg(m_asked.depart).arg(m_asked.number).arg(m_asked.shiftNumber).arg(closedOnly),
            0, 1)
        != 0)
        m_context.journal.Record(kRecordError,
                                 QStringLiteral("CWorksmenaClose3: состояние Z-отчета смены %1 не записано: %2")
                                     .arg(m_asked.shiftNumber)
                                     .arg(DbLastError(&query)));
}

bool CWorksmenaClose3::RestoreDoubt()
{
    if (m_closing || m_doubt || !m_theSmena->m_theConn || !m_theSmena->cash || m_theSmena->cash->m_ID == 0)
        return false;
    const int cashId = m_theSmena->cash->m_ID;
    DbQuery query(m_theSmena->m_theConn);
    if (DbExecSQL(&query, kOpenDoubtSql.arg(cashId).arg(m_theSmena->DEPART).arg(m_theSmena->NUMBER), 1, 0) != 0
        || query.isEmpty())
        return false;
    query.first();
    const int shiftNumber = DbGetInt(&query, QStringLiteral("smena_number"));
    // A register identified only after the start has its open shift read here: the
    // Z's doubt is that shift's.
    if (m_theSmena->SMENA_NUMBER == 0) {
        m_theSmena->SMENA_NUMBER = shiftNumber;
        m_theSmena->numbering
            = readOpenRow(m_theSmena->m_theConn, cashId, m_theSmena->DEPART, m_theSmena->NUMBER, shiftNumber).numbering;
    } else if (m_theSmena->SMENA_NUMBER != shiftNumber) {
        return false;
    }
    m_query.setConnection(m_theSmena->m_theConn);
    m_asked = ClosingAsked{cashId, m_theSmena->DEPART, m_theSmena->NUMBER, shiftNumber, 0};
    m_registerBefore = int(DbGetInt(&query, QStringLiteral("z_in_doubt")));
    m_counterKnown = false;
    m_doubt = InDoubt::Unknown;
    m_context.journal.Record(kRecordMessage,
                             QStringLiteral("Z-отчет смены %1 был отправлен кассе до перезапуска программы, "
                                            "его исход неизвестен: чеки не печатаются, пока он не выяснен")
                                 .arg(shiftNumber));
    return true;
}

bool CWorksmenaClose3::RowKeepsDoubt() const
{
    if (!m_theSmena || !m_theSmena->m_theConn)
        return false;
    DbQuery query(m_theSmena->m_theConn);
    // Unreadable: no receipt goes on a guess either.
    // The identified register's shift only: another register's doubt is settled with
    // that register and holds no receipt of this one. None identified: any of the workplace.
    const int cashId = m_theSmena->CashId();
    const QString ofRegister = cashId == 0 ? QString() : QStringLiteral(" and cash_id=%1").arg(cashId);
    if (DbExecSQL(&query, kRowDoubtSql.arg(m_theSmena->DEPART).arg(m_theSmena->NUMBER).arg(ofRegister), 1, 0) != 0)
        return true;
    return !query.isEmpty();
}

CWorksmenaClose3::RegisterSays CWorksmenaClose3::askRegister(int before)
{
    const int shiftNumber = m_theSmena->SMENA_NUMBER;
    RegisterSays says;
    {
        // Asked quietly: a register that cannot say is told of by the step after.
        CBufferDovrant buffer(m_context.registry);
        CRequest3CashState state(&buffer, CashChannel{m_context.sender, m_context.turn, m_context.logger});
        unsigned char code = 1;
        QString text;
        CRun2Sync run(cashtries::kShort, m_context.ticks, &m_context.window);
        run.ShowCountdown(m_context.countdown, QStringLiteral("номера смены кассы"));
        if (run.Run(state) == 0) {
            state.GetResult(code, text);
            says.number = state.shiftNumber;
            says.numberKnown = code == 0 && says.number > 0;
            if (code == 0 && says.number >= 0)
                says.read = says.number;
        }
    }
    // The register numbers its shifts by the Zs it printed: the shift it numbered N
    // has printed its Z once the register says N. Of a shift the database numbered,
    // or whose numbering is not known, the register's number says nothing.
    if (says.numberKnown && m_theSmena->numbering == ShiftNumbering::Register) {
        if (says.number == shiftNumber)
            says.z = ZOnRegister::Printed;
        else if (says.number == shiftNumber - 1)
            says.z = ZOnRegister::NotPrinted;
    }
    // Whoever numbered the shift, a Z counts the register's shifts on by one.
    if (says.z == ZOnRegister::CannotTell && before != kNotRead && says.read != kNotRead) {
        if (says.read == before + 1)
            says.z = ZOnRegister::Printed;
        else if (says.read == before)
            says.z = ZOnRegister::NotPrinted;
    }
    return says;
}

QString CWorksmenaClose3::numberAnswerText(const RegisterSays& says)
{
    return says.numberKnown ? QStringLiteral("касса сообщила номер смены %1").arg(says.number)
                            : QStringLiteral("касса не сообщила номер своей смены");
}

bool CWorksmenaClose3::zPrintedBefore(bool inDoubt)
{
    const int shiftNumber = m_theSmena->SMENA_NUMBER;
    const RegisterSays says = askRegister(inDoubt ? m_registerBefore : kNotRead);
    m_registerNow = says.read;
    if (says.z == ZOnRegister::Printed) {
        const QString text = QStringLiteral("Касса уже напечатала Z-отчет смены %1: повторное гашение не выполняется, смена "
                                            "закрывается в базе")
                                 .arg(shiftNumber);
        m_context.journal.Record(kRecordMessage, text);
        m_context.ui.messageBox(QStringLiteral("Внимание!"), text, platform::MsgIcon::Information, platform::MsgOk);
        return true;
    }
    // Whether the register numbered the shift is not known, and its number is the
    // shift's: its Z may be printed already (the number the register's) or not (the
    // database's). Only the tape tells.
    const bool numberingUnknown
        = m_theSmena->numbering == ShiftNumbering::Unknown && says.numberKnown && says.number == shiftNumber;
    if (says.z == ZOnRegister::NotPrinted || (!inDoubt && !numberingUnknown))
        return false;
    const QString why = inDoubt
        ? QStringLiteral("Модуль кассы отключился, не ответив на прошлый Z-отчет: касса могла напечатать Z-отчет смены "
                         "%1 (%2).")
              .arg(shiftNumber)
              .arg(numberAnswerText(says))
        : QStringLiteral("Касса сообщила номер смены %1, но неизвестно, касса ли дала этот номер смене в базе: касса "
                         "могла уже напечатать Z-отчет смены %1.")
              .arg(shiftNumber);
    const auto answer = m_context.ui.messageBox(QStringLiteral("Подтвердите"),
                                                why
                                                    + QStringLiteral("\n\nПроверьте чековую ленту кассы. Напечатать "
                                                                     "Z-отчет?\n\nДа: касса напечатает Z-отчет. Нет: "
                                                                     "Z-отчет уже напечатан, смена будет закрыта только в "
                                                                     "базе."),
                                                platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo);
    const bool printed = answer != platform::MsgYes;
    m_context.journal.Record(kRecordMessage,
                             (printed ? QStringLiteral("Z-отчет смены %1 уже напечатан (со слов оператора): "
                                                       "смена закрывается в базе без повторного гашения")
                                      : QStringLiteral("Z-отчет смены %1 не напечатан (со слов "
                                                       "оператора): касса печатает Z-отчет"))
                                 .arg(shiftNumber));
    return printed;
}

LateOutcome CWorksmenaClose3::SettleDoubt()
{
    if (m_doubt != InDoubt::Unknown || m_closing)
        return LateOutcome::NothingAwaited;
    m_query.setConnection(m_theSmena->m_theConn);
    const int shiftNumber = m_asked.shiftNumber;
    const RegisterSays says = askRegister(m_registerBefore);
    bool printed = says.z == ZOnRegister::Printed;
    // Gone again: the doubt stays for its next return, or the Z.
    if (says.z == ZOnRegister::CannotTell && !m_context.sender.IsModuleConnected(common::hubmodule::kCash))
        return LateOutcome::NothingAwaited;
    if (says.z != ZOnRegister::NotPrinted && !m_counterKnown) {
        // The counter as the Z left it, for the shift's KM-6 end; unread, the doubt
        // stays for the register's next return or the Z.
        const ElReport report = runElReport(m_context);
        if (report.run != 0 || report.code != 0) {
            m_context.journal.Record(
                kRecordError,
                QStringLiteral("Z-отчет смены %1 не выяснен: касса не сообщила показания счетчика").arg(shiftNumber));
            return LateOutcome::NothingAwaited;
        }
        m_asked.counterSum = report.sum;
        m_counterKnown = true;
    }
    if (says.z == ZOnRegister::CannotTell) {
        const auto answer = m_context.ui.messageBox(
            QStringLiteral("Подтвердите"),
            QStringLiteral("Модуль кассы вернулся после отключения, не ответив на Z-отчет: касса могла напечатать Z-отчет "
                           "смены %1 (%2).\n\nПроверьте чековую ленту кассы. Z-отчет смены %1 напечатан?\n\nДа: смена "
                           "будет закрыта в базе. Нет: смена остается открытой.")
                .arg(shiftNumber)
                .arg(numberAnswerText(says)),
            platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgYes);
        printed = answer == platform::MsgYes;
    }
    m_doubt.reset();
    const QString whose = says.z == ZOnRegister::CannotTell ? QStringLiteral(" (со слов оператора)") : QString();
    if (!printed) {
        doubtSettled(false);
        m_context.journal.Record(kRecordMessage,
                                 QStringLiteral("Z-отчет смены %1 не напечатан до отключения кассы%2: смена остается открытой")
                                     .arg(shiftNumber)
                                     .arg(whose));
        return LateOutcome::Refused;
    }
    m_context.journal.Record(
        kRecordMessage,
        QStringLiteral("Z-отчет смены %1 напечатан до отключения кассы%2: смена закрывается в базе").arg(shiftNumber).arg(whose));
    const int result = closed();
    doubtSettled(true);
    return result == 0 ? LateOutcome::Recorded : LateOutcome::NotRecorded;
}

LateOutcome CWorksmenaClose3::SettlePrintedBefore()
{
    if (m_closing || m_doubt || m_theSmena->SMENA_NUMBER == 0 || m_theSmena->numbering != ShiftNumbering::Register
        || !m_theSmena->cash || m_theSmena->cash->m_ID == 0)
        return LateOutcome::NothingAwaited;
    m_query.setConnection(m_theSmena->m_theConn);
    if (askRegister().z != ZOnRegister::Printed)
        return LateOutcome::NothingAwaited;
    // The counter as the Z left it, for the KM-6 end; unread, the next Z settles it.
    const ElReport report = runElReport(m_context);
    if (report.run != 0 || report.code != 0)
        return LateOutcome::NothingAwaited;
    m_asked = ClosingAsked{m_theSmena->cash->m_ID, m_theSmena->DEPART, m_theSmena->NUMBER, m_theSmena->SMENA_NUMBER, report.sum};
    m_context.journal.Record(kRecordMessage,
                             QStringLiteral("Касса уже напечатала Z-отчет смены %1 до перезапуска программы: смена "
                                            "закрывается в базе")
                                 .arg(m_asked.shiftNumber));
    return closed() == 0 ? LateOutcome::Recorded : LateOutcome::NotRecorded;
}

LateOutcome CWorksmenaClose3::LateAnswer(int code, const QString& text)
{
    if (m_doubt != InDoubt::Awaited)
        return LateOutcome::NothingAwaited;
    m_doubt.reset();
    if (code == RegisterTurn::kRefused) {
        doubtSettled(false);
        Log(QStringLiteral("CWorksmenaClose3::LateAnswer: Касса отказала в Z-отчете: ") + text);
        return LateOutcome::Refused;
    }
    Log(QStringLiteral("CWorksmenaClose3::LateAnswer: Касса напечатала Z-отчет после истечения ожидания"));
    const int result = closed();
    doubtSettled(true);
    return result == 0 ? LateOutcome::Recorded : LateOutcome::NotRecorded;
}

void CWorksmenaClose3::LateAnswerGone()
{
    if (m_doubt == InDoubt::Awaited)
        m_doubt = InDoubt::Unknown;
}

int CWorksmenaClose3::update_km6(const ClosingAsked& asked)
{
    Log(QStringLiteral("CWorksmenaClose3::update_km6"));
    const QString sql
        = kUpdateKm6Sql.arg(money(asked.counterSum)).arg(asked.cashId).arg(asked.depart).arg(asked.number).arg(asked.shiftNumber);
    if (DbExecSQL(&m_query, sql, 0, 1) != 0) {
        Log(QStringLiteral("CWorksmenaClose3::update_km6: Ошибка обновления записи в report_km6"));
        return 1;
    }
    // The server counts only rows it changed: one already holding these values is no failure.
    DbQuery found(m_query.connection());
    if (m_query.rowsAffected() == 0
        && (DbExecSQL(&found, kKm6RowSql.arg(asked.cashId).arg(asked.depart).arg(asked.number).arg(asked.shiftNumber), 1, 1) != 0
            || found.isEmpty())) {
        const QString text
            = QStringLiteral("Строка смены %1 в report_km6 не найдена: конец смены не записан").arg(asked.shiftNumber);
        m_context.journal.Record(kRecordError, QStringLiteral("CWorksmenaClose3::update_km6: ") + text);
        return 1;
    }
    Log(QStringLiteral("CWorksmenaClose3::update_km6: Обновление записи в report_km6 - успешно"));
    return 0;
}

} // namespace workstation
