/*
 * Drives the payment entry window against the demo database. Each test opens the window for a pay
 * type code through PaymentMenuActions, works its fields by setters or simulated keys and clicks,
 * then checks OK's enabled state, the sums shown, the stored payment row and the boxes recorded by
 * ScriptedUi. The fixture builds CoreServices over FakeCore, a cash and a receipt subsystem, and
 * the menu actions, which run field scripts through one shared FakeScripts. TearDown closes any
 * open window and flushes deferred deletes before it restores the demo rows the tests change, so
 * every test starts from the same data.
 */
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/ports/modulecommandport.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/tformpayin.h"

#include "testsupport/demodatabasetest.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace workstation {
namespace {

const QString kOperName = QStringLiteral("Тест окна платежа");

// A script runner whose scripts write fixed answers into the variables; it keeps
// the numbers run and the variables each script saw.
struct FakeScripts : ModuleCommandPort {
    // Appends the number, then snapshots the variables before the answers are written, so `seen`
    // holds what the window set up for the script. Each answer then overwrites its variable under
    // the key as given, so answer keys must be upper case to be found by Variable.
    void RunScript(int number) override
    {
        ran.push_back(number);
        seen = vars;
        for (const auto& [name, value] : answers)
            vars[name] = value;
    }
    QString Variable(const QString& name) const override
    {
        // Lookups upper-case the name, so "Account" and "ACCOUNT" read the same entry; a missing
        // name gives an empty string.
        const auto it = vars.find(name.toUpper());
        return it == vars.end() ? QString() : it->second;
    }
    void SetVariable(const QString& name, const QString& value) override { vars[name.toUpper()] = value; }
    // Drops every variable, answers written by RunScript included; the cancel test expects vars to
    // be empty once the window is gone.
    void ClearVariables() override { vars.clear(); }

    // Current variables, keyed by upper-case name.
    std::map<QString, QString> vars;
    // Copy of vars taken at the start of the last RunScript, before its answers.
    std::map<QString, QString> seen;
    // Written into vars on every run, in key order.
    std::map<QString, QString> answers;
    // Script numbers in the order they were run.
    std::vector<int> ran;
};

// Declared ahead because the tests above its definition use it.
void showActive(QWidget* window);

class TFormPayInTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A skipped demo database leaves the subsystems unbuilt; TearDown copes through its null
        // and connection checks.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_fake.openDemo(*s_db);
        // Cash use is on so the receipt path is live; the first test expects three module messages
        // after a payment with its receipt asked for.
        m_fake.settings.useCash = true;
        m_fake.selectPayTypes();
        // The pay type table is opened before any window, since open() locates its row there.
        m_fake.payTypes.open();
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        m_receipts = std::make_shared<ReceiptSubsystem>(m_core, nullptr, nullptr);
        // The window services built here carry ModuleFieldScripts over m_scripts, so every window
        // opened through m_actions runs its field scripts in FakeScripts.
        m_actions = std::make_unique<PaymentMenuActions>(m_core, m_receipts, m_cash, false, nullptr,
                                                         std::make_shared<ModuleFieldScripts>(m_scripts));
    }

    void TearDown() override
    {
        // Closing first and flushing DeferredDelete lets the window's deletion run now, so
        // PayInWindow is null before the next test.
        if (TFormPay_In* form = m_actions ? m_actions->PayInWindow() : nullptr)
            form->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without a connection (skipped demo) there is nothing to restore.
        if (!m_fake.main.connected())
            return;
        // Payments are removed by the 'Тест окна' prefix, which is why tests set clientName with
        // it; paytype_script rows from 900201 are the ones tests insert; pay type 30 gets all
        // sources back; place 1 gets a 50.00 balance (5000) and every other place 0; the session
        // sum and update flags written by a balance payment go back to 0.
        for (const char* sql :
             {"delete from payments where client_name like 'Тест окна%'", "delete from paytype_script where id >= 900201",
              "update paytypes set pay_sources = 7 where code = 30",
              "update winzelk_icc.ic_wp_conditions set balance = if(ip_data = 1, 5000, 0)",
              "update winzelk_icc.ic_session set other = 0", "update winzelk_icc.ic_wp_commands set cmd_update = 0"})
            m_fake.main.execute(QString::fromUtf8(sql));
    }

    void exec(const char* sql) { m_fake.main.execute(QString::fromUtf8(sql)); }

    QString icc(const char* sql)
    {
        const DbResult result = m_fake.main.execute(QString::fromUtf8(sql));
        // First column of the first row; "<no row>" for an empty result and "NULL" for an SQL
        // null, so a failure message tells them apart.
        return result.rows.empty() ? QStringLiteral("<no row>") : result.rows.front().front().value_or("NULL");
    }

    TFormPay_In* open(int code)
    {
        // EXPECT rather than ASSERT: a failed locate is reported, yet the window is still opened
        // on whatever row is current.
        EXPECT_TRUE(m_fake.payTypes.locate(QStringLiteral("code"), QString::number(code)));
        return TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 0);
    }

    // The window with a balance poll short enough to wait for.
    TFormPay_In* openPolling(int code)
    {
        EXPECT_TRUE(m_fake.payTypes.locate(QStringLiteral("code"), QString::number(code)));
        PaymentEntryServices services = m_actions->Services();
        // A 20 ms poll lets Timer1 fire several times within a test's wait; the services are
        // copied so m_actions keeps its own setting.
        services.balancePoll = std::chrono::milliseconds(20);
        return TFormPay_In::OpenPayIn(services, nullptr, 0, 0);
    }

    QString field(int id, const QString& name)
    {
        // The column name goes into the SQL as given; same result conventions as icc().
        const DbResult result = m_fake.main.execute(QStringLiteral("select ") + name
                                                    + QStringLiteral(" from payments where id = ") + QString::number(id));
        return result.rows.empty() ? QStringLiteral("<no row>") : result.rows.front().front().value_or("NULL");
    }

    // Members build in declaration order, and m_fake and m_core hold on to the members above them,
    // so this order must stay.
    testsupport::ScriptedUi m_ui;
    test::FakeCore m_fake{m_ui};
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::shared_ptr<FakeScripts> m_scripts = std::make_shared<FakeScripts>();
    std::unique_ptr<PaymentMenuActions> m_actions;
};

