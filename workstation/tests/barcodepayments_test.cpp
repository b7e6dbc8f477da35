/*
 * Drives the payment list's barcode scanner end to end on the demo database. A fake serial line
 * stands in for the reader. FakeCardScript plays the subscriber module's script 6: it fills the
 * card window, then opens the list and starts its result timer. A timer answers the modal card
 * with a typed sum or a cancel, and that decides what gets paid. The fixture wires cash, receipts,
 * the payments list and the card together as the menu actions use them, and a statement monitor
 * keeps only check_type updates and payment inserts so their order can be checked. cleanUp runs
 * before and after each test, so every test starts with no payments on the test account and pay
 * types 9 and 28 at check_type 2.
 */
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/barcode/barcodetool.h"
#include "workstation/core/db/statementmonitor.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/modulescripts/widgets/tfrmfullinfo.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/barcodepayments.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays.h"

#include "platform/codepage.h"
#include "testsupport/demodatabasetest.h"
#include "testsupport/fakelineadapter.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace workstation {
namespace {

// Handed to the reader as its timeout; the closing test blocks the GUI thread for three of these
// so a reading arrives while nothing can take it over.
constexpr int kReaderPauseMs = 30;
// The account every card answer carries and the only account whose payments cleanUp deletes and
// testPayments reads back.
const QString kTestAccount = QStringLiteral("7654321");

// A bill's barcode: account, vendor, a blank, a period, then 'S' and the check digits.
QByteArray barcode(const QString& account, int vendor)
{
    // Worked example: account 7654321 with vendor 1 gives the body "765432101 1226". Its digits
    // are weighted 11, 13, 15… by position. The blank at position 9 adds nothing but still
    // advances the weight, so the last digit is weighted 37. The weighted digits sum to 836, so
    // the barcode is "765432101 1226S36".
    const QString body = account + QString::asprintf("%02d 1226", vendor);
    int sum = 0;
    for (qsizetype k = 0; k < body.size(); ++k)
        if (body.at(k).isDigit())
            sum += (body.at(k).unicode() - '0') * int(2 * k + 11);
    return (body + QString::asprintf("S%02d", sum % 100)).toLatin1();
}

// Copies the text in code page 1251 with no terminator; cardAnswer zero-fills the packet first, so
// the bytes after a shorter text stay zero.
void putText(std::vector<unsigned char>& packet, int offset, const QString& text)
{
    const QByteArray bytes = platform::fromUnicode(text, platform::CodePage::Cp1251);
    std::memcpy(packet.data() + offset, bytes.constData(), size_t(bytes.size()));
}

// Writes one vendor record at its slot: the id 1 and both sums as raw host-order bytes, at the
// offsets subscribercard gives. The debt in the comment below is what the charges leave unpaid:
// -80 with 30 paid leaves 50 owed.
void putVendor(std::vector<unsigned char>& packet, int slot, const QString& name, double charges, double payments)
{
    using namespace subscribercard;
    const int at = kVendorsOffset + slot * kVendorSize;
    const int id = 1;
    std::memcpy(packet.data() + at, &id, sizeof id);
    putText(packet, at + kVendorNameOffset, name);
    std::memcpy(packet.data() + at + kVendorChargesOffset, &charges, sizeof charges);
    std::memcpy(packet.data() + at + kVendorPaymentsOffset, &payments, sizeof payments);
}

// Answer 553 for the test subscriber: the telephone vendor (pay type 9) owes 100.00,
// the Internet contract vendor (28) 50.00.
std::vector<unsigned char> cardAnswer(const QString& clientType)
{
    // The packet has the card's full length and starts all zero, so every field not written below
    // reads as empty.
    std::vector<unsigned char> packet(subscribercard::kLength, 0);
    putText(packet, subscribercard::kAccountOffset, kTestAccount);
    putText(packet, subscribercard::kTypeOffset, clientType);
    putText(packet, subscribercard::kNameOffset, QStringLiteral("Тест сканера"));
    putVendor(packet, 0, QStringLiteral("Телефонная связь"), -100.0, 0.0);
    putVendor(packet, 1, QStringLiteral("Интернет по договору"), -80.0, 30.0);
    return packet;
}

// Script 6 as the subscriber module answers it: the card is filled, and the wait's
// closing opens the list and starts its result timer. An unanswered script
// (`answers` false) shows no wait.
struct FakeCardScript : ModuleCommandPort {
    void RunScript(int number) override
    {
        // Each call is recorded with ACCOUNT and ISSTART as they stand when the script starts,
        // before any answer is given.
        runs.push_back({number, variables.value(QStringLiteral("ACCOUNT")), variables.value(QStringLiteral("ISSTART"))});
        // With no answer nothing opens the list's wait; one test uses this to check that an
        // unanswered script still leaves the scanner free for the next reading.
        if (!answers)
            return;
        const std::vector<unsigned char> packet = cardAnswer(clientType);
        // The card is filled before the list's result timer starts, so whatever that timer's step
        // reads from the card is already in place.
        card->Fill(packet.data(), int(packet.size()));
        list->OpenList();
        list->StartResultTimer();
    }
    // Names are upper-cased on both read and write, so variable lookups ignore case, as
    // RunScript's reads of ACCOUNT and ISSTART rely on.
    QString Variable(const QString& name) const override { return variables.value(name.toUpper()); }
    void SetVariable(const QString& name, const QString& value) override { variables[name.toUpper()] = value; }
    void ClearVariables() override { variables.clear(); }

