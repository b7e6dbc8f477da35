// The payment window and the payments list when the database fails them: a server
// stopped and started again, a table another client holds. Driven with clicks and
// keys; what counts is what reached the database and what the operator was told.
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/statementwait.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/db/widgets/dbwaitdialog.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays.h"
#include "workstation/tests/paymentwindowstest.h"

#include "testsupport/demoschema.h"
#include "testsupport/secondserver.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace workstation {
namespace {

const QString kClient = QStringLiteral("Тест отказа базы");

class PaymentFailuresTest : public test::PaymentWindowsTest {
protected:
    void TearDown() override
    {
        if (TFormPay_In* form = m_actions ? m_actions->PayInWindow() : nullptr)
            form->close();
        m_list.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (s_db)
            s_db->exec("delete from payments where client_name like 'Тест отказа%'", "winzelk");
    }

    // The windows over `server` (the private one unless a test brings its own).
    void wire(const testsupport::PrivateDb& server)
    {
        test::pointAtPrivateDb(m_fake.main, server, QStringLiteral("winzelk"));
        m_fake.main.setLockWaitSeconds(1);
        m_fake.main.connect();
        m_fake.settings.workPlaceDepart = 1;
        m_fake.settings.workPlaceNumber = 1;
        m_fake.settings.useCash = false;
        m_fake.selectPayTypes();
        buildSubsystems();
    }

    // Two copies typed into the copying payment's window, shown as on the desktop.
    TFormPay_In* typedPayment()
    {
        if (!m_fake.payTypes.active())
            m_fake.payTypes.open();
        EXPECT_TRUE(m_fake.payTypes.locate(QStringLiteral("code"), QStringLiteral("20")));
        TFormPay_In* form = TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 0);
        if (!form)
            return nullptr;
        form->show();
        form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form));
        form->Attribute()->setFocus();
        QTest::keyClicks(form->Attribute(), QStringLiteral("2"));
        m_actions->Globals().clientName = kClient;
        EXPECT_TRUE(form->btnOK()->isEnabled());
        return form;
    }

    // The payment window closed and freed, as after a stored payment.
    bool gone()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_actions->PayInWindow() == nullptr;
    }

    int stored(const testsupport::PrivateDb& server)
    {
        DbConnection reader;
        test::pointAtPrivateDb(reader, server, QStringLiteral("winzelk"));
        const DbResult result
            = reader.execute(QStringLiteral("select count(*) from payments where client_name = '") + kClient + QLatin1Char('\''));
        return result.rows.at(0).at(0).value_or(QStringLiteral("0")).toInt();
    }
};

TEST_F(PaymentFailuresTest, AStoppedServerLeavesThePaymentInItsWindowUntilItIsBackAndStoresItOnce)
{
    testsupport::SecondServer server(*s_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    wire(server.db());
    TFormPay_In* form = typedPayment();
    ASSERT_NE(nullptr, form);

    ASSERT_TRUE(server.stop());
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    // One box, Russian first: what was not stored and why, the server's words last.
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    const QString box = m_ui.lines.first();
    EXPECT_TRUE(box.startsWith(QStringLiteral("error\tОшибка!!!\tОшибка вставки в таблицу платежей!\\nПлатеж не записан: окно "
                                              "платежа открыто для повтора.\\nНет связи с сервером базы данных.\\n\\nОтвет "
                                              "сервера (код 200")))
        << box.toStdString();
    EXPECT_EQ(form, m_actions->PayInWindow());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QStringLiteral("2"), form->Attribute()->text());

    // The server back, the same click stores the payment, once, and the window goes.
    ASSERT_TRUE(server.start());
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    EXPECT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(gone());
    EXPECT_EQ(1, stored(server.db()));
    m_fake.main.disconnect();
}