TEST_F(TFormPayInTest, CopyingForAnOrganisationIsStoredWithVatAndItsReceiptAsked)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(form, m_actions->PayInWindow());
    EXPECT_EQ(QStringLiteral("Ксерокопирование"), form->windowTitle());
    form->Client()->setCurrentIndex(form->Client()->findText(QStringLiteral("Орг.")));
    form->Attribute()->setText(QStringLiteral("3"));
    // 3 copies at 5.00 is 15.00; 18% VAT adds 2.70, giving 17.70.
    EXPECT_EQ(QStringLiteral("17.70"), form->edForPay()->text()); // 3 x 5.00 and 18% VAT
    EXPECT_TRUE(form->btnOK()->isEnabled());

    // Cash typed short of the sum holds the button back; enough shows the change.
    testsupport::typeText(form->edNal(), QStringLiteral("10.00"));
    testsupport::leaveField(form->edNal());
    // 10.00 is short of 17.70, so OK stays off.
    EXPECT_FALSE(form->btnOK()->isEnabled());
    form->edNal()->selectAll();
    testsupport::typeText(form->edNal(), QStringLiteral("20.53"));
    testsupport::leaveField(form->edNal());
    // 20.53 - 17.70 = 2.83.
    EXPECT_EQ(QStringLiteral("2.83"), form->edChange()->text());
    ASSERT_TRUE(form->btnOK()->isEnabled());

    // Both quote kinds in the name check that they reach the row unchanged.
    m_actions->Globals().clientName = QStringLiteral("Тест окна: ООО \"Д'Артаньян\"");
    form->CB_PrintCheck()->setChecked(true);
    form->btnOK()->click();
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    // Sums are stored in kopecks: 15.00 is 1500 and the 2.70 VAT is 270.
    EXPECT_EQ(QStringLiteral("1500"), field(id, QStringLiteral("pay_cost")));
    EXPECT_EQ(QStringLiteral("270"), field(id, QStringLiteral("pay_nnds")));
    EXPECT_EQ(QStringLiteral("2"), field(id, QStringLiteral("client_type")));
    EXPECT_EQ(QStringLiteral("3"), field(id, QStringLiteral("pay_attribute")));
    EXPECT_EQ(QStringLiteral("4"), field(id, QStringLiteral("nominal_id")));
    EXPECT_EQ(QStringLiteral("Тест окна: ООО \"Д'Артаньян\""), field(id, QStringLiteral("client_name")));
    // The receipt request goes first with the payment id in word 24, then a 401.
    ASSERT_EQ(3u, m_fake.sent.size());
    EXPECT_EQ(204, m_fake.sent[0].command());
    EXPECT_EQ(id, m_fake.sent[0].word(24));
    EXPECT_EQ(401, m_fake.sent[1].command());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
}