    struct Run {
        int number;
        QString account;
        QString isStart;
    };
    // One entry per RunScript call, answered or not; the tests count these to see whether a
    // reading reached the script at all.
    std::vector<Run> runs;
    QMap<QString, QString> variables;
    bool answers = true;
    // The card's client type; tests change it between readings to see which client type code the
    // payments get.
    QString clientType = QStringLiteral("Население");
    // Not owned: both point at objects the fixture's shared pointers hold, and SetUp sets them
    // before BindBarcode hands the script to the list.
    SubscriberCardWindow* card = nullptr;
    PaymentListPort* list = nullptr;
};

class BarcodePaymentsTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // The base skips when no demo database is available; nothing below may run then, and
        // TearDown copes with the members left empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fake line's slave path becomes the reader's device, so the line must be open before
        // the settings name it.
        ASSERT_TRUE(m_scanner.isOpen());
        m_fake.openDemo(*s_db);
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_fake.settings.debug = 1;
        m_fake.settings.barcode.enabled = 1;
        // The reader's timeout is kReaderPauseMs, which the closing test's sleep is scaled from.
        m_fake.settings.barcode.timeOut = kReaderPauseMs;
        m_fake.settings.barcode.device = m_scanner.slavePath();
        m_fake.selectPayTypes();
        // Runs before any subsystem exists and before the monitor is attached, so its statements
        // are never recorded.
        cleanUp();
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        m_list = std::make_shared<PaymentsListService>(true);
        m_receipts = std::make_shared<ReceiptSubsystem>(m_core, nullptr, nullptr, m_list.get());
        m_actions = std::make_unique<PaymentMenuActions>(m_core, m_receipts, m_cash, false, m_list);
        // The card's first source asks the list for the vendor taken from the last barcode; the
        // second always gives an empty string.
        m_card = std::make_shared<SubscriberCardWindow>(
            m_ui, TfrmFullInfo::Sources{[this] { return m_list->BarcodeVendor(); }, [] { return QString(); }});
        m_scripts = std::make_shared<FakeCardScript>();
        m_scripts->card = m_card.get();
        m_scripts->list = m_list.get();
        // Binding happens after the script knows its card and list, because a reading can start
        // the script as soon as the list is shown.
        m_list->BindBarcode({m_scripts, m_card});
        // Attached last: only statements containing check_type= or into payments are kept, and
        // only those sent after set-up.
        m_monitor.setActive(true);
        m_monitor.setSink([this](const QString& statement) {
            if (statement.contains(QStringLiteral("check_type=")) || statement.contains(QStringLiteral("into payments")))
                m_statements << statement;
        });
        m_fake.main.setStatementMonitor(&m_monitor);
    }

    void TearDown() override
    {
        // Detached first, so the clean-up's own check_type update is not added to m_statements.
        m_fake.main.setStatementMonitor(nullptr);
        // The pay-in window exists only if a test opened one; both windows are closed before the
        // deferred deletes run.
        if (TFormPay_In* form = m_actions ? m_actions->PayInWindow() : nullptr)
            form->close();
        if (m_list && m_list->Form())
            m_list->Form()->close();
        // Destroys whatever the closes queued for deletion now, while the fixture's services those
        // windows use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Clean-up needs the connection; after a skipped or failed set-up there may be none.
        if (m_fake.main.connected())
            cleanUp();
    }

    void cleanUp()
    {
        m_fake.main.execute(QStringLiteral("delete from payments where client_account = '") + kTestAccount + QLatin1Char('\''));
        // Puts both card vendors' pay types back to check_type 2, the value each payment in these
        // tests restores after itself.
        m_fake.main.execute(QStringLiteral("update paytypes set check_type=2 where code in (9, 28)"));
    }

    TFormPays* openList()
    {
        // ShowList is given no owner.
        TFormPays* form = m_list->ShowList(nullptr);
        // The port's status comes once the reader has tried the port.
        if (form && m_fake.settings.barcode.enabled != 0)
            testsupport::waitUntil([this] { return journalHas(QStringLiteral("BarCode: ")); });
        return form;
    }

    int journalCount(const QString& text) const
    {
        // Counts journal records whose text starts with the prefix, so "BarCode: " counts the
        // port's status line as well as each account line.
        return int(std::count_if(m_fake.journal.begin(), m_fake.journal.end(),
                                 [&](const auto& record) { return record.second.startsWith(text); }));
    }
    bool journalHas(const QString& text) const { return journalCount(text) > 0; }

    // Answers the card once it is shown modally: OK with the cash given, or cancel.
    void answerCard(std::optional<QString> cash)
    {
        // Parented to the application so it outlives this call. It polls every 10 ms until a
        // TfrmFullInfo is the active modal widget, so it can be armed before the reading that
        // shows the card.
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, cash] {
            auto* card = qobject_cast<TfrmFullInfo*>(QApplication::activeModalWidget());
            if (!card)
                return;
            // Deleted on the first card it finds, so each call answers exactly one card.
            timer->deleteLater();
            if (!cash) {
                card->reject();
                return;
            }
            // The card's preset sum is replaced: select all, delete, then type the new text key by
            // key.
            card->AbonCash()->selectAll();
            QTest::keyClick(card->AbonCash(), Qt::Key_Delete);
            QTest::keyClicks(card->AbonCash(), *cash);
            QTest::mouseClick(card->findChild<QPushButton*>(QStringLiteral("bPay")), Qt::LeftButton);
            // A sum the card refuses keeps it open: then it is cancelled.
            if (card->isVisible())
                card->reject();
        });
        timer->start(10);
    }

    std::vector<std::pair<QString, QString>> testPayments()
    {
        // Ordered by id, that is by insertion; each row becomes its pay code and "cost/client
        // type", the form the tests compare against.
        const DbResult result = m_fake.main.execute(QStringLiteral("select pay_code, pay_cost, client_type from payments "
                                                                   "where client_account = '")
                                                    + kTestAccount + QStringLiteral("' order by id"));
        std::vector<std::pair<QString, QString>> rows;
        for (const auto& row : result.rows)
            rows.emplace_back(row[0].value_or(QString()),
                              row[1].value_or(QString()) + QLatin1Char('/') + row[2].value_or(QString()));
        return rows;
    }

    // Declaration order is construction order: m_fake takes m_ui, and m_core takes m_fake,
    // m_admin, m_launcher and the fake's forms, so these must stay declared above m_core.
    testsupport::ScriptedUi m_ui;
    testsupport::FakeLineAdapter m_scanner;
    test::FakeCore m_fake{m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    DbStatementMonitor m_monitor;
    QStringList m_statements;
    // Shared because the list holds the script and the card through BindBarcode and the receipts
    // and actions share the list.
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<PaymentsListService> m_list;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::unique_ptr<PaymentMenuActions> m_actions;
    std::shared_ptr<SubscriberCardWindow> m_card;
    std::shared_ptr<FakeCardScript> m_scripts;
};

