/*
 * Runs the telegram list, entry, statistics, service-query and reference windows against demo
 * databases on a private database server. Every test is skipped when no server is given. FakeCore
 * stands in for the core ports: it records sent packets and journal lines and hands out the two
 * connections and the pay-type query, and CoreServices is built from it. SetUp wires telegram
 * services, cash, receipts and payment actions into TlgWindows, whose payment step calls m_pay.
 * Each test therefore scripts the payment window by replacing m_pay before the entry form opens.
 * Results are read from the tlg table, the payments table and the files under output.
 */
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/forms/formsettings.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/tcrsqueryform.h"
#include "workstation/telegrams/widgets/tdictioneriesform.h"
#include "workstation/telegrams/widgets/tlgwindows.h"
#include "workstation/telegrams/widgets/ttlgform.h"
#include "workstation/telegrams/widgets/ttlgstat.h"

#include "testsupport/demoschema.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/scriptedui.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUuid>

#include <gtest/gtest.h>

namespace workstation {
namespace {

struct FakeCore : ModuleSender, WorkJournal, NamedConnections, StartupSettings, MainWindowService, ProgramControl {
    // Every packet is kept for inspection, and sending always succeeds.
    bool SendPacket(const common::ModulePacket& packet) override
    {
        sent.push_back(packet);
        return true;
    }
    // Every module reports itself connected, whatever its number.
    bool IsModuleConnected(int) const override { return true; }
    // Journal lines are kept as the record type, a space, then the text.
    void Record(int type, const QString& text) override { journal << QString::number(type) + QLatin1Char(' ') + text; }
    void Trace(const QString&) override {}
    DbConnection& Main() override { return main; }
    DbConnection& Tlg() override { return tlg; }
    DbQuery& PaymentTypes() override { return payTypes; }
    const WorkstationSettings& Settings() const override { return settings; }
    const QString& SettingsPath() const override { return path; }
    void SetUseCash(bool useCash) override { settings.useCash = useCash; }
    void SetStatusText(int, const QString&) override {}
    void BlockUserInput() override {}
    void UnblockUserInput() override {}
    void EnableCashMenus() override {}
    void SaveJournals() override {}
    bool FirstActivationPending() const override { return false; }
    void SetUpdateTimerEnabled(bool) override {}
    void ShowStatus(const QString&) override {}
    void ShutdownModules() override {}
    void TerminateForUpdate() override {}

    std::vector<common::ModulePacket> sent;
    QStringList journal;
    DbConnection main;
    DbConnection tlg;
    // Bound to the main connection; SetUp gives it its statement and opens it.
    DbQuery payTypes{&main};
    WorkstationSettings settings;
    QString path;
};

struct OnDuty : WorkplacePort {
    // A fixed operator on duty: id 7, a shift code and a name.
    OperatorOnDuty Operator() const override { return {7, QStringLiteral("20261213080000"), QStringLiteral("Иванова")}; }
};

struct MainWindowHost : TelegramPort::Host {
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString&) override {}
};

// The telegram windows over the demo databases, paying through the real payment
// window; the exchange folders in a temporary program folder.
class TTlgFormTest : public ::testing::Test {
protected:
    // The demo schema loads once per suite; each test then asserts that the load succeeded.
    static void SetUpTestSuite()
    {
        s_db = testsupport::PrivateDb::fromEnvironment();
        if (s_db)
            s_loaded = testsupport::loadDemoSchema(*s_db);
    }