TEST_F(TFormPayInTest, MobilePaymentWaitsForTenDigitsOfPhone)
{
    TFormPay_In* form = open(40);
    ASSERT_NE(nullptr, form);
    EXPECT_TRUE(form->Phone()->isEnabled());
    EXPECT_FALSE(form->Account()->isEnabled());
    form->Phone()->setText(QStringLiteral("891312345"));
    // Called directly so the check runs after each setText; nine digits hold OK back, ten let it
    // through.
    form->CheckEnableOK();
    EXPECT_FALSE(form->btnOK()->isEnabled());
    form->Phone()->setText(QStringLiteral("8913123456"));
    form->CheckEnableOK();
    EXPECT_TRUE(form->btnOK()->isEnabled());
    form->close();
}

TEST_F(TFormPayInTest, AttributeQuotesAreRemovedAsTyped)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    form->Attribute()->setText(QStringLiteral("1\"2'3\""));
    // Both quote kinds are dropped from the attribute as it changes.
    EXPECT_EQ(QStringLiteral("123"), form->Attribute()->text());
    form->close();
}

TEST_F(TFormPayInTest, LeavingTheEndDateHandsTheAttributeToThePriceList)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    form->Attribute()->setText(QStringLiteral("3"));
    const std::int64_t forThree = form->PriceList()->GetCost();
    // Giving the price list another attribute changes the cost, so the next step shows whether
    // leaving End_Date put 3 back.
    form->PriceList()->SetAttributeText(QStringLiteral("1"));
    ASSERT_NE(forThree, form->PriceList()->GetCost());
    testsupport::leaveField(form->End_Date());
    EXPECT_EQ(forThree, form->PriceList()->GetCost());

    // Without an attribute nothing reaches the price list.
    form->PriceList()->SetAttributeText(QStringLiteral("1"));
    const std::int64_t forOne = form->PriceList()->GetCost();
    // Signals are blocked so clearing the field does not itself reach the price list; only leaving
    // End_Date could.
    form->Attribute()->blockSignals(true);
    form->Attribute()->clear();
    form->Attribute()->blockSignals(false);
    testsupport::leaveField(form->End_Date());
    EXPECT_EQ(forOne, form->PriceList()->GetCost());
    form->close();
}

TEST_F(TFormPayInTest, SumFieldsStackFromTheTopAndThePanelEndsBelowTheLast)
{
    for (const int code : {20, 40}) {
        TFormPay_In* form = open(code);
        ASSERT_NE(nullptr, form);
        auto* panel = form->findChild<QWidget*>(QStringLiteral("Panel_Summs"));
        ASSERT_NE(nullptr, panel);
        // Fields start 8 px down with 8 px between them, hidden ones skipped; e.g. three visible
        // fields 20 px high sit at 8, 36 and 64, and the panel is 92 high.
        int top = 8;
        for (const char* name : {"cuSumm", "edAfterSkidka", "edNNDS", "edForPay"}) {
            auto* field = panel->findChild<QWidget*>(QString::fromLatin1(name));
            ASSERT_NE(nullptr, field) << name;
            if (!field->isVisibleTo(panel))
                continue;
            EXPECT_EQ(top, field->y()) << code << " " << name;
            top += field->height() + 8;
        }
        EXPECT_EQ(top, panel->height()) << code;
        form->close();
    }
}

