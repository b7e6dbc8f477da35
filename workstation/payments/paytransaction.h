#pragma once

#include "workstation/payments/paymentinsert.h"

#include <QString>

#include <optional>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;
class DbError;
class ILogger;
class WorkJournal;

// Writes one payment row in one database transaction (on servers above major
// version 3): the insert, the Internet-centre charge of pay source 2 and a refund's
// link to its parent. Every failure shows its box, journals and rolls back; a
// table held by another client asks whether to run the whole transaction again,
// so nothing is ever stored twice.
class PaymentTransaction {
public:
    PaymentTransaction(platform::UiService& ui, DbConnection& connection, WorkJournal& journal, ILogger* logger,
                       QString iccDatabaseName);

    // TFormPay_In::InsertPay: 0 success, 1 failure. `id` gets the new row's id (it
    // keeps the rolled-back id when the parent link or the commit failed).
    int InsertPay(const PaymentEntry& entry, int code, std::int64_t cost, int& id, std::int64_t nds);

    // Kept by the window between tries: the payment whose commit was given up
    // unanswered (0: none). The next try stores nothing when that row made it.
    void KeepUncertainPayment(int& id) { m_uncertainId = &id; }

private:
    enum class Outcome { Stored, Failed, Busy };

    Outcome attempt(const PaymentEntry& entry, int code, std::int64_t cost, int& id, std::int64_t nds);
    // After a commit whose answer was lost: whether the row made it.
    bool committed(qlonglong id);
    // Whether the row of a commit given up unanswered is there; nullopt: not known.
    std::optional<bool> rowExists(qlonglong id);
    bool transactions() const;
    void exec(const QString& sql);
    void fail(const QString& record, const QString& box, bool withRollbackRecord, bool boxFirst = false);
    // The failure's box says why the row is not stored, the server's text last.
    Outcome failWith(const DbError& error, const QString& record, const QString& box, bool withRollbackRecord);
    void rollback();
    void log(const QString& text) const;

    platform::UiService& m_ui;
    DbConnection& m_connection;
    WorkJournal& m_journal;
    ILogger* m_logger;
    QString m_iccDatabase;
    int* m_uncertainId = nullptr;
};

} // namespace workstation