TEST_F(BarcodePaymentsTest, AReadingTypesTheAccountIntoTheOpenPaymentWindow)
{
    // openList has already waited for the port's status line, so the check below does not race the
    // reader.
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(journalHas(QStringLiteral("BarCode: COM порт успешно проинициализирован!")));
    // Makes code 41 the pay types' current row before the pay-in window opens on it.
    ASSERT_TRUE(m_fake.payTypes.locate(QStringLiteral("code"), QStringLiteral("41")));
    TFormPay_In* entry = TFormPay_In::OpenPayIn(m_actions->Services(), list, 0, 0);
    ASSERT_NE(nullptr, entry);

    // Two readings within the account timer: one step, with the second account.
    m_scanner.write(barcode(QStringLiteral("1111111"), 1));
    // Waiting for the first reading to be pending puts the second inside the same timer window.
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->Barcode()->Pending(); }));
    m_scanner.write(barcode(QStringLiteral("2222222"), 1));
    // Both readings are journalled before either reaches the window.
    ASSERT_TRUE(testsupport::waitUntil([&] { return journalCount(QStringLiteral("BarCode считал : ")) == 2; }));
    EXPECT_EQ(entry->Account()->text(), QString()); // not before 500 ms
    ASSERT_TRUE(testsupport::waitUntil([&] { return !entry->Account()->text().isEmpty(); }));
    EXPECT_EQ(entry->Account()->text(), QStringLiteral("2222222"));
    // Nothing is left to run a second step: the reader has read on, the timer is off.
    const Tool* reader = list->Barcode()->Reader();
    ASSERT_NE(nullptr, reader);
    const int rounds = reader->Rounds();
    // Two full reader rounds after the last reading, with the account timer stopped, mean no step
    // is left to fill the window a second time.
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return reader->Rounds() >= rounds + 2 && !list->Barcode()->BarCodeTimer().isActive(); }));
    // Drains posted events so a late second step would have shown in the counts below.
    ASSERT_TRUE(testsupport::waitForPostedEvents());
    EXPECT_EQ(journalCount(QStringLiteral("BarCode: 2222222")), 1);
    EXPECT_EQ(journalCount(QStringLiteral("BarCode: ")), 2); // with the port's line
    // Readings typed into an open pay-in window never start the card script.
    EXPECT_TRUE(m_scripts->runs.empty());
    EXPECT_FALSE(list->Barcode()->Pending());
}