TEST_F(TFormPayInTest, LeavingABoundFieldRunsItsFirstScriptAndTakesTheAnswerBack)
{
    // The demonstration binds Account of pay type 41 to script 2 first.
    exec("insert into paytype_script (id, paytype_code, field_name, script_number) values "
         "(900201, 41, ' ACCOUNT ', 9), (900202, 41, ' end_date ', 5)");
    TFormPay_In* form = open(41);
    ASSERT_NE(nullptr, form);
    m_scripts->answers = {{QStringLiteral("ACCOUNT"), QStringLiteral("87654321")},
                          {QStringLiteral("NAME"), QStringLiteral("Тест окна: Иванов")},
                          {QStringLiteral("CLIENT_TYPE_NAME"), QStringLiteral("ООО Бюджетные")},
                          {QStringLiteral("SUM"), QStringLiteral("150,50")}};
    form->Account()->setText(QStringLiteral("12345678"));
    form->RunFieldScript(form->Account());
    EXPECT_EQ(std::vector<int>{2}, m_scripts->ran);
    EXPECT_EQ(QStringLiteral("12345678"), m_scripts->seen[QStringLiteral("ACCOUNT")]);
    // The window marks the run as a start and passes START_DATE, even though empty, before the
    // script runs.
    EXPECT_EQ(QStringLiteral("1"), m_scripts->seen[QStringLiteral("ISSTART")]);
    EXPECT_EQ(1u, m_scripts->seen.count(QStringLiteral("START_DATE")));
    EXPECT_TRUE(m_fake.texts().contains(QStringLiteral("PayCode: 41 variables[ISSTART]=1")));

    EXPECT_EQ(QStringLiteral("87654321"), form->Account()->text());
    EXPECT_EQ(QStringLiteral("Тест окна: Иванов"), m_actions->Globals().clientName);
    EXPECT_EQ(QStringLiteral("Бюдж."), form->Client()->currentText()); // the third try
    // "150,50" is read with the comma as the point: 150.50, or 15050 kopecks.
    EXPECT_EQ(15050, form->PriceList()->GetCost());

    // End_Date's inserted binding runs script 5; Phone has none, so nothing is added.
    form->RunFieldScript(form->End_Date());
    form->RunFieldScript(form->Phone());
    EXPECT_EQ((std::vector<int>{2, 5}), m_scripts->ran);
    form->close();
}

TEST_F(TFormPayInTest, AnUnknownClientTypeEndsOnFourAndACountSetsTheQuantity)
{
    // Debug on makes the failed client type lookup write its journal line.
    m_fake.settings.debug = 1;
    TFormPay_In* form = open(41);
    ASSERT_NE(nullptr, form);
    m_scripts->answers
        = {{QStringLiteral("CLIENT_TYPE_NAME"), QStringLiteral("Прочие")}, {QStringLiteral("COUNT"), QStringLiteral("3")}};
    form->RunFieldScript(form->Account());
    EXPECT_EQ(-1, form->Client()->currentIndex()); // no listed type has id 4
    EXPECT_TRUE(m_fake.texts().contains(QStringLiteral("Не нашли id = 4 и установили Client на цифру 4")));
    // With the answers given, the price list reports 3.
    EXPECT_EQ(3, form->PriceList()->GetCost());

    m_scripts->answers = {{QStringLiteral("CLIENT_TYPE_NAME"), QString()}};
    m_fake.settings.debug = 0;
    m_fake.journal.clear();
    // With debug off the journal gets only the start line and the failure line, nothing of the
    // lookup.
    form->RunFieldScript(form->Account());
    EXPECT_EQ(QStringList{QStringLiteral("PayCode: 41 variables[ISSTART]=1")}
                  << QStringLiteral("Не выполнили установку типа клиента"),
              m_fake.texts());
    form->close();
}

