/*
 * Tests PaymentTransaction and PayInProcess against the demo database's private server. Each test
 * inserts payment rows tagged with one fixed operator name, reads columns back by id with plain
 * selects, and checks the journal's errors and the scripted UI's lines. The fixture connects and
 * deletes every row with that operator name before each test and again after it, so runs do not
 * see each other's rows. PayProcessTest adds a TCash built from the recording fakes below, so the
 * whole payment flow can be checked down to the module packets it sends.
 */
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/modulesender.h"
#include "workstation/core/services/startupsettings.h"
#include "workstation/core/services/workjournal.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/payinprocess.h"
#include "workstation/payments/paytransaction.h"
#include "workstation/payments/tcash.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace workstation {
namespace {

// Every inserted row carries this name, and cleanUp deletes by it. It is pasted into SQL as it
// stands, so it must stay free of quotes and unique to these tests.
const QString kOperName = QStringLiteral("Тест транзакции");

// Keeps the text of error records only, in order, so a test can compare the exact list of errors;
// traces are dropped.
struct TransactionJournal : WorkJournal {
    QStringList errors;
    void Record(int type, const QString& text) override
    {
        if (type == kRecordError)
            errors << text;
    }
    void Trace(const QString&) override {}
};

// Every packet is recorded and reported as sent, and every module reads as connected, so sending
// never fails here.
struct TransactionSender : ModuleSender {
    std::vector<common::ModulePacket> sent;
    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        return true;
    }
    bool IsModuleConnected(int) const override { return true; }
};

struct TransactionSettings : StartupSettings {
    WorkstationSettings settings;
    QString path;
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    // Writes into the held settings, so a test can see cash use switched off.
    void SetUseCash(bool useCash) override { settings.useCash = useCash; }
};

class PayTransactionTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // With no database, or a failed base SetUp, the connection stays unconnected; TearDown
        // checks that before it deletes anything.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        // Clears rows left by an earlier aborted run before this test inserts.
        cleanUp();
    }

    void TearDown() override
    {
        if (m_connection.connected())
            cleanUp();
    }

    void cleanUp() { m_connection.execute(QStringLiteral("delete from payments where oper_name = '") + kOperName + "'"); }

    // Gives fixed values that the tests read back, such as nominal 4, shift 7 and attribute "3".
    static PaymentEntry payment()
    {
        PaymentEntry e;
        e.payTypeCode = 20;
        e.depart = 1;
        e.wpNumber = 1;
        e.operId = 1;
        e.operName = kOperName;
        e.operDt = QStringLiteral("20260112080000");
        e.cashSection = 1;
        e.clientType = 1;
        e.cashId = 1;
        e.factoryNumber = 106411;
        e.registrationNumber = 1234501;
        e.smenaNumber = 7;
        e.paySource = 1;
        e.attributeEnabled = true;
        e.attribute = QStringLiteral("3");
        e.nominalId = 4;
        return e;
    }

    // The parent's cost 15000 and VAT 2700 match the payment that the refund test inserts first.
    static PaymentEntry fullRefundOf(int id)
    {
        PaymentEntry e = payment();
        e.mode = RefundMode::Full;
        e.listOpen = true;
        RefundedPayment parent;
        parent.id = id;
        parent.payCode = 20;
        parent.cost = 15000;
        parent.nds = 2700;
        parent.attribute = QStringLiteral("3");
        parent.paySource = 1;
        e.refunded = parent;
        return e;
    }

    // Inserts and returns the new id; 0 when the insert failed.
    int insert(const PaymentEntry& entry, std::int64_t cost, std::int64_t nds)
    {
        // A fresh transaction per insert, with the centre "icc". InsertPay returns 0 on success
        // and writes the new id.
        PaymentTransaction transaction(*m_ui, m_connection, m_journal, nullptr, QStringLiteral("icc"));
        int id = -1;
        const int failed = transaction.InsertPay(entry, entry.payTypeCode, cost, id, nds);
        // A nonzero result becomes id 0, which the tests reject with ASSERT_GT(id, 0).
        return failed == 0 ? id : 0;
    }

    // Returns the column's text, nullopt for SQL NULL, and "<no row>" when no row has this id, so
    // a missing row fails the comparison rather than the run. The name is pasted into the select,
    // so it may be an expression such as "cash_dt is not null".
    std::optional<QString> field(int id, const QString& name)
    {
        const DbResult result = m_connection.execute(QStringLiteral("select ") + name
                                                     + QStringLiteral(" from payments where id = ") + QString::number(id));
        if (result.rows.empty())
            return QStringLiteral("<no row>");
        return result.rows.front().front();
    }

    int count(const QString& where)
    {
        // Assumes count(*) gives one non-null row.
        return m_connection.execute(QStringLiteral("select count(*) from payments where ") + where).rows.front().front()->toInt();
    }

    testsupport::ScopedScriptedUi m_ui;
    TransactionJournal m_journal;
    DbConnection m_connection;
};

