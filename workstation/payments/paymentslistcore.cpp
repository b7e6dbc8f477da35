/*
 * Runs the payments list of one shift against the database: Start selects the current shift,
 * builds the count statement, opens the pay types and hands over to UpdateForm, which runs the
 * list and then UpdateTotals for the five panels. A failed read records a stale text instead of
 * repeating its error box, and a connection observer queues readAgain once the server is back. The
 * pop-up actions read rows by index through RowAt and move the list's cursor with setRecNo(row +
 * 1), because record numbers count from 1. m_selection is a reference to the caller's selection,
 * so choosing a shift changes the caller's copy as well.
 */
#include "workstation/payments/paymentslistcore.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/forms/formservices.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/paymentcashport.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/tcash.h"

namespace workstation {

namespace {

const QString kErrorCaption = QStringLiteral("Ошибка");
const QString kNotRead = QStringLiteral("Список не прочитан: нет связи с сервером базы данных. "
                                        "Он прочитается сам, когда связь вернется.");

// The text is trimmed before parsing, so " 12 " gives 12. Empty or non-numeric text gives 0, and
// `ok` tells a real 0 from an unreadable one: "abc" gives 0 with ok false.
int readInt(const DbQuery& query, int row, const QString& field, bool* ok = nullptr)
{
    bool parsed = false;
    const int value = query.valueAt(row, query.fieldIndex(field)).trimmed().toInt(&parsed);
    if (ok)
        *ok = parsed;
    return parsed ? value : 0;
}

// Both a missing column (index -1) and an SQL NULL give nullopt, so an absent value stays distinct
// from an empty text.
std::optional<QString> optionalText(const DbQuery& query, int row, const QString& field)
{
    const int index = query.fieldIndex(field);
    if (index < 0 || query.isNullAt(row, index))
        return std::nullopt;
    return query.valueAt(row, index);
}

} // namespace

PaymentsListCore::PaymentsListCore(const PaymentEntryServices& services, ShiftSelection& selection, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_selection(selection)
    , m_payQuery(&services.connection)
    , m_statQuery(&services.connection)
    , m_exportStat(&services.connection)
    , m_countQuery(&services.connection)
{
    m_panels.fill(QString());
    // Told from inside whatever statement found the server back: the list reads
    // again once that statement is done.
    m_connectionWatch = m_services.connection.addStateObserver([this](bool connected, const QString&) {
        // Only a stale list reacts, so a reconnect while everything was read does nothing.
        if (connected && !m_staleText.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { readAgain(); }, Qt::QueuedConnection);
    });
}

PaymentsListCore::~PaymentsListCore()
{
    // Unregistered here because the observer's lambda captures `this` and must not run after
    // destruction.
    m_services.connection.removeStateObserver(m_connectionWatch);
}

QString PaymentsListCore::notReadText() const
{
    // Picks the lost-connection text, which promises a reread, only when the connection reports
    // itself lost; otherwise the plain query-error text is used.
    return m_services.connection.lost() ? kNotRead : QStringLiteral("Список не прочитан: ошибка запроса к базе данных.");
}

void PaymentsListCore::setStale(const QString& text)
{
    // Same text, no signal: repeated failures with one reason emit staleChanged only once.
    if (m_staleText == text)
        return;
    m_staleText = text;
    emit staleChanged();
}

void PaymentsListCore::readAgain()
{
    // Not stale means some other path has already read the list, so there is nothing to redo. A
    // start that never went through is retried whole and announced by started(); otherwise only
    // the list and its totals are run again.
    if (m_staleText.isEmpty())
        return;
    if (!m_started) {
        if (Start())
            emit started();
        return;
    }
    UpdateForm();
}

void PaymentsListCore::journal(int recordType, const QString& text) const
{
    m_services.journal.Record(recordType, text);
}

WorkplaceKey PaymentsListCore::Workplace() const
{
    const WorkstationSettings& s = m_services.settings.Settings();
    return {s.workPlaceDepart, s.workPlaceNumber};
}

int PaymentsListCore::CurrentShiftNumber() const
{
    return m_services.cashDesk.ShiftNumber();
}

bool PaymentsListCore::UseCash() const
{
    return m_services.settings.Settings().useCash;
}

int PaymentsListCore::CheckOpenSmena()
{
    return m_services.cashDesk.CheckOpenSmena();
}

bool PaymentsListCore::Start()
{
    // The shift is chosen first because UpdateForm builds the list from it.
    SelectCurrentShift();
    QString stored;
    // DbExecSQL returns 0 on success. On a failed read `stored` stays empty, and CountSql treats
    // that like a text without both parameters.
    if (DbExecSQL(&m_exportStat, payslist::kExportStatSql, 1, 0) == 0)
        stored = DbGetString(&m_exportStat, QStringLiteral("sql_text"));
    m_countSql = payslist::CountSql(stored, Workplace());
    // Told once here; every refresh then shows the count as unknown.
    if (m_countSql.isEmpty())
        journal(kRecordError,
                QStringLiteral("Платежей на отправку: неизвестно: в pay_sql нет запроса с параметрами "
                               ":wp_depart и :wp_number"));
    try {
        // On a restart after a failure, the pay types are opened only if they are not already
        // open.
        if (!m_services.payTypes.active())
            m_services.payTypes.open();
    } catch (const DbError& e) {
        // Said once; a start again after the connection came back stays quiet.
        if (m_staleText.isEmpty())
            platform::errorBox(m_services.forms.ui, kErrorCaption,
                               DbFailureText(QStringLiteral("Ошибка выборки списка типов платежей!!!"), e));
        // The stale text is what lets the connection observer retry this Start later.
        setStale(notReadText());
        return false;
    }
    // Set before UpdateForm, so a list failure from here on is retried through UpdateForm rather
    // than Start. Start still returns true even when that first list read fails.
    m_started = true;
    UpdateForm();
    return true;
}

void PaymentsListCore::SelectCurrentShift()
{
    m_selection.number = CurrentShiftNumber();
    // Shift number 0 means no shift is open; cashId 0 then makes the list condition fall back to
    // the shift number, the workplace and the date.
    m_selection.cashId = m_selection.number != 0 ? m_services.cashDesk.Register().cashId : 0;
    m_selection.dateKey = m_services.cashDesk.Oper().operD;
    m_selection.operName = m_services.cashDesk.Oper().operName;
    m_currentShift = true;
}

void PaymentsListCore::SelectShift(const ShiftSelection& other)
{
    m_selection = other;
    m_currentShift = false;
    UpdateForm();
}

bool PaymentsListCore::UpdateForm()
{
    // The caption is updated before the statement, so it follows the selection even when the list
    // cannot be read.
    m_caption = payslist::Caption(m_selection, CurrentShiftNumber());
    emit captionChanged();
    if (DbExecSQL(&m_payQuery, payslist::ListSql(m_selection, Workplace()), 1, 0) != 0) {
        // The box appears only on the first failure; while the list is already stale, further
        // failures stay quiet.
        if (m_staleText.isEmpty())
            platform::errorBox(m_services.forms.ui, kErrorCaption,
                               QStringLiteral("Ошибка выборки платежей!!!\n\n") + DbLastError(&m_payQuery));
        setStale(notReadText());
        return false;
    }
    // Totals are run only after the list succeeds. last() lands on the newest payment because the
    // list is ordered by pay_dt.
    setStale(QString());
    UpdateTotals();
    m_payQuery.last();
    return true;
}

void PaymentsListCore::UpdateTotals()
{
    const WorkstationSettings& s = m_services.settings.Settings();
    // An empty name makes TotalsSql leave out the Internet-centre session join.
    const QString icc = s.hasIccDatabase ? s.iccDatabaseName : QString();
    // A failed totals statement returns silently, and the panels keep their previous texts.
    if (DbExecSQL(&m_statQuery, payslist::TotalsSql(m_selection, Workplace(), icc), 1, 0) != 0)
        return;
    const auto field
        = [this](const char* name) -> std::int64_t { return m_statQuery.value(QString::fromLatin1(name)).toLongLong(); };
    ShiftTotals t;
    t.avanses = field("avanses");
    t.avansesSum = field("avanses_sum");
    t.pays = field("pays");
    t.paysSum = field("pays_sum");
    t.paysBeznal = field("pays_beznal");
    t.paysSumBeznal = field("pays_sum_beznal");
    t.refunds = field("refunds");
    t.refundSum = field("refund_sum");
    t.refundsBeznal = field("refunds_beznal");
    t.refundSumBeznal = field("refund_sum_beznal");
    const std::array<QString, 4> panels = payslist::TotalsPanels(t);
    // Only the first four panels come from the totals; the fifth is the count of payments to send.
    std::copy(panels.begin(), panels.end(), m_panels.begin());

    bool counted = false;
    if (!m_countSql.isEmpty()) {
        try {
            m_countQuery.setSql(m_countSql);
            m_countQuery.open();
            counted = true;
        } catch (const DbError& e) {
            // Unlike the list, a failed count shows its box on every refresh, and the panel then
            // shows the unknown text.
            platform::errorBox(m_services.forms.ui, kErrorCaption,
                               DbFailureText(QStringLiteral("Ошибка подсчета платежей на отправку."), e));
        }
    }
    m_panels[4] = counted ? QStringLiteral("Платежей на отправку: ") + m_countQuery.value(QStringLiteral("count"))
                          : payslist::kUnknownToSend;
    emit totalsChanged();
}

bool PaymentsListCore::refreshList()
{
    // A list that never opened is left as it is: its stale text is not changed.
    if (!m_payQuery.active())
        return false;
    try {
        m_payQuery.refresh();
    } catch (const DbError&) {
        setStale(notReadText());
        return false;
    }
    setStale(QString());
    UpdateTotals();
    return true;
}

void PaymentsListCore::RefreshToLast()
{
    if (refreshList())
        m_payQuery.last();
}

void PaymentsListCore::RefreshAndLocate(int paymentId)
{
    // The payment is stored whatever the list can read now.
    if (refreshList())
        m_payQuery.locate(QStringLiteral("id"), QString::number(paymentId));
}

PayRow PaymentsListCore::RowAt(int row) const
{
    // Values are read from the query's rows by index, so the cursor does not move. Non-numeric
    // fields read as 0; `idReadable` records whether the id itself parsed.
    const DbQuery& q = m_payQuery;
    const auto text = [&](const char* name) { return q.valueAt(row, q.fieldIndex(QString::fromLatin1(name))); };
    PayRow r;
    r.id = readInt(q, row, QStringLiteral("id"), &r.idReadable);
    r.payCode = readInt(q, row, QStringLiteral("pay_code"));
    r.payRefund = readInt(q, row, QStringLiteral("pay_refund"));
    r.paySourceNumber = readInt(q, row, QStringLiteral("pay_source_number"));
    r.paySource = readInt(q, row, QStringLiteral("pay_source"));
    r.cashGet = readInt(q, row, QStringLiteral("cash_get"));
    r.idChildRefund = readInt(q, row, QStringLiteral("id_child_refund"));
    r.cost = text("cost").toLongLong();
    r.sessionId = readInt(q, row, QStringLiteral("seans"));
    r.sessionText = text("seans");
    r.wpNumber = readInt(q, row, QStringLiteral("client_wp_number"));
    r.name = text("name");
    r.attrib = text("attrib");
    r.phone = text("client_phone");
    r.account = text("client_account");
    return r;
}

std::optional<RefundedPayment> PaymentsListCore::CurrentPayment() const
{
    // recNo() is 1-based, and 0 means no current record, which gives row -1 and nullopt.
    const int row = m_payQuery.recNo() - 1;
    if (!m_payQuery.active() || row < 0)
        return std::nullopt;
    const DbQuery& q = m_payQuery;
    RefundedPayment p;
    p.id = readInt(q, row, QStringLiteral("id"));
    p.payCode = readInt(q, row, QStringLiteral("pay_code"));
    p.name = q.valueAt(row, q.fieldIndex(QStringLiteral("name")));
    p.cost = q.valueAt(row, q.fieldIndex(QStringLiteral("cost"))).toLongLong();
    p.nds = q.valueAt(row, q.fieldIndex(QStringLiteral("pay_nnds"))).toLongLong();
    p.clientType = readInt(q, row, QStringLiteral("client_type"));
    p.attrFieldName = q.valueAt(row, q.fieldIndex(QStringLiteral("attr_field_name")));
    p.phone = optionalText(q, row, QStringLiteral("client_phone"));
    p.account = optionalText(q, row, QStringLiteral("client_account"));
    p.attribute = optionalText(q, row, QStringLiteral("pay_attribute"));
    p.paySource = readInt(q, row, QStringLiteral("pay_source"));
    p.sessionId = readInt(q, row, QStringLiteral("seans"));
    p.wpNumber = readInt(q, row, QStringLiteral("client_wp_number"));
    // A NULL nominal_id leaves nominalId empty; non-numeric text there gives 0 through toInt.
    if (const std::optional<QString> nominal = optionalText(q, row, QStringLiteral("nominal_id")))
        p.nominalId = nominal->toInt();
    return p;
}

PayTypeRefunds PaymentsListCore::LocatePayType(int payCode)
{
    DbQuery& types = m_services.payTypes;
    PayTypeRefunds t;
    // locate moves the pay types' cursor, and the DbGetInt reads below come from that record, so
    // they must follow it. An unknown code returns known == false with the default fields.
    if (!types.active() || !types.locate(QStringLiteral("code"), QString::number(payCode)))
        return t;
    t.known = true;
    t.fullRefund = DbGetInt(&types, QStringLiteral("full_refund"));
    t.partialRefund = DbGetInt(&types, QStringLiteral("partial_refund"));
    return t;
}

PopupEnabling PaymentsListCore::Enabling(int row, bool oneRow)
{
    // A row out of range is judged as an empty row with an unknown pay type.
    if (row < 0 || row >= m_payQuery.recordCount())
        return EnablePopupItems(PayRow{}, PayTypeRefunds{}, UseCash(), oneRow);
    const PayRow r = RowAt(row);
    return EnablePopupItems(r, LocatePayType(r.payCode), UseCash(), oneRow);
}

void PaymentsListCore::PrintCompositeCheck(const std::vector<int>& selectedRows, int currentRow)
{
    // Set before the branches, and 0 when there is no current row.
    m_services.globals.currentPaymentId = currentRow >= 0 ? RowAt(currentRow).id : 0;
    if (selectedRows.size() <= 1) {
        const int row = selectedRows.empty() ? currentRow : selectedRows.front();
        if (row < 0)
            return;
        // A pay_refund of 0 means a payment; any other value prints the refund check.
        if (RowAt(row).payRefund == 0)
            PrintPaymentCheck(row);
        else
            PrintRefundCheck(row);
        return;
    }
    if (!m_payQuery.active()) {
        m_services.forms.ui.showMessage(QString(), QStringLiteral("Не определен источник данных"));
        return;
    }
    std::vector<PayRow> rows;
    for (int row : selectedRows)
        rows.push_back(RowAt(row));
    const CompositeCheck check = BuildCompositeCheck(rows);
    // A rejected combination is journalled as an error and shown. An accepted one is journalled as
    // a message only after the operator confirms, and then each request is sent in turn.
    if (!check.ok) {
        journal(kRecordError, check.journal);
        m_services.forms.ui.showMessage(QString(), check.message);
        return;
    }
    if (m_services.forms.ui.messageBox(kCompositeCaption, check.ConfirmationText(int(rows.size())), platform::MsgIcon::None,
                                       platform::MsgOk | platform::MsgCancel)
        != platform::MsgOk)
        return;
    journal(kRecordMessage, check.journal);
    for (const CHECK_REQUEST& request : check.requests)
        m_services.cash.SendCheck(kCompositeCaption, 0, CHECK_REQUEST::kSize, request);
}

void PaymentsListCore::PrintPaymentCheck(int row)
{
    const PayRow r = RowAt(row);
    // Moves the list's cursor onto the printed row (row 0 is record 1).
    m_payQuery.setRecNo(row + 1);
    journal(kRecordMessage, QStringLiteral("Печать чека платежа c ID =") + QString::number(r.id) + QLatin1Char(' ') + r.name);
    m_services.cash.SendCheck(QStringLiteral("Печать чека: ") + r.name, 0, CHECK_REQUEST::kSize, SingleCheckRequest(r.id, false));
}

void PaymentsListCore::PrintRefundCheck(int row)
{
    const PayRow r = RowAt(row);
    m_payQuery.setRecNo(row + 1);
    journal(kRecordMessage, QStringLiteral("Печать возврата c ID =") + QString::number(r.id) + QLatin1Char(' ') + r.name);
    m_services.cash.SendCheck(QStringLiteral("Печать возврата: ") + r.name, 0, CHECK_REQUEST::kSize,
                              SingleCheckRequest(r.id, true));
}

void PaymentsListCore::SetCurrentPayment(int row)
{
    // The cursor moves first because value("fio") reads the current record.
    m_payQuery.setRecNo(row + 1);
    m_services.globals.currentPaymentId = RowAt(row).id;
    m_services.globals.clientName = m_payQuery.value(QStringLiteral("fio"));
}

bool PaymentsListCore::PrepareRefund(int row)
{
    // When the code is known, the pay types are left positioned on it.
    if (LocatePayType(RowAt(row).payCode).known)
        return true;
    const QString text = QStringLiteral("Не удалось определить код платежа при возврате");
    m_services.forms.ui.showMessage(QString(), text);
    journal(kRecordError, text);
    return false;
}

bool PaymentsListCore::StoreCheckNumber(int paymentId, const QString& numberText)
{
    bool ok = false;
    // The whole text must parse as an integer: "12a" or an empty text returns false without a box.
    const int number = numberText.toInt(&ok);
    if (!ok)
        return false;
    DbQuery update(&m_services.connection);
    const QString sql = CheckNumberUpdateSql(m_services.settings.Settings().databaseName, number, paymentId, UseCash());
    // A failed statement returns false and shows no box here.
    if (DbExecSQL(&update, sql, 0, 0) != 0)
        return false;
    if (update.rowsAffected() == 0) {
        // Stored nothing: the payment has a number already or does not wait for one.
        platform::errorBox(m_services.forms.ui, kErrorCaption,
                           QStringLiteral("Номер чека не записан: платеж не ожидает номера чека"));
        return false;
    }
    return true;
}

void PaymentsListCore::AfterCheckNumber(int paymentId)
{
    m_services.cash.RefreshModules();
    try {
        // An error from refresh, totals or locate is caught together; the box tells that the
        // number itself was stored.
        m_payQuery.refresh();
        UpdateTotals();
        m_payQuery.locate(QStringLiteral("id"), QString::number(paymentId));
    } catch (const DbError& e) {
        setStale(notReadText());
        platform::errorBox(m_services.forms.ui, QStringLiteral("Ошибка чтения БД платежей"),
                           DbFailureText(QStringLiteral("Номер чека записан, список не прочитан."), e));
    }
}

} // namespace workstation