TEST_F(TFormPayInTest, APlacesBalancePaysWithARoubleToSpare)
{
    m_fake.settings.iccDatabaseName = QStringLiteral("winzelk_icc");
    TFormPay_In* form = open(30);
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(QStringLiteral("Баланс интернет-центра"), form->Source()->currentText());
    EXPECT_EQ(QStringLiteral("Номер места"), form->LSourceNumber()->text());
    EXPECT_TRUE(form->SourceNumber()->isVisibleTo(form));
    EXPECT_EQ(1, form->SourceNumber()->count());
    // Place numbers are padded to four characters; only place 1 has money after TearDown's reset.
    EXPECT_EQ(QStringLiteral("   1"), form->SourceNumber()->currentText());
    // Place 1's balance of 50.00 is shown as the cash.
    EXPECT_EQ(QStringLiteral("50.00"), form->edNal()->text());
    EXPECT_TRUE(form->Timer1()->isActive());

    form->Attribute()->setText(QStringLiteral("99")); // 49.50
    // 49.50 would leave 0.50 of 50.00, short of the rouble that must stay; 49.00 leaves exactly
    // 1.00 and is taken.
    EXPECT_FALSE(form->btnOK()->isEnabled());
    form->Attribute()->setText(QStringLiteral("98")); // 49.00
    ASSERT_TRUE(form->btnOK()->isEnabled());
    m_actions->Globals().clientName = QStringLiteral("Тест окна: баланс");
    form->btnOK()->click();
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(QStringLiteral("2"), field(id, QStringLiteral("pay_source")));
    // The payment's 49.00 is written to the session as 4900 and the place is flagged for update.
    EXPECT_EQ(QStringLiteral("4900"), icc("select other from winzelk_icc.ic_session where id = 1"));
    EXPECT_EQ(QStringLiteral("1"), icc("select cmd_update from winzelk_icc.ic_wp_commands where ip_data = 1"));
}

TEST_F(TFormPayInTest, APlaceWithoutMoneyGivesWayAtTheNextPoll)
{
    m_fake.settings.iccDatabaseName = QStringLiteral("winzelk_icc");
    // Place 2 gets 30.00, so two places are listed.
    exec("update winzelk_icc.ic_wp_conditions set balance = 3000 where ip_data = 2");
    TFormPay_In* form = openPolling(30);
    ASSERT_NE(nullptr, form);
    ASSERT_EQ(2, form->SourceNumber()->count());
    showActive(form);
    // The second place chosen from the keyboard reads its balance at once.
    form->SourceNumber()->setFocus();
    QTest::keyClick(form->SourceNumber(), Qt::Key_Down);
    EXPECT_EQ(QStringLiteral("   2"), form->SourceNumber()->currentText());
    EXPECT_EQ(QStringLiteral("30.00"), form->edNal()->text());
    // Two polls later the choice and its sum are still those of place 2.
    ASSERT_TRUE(testsupport::waitForTimeouts(*form->Timer1(), 2));
    EXPECT_EQ(QStringLiteral("   2"), form->SourceNumber()->currentText()); // kept across polls
    EXPECT_EQ(QStringLiteral("30.00"), form->edNal()->text());

    exec("update winzelk_icc.ic_wp_conditions set balance = 0 where ip_data = 2");
    // Place 2 with no money drops out at a poll and the cash goes back to place 1's 50.00.
    EXPECT_TRUE(testsupport::waitUntil([&] { return form->SourceNumber()->count() == 1; }));
    EXPECT_EQ(QStringLiteral("50.00"), form->edNal()->text());

    // With no place left with money, the source falls back to cash, polling stops and the cash
    // field is freed and emptied.
    exec("update winzelk_icc.ic_wp_conditions set balance = 0 where ip_data = 1");
    EXPECT_TRUE(testsupport::waitUntil([&] { return form->Source()->currentText() == QStringLiteral("Наличные"); }));
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_FALSE(form->SourceNumber()->isVisibleTo(form));
    EXPECT_TRUE(form->edNal()->isEnabled());
    EXPECT_TRUE(form->edNal()->text().isEmpty());
    form->close();
}