TEST_F(BarcodePaymentsTest, AnAcceptedCardPaysEachVendorInDebt)
{
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    // Armed before the reading so the card is answered as soon as it goes modal.
    answerCard(QStringLiteral("300.00"));
    m_scanner.write(barcode(kTestAccount, 1));
    // Waiting for the scanner to be free as well as for rows means the whole payment step has
    // finished.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !testPayments().empty() && !list->Barcode()->Pending(); }));

    ASSERT_EQ(m_scripts->runs.size(), 1u);
    EXPECT_EQ(m_scripts->runs[0].number, BarcodePayments::kCardScript);
    EXPECT_EQ(m_scripts->runs[0].account, kTestAccount);
    EXPECT_EQ(m_scripts->runs[0].isStart, QStringLiteral("1"));
    EXPECT_TRUE(journalHas(QStringLiteral("BARVendor: 1 variables[ISSTART]=1")));
    // The rest of the cash goes to the first vendor.
    // Cost / client type.
    std::vector<std::pair<QString, QString>> expected{{QStringLiteral("9"), QStringLiteral("25000/1")},
                                                      {QStringLiteral("28"), QStringLiteral("5000/1")}};
    EXPECT_EQ(testPayments(), expected);
    // Each vendor's insert sits between its check_type=1 and check_type=2 updates, vendor 9 first,
    // then vendor 28.
    ASSERT_EQ(m_statements.size(), 6) << m_statements.join(u'\n').toStdString();
    EXPECT_EQ(m_statements[0], QStringLiteral("update paytypes set check_type=1 where code=9"));
    EXPECT_TRUE(m_statements[1].contains(QStringLiteral("into payments")));
    EXPECT_EQ(m_statements[2], QStringLiteral("update paytypes set check_type=2 where code=9"));
    EXPECT_EQ(m_statements[3], QStringLiteral("update paytypes set check_type=1 where code=28"));
    EXPECT_EQ(m_statements[5], QStringLiteral("update paytypes set check_type=2 where code=28"));
    // Paying from the card leaves no pay-in window open.
    EXPECT_EQ(m_actions->PayInWindow(), nullptr);

    // The card's client type is the payments' own; one no client type is named
    // after is paid with the window's own choice, never with a key no row names
    // (such a payment could not be refunded). The card's cash covers the debts exactly.
    m_scripts->clientType = QStringLiteral("Организации");
    // 150.00 is exactly 100.00 plus 50.00, so each vendor gets its own debt: 10000 and 5000.
    answerCard(QStringLiteral("150.00"));
    m_scanner.write(barcode(kTestAccount, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testPayments().size() == 4 && !list->Barcode()->Pending(); }));
    expected.insert(expected.end(),
                    {{QStringLiteral("9"), QStringLiteral("10000/2")}, {QStringLiteral("28"), QStringLiteral("5000/2")}});
    EXPECT_EQ(testPayments(), expected);

    // A client type no row names; the payment falls back to the window's choice, recorded here as
    // 1, and the journal says so.
    m_scripts->clientType = QStringLiteral("Физ'лицо");
    answerCard(QStringLiteral("150.00"));
    m_scanner.write(barcode(kTestAccount, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return testPayments().size() == 6 && !list->Barcode()->Pending(); }));
    expected.insert(expected.end(),
                    {{QStringLiteral("9"), QStringLiteral("10000/1")}, {QStringLiteral("28"), QStringLiteral("5000/1")}});
    EXPECT_EQ(testPayments(), expected);
    EXPECT_TRUE(journalHas(QStringLiteral("Тип клиента карточки «Физ'лицо» не найден: платеж записан с типом «Нас.»")));
}