    void SetUp() override
    {
        if (!s_db)
            GTEST_SKIP() << "no private database server";
        ASSERT_TRUE(s_loaded);
        // Emptying tlg first means the single-row reads in value() see only this test's telegram.
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        m_oldDir = QDir::currentPath();
        // The exchange folders are relative, so the current directory moves to the temporary
        // folder. There outgoingFiles finds them and they vanish with the folder.
        QDir::setCurrent(m_dir.path());
        // Both connections reach the private server under the database names the demo schema uses.
        test::pointAtPrivateDb(m_fake.main, *s_db, QStringLiteral("winzelk"));
        test::pointAtPrivateDb(m_fake.tlg, *s_db, QStringLiteral("tlgdb"));
        m_fake.main.connect();
        m_fake.settings.useCash = true;
        m_fake.settings.workPlaceDepart = 1;
        m_fake.settings.workPlaceNumber = 1;
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_fake.settings.tlgDatabaseName = QStringLiteral("tlgdb");
        // Pay types that can be received, most significant first. Each row carries its unit name,
        // and the refund bits are split: bit 2 gives the partial refund, bit 1 the full one.
        m_fake.payTypes.setSql(QStringLiteral("select t1.*, t2.name as unit_name, t1.refund&2 as partial_refund, "
                                              "t1.refund&1 as full_refund from paytypes as t1 left join units as t2 on "
                                              "t1.unit=t2.id where t1.receive != 0 order by t1.significance desc, t1.code"));
        m_fake.payTypes.open();
        m_telegrams = std::make_shared<TelegramServices>(m_core, std::make_shared<OnDuty>());
        // The services keep the host for later reads of the workplace.
        ASSERT_TRUE(m_telegrams->LoadWorkplace(m_host));
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        m_receipts = std::make_shared<ReceiptSubsystem>(m_core, m_telegrams, nullptr);
        m_actions = std::make_shared<PaymentMenuActions>(m_core, m_receipts, m_cash, false);
        // The lambda holds its own copy of the shared pointer, so the payment services stay alive
        // as long as the windows need them.
        auto actions = m_actions;
        m_windows = std::make_shared<TlgWindows>(
            *m_telegrams, [actions] { return actions->Services(); }, false, [this](TFormPay_In& form) { return m_pay(form); });
        // The services are given the windows back. TearDown unbinds them before the windows die.
        m_telegrams->BindWindows(m_windows);
        // Form settings live in the temporary folder, so what a window saves is what the Remember
        // test reads back.
        OpenFormSettings(m_dir.path());
    }

    void TearDown() override
    {
        // A skipped test built nothing, so there is nothing to undo.
        if (!s_db)
            return;
        // The windows are released and unbound first, so the deferred deletes flushed next destroy
        // them before their settings file closes.
        m_windows.reset();
        m_telegrams->BindWindows(nullptr);
        // Objects queued with deleteLater are destroyed now rather than after the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CloseFormSettings();
        QDir::setCurrent(m_oldDir);
        // Payments carrying this workplace's sector prefix are removed; tlg rows are cleared by
        // the next SetUp instead.
        if (m_fake.main.connected())
            m_fake.main.execute(QStringLiteral("delete from payments where pay_attribute like '636000/%'"));
    }

    static void typeTelegram(TTlgForm& form)
    {
        form.E_index()->setText(QStringLiteral("634050"));
        // setText moves no focus, so the index field's exit handler is called by hand to look up
        // the index.
        form.E_indexExit();
        form.CB_town_ind()->setEditText(QStringLiteral("ТОМСК"));
        form.E_address()->setText(QStringLiteral("ЛЕНИНА 1"));
        form.E_dest()->setText(QStringLiteral("ИВАНОВУ"));
        form.Memo1()->setPlainText(QStringLiteral("ПРИЕЗЖАЮ ЗАВТРА ВСТРЕЧАЙ"));
        form.E_signature()->setText(QStringLiteral("ПЕТР"));
        // Text set by code is counted again here, so the word and sum panels are current before a
        // test reads them.
        form.TextChange();
    }

    QString value(const QString& sql)
    {
        const DbResult r = m_fake.tlg.execute(sql);
        return r.rows.empty() ? QStringLiteral("<none>") : r.rows.front().front().value_or("NULL");
    }

