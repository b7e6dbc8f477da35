#pragma once

#include "workstation/payments/paymentinsert.h"

#include <QString>

namespace workstation {

class DbConnection;
class ILogger;
class WorkJournal;

// Writes one payment row in one database transaction (on servers above major
// version 3): the insert, the Internet-centre charge of pay source 2 and a refund's
// link to its parent. Every failure shows its box, journals and rolls back.
class PaymentTransaction {
public:
    PaymentTransaction(DbConnection& connection, WorkJournal& journal, ILogger* logger, QString iccDatabaseName);

    // TFormPay_In::InsertPay: 0 success, 1 failure. `id` gets the new row's id (it
    // keeps the rolled-back id when the parent link or the commit failed).
    int InsertPay(const PaymentEntry& entry, int code, std::int64_t cost, int& id, std::int64_t nds);

private:
    bool transactions() const;
    void exec(const QString& sql);
    void fail(const QString& record, const QString& box, bool withRollbackRecord, bool boxFirst = false);
    void rollback();
    void log(const QString& text) const;

    DbConnection& m_connection;
    WorkJournal& m_journal;
    ILogger* m_logger;
    QString m_iccDatabase;
};

} // namespace workstation