TEST_F(BarcodePaymentsTest, ACardSumThatIsNoAmountPaysNothingAndSaysWhy)
{
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    // Three sums the card refuses: a third decimal, exponent notation and letters. UI lines are
    // cleared each round so the front line is this round's error.
    for (const char* typed : {"100.005", "1e5", "abc"}) {
        m_ui.lines.clear();
        answerCard(QString::fromUtf8(typed));
        m_scanner.write(barcode(kTestAccount, 1));
        // Waits for the error message and a free scanner, so no payment step is still running when
        // the table is checked.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty() && !list->Barcode()->Pending(); })) << typed;
        EXPECT_TRUE(m_ui.lines.front().startsWith(QStringLiteral("error\tОшибка\tСумма: "))) << typed;
        EXPECT_TRUE(testPayments().empty()) << typed;
    }
}

TEST_F(BarcodePaymentsTest, ACancelledCardOrAnUnansweredScriptLeavesTheScannerFree)
{
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    answerCard(std::nullopt);
    // Vendor 98 runs the script with ISSTART 0, where vendor 1 gives 1.
    m_scanner.write(barcode(kTestAccount, 98));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_scripts->runs.size() == 1 && !list->Barcode()->Pending(); }));
    EXPECT_EQ(m_scripts->runs[0].isStart, QStringLiteral("0"));
    // The vendor read from the barcode is kept even though the card was cancelled.
    EXPECT_EQ(list->Barcode()->Vendor(), 98);
    EXPECT_TRUE(testPayments().empty());
    EXPECT_EQ(m_actions->PayInWindow(), nullptr);

    m_scripts->answers = false;
    // The unanswered script shows nothing; the scanner must still be free.
    m_scanner.write(barcode(kTestAccount, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_scripts->runs.size() == 2 && !list->Barcode()->Pending(); }));
    // A third run proves the second reading did not leave the scanner pending.
    m_scanner.write(barcode(kTestAccount, 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_scripts->runs.size() == 3; }));
    // Neither a cancel nor an unanswered script writes or touches a pay type.
    EXPECT_TRUE(m_statements.isEmpty()) << m_statements.join(u'\n').toStdString();
}