    QStringList outgoingFiles() const
    {
        QStringList files;
        QDirIterator it(m_dir.filePath(QStringLiteral("output")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().section(QLatin1Char('/'), -1);
        return files;
    }

    static inline std::optional<testsupport::PrivateDb> s_db;
    static inline bool s_loaded = false;
    testsupport::ScopedScriptedUi m_ui;
    testsupport::TempFolder m_dir;
    QString m_oldDir;
    // Declared before m_telegrams, so it is destroyed after the services that keep a reference to
    // it.
    MainWindowHost m_host;
    FakeCore m_fake;
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    // The one fake serves every core port, in the order CoreServices takes them.
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake};
    std::shared_ptr<TelegramServices> m_telegrams;
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::shared_ptr<PaymentMenuActions> m_actions;
    std::shared_ptr<TlgWindows> m_windows;
    // By default the payment window is declined, so a telegram stays unpaid unless a test scripts
    // otherwise.
    std::function<bool(TFormPay_In&)> m_pay = [](TFormPay_In&) { return false; };
};

TEST_F(TTlgFormTest, ATypedTelegramIsPaidInThePaymentWindowStoredLinkedAndQueued)
{
    QStringList panels;
    QStringList grid;
    // Collects the payment grid's names and values, checks the 32.00 due, and pays 50.00 in cash.
    // The field is marked modified as typing would mark it, so the change is worked out and OK
    // becomes enabled.
    m_pay = [&](TFormPay_In& form) {
        for (int row = 0; row < form.StringGrid()->rowCount(); ++row)
            if (form.StringGrid()->item(row, 0))
                grid << form.StringGrid()->item(row, 0)->text() + '=' + form.StringGrid()->item(row, 1)->text();
        EXPECT_EQ(QStringLiteral("Отправка телеграммы"), form.windowTitle());
        EXPECT_EQ(QStringLiteral("32.00"), form.edForPay()->text());
        form.edNal()->setText(QStringLiteral("50.00"));
        form.edNal()->setModified(true);
        form.UpdateChange();
        form.CheckEnableOK();
        EXPECT_TRUE(form.btnOK()->isEnabled());
        form.btnOK()->click();
        return form.result() == QDialog::Accepted;
    };
    // Runs in place of the entry form's modal loop: types the telegram, records the three status
    // panels, then sends.
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        for (int i = 0; i < 3; ++i)
            panels << form.StatusPanel(i)->text();
        form.NSend()->trigger();
    });
    // Opens the entry form through its runner; sending runs m_pay before this call returns.
    m_windows->AllTlgForm().NNewClick();

    EXPECT_EQ((QStringList{"Вид: Обыкновенная Население", "Слов 8", "Сумма 32.00"}), panels);
    EXPECT_TRUE(grid.contains(QStringLiteral("Кому=ИВАНОВУ"))) << grid.join(' ').toStdString();
    EXPECT_TRUE(grid.contains(QStringLiteral("Количество слов=8"))) << grid.join(' ').toStdString();
    const QString paymentId = value(QStringLiteral("select payment_id from tlg"));
    EXPECT_EQ(QString::number(m_actions->Globals().LastPaymentId), paymentId);
    EXPECT_GT(paymentId.toInt(), 0);
    // Status 0, a sum of 3200 kopecks (the 32.00 paid) and kind 1.
    EXPECT_EQ(QStringLiteral("0|3200|1"), value(QStringLiteral("select concat_ws('|',status,SUMMA,T_VTLG) from tlg")));
    const DbResult pay = m_fake.main.execute(QStringLiteral("select pay_cost from payments where id = ") + paymentId);
    ASSERT_FALSE(pay.rows.empty());
    EXPECT_EQ(QStringLiteral("3200"), pay.rows.front().front().value_or(""));
    // Sending queues exactly one outgoing file.
    EXPECT_EQ(1, outgoingFiles().size());
    // The list shows the new row.
    ASSERT_EQ(1, m_windows->AllTlgForm().DBGridEh1()->rowCount());
    // Column 3 is the state column, which shows the queue state.
    EXPECT_EQ(QStringLiteral("Очередь"), m_windows->AllTlgForm().DBGridEh1()->item(0, 3)->text());
}

TEST_F(TTlgFormTest, RememberStoresWithoutPaymentAndTheFormKeepsItsSettings)
{
    // Would accept at once if called; Remember must not call it, as payment_id 0 then shows.
    m_pay = [](TFormPay_In& form) {
        form.btnOK()->click();
        return form.result() == QDialog::Accepted;
    };
    QStringList clipped;
    m_windows->SetEntryRunner([&clipped](TTlgForm& form) {
        typeTelegram(form);
        form.resize(800, 600);
        form.show();
        // Shown at 800 by 600 so the check can report any widget clipped at that size.
        clipped = testsupport::checkWindow(form, QStringLiteral("ttlgform"));
        form.NRemember()->trigger();
    });
    m_windows->AllTlgForm().NNewClick();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    // Remember stores the telegram with status -1 and no payment, and writes no file.
    EXPECT_EQ(QStringLiteral("-1|0"), value(QStringLiteral("select concat_ws('|',status,payment_id) from tlg")));
    EXPECT_TRUE(outgoingFiles().isEmpty());
    TExtIniFile* file = FormSettings();
    ASSERT_NE(nullptr, file);
    // The entry form's choices reach the settings file when it closes.
    EXPECT_EQ(1, file->ReadInteger(QStringLiteral("TTlgForm"), QStringLiteral("TlgType"), 0));
    EXPECT_EQ(0, file->ReadInteger(QStringLiteral("TTlgForm"), QStringLiteral("first_element"), -1));
}