// A server that hangs (stopped, its connections open) while the payment is stored:
// the wait window says what it waits for and for how long, then offers to give
// up; given up, the payment window stays for a retry, and once the server goes on
// the retry stores the payment once.
TEST_F(PaymentFailuresTest, AHangingServerOffersAWayOutAndTheRetryStoresOnce)
{
    testsupport::SecondServer server(*s_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    wire(server.db());
    auto wait = std::make_shared<DbWaitDialog>();
    m_fake.main.setStatementWait(wait);
    m_fake.main.setPatienceSeconds(2);
    TFormPay_In* form = typedPayment();
    ASSERT_NE(nullptr, form);

    // The operator looks at the window and gives up once that is offered.
    QStringList seen;
    QTimer operatorAtTheWindow;
    QObject::connect(&operatorAtTheWindow, &QTimer::timeout, [&] {
        if (!wait->isVisible())
            return;
        seen << wait->L_What()->text();
        if (wait->btnGiveUp()->isVisible())
            QTest::mouseClick(wait->btnGiveUp(), Qt::LeftButton);
    });
    operatorAtTheWindow.start(200);
    ASSERT_TRUE(server.pause());
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    operatorAtTheWindow.stop();
    ASSERT_TRUE(server.resume());

    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.first().startsWith(QStringLiteral("Ждем ответа сервера MySQL на запрос «START TRANSACTION»: ")))
        << seen.first().toStdString();
    EXPECT_TRUE(seen.last().endsWith(QStringLiteral(": 2 с"))) << seen.last().toStdString();
    EXPECT_FALSE(wait->isVisible());
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Платеж не записан: окно платежа открыто для повтора")))
        << m_ui.lines[0].toStdString();
    EXPECT_TRUE(m_ui.lines[0].endsWith(QStringLiteral("платежа открыто для повтора.\\nЗапрос прерван: сервер MySQL не "
                                                      "ответил за 2 с")))
        << m_ui.lines[0].toStdString();
    EXPECT_EQ(form, m_actions->PayInWindow());
    EXPECT_TRUE(form->isVisible());

    // The server goes on; the retry stores it once.
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    EXPECT_TRUE(gone()) << m_ui.lines.join('\n').toStdString();
    EXPECT_EQ(1, stored(server.db()));
    m_fake.main.disconnect();
}

// Long maintenance work keeps its own patience: the wait is shown, no way out offered.
TEST_F(PaymentFailuresTest, LongWorkIsNotOfferedToBeGivenUp)
{
    struct CountingWait : StatementWait {
        int waits = 0;
        int offers = 0;
        bool Waiting(const QString&, int, bool offer) override
        {
            ++waits;
            offers += offer;
            return offer;
        }
    };
    auto wait = std::make_shared<CountingWait>();
    DbConnection connection;
    test::pointAtPrivateDb(connection, *s_db, QStringLiteral("winzelk"));
    connection.setStatementWait(wait);
    connection.setPatienceSeconds(1);
    {
        DbConnection::LongWork work(connection);
        connection.execute(QStringLiteral("select sleep(2)"));
    }
    EXPECT_GT(wait->waits, 0);
    EXPECT_EQ(0, wait->offers);
    EXPECT_EQ(1, connection.patienceSeconds());
    // Outside it, the same wait is offered to be given up.
    EXPECT_THROW(connection.execute(QStringLiteral("select sleep(3)")), DbError);
    EXPECT_GT(wait->offers, 0);
}

TEST_F(PaymentFailuresTest, ATableAnotherClientHoldsAsksAndStoresNothingTwice)
{
    wire(*s_db);
    DbConnection holder;
    test::pointAtPrivateDb(holder, *s_db, QStringLiteral("winzelk"));
    holder.execute(QStringLiteral("lock tables payments write"));
    TFormPay_In* form = typedPayment();
    ASSERT_NE(nullptr, form);

    // Cancelled: nothing stored, the window and its values stay, no other box.
    m_ui.buttons = {platform::MsgCancel};
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("warning\tБаза данных занята\tБаза данных занята: нужную таблицу "
                                                        "держит другая программа дольше 1 с.")))
        << m_ui.lines[0].toStdString();
    EXPECT_EQ(form, m_actions->PayInWindow());
    EXPECT_TRUE(form->isVisible());

    // Retried while the other client lets go: stored once.
    m_ui.lines.clear();
    m_ui.buttons = {platform::MsgRetry};
    m_ui.whileBoxShown = [&](const QString&) { holder.execute(QStringLiteral("unlock tables")); };
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    m_ui.whileBoxShown = nullptr;
    EXPECT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(gone());
    EXPECT_EQ(1, stored(*s_db));
}

// The payments list opened while the server is away says so, and reads itself
// once a statement finds the server back.
TEST_F(PaymentFailuresTest, TheListOpenedWithoutTheServerReadsItselfWhenItIsBack)
{
    testsupport::SecondServer server(*s_db);
    ASSERT_TRUE(server.started());
    ASSERT_TRUE(testsupport::loadDemoSchema(server.db()));
    wire(server.db());
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(m_actions->Payments(nullptr));
    TFormPays* list = m_list->Form();
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Ошибка выборки списка типов платежей!!!\\nНет связи с сервером")))
        << m_ui.lines[0].toStdString();
    EXPECT_FALSE(list->StaleLine()->isHidden());
    EXPECT_TRUE(list->StaleLine()->text().contains(QStringLiteral("прочитается сам, когда связь вернется")));

    ASSERT_TRUE(server.start());
    // Any statement on the connection finds the server again (the list's own
    // activation does so on the desktop).
    m_fake.main.execute(QStringLiteral("select 1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->StaleLine()->isHidden());
    EXPECT_FALSE(list->findChild<QMenu*>(QStringLiteral("MService"))->actions().isEmpty());
    EXPECT_EQ(1, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    list->close();
    m_fake.main.disconnect();
}

} // namespace
} // namespace workstation