TEST_F(BarcodePaymentsTest, RejectedReadingsGoNoFurther)
{
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    BarcodePayments& scanner = *list->Barcode();
    // An account with a letter is rejected before any script runs.
    scanner.OnBarcodeReading(QString::fromLatin1(barcode(QStringLiteral("12A4567"), 1)));
    EXPECT_TRUE(journalHas(QStringLiteral("BarCode считал не лицевой счет: 12A4567")));
    EXPECT_EQ(scanner.Account(), QStringLiteral("12A4567")); // kept even when rejected

    QByteArray wrongSum = barcode(kTestAccount, 1);
    // Bumps the last check digit by one, with 9 wrapping to 0, so only the sum mismatches.
    wrongSum[wrongSum.size() - 1] = wrongSum.back() == '9' ? '0' : char(wrongSum.back() + 1);
    scanner.OnBarcodeReading(QString::fromLatin1(wrongSum));
    const QString checksum = QStringLiteral("Контрольная сумма не соответствует считанному штихкоду!");
    EXPECT_TRUE(journalHas(checksum));
    // The checksum failure goes both to the journal and to the operator as a message.
    EXPECT_TRUE(m_ui.lines.join(u'\n').contains(checksum));

    // A non-digit account with a malformed tail starts neither the pending step nor the account
    // timer.
    scanner.OnBarcodeReading(QStringLiteral("12345X7 1226S00000"));
    EXPECT_FALSE(scanner.Pending());
    EXPECT_FALSE(scanner.BarCodeTimer().isActive());

    // Garbage from the line: a megabyte without a line end is journalled by its
    // head, control characters shown as '?', and goes no further.
    const QByteArray garbage = QByteArray("\x1b[2J") + barcode(kTestAccount, 1) + QByteArray(1 << 20, '\x07');
    scanner.OnBarcodeReading(QString::fromLatin1(garbage));
    // The journal line gives the whole length and the head, with the escape shown as '?'.
    EXPECT_TRUE(journalHas(QStringLiteral("BarCode считал не штрихкод (%1 символов): ?[2J").arg(garbage.size())));
    EXPECT_FALSE(scanner.Pending());
    EXPECT_FALSE(scanner.BarCodeTimer().isActive());
    // An escape ahead of a rejected reading is journalled as '?', not passed through.
    scanner.OnBarcodeReading(QStringLiteral("\x1b") + QString::fromLatin1(barcode(QStringLiteral("12A4567"), 1)));
    EXPECT_TRUE(journalHas(QStringLiteral("BarCode считал : ?12A4567")));
}

TEST_F(BarcodePaymentsTest, TheReaderRunsOnlyWhenEnabledAndReportsAMissingPort)
{
    // With the reader disabled, openList does not wait for a port line, and the reader is never
    // started.
    m_fake.settings.barcode.enabled = 0;
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    EXPECT_FALSE(list->Barcode()->Reader()->Started());
    list->close();
    // Destroys the closed list before a new one opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    m_fake.settings.barcode.enabled = 1;
    // A device that cannot be opened still yields a list and journals the initialisation error.
    m_fake.settings.barcode.device = QStringLiteral("/nonexistent/scanner");
    list = openList();
    ASSERT_NE(nullptr, list);
    EXPECT_TRUE(journalHas(QStringLiteral("BarCode: Ошибка инициализации COM порта!")));
    // The result step of a script run elsewhere: a list without the scanner's card
    // wait offers nothing, but the scanner stays free.
    m_fake.settings.barcode.enabled = 0;
    // A result timer with no card wait of the scanner's runs out and offers no pay-in window.
    m_list->StartResultTimer();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->Barcode()->GetResultTimer().isActive(); }));
    EXPECT_EQ(m_actions->PayInWindow(), nullptr);
}

TEST_F(BarcodePaymentsTest, ClosingTheListWhileReadingsArriveJoinsTheReader)
{
    TFormPays* list = openList();
    ASSERT_NE(nullptr, list);
    m_scanner.write(barcode(kTestAccount, 1));
    // The hand-over waits for this thread, which closes the list instead.
    QThread::msleep(3 * kReaderPauseMs);
    // Closing stops the reader and joins its thread while the reading is still waiting to be
    // handed over.
    list->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(m_list->IsOpen());
    // The reader is joined and the timers went with the list: only what was posted before could still run.
    ASSERT_TRUE(testsupport::waitForPostedEvents());
    EXPECT_TRUE(m_scripts->runs.empty());
}

} // namespace
} // namespace workstation
