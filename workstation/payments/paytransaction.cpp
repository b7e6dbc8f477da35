/*
 * Writes one payment and its related updates as a unit, retries when a table is locked, and
 * recovers when a commit's answer is lost. InsertPay repeats attempt: Stored returns 0, Failed
 * returns 1, and Busy clears the id and asks the operator whether to run the whole attempt again.
 * Each attempt first settles a payment whose commit was left unanswered, then inserts the row,
 * charges the Internet-centre session, reads the new id, links a refund to its parent and commits.
 * Failures go through fail or failWith, which journal, show a box and roll back.
 */
#include "workstation/payments/paytransaction.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/payments/paysource.h"

#include <utility>

namespace workstation {

namespace {

const QString kCaption = QStringLiteral("Ошибка!!!");
const QString kRollback = QStringLiteral("ROLLBACK");
const QString kRollbackFailed = QStringLiteral("Не удалось произвести откат!");
const QString kNotStored = QStringLiteral("\nПлатеж не записан: окно платежа открыто для повтора.");
// Servers with this major version or lower get no START TRANSACTION, COMMIT or ROLLBACK.
constexpr int kLastVersionWithoutTransactions = 3;

void box(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace

PaymentTransaction::PaymentTransaction(platform::UiService& ui, DbConnection& connection, WorkJournal& journal, ILogger* logger,
                                       QString iccDatabaseName)
    : m_ui(ui)
    , m_connection(connection)
    , m_journal(journal)
    , m_logger(logger)
    , m_iccDatabase(std::move(iccDatabaseName))
{
}

void PaymentTransaction::log(const QString& text) const
{
    LogLine(m_logger, text);
}

bool PaymentTransaction::transactions() const
{
    return m_connection.serverMajorVersion() > kLastVersionWithoutTransactions;
}

void PaymentTransaction::exec(const QString& sql)
{
    m_connection.execute(sql);
}

void PaymentTransaction::rollback()
{
    // Without transactions no ROLLBACK is sent.
    if (!transactions())
        return;
    try {
        exec(kRollback);
    } catch (const DbError&) {
        m_journal.Record(kRecordError, kRollbackFailed);
        box(m_ui, kRollbackFailed);
    }
}

// boxFirst shows the box before the journal record. withRollbackRecord journals a ROLLBACK line
// before the rollback itself runs.
void PaymentTransaction::fail(const QString& record, const QString& boxText, bool withRollbackRecord, bool boxFirst)
{
    if (boxFirst)
        box(m_ui, boxText);
    m_journal.Record(kRecordError, record);
    if (!boxFirst)
        box(m_ui, boxText);
    if (withRollbackRecord)
        m_journal.Record(kRecordError, kRollback);
    rollback();
}

PaymentTransaction::Outcome PaymentTransaction::failWith(const DbError& error, const QString& record, const QString& boxText,
                                                         bool withRollbackRecord)
{
    // A lock wait shows no box here: the retry question comes from InsertPay once Busy is
    // returned.
    if (error.isLockWait()) {
        // Nothing of it stays; the operator is asked whether to run it again.
        m_journal.Record(kRecordError, record + QStringLiteral(" База данных занята."));
        rollback();
        return Outcome::Busy;
    }
    // The box gets the not-stored note after boxText, and DbFailureText combines this with the
    // server's error.
    fail(record, DbFailureText(boxText + kNotStored, error), withRollbackRecord);
    return Outcome::Failed;
}

int PaymentTransaction::InsertPay(const PaymentEntry& entry, int code, std::int64_t cost, int& id, std::int64_t nds)
{
    log(QStringLiteral("TFormPay_In::InsertPay"));
    log(QStringLiteral("Получаем идентификатор ККМ"));
    log(QString::number(entry.cashId));
    // Repeats until the attempt is stored or has failed, or until the operator declines to retry
    // after a lock wait.
    for (;;) {
        switch (attempt(entry, code, cost, id, nds)) {
        case Outcome::Stored:
            return 0;
        case Outcome::Failed:
            return 1;
        case Outcome::Busy:
            // The id is cleared so that declining the retry returns 1 with id 0.
            id = 0;
            if (!AskRetryWhenBusy(m_ui, m_connection.lockWaitSeconds()))
                return 1;
            break;
        }
    }
}

std::optional<bool> PaymentTransaction::rowExists(qlonglong id)
{
    try {
        const DbResult result
            = m_connection.execute(QStringLiteral("select count(*) from payments where id = ") + QString::number(id));
        // The count arrives as text: no row, no column or a null value all read as "0", which
        // means absent.
        return !result.rows.empty() && !result.rows.front().empty() && result.rows.front().front().value_or("0") != "0";
    } catch (const DbError&) {
        return std::nullopt;
    }
}

// Same query as rowExists, but a failed read counts as not committed, so the commit failure is
// then reported normally.
bool PaymentTransaction::committed(qlonglong id)
{
    try {
        const DbResult result
            = m_connection.execute(QStringLiteral("select count(*) from payments where id = ") + QString::number(id));
        return !result.rows.empty() && !result.rows.front().empty() && result.rows.front().front().value_or("0") != "0";
    } catch (const DbError&) {
        return false;
    }
}

PaymentTransaction::Outcome PaymentTransaction::attempt(const PaymentEntry& entry, int code, std::int64_t cost, int& id,
                                                        std::int64_t nds)
{
    id = 0;
    const int parentId = entry.parentId();
    // A payment whose commit was left unanswered is settled before any insert. If its row exists,
    // this try returns that id as stored without inserting. If the server cannot say, nothing is
    // written. If the row is absent, the mark is cleared and a new insert follows.
    if (m_uncertainId && *m_uncertainId > 0) {
        const std::optional<bool> stored = rowExists(*m_uncertainId);
        if (!stored) {
            box(m_ui,
                QStringLiteral("Сервер MySQL еще не отвечает: неизвестно, записан ли платеж № %1.").arg(*m_uncertainId)
                    + kNotStored);
            return Outcome::Failed;
        }
        if (*stored) {
            // The commit given up was made after all: that is this payment.
            id = std::exchange(*m_uncertainId, 0);
            m_journal.Record(kRecordMessage, QStringLiteral("Платеж № %1 записан до прерывания запроса").arg(id));
            return Outcome::Stored;
        }
        *m_uncertainId = 0;
    }

    // The text is escaped through the connection.
    const QString statement
        = BuildPaymentInsert(entry, code, cost, nds, [this](const QString& text) { return m_connection.escapeString(text); });

    // The payment's statements are traced into the journal from here on.
    if (DbStatementMonitor* monitor = m_connection.statementMonitor())
        monitor->setActive(true);
    // Open first: whether the server takes transactions is known only then.
    try {
        m_connection.ensureOpen();
    } catch (const DbError& e) {
        const QString text = QStringLiteral("Ошибка вставки в таблицу платежей!");
        return failWith(e, text + PaymentSummary(entry, cost, nds), text, false);
    }
    if (transactions()) {
        try {
            exec(QStringLiteral("START TRANSACTION"));
        } catch (const DbError& e) {
            // A lock wait on START TRANSACTION returns Busy without a journal record or rollback,
            // since nothing has run yet.
            if (e.isLockWait())
                return Outcome::Busy;
            box(m_ui, DbFailureText(QStringLiteral("Не удалось начать транзакцию.") + kNotStored, e));
            return Outcome::Failed;
        }
    }
    try {
        exec(statement);
    } catch (const DbError& e) {
        const QString text = QStringLiteral("Ошибка вставки в таблицу платежей!");
        return failWith(e, text + PaymentSummary(entry, cost, nds), text, true);
    }
    // Only a non-refund payment from pay source 2 with a positive session and place adds its cost
    // to the session's other and flags that place's command row for update.
    if (!entry.isRefund() && entry.paySource == kIccPaySource && entry.sessionId > 0 && entry.place > 0) {
        try {
            exec(QStringLiteral("update ") + quoteIdentifier(m_iccDatabase) + QStringLiteral(".ic_session set other = other + ")
                 + QString::number(cost) + QStringLiteral(" where id = ") + QString::number(entry.sessionId));
            exec(QStringLiteral("update ") + quoteIdentifier(m_iccDatabase)
                 + QStringLiteral(".ic_wp_commands set cmd_update = 1 where ip_data = ") + QString::number(entry.place));
        } catch (const DbError& e) {
            const QString text = QStringLiteral("Ошибка вставки в таблицу платежей Инет-центра!");
            return failWith(e, text, text, true);
        }
    }
    qlonglong lastId = 0;
    try {
        const DbResult result = m_connection.execute(QStringLiteral("select last_insert_id() as last_id"));
        if (!result.rows.empty() && !result.rows.front().empty() && result.rows.front().front())
            lastId = result.rows.front().front()->toLongLong();
    } catch (const DbError& e) {
        return failWith(e, QStringLiteral("Ошибка выборки платежа для записи номера чека! Номер чека не записан!"),
                        QStringLiteral("Ошибка выборки платежа для записи номера чека!\nНомер чека не записан!"), true);
    }
    // A zero id means the insert gave no row to take the check number; this failure shows its box
    // first.
    if (lastId == 0) {
        fail(QStringLiteral("Платежа с такими параметрами не существует! Номер чека не записан!"),
             QStringLiteral("Платежа с такими параметрами не существует!\nНомер чека не записан!"), true, true);
        return Outcome::Failed;
    }
    // id is set before the parent link and the commit, so it keeps this value even if either of
    // them then rolls back.
    id = int(lastId);
    if (parentId != 0) {
        // Only a payment not refunded yet takes the link: a second refund of the
        // same payment is rolled back.
        bool linked = false;
        try {
            const DbResult result = m_connection.execute(
                QStringLiteral("update payments set id_child_refund = ") + QString::number(lastId)
                + QStringLiteral(" where id = ") + QString::number(parentId) + QStringLiteral(" and id_child_refund = 0"));
            // Exactly one row changes only while the parent still has id_child_refund 0. For an
            // already refunded parent, 0 rows change and the new refund row is rolled back below.
            linked = result.affectedRows == 1;
        } catch (const DbError& e) {
            const QString text = QStringLiteral("Ошибка обновления родительской записи!");
            return failWith(e, text, text, false);
        }
        if (!linked) {
            const QString text = QStringLiteral("Ошибка обновления родительской записи!");
            fail(text, text, false);
            return Outcome::Failed;
        }
    }
    if (transactions()) {
        try {
            exec(QStringLiteral("COMMIT;"));
        } catch (const DbError& e) {
            // A commit whose answer was lost may still have been made: the row
            // says which, so a retry never stores the payment a second time.
            if (e.isConnectionFailure() && committed(lastId))
                return Outcome::Stored;
            // A given-up commit saves lastId in the int the window keeps through
            // KeepUncertainPayment, so the next attempt checks that row first instead of inserting
            // again. Without that int, nothing is kept.
            if (e.isGivenUp()) {
                // The server may still make it when it comes back.
                if (m_uncertainId)
                    *m_uncertainId = int(lastId);
                const QString text
                    = QStringLiteral("Сервер MySQL не ответил на завершение записи платежа № %1: неизвестно, записан ли он.")
                          .arg(lastId);
                m_journal.Record(kRecordError, text);
                box(m_ui,
                    text
                        + QStringLiteral("\nПовторите «Выполнить», когда сервер ответит: записанный платеж второй раз не "
                                         "записывается."));
                return Outcome::Failed;
            }
            const QString text = QStringLiteral("Не удалось завершить транзакцию!");
            return failWith(e, text, text, true);
        }
    }
    // Without transactions each statement took effect as it ran, so reaching here means the
    // payment is stored.
    return Outcome::Stored;
}

} // namespace workstation