TEST_F(PayTransactionTest, PaymentRowCarriesTheSumsAndWaitsForItsReceipt)
{
    // The insert switches the main window's statement monitor on.
    DbStatementMonitor monitor;
    m_connection.setStatementMonitor(&monitor);
    PaymentEntry entry = payment();
    // A quote and a backslash in the client name, which must come back unchanged from client_name
    // below.
    entry.clientName = QStringLiteral("О'Брайен \\ компания");
    const int id = insert(entry, 15000, 2700);
    // Detached before field() runs its selects, so the monitor holds only the insert's statements,
    // and the connection keeps no pointer to this local monitor.
    m_connection.setStatementMonitor(nullptr);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(monitor.active());
    EXPECT_NE(std::find(monitor.entries().begin(), monitor.entries().end(), QStringLiteral("select last_insert_id() as last_id")),
              monitor.entries().end());
    EXPECT_EQ(QStringLiteral("15000"), field(id, "pay_cost"));
    EXPECT_EQ(QStringLiteral("2700"), field(id, "pay_nnds"));
    // A nonzero cost leaves pay_source_number at -1 and cash_dt null: the row waits for its
    // receipt.
    EXPECT_EQ(QStringLiteral("-1"), field(id, "pay_source_number"));
    EXPECT_EQ(std::nullopt, field(id, "cash_dt"));
    EXPECT_EQ(QStringLiteral("0"), field(id, "ext1_id"));
    EXPECT_EQ(QStringLiteral("0"), field(id, "pay_refund"));
    EXPECT_EQ(QStringLiteral("4"), field(id, "nominal_id"));
    EXPECT_EQ(QStringLiteral("7"), field(id, "smena_number"));
    EXPECT_EQ(QStringLiteral("3"), field(id, "pay_attribute"));
    EXPECT_EQ(std::nullopt, field(id, "client_phone"));
    EXPECT_EQ(entry.clientName, field(id, "client_name"));
    // A successful insert shows no box.
    EXPECT_TRUE(m_ui->lines.isEmpty());
}

TEST_F(PayTransactionTest, SourceAndCostDecideAttributeReceiptAndExport)
{
    struct Case {
        const char* name;
        int paySource;
        bool attributeEnabled;
        int sendToDb;
        std::int64_t cost;
        const char* column;
        std::optional<QString> value;
    };
    // Card payments (source 3) store "BANK=1;" followed by the attribute only when it is enabled.
    // Cash without an attribute stores null. A zero cost sets pay_source_number to 0 and stamps
    // cash_dt. sendToDb 1 leaves ext1_id null instead of 0.
    const Case cases[] = {
        {"card with attribute", 3, true, 0, 500, "pay_attribute", QStringLiteral("BANK=1;3")},
        {"card without attribute", 3, false, 0, 500, "pay_attribute", QStringLiteral("BANK=1;")},
        {"cash without attribute", 1, false, 0, 500, "pay_attribute", std::nullopt},
        {"zero cost is never waiting", 1, true, 0, 0, "pay_source_number", QStringLiteral("0")},
        {"zero cost is stamped", 1, true, 0, 0, "cash_dt is not null", QStringLiteral("1")},
        {"exported later leaves ext1_id to the database", 1, true, 1, 500, "ext1_id", std::nullopt},
    };
    // Rows from every case stay until TearDown, which deletes them all by operator name.
    for (const Case& test : cases) {
        PaymentEntry entry = payment();
        entry.paySource = test.paySource;
        entry.attributeEnabled = test.attributeEnabled;
        entry.sendToDb = test.sendToDb;
        const int id = insert(entry, test.cost, 0);
        ASSERT_GT(id, 0) << test.name;
        EXPECT_EQ(test.value, field(id, QString::fromLatin1(test.column))) << test.name;
    }
}