TEST_F(TFormPayInTest, TheBalanceAsTheOnlySourceWithoutMoneyStaysChosenAndPaysNothing)
{
    m_fake.settings.iccDatabaseName = QStringLiteral("winzelk_icc");
    exec("update paytypes set pay_sources = 2 where code = 30");
    exec("update winzelk_icc.ic_wp_conditions set balance = 0");
    // The pay type table is refreshed so the window sees the changed sources.
    m_fake.payTypes.refresh();
    TFormPay_In* form = openPolling(30);
    ASSERT_NE(nullptr, form);
    EXPECT_EQ(QStringLiteral("Баланс интернет-центра"), form->Source()->currentText());
    EXPECT_FALSE(form->Source()->isEnabled());
    form->Attribute()->setText(QStringLiteral("1"));
    ASSERT_TRUE(testsupport::waitForTimeouts(*form->Timer1(), 1));
    EXPECT_EQ(QStringLiteral("Баланс интернет-центра"), form->Source()->currentText());
    // With the balance as the only source, a poll that finds no money keeps it chosen but puts no
    // sum, so OK stays off.
    EXPECT_TRUE(form->edNal()->text().isEmpty());
    EXPECT_FALSE(form->btnOK()->isEnabled());
    form->close();
}

// The window shown and active, so that fields take the focus as on the desktop.
void showActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    // Keys and focus only reach an active window; EXPECT lets the test go on and report what
    // follows.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

