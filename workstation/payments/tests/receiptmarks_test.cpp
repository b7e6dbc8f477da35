// The "awaited" mark in `payments` on the private server, and what the receipt
// exchange does when the server does not store it.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/journal/cprotocol.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/payrowactions.h"
#include "workstation/payments/receiptmarks.h"
#include "workstation/payments/tcash.h"
#include "workstation/payments/tests/cashfakes.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/network.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

namespace workstation {
namespace {

// A fixed id kept apart from the demo data; SetUp deletes and reinserts it, and TearDown deletes
// it.
constexpr int kPayment = 990001;

class ReceiptMarksTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
        m_connection.execute(QStringLiteral("DELETE FROM payments WHERE id = %1").arg(kPayment));
        // The row starts with pay_source_number -1, the unmarked state. MarkAwaited turns it into
        // -2, and Unmark turns it back.
        m_connection.execute(QStringLiteral("INSERT INTO payments (id, pay_code, pay_source_number, pay_cost, pay_nnds) "
                                            "VALUES (%1, 20, -1, 1650, 0)")
                                 .arg(kPayment));
    }
    void TearDown() override
    {
        if (m_connection.connected())
            m_connection.execute(QStringLiteral("DELETE FROM payments WHERE id = %1").arg(kPayment));
    }
    QString checkNumber()
    {
        // Reads the mark as text, empty for NULL; the row must exist.
        return m_connection.execute(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = %1").arg(kPayment))
            .rows.front()
            .front()
            .value_or(QString());
    }

    DbConnection m_connection;
};

TEST_F(ReceiptMarksTest, TheMarkIsStoredOrTheRequestStopsWithTheServersReason)
{
    DbReceiptMarks marks(m_connection);
    ASSERT_TRUE(marks.MarkAwaited({kPayment}).ok());
    EXPECT_EQ(QStringLiteral("-2"), checkNumber());
    ASSERT_TRUE(marks.Unmark({kPayment}).ok());
    EXPECT_EQ(QStringLiteral("-1"), checkNumber());

    // The server goes away: nothing is stored, and the reason comes back.
    DbConnection gone;
    gone.setHostName(QStringLiteral("127.0.0.1"));
    // A free port has no listener, so every statement over this connection fails.
    gone.setPort(testsupport::freePort());
    gone.setDatabase(QStringLiteral("winzelk"));
    DbReceiptMarks lost(gone);
    // The failed mark comes back as an Outcome carrying the server's reason, which the box and the
    // journal line below repeat.
    const platform::Outcome marked = lost.MarkAwaited({kPayment});
    ASSERT_FALSE(marked.ok());
    EXPECT_FALSE(marked.reason().isEmpty());

    // The receipt exchange over it sends nothing, and says and journals why.
    cashfakes::FakeSender sender;
    cashfakes::FakeJournal journal;
    cashfakes::FakeSettings settings;
    settings.settings.useCash = true;
    TelegramPort telegrams;
    PaymentsListHook list;
    CashProgressWindow progress;
    cashfakes::FakeWindow window;
    testsupport::ScriptedUi ui;
    // TCash is given the marks that cannot be stored. SendCheck stores the mark before it sends,
    // so nothing goes out and nothing is awaited.
    TCash cash({sender, journal, settings, nullptr, telegrams, list, progress, window, ui, &lost});
    EXPECT_FALSE(cash.SendCheck(QString(), 0, CHECK_REQUEST::kSize, SingleCheckRequest(kPayment, false)));
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(cash.AwaitedPayments().isEmpty());
    ASSERT_EQ(1, ui.lines.size());
    EXPECT_TRUE(ui.lines[0].contains(QStringLiteral("не сохранилась отметка «ждет кассу» (") + marked.reason()))
        << ui.lines[0].toStdString();
    QStringList errors;
    // Collects the error records only; exactly one is expected, naming the payment and the reason.
    for (const auto& [type, text] : journal.records)
        if (type == kRecordError)
            errors << text;
    ASSERT_EQ(1, errors.size());
    EXPECT_EQ(
        QStringLiteral("Чек не запрошен: отметка «ждет кассу» не сохранена, платежи %1: %2").arg(kPayment).arg(marked.reason()),
        errors[0]);
    // The failed attempt left the stored mark as it was.
    EXPECT_EQ(QStringLiteral("-1"), checkNumber());
}

} // namespace
} // namespace workstation