TEST_F(PayTransactionTest, FullRefundIsNegativeAndLinkedOnlyOnce)
{
    const int paymentId = insert(payment(), 15000, 2700);
    ASSERT_GT(paymentId, 0);
    // The refund goes in with negated sums, and the row keeps them as given.
    const int refundId = insert(fullRefundOf(paymentId), -15000, -2700);
    ASSERT_GT(refundId, 0);
    EXPECT_EQ(QStringLiteral("-15000"), field(refundId, "pay_cost"));
    EXPECT_EQ(QStringLiteral("-2700"), field(refundId, "pay_nnds"));
    EXPECT_EQ(QStringLiteral("1"), field(refundId, "pay_refund"));
    // Parent and child are linked both ways: the refund names its parent, and the parent names its
    // refund.
    EXPECT_EQ(QString::number(paymentId), field(refundId, "id_parent_refund"));
    EXPECT_EQ(QString::number(refundId), field(paymentId, "id_child_refund"));

    // The same payment refunded again: the second refund's row does not stay.
    EXPECT_EQ(0, insert(fullRefundOf(paymentId), -15000, -2700));
    // Only the first refund's row is left, and the parent still points at it.
    EXPECT_EQ(1, count(QStringLiteral("id_parent_refund = ") + QString::number(paymentId)));
    EXPECT_EQ(QString::number(refundId), field(paymentId, "id_child_refund"));
    // The failed parent update is journalled once and shown once as an error box.
    EXPECT_EQ(QStringList({QStringLiteral("Ошибка обновления родительской записи!")}), m_journal.errors);
    EXPECT_EQ(QStringList({QStringLiteral("error\tОшибка!!!\tОшибка обновления родительской записи!")}), m_ui->lines);
}

TEST_F(PayTransactionTest, FailedBalanceChargeRollsThePaymentBack)
{
    PaymentEntry entry = payment();
    // Source 2, with a session and a place, charges an internet centre. The centre name
    // "no_such_centre" makes that charge fail.
    entry.paySource = 2;
    entry.sessionId = 5;
    entry.place = 3;
    PaymentTransaction transaction(*m_ui, m_connection, m_journal, nullptr, QStringLiteral("no_such_centre"));
    int id = -1;
    // InsertPay returns 1 and sets id to 0. The journal gets the centre's insert error and then
    // ROLLBACK, and no row with the test's operator name is left.
    EXPECT_EQ(1, transaction.InsertPay(entry, 20, 100, id, 0));
    EXPECT_EQ(0, id);
    EXPECT_EQ(QStringList({QStringLiteral("Ошибка вставки в таблицу платежей Инет-центра!"), QStringLiteral("ROLLBACK")}),
              m_journal.errors);
    EXPECT_EQ(0, count(QStringLiteral("oper_name = '") + kOperName + "'"));
}