// Types into a field as the operator does: over its whole text.
void typeInto(QLineEdit* edit, const QString& text)
{
    // ASSERT in a void helper returns from the helper only; the calling test goes on.
    ASSERT_NE(nullptr, edit);
    edit->setFocus();
    // Selecting all first makes the keys replace the field's text rather than add to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// A telegram paid from its list has no tariff lines: no strip of empty grid and
// no caption without its field; with the tariff's lines, the grid shows them.
TEST_F(TFormPayInTest, ATelegramPaidFromItsListShowsNoEmptyPricePanel)
{
    m_actions->Globals().handoff->TlgPayTypeCode = 1;
    // With the handoff's telegram pay type set and a last argument of 2, the window opens without
    // price rows.
    TFormPay_In* form = TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 2);
    ASSERT_NE(nullptr, form);
    showActive(form);
    auto* prices = form->findChild<QWidget*>(QStringLiteral("Panel_Prices"));
    ASSERT_NE(nullptr, prices);
    EXPECT_FALSE(form->StringGrid()->isVisible());
    for (const char* caption : {"lblCost", "lblSumma"}) {
        const auto* label = form->findChild<QLabel*>(QString::fromLatin1(caption));
        EXPECT_TRUE(label == nullptr || !label->isVisible()) << caption;
    }
    EXPECT_TRUE(form->edForPay()->isVisible());
    // checkWindow returns the names of widgets cut off, under the given name.
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("tformpayin-telegram-list"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();

    // One price row is enough to bring the grid and its panel back.
    form->AddPriceRow(QStringLiteral("Слов"), QStringLiteral("12"));
    EXPECT_TRUE(form->StringGrid()->isVisible());
    EXPECT_TRUE(prices->isVisible());
    form->close();
}

// A telegram with every service has more tariff lines than a notebook's screen holds
// beside the window's fields (a plain one already made the window taller than it):
// the grid scrolls, the window stays on the screen.
TEST_F(TFormPayInTest, ATelegramWithManyTariffLinesKeepsItsWindowOnTheScreen)
{
    m_actions->Globals().handoff->TlgPayTypeCode = 1;
    TFormPay_In* form = TFormPay_In::OpenPayIn(m_actions->Services(), nullptr, 0, 2);
    ASSERT_NE(nullptr, form);
    for (int line = 0; line < 24; ++line)
        form->AddPriceRow(QStringLiteral("Услуга %1").arg(line), QStringLiteral("40.00"));
    showActive(form);
    const QStringList cut = testsupport::checkWindow(*form, QStringLiteral("tformpayin-telegram-lines"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    QTableWidget* grid = form->StringGrid();
    grid->scrollToBottom();
    // Cell of the last row's second column, which must lie inside the viewport once scrolled to
    // the bottom.
    const QRect last = grid->visualRect(grid->model()->index(grid->rowCount() - 1, 1));
    EXPECT_TRUE(grid->viewport()->rect().contains(last)) << "the last line can be scrolled into view";
    form->close();
}

// The operator fills the window top down: the fields, the cost, the cash, the
// source, then the buttons; Esc never drops what was typed without asking.
TEST_F(TFormPayInTest, TabFollowsTheFieldsAndEscAsksBeforeDroppingTypedValues)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    showActive(form);
    typeInto(form->Attribute(), QStringLiteral("1"));
    QStringList order{QApplication::focusWidget()->objectName()};
    // Capped at 12 steps so a tab cycle that never reaches btnCancel ends the loop instead of
    // hanging.
    while (order.size() < 12 && order.constLast() != QStringLiteral("btnCancel")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(QStringList({QStringLiteral("Attribute"), QStringLiteral("Nominal0"), QStringLiteral("Cost0"),
                           QStringLiteral("edNal"), QStringLiteral("Source"), QStringLiteral("CB_PrintCheck"),
                           QStringLiteral("btnOK"), QStringLiteral("btnCancel")}),
              order);

    // Esc with a value typed: asked; "No" keeps the window and the value.
    m_ui.buttons = {platform::MsgNo, platform::MsgYes};
    QTest::keyClick(form->Attribute(), Qt::Key_Escape);
    ASSERT_EQ(1, m_ui.lines.size());
    EXPECT_EQ(QStringLiteral("question\tКсерокопирование\tОтменить платеж? Введенные данные не сохранятся."), m_ui.lines[0]);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(QStringLiteral("1"), form->Attribute()->text());
    // The second Esc is answered Yes and the window closes; its deletion is flushed so PayInWindow
    // reports null.
    QTest::keyClick(form->Attribute(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(nullptr, m_actions->PayInWindow());

    // Nothing typed: Esc closes at once.
    m_ui.lines.clear();
    TFormPay_In* empty = open(20);
    ASSERT_NE(nullptr, empty);
    showActive(empty);
    QTest::keyClick(empty, Qt::Key_Escape);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(TFormPayInTest, ACostThatIsNoAmountOrPastTheRegistersLimitHoldsThePaymentBackWithItsReason)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    showActive(form);
    typeInto(form->Attribute(), QStringLiteral("1"));
    auto* cost = form->findChild<QLineEdit*>(QStringLiteral("Cost0"));
    ASSERT_NE(nullptr, cost);
    const struct {
        const char* typed;
        bool accepted;
    } cases[] = {{"abc", false}, {"999999999", false}, {"12.567", false}, {"-5", false}, {"12,56", true}};
    for (const auto& c : cases) {
        typeInto(cost, QString::fromUtf8(c.typed));
        // Each typed value stays in the field, with a comma shown as the point.
        EXPECT_EQ(QString::fromUtf8(c.typed).replace(u',', u'.'), cost->text()); // a comma is taken as the point
        EXPECT_EQ(c.accepted, form->btnOK()->isEnabled()) << c.typed;
        // lblReason is empty exactly when the cost is accepted.
        EXPECT_EQ(c.accepted, form->lblReason()->text().isEmpty()) << c.typed;
    }
    // The last case leaves 12.56, stored as 1256 kopecks.
    EXPECT_EQ(QStringLiteral("12.56"), form->edForPay()->text());
    const QStringList clipped = testsupport::checkWindow(*form, QStringLiteral("tformpayin"));
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    m_actions->Globals().clientName = QStringLiteral("Тест окна: стоимость");
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(QStringLiteral("1256"), field(id, QStringLiteral("pay_cost")));
}

TEST_F(TFormPayInTest, AClickWhoseFieldScriptChangesTheSumStoresNothingUntilTheNewSumIsSeen)
{
    // Account of pay type 41 runs script 2 when it is left; its answer sets the sum.
    TFormPay_In* form = open(41);
    ASSERT_NE(nullptr, form);
    showActive(form);
    typeInto(form->Attribute(), QStringLiteral("12027"));
    typeInto(form->findChild<QLineEdit*>(QStringLiteral("Cost0")), QStringLiteral("200"));
    // Thirteen characters fill the account and move the focus on, running script 2 once.
    typeInto(form->Account(), QStringLiteral("0000012345678")); // whole: the focus moves on
    ASSERT_TRUE(form->btnOK()->isEnabled());
    // The account typed anew, short of its length so that the focus stays in it.
    m_scripts->answers = {{QStringLiteral("SUM"), QStringLiteral("350,50")}};
    // Twelve characters keep the focus in the field, so the OK click below is what leaves it and
    // runs the script a second time.
    typeInto(form->Account(), QStringLiteral("000008765432"));
    m_actions->Globals().clientName = QStringLiteral("Тест окна: сумма скрипта");
    // Leaving the account by the click on "Выполнить": the script's sum replaces
    // the one shown, so that click stores nothing.
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    EXPECT_EQ((std::vector<int>{2, 2}), m_scripts->ran);
    // The script changed 200.00 to 350.50 during the click, so no payment was stored.
    EXPECT_EQ(0, m_actions->Globals().LastPaymentId);
    EXPECT_EQ(QStringLiteral("350.50"), form->edForPay()->text());
    // OK comes back only once the new sum is shown; the second click stores 35050 kopecks.
    ASSERT_TRUE(testsupport::waitUntil([form] { return form->btnOK()->isEnabled(); }));
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(QStringLiteral("35050"), field(id, QStringLiteral("pay_cost")));
    // The script's empty NAME left the row without the test's client name.
    exec(QStringLiteral("delete from payments where id = %1").arg(id).toUtf8().constData());
}

TEST_F(TFormPayInTest, TheStoredNominalIsTheOneWhoseRangeSetThePrice)
{
    TFormPay_In* form = open(20);
    ASSERT_NE(nullptr, form);
    showActive(form);
    typeInto(form->Attribute(), QStringLiteral("15"));
    // 15 copies fall in the "От 11 листов" range at 4.00: 60.00, where 3 copies cost 5.00 each
    // with nominal 4.
    EXPECT_EQ(QStringLiteral("60.00"), form->edForPay()->text()); // 15 x 4.00, "От 11 листов"
    m_actions->Globals().clientName = QStringLiteral("Тест окна: номинал");
    ASSERT_TRUE(form->btnOK()->isEnabled());
    QTest::mouseClick(form->btnOK(), Qt::LeftButton);
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(QStringLiteral("5"), field(id, QStringLiteral("nominal_id")));
    EXPECT_EQ(QStringLiteral("6000"), field(id, QStringLiteral("pay_cost")));
}

TEST_F(TFormPayInTest, AClientNameFromACancelledPaymentsScriptDoesNotReachTheNextPayment)
{
    TFormPay_In* form = open(41);
    ASSERT_NE(nullptr, form);
    showActive(form);
    m_scripts->answers = {{QStringLiteral("NAME"), QStringLiteral("Тест окна: отменённый")}};
    form->RunFieldScript(form->Account());
    ASSERT_EQ(QStringLiteral("Тест окна: отменённый"), m_actions->Globals().clientName);
    // Cancel must clear both the client name and every script variable the window left.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_actions->Globals().clientName.isEmpty());
    EXPECT_TRUE(m_scripts->vars.empty());

    TFormPay_In* next = open(20);
    ASSERT_NE(nullptr, next);
    showActive(next);
    typeInto(next->Attribute(), QStringLiteral("2"));
    ASSERT_TRUE(next->btnOK()->isEnabled());
    QTest::mouseClick(next->btnOK(), Qt::LeftButton);
    const int id = m_actions->Globals().LastPaymentId;
    ASSERT_GT(id, 0);
    // An empty string, not NULL: the cancelled window's name reached neither the globals nor this
    // row.
    EXPECT_EQ(QString(), field(id, QStringLiteral("client_name")));
    // The row has no 'Тест окна' name, so TearDown would not remove it.
    exec(QStringLiteral("delete from payments where id = %1").arg(id).toUtf8().constData());
}

} // namespace
} // namespace workstation
