#include "workstation/payments/paytransaction.h"

#include "platform/uiservice.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/payments/paysource.h"

namespace workstation {

namespace {

const QString kCaption = QStringLiteral("Ошибка!!!");
const QString kRollback = QStringLiteral("ROLLBACK");
const QString kRollbackFailed = QStringLiteral("Не удалось произвести откат!");
constexpr int kLastVersionWithoutTransactions = 3;

void box(const QString& text)
{
    platform::ui().messageBox(kCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

} // namespace

PaymentTransaction::PaymentTransaction(DbConnection& connection, WorkJournal& journal, ILogger* logger, QString iccDatabaseName)
    : m_connection(connection)
    , m_journal(journal)
    , m_logger(logger)
    , m_iccDatabase(std::move(iccDatabaseName))
{
}

void PaymentTransaction::log(const QString& text) const
{
    if (m_logger)
        m_logger->Log(text);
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
    if (!transactions())
        return;
    try {
        exec(kRollback);
    } catch (const DbError&) {
        m_journal.Record(kRecordError, kRollbackFailed);
        box(kRollbackFailed);
    }
}

void PaymentTransaction::fail(const QString& record, const QString& boxText, bool withRollbackRecord, bool boxFirst)
{
    if (boxFirst)
        box(boxText);
    m_journal.Record(kRecordError, record);
    if (!boxFirst)
        box(boxText);
    if (withRollbackRecord)
        m_journal.Record(kRecordError, kRollback);
    rollback();
}

int PaymentTransaction::InsertPay(const PaymentEntry& entry, int code, std::int64_t cost, int& id, std::int64_t nds)
{
    log(QStringLiteral("TFormPay_In::InsertPay"));
    log(QStringLiteral("Получаем идентификатор ККМ"));
    log(QString::number(entry.cashId));
    id = 0;
    const int parentId = entry.parentId();

    const QString statement
        = BuildPaymentInsert(entry, code, cost, nds, [this](const QString& text) { return m_connection.escapeString(text); });

    // The payment's statements are traced into the journal from here on.
    if (DbStatementMonitor* monitor = statementMonitor())
        monitor->setActive(true);
    if (transactions()) {
        try {
            exec(QStringLiteral("START TRANSACTION"));
        } catch (const DbError& e) {
            box(QStringLiteral("Не удалось начать транзакцию, ") + e.message());
            return 1;
        }
    }
    try {
        exec(statement);
    } catch (const DbError&) {
        const QString text = QStringLiteral("Ошибка вставки в таблицу платежей!");
        fail(text + PaymentSummary(entry, cost, nds), text, true);
        return 1;
    }
    if (!entry.isRefund() && entry.paySource == kIccPaySource && entry.sessionId > 0 && entry.place > 0) {
        try {
            exec(QStringLiteral("update ") + quoteIdentifier(m_iccDatabase) + QStringLiteral(".ic_session set other = other + ")
                 + QString::number(cost) + QStringLiteral(" where id = ") + QString::number(entry.sessionId));
            exec(QStringLiteral("update ") + quoteIdentifier(m_iccDatabase)
                 + QStringLiteral(".ic_wp_commands set cmd_update = 1 where ip_data = ") + QString::number(entry.place));
        } catch (const DbError&) {
            const QString text = QStringLiteral("Ошибка вставки в таблицу платежей Инет-центра!");
            fail(text, text, true);
            return 1;
        }
    }
    qlonglong lastId = 0;
    try {
        const DbResult result = m_connection.execute(QStringLiteral("select last_insert_id() as last_id"));
        if (!result.rows.empty() && !result.rows.front().empty() && result.rows.front().front())
            lastId = result.rows.front().front()->toLongLong();
    } catch (const DbError&) {
        fail(QStringLiteral("Ошибка выборки платежа для записи номера чека! Номер чека не записан!"),
             QStringLiteral("Ошибка выборки платежа для записи номера чека!\nНомер чека не записан!"), true);
        return 1;
    }
    if (lastId == 0) {
        fail(QStringLiteral("Платежа с такими параметрами не существует! Номер чека не записан!"),
             QStringLiteral("Платежа с такими параметрами не существует!\nНомер чека не записан!"), true, true);
        return 1;
    }
    id = int(lastId);
    if (parentId != 0) {
        // Only a payment not refunded yet takes the link: a second refund of the
        // same payment is rolled back.
        bool linked = false;
        try {
            const DbResult result = m_connection.execute(
                QStringLiteral("update payments set id_child_refund = ") + QString::number(lastId)
                + QStringLiteral(" where id = ") + QString::number(parentId) + QStringLiteral(" and id_child_refund = 0"));
            linked = result.affectedRows == 1;
        } catch (const DbError&) {
            linked = false;
        }
        if (!linked) {
            const QString text = QStringLiteral("Ошибка обновления родительской записи!");
            fail(text, text, false);
            return 1;
        }
    }
    if (transactions()) {
        try {
            exec(QStringLiteral("COMMIT;"));
        } catch (const DbError&) {
            const QString text = QStringLiteral("Не удалось завершить транзакцию!");
            fail(text, text, true);
            return 1;
        }
    }
    return 0;
}

} // namespace workstation