class PayProcessTest : public PayTransactionTest {
protected:
    TransactionSender m_sender;
    TransactionSettings m_settings;
    TelegramPort m_telegrams;
    PaymentsListHook m_list;
    CashProgressWindow m_progress;
    struct : MainWindowService {
        void SetStatusText(int, const QString&) override {}
        void BlockUserInput() override {}
        void UnblockUserInput() override {}
        void EnableCashMenus() override {}
    } m_window;
    // m_cash is declared after every member it is given, so they are all built before it.
    TCash m_cash{{m_sender, m_journal, m_settings, nullptr, m_telegrams, m_list, m_progress, m_window, *m_ui}};
    PaymentGlobals m_globals;
};

TEST_F(PayProcessTest, PaymentAsksForItsReceiptAndRefreshesTheModules)
{
    PaymentTransaction transaction(*m_ui, m_connection, m_journal, nullptr, QString());
    PayInProcess process({transaction, m_cash, m_telegrams, m_list, m_journal, nullptr, m_globals, *m_ui});
    m_globals.clientName = QStringLiteral("Иванов");
    PayInSubmit submit;
    submit.entry = payment();
    submit.amount = {20, 1500, 0};
    submit.printCheckChecked = true;
    submit.useCash = true;
    process.PayProcess(submit);
    const int id = m_globals.LastPaymentId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(id, m_globals.currentPaymentId);
    // The global client name goes into the row and is cleared afterwards.
    EXPECT_TRUE(m_globals.clientName.isEmpty());
    EXPECT_EQ(QStringLiteral("Иванов"), field(id, "client_name"));
    // First the receipt request: 56 bytes, command 204, to module 2, with count 1 at word 20 and
    // the payment id at word 24. Then one packet each to modules 3 and 4.
    ASSERT_EQ(3u, m_sender.sent.size());
    EXPECT_EQ(56, m_sender.sent[0].length());
    EXPECT_EQ(204, m_sender.sent[0].command());
    EXPECT_EQ(2, m_sender.sent[0].target());
    EXPECT_EQ(1, m_sender.sent[0].word(20));
    EXPECT_EQ(id, m_sender.sent[0].word(24));
    EXPECT_EQ(3, m_sender.sent[1].target());
    EXPECT_EQ(4, m_sender.sent[2].target());
}

TEST_F(PayProcessTest, PartialRefundOfNothingStopsBeforeAnyStatement)
{
    PaymentTransaction transaction(*m_ui, m_connection, m_journal, nullptr, QString());
    PayInProcess process({transaction, m_cash, m_telegrams, m_list, m_journal, nullptr, m_globals, *m_ui});
    PayInSubmit submit;
    submit.entry = payment();
    submit.entry.mode = RefundMode::Partial;
    // A partial refund with a zero sum is refused with its box before any row or packet.
    submit.amount = {20, 0, 0};
    submit.printCheckChecked = true;
    process.PayProcess(submit);
    EXPECT_EQ(QStringList({QStringLiteral("error\tОшибка!!!\tСумма частичного возврата, не может быть равной нулю!")}),
              m_ui->lines);
    EXPECT_EQ(0, count(QStringLiteral("oper_name = '") + kOperName + "'"));
    EXPECT_TRUE(m_sender.sent.empty());
}

TEST_F(PayProcessTest, TelegramThatWasNotStoredIsNotCharged)
{
    struct FailingTelegrams : TelegramPort {
        // Reports that the telegram was not stored, for a payment whose PayOrigin is 2.
        int WriteTlgToDB() override { return 0; }
    } telegrams;
    PaymentTransaction transaction(*m_ui, m_connection, m_journal, nullptr, QString());
    PayInProcess process({transaction, m_cash, telegrams, m_list, m_journal, nullptr, m_globals, *m_ui});
    m_globals.PayOrigin = 2;
    PayInSubmit submit;
    submit.entry = payment();
    submit.amount = {20, 1500, 0};
    process.PayProcess(submit);
    // No payment row and no packets follow.
    EXPECT_EQ(0, count(QStringLiteral("oper_name = '") + kOperName + "'"));
    EXPECT_TRUE(m_sender.sent.empty());
}

} // namespace
} // namespace workstation