// The workstation's telegram side in this process, the link program as the
// operator runs it, and a switching centre: a typed and paid telegram goes out
// and its row learns it was sent, with the channel's number.
TEST_F(TTlgFormTest, APaidTelegramTravelsThroughTheLinkProgramToTheCentre)
{
    // An automatically answering centre on a port the system picks.
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    testsupport::TempFolder link;
    // %1 becomes the program folder, so the link program reads and writes the workstation's own
    // exchange folders. %2 becomes the centre's port and %3 the link's own folder.
    ASSERT_TRUE(link.write("vorlink.ini",
                           QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%2\r\n[PATH]\r\ninp=%1/input\\\r\n"
                                          "out=%1/output\\\r\nprt=%3/prt\\\r\ntimeout=1\r\n[OTHER]\r\nAskOnClose=0\r\n"
                                          "[STATUS]\r\nAutomatic=1\r\n")
                               .arg(m_dir.path())
                               .arg(centre.port())
                               .arg(link.path())
                               .toUtf8()));

    m_pay = [](TFormPay_In& form) {
        form.edNal()->setText(QStringLiteral("50.00"));
        form.edNal()->setModified(true);
        form.UpdateChange();
        form.CheckEnableOK();
        form.btnOK()->click();
        return form.result() == QDialog::Accepted;
    };
    m_windows->SetEntryRunner([](TTlgForm& form) {
        typeTelegram(form);
        form.NSend()->trigger();
    });
    m_windows->AllTlgForm().NNewClick();
    // The paid telegram must be waiting as a file before the link program starts.
    ASSERT_EQ(1, outgoingFiles().size());

    testsupport::ProgramRun program(link.path());
    // The link program runs under a fresh 12-character name taken from a random identifier.
    ASSERT_TRUE(program.start(QStringLiteral(VORLINK_EXE),
                              {QStringLiteral("-i"), link.filePath("vorlink.ini"), QStringLiteral("-n"),
                               QUuid::createUuid().toString(QUuid::Id128).left(12)}));
    EXPECT_TRUE(centre.waitForText(QStringLiteral("ПРИЕЗЖАЮ ЗАВТРА ВСТРЕЧАЙ"), std::chrono::milliseconds(30000)))
        << program.errorOutput().toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            // Scanning is triggered by the test, which polls until the row's status turns 1.
            m_telegrams->ScanOutTlgFiles();
            return value(QStringLiteral("select status from tlg")) == QLatin1String("1");
        },
        30000))
        << outgoingFiles().join(' ').toStdString();
    // The channel's number, 1 for the first telegram, is stored on the row.
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select DAY_NUMBER from tlg")));
    program.terminate();
    ASSERT_TRUE(program.waitEnded());
}

TEST_F(TTlgFormTest, TheMainAndListWindowsOpenStatisticsServiceQueryAndReferenceTables)
{
    TelegramPort& port = *m_telegrams;
    // Opened through the port interface with no parent window.
    ASSERT_TRUE(port.ShowTlgStat(nullptr));
    ASSERT_NE(nullptr, m_windows->StatForm());
    EXPECT_EQ(QStringLiteral("Статистика телеграфа"), m_windows->StatForm()->windowTitle());

    int id = 0;
    m_windows->SetCRSQueryRunner([&id](TCRSQueryForm& form) {
        // The sector shown comes from the workplace's data in the demo schema.
        EXPECT_EQ(QStringLiteral("636000/01"), form.E_Index_Sector()->text());
        form.E_Tlg_Number()->setText(QStringLiteral("7"));
        id = form.BitBtn1Click();
    });
    m_windows->AllTlgForm().NCRSQueryClick();
    ASSERT_GT(id, 0);
    // The query is stored as a telegram whose text carries the sector, the number padded to 0007
    // and today's day and month.
    EXPECT_EQ(QStringLiteral("С634000<>КОП ИСХ 636000/01 0007 ") + QDate::currentDate().toString(QStringLiteral("dd.MM"))
                  + QStringLiteral("<>НННН  <>"),
              value(QStringLiteral("select text from tlg where id = %1").arg(id)));
    // Like a sent telegram, the query is queued as one outgoing file.
    EXPECT_EQ(1, int(outgoingFiles().size()));

    bool readOnly = false;
    m_windows->SetDictionariesRunner(
        [&readOnly](TDictioneriesForm& form) { readOnly = form.Model(TDictioneriesForm::Tariffs)->readOnly(); });
    m_windows->AllTlgForm().NSettingsClick();
    EXPECT_TRUE(readOnly); // not in administrator mode
}

} // namespace
} // namespace workstation
