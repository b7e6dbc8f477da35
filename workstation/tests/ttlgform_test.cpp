/*
 * Drives the telegram windows end to end over the demo databases. The fixture builds the telegram
 * services, the cash, receipt and payment-menu objects, and the TlgWindows that open the entry,
 * list, view, query and dictionary windows, with the payment window routed to the test's m_pay.
 * Each test installs runners that act inside a window while it is open, opens the window by
 * choosing a menu item by object name, then reads what is left: tlg rows through value(), payments
 * in the main database, files under the output folder, form settings, and the scripted UI's lines.
 * Before each test the tlg table is emptied and the current folder is moved into a temporary
 * folder, and TearDown restores the folder.
 */
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/core/forms/formsettings.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/applicationtitle.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/core/settings/extinifile.h"
#include "workstation/core/settings/workstationsettings.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/formpayinseam.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/services/tlgsql.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/tcrsqueryform.h"
#include "workstation/telegrams/widgets/tdictioneriesform.h"
#include "workstation/telegrams/widgets/tinputtlgviewform.h"
#include "workstation/telegrams/widgets/tlgwindows.h"
#include "workstation/telegrams/widgets/ttlgform.h"
#include "workstation/telegrams/widgets/ttlgstat.h"

#include "platform/codepage.h"
#include "testsupport/demodatabasetest.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

namespace workstation {
namespace {

// Fixed operator on duty for the services. Its id 7 and shift time are the oper_id and oper_dt
// written into every row the tests insert by hand, and the id reappears in the other-shift choice
// further down.
struct OnDuty : WorkplacePort {
    // Designated initializers fill the operator record; members not named keep their default
    // values.
    OperatorOnDuty Operator() const override
    {
        return {.id = 7,
                .operDt = QStringLiteral("20261213080000"),
                .name = QStringLiteral("Иванова"),
                .shiftDay = QStringLiteral("20261213")};
    }
};

// Host handed to LoadWorkplace. Menu enabling and status text are dropped, so the tests read state
// only from windows, the database and files.
struct MainWindowHost : TelegramPort::Host {
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString&) override {}
};

// The telegram windows over the demo databases, paying through the real payment
// window; the exchange folders in a temporary program folder.
class TTlgFormTest : public testsupport::DemoDatabaseTest {
protected:
    // Order matters here: the database is prepared and the current folder switched before any
    // service is built, and TelegramServices must exist before the receipt subsystem and the
    // windows, which take it.
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A skipped or failed base setup leaves no usable database, so nothing below may run;
        // TearDown checks s_db for the same reason.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every test starts from an empty tlg table, so counts, max(id) and the single-row reads
        // of value() see only the test's own rows.
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        // The old folder is kept for TearDown; from here on, relative paths resolve inside the
        // temporary folder whose output subfolder outgoingFiles() lists.
        m_oldDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        m_fake.openDemo(*s_db);
        // The fake core's telegram connection is aimed at the same private tlgdb that s_db has
        // just emptied, so rows the window stores and rows a test inserts meet in one table.
        test::pointAtPrivateDb(m_fake.tlg, *s_db, QStringLiteral("tlgdb"));
        m_fake.ownTlg = true;
        m_fake.settings.useCash = true;
        m_fake.settings.databaseName = QStringLiteral("winzelk");
        m_fake.settings.tlgDatabaseName = QStringLiteral("tlgdb");
        // Pay types are selected and then opened, so the payment window has its list of ways to
        // pay before any telegram is charged.
        m_fake.selectPayTypes();
        m_fake.payTypes.open();
        // The receipt subsystem below takes these services, so they are built first; OnDuty
        // supplies the operator the rows are filed under.
        m_telegrams = std::make_shared<TelegramServices>(m_core, std::make_shared<OnDuty>());
        // The services keep the host for later reads of the workplace.
        ASSERT_TRUE(m_telegrams->LoadWorkplace(m_host));
        m_cash = std::make_shared<CashSubsystem>(m_core, CashHooks{});
        m_receipts = std::make_shared<ReceiptSubsystem>(m_core, m_telegrams, nullptr);
        m_actions = std::make_shared<PaymentMenuActions>(m_core, m_receipts, m_cash, false);
        // A copy of the pointer is captured by value, so the seam's services lambda keeps the
        // actions alive. The payment lambda captures this and calls m_pay on each call, so a test
        // may replace m_pay after SetUp and the seam still reaches the new function.
        auto actions = m_actions;
        m_windows
            = std::make_shared<TlgWindows>(*m_telegrams,
                                           std::make_shared<FormPayInSeam>([actions] { return actions->Services(); },
                                                                           [this](TFormPay_In& form) { return m_pay(form); }),
                                           false);
        // Binding lets the services reach the windows; TearDown unbinds them again before the
        // fixture is destroyed.
        m_telegrams->BindWindows(m_windows);
        // Form settings are opened in the temporary folder; the remember, annulment and view tests
        // read them back there, and the last test turns that file into a folder.
        m_fake.forms.settings.Open(m_dir.path());
    }

    void TearDown() override
    {
        // No database means SetUp returned early and built nothing to undo.
        if (!s_db)
            return;
        // The windows are released and unbound first, then deferred deletions are delivered, so
        // widgets scheduled with deleteLater are destroyed while the services and fake core they
        // refer to still exist.
        m_windows.reset();
        m_telegrams->BindWindows(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QDir::setCurrent(m_oldDir);
        // The main database is not emptied like tlg; payments whose attribute starts with the
        // sector prefix are removed so they do not add up across tests.
        if (m_fake.main.connected())
            m_fake.main.execute(QStringLiteral("delete from payments where pay_attribute like '636000/%'"));
    }

    // Fills a complete ordinary telegram with eight words: ТОМСК, ЛЕНИНА, 1, ИВАНОВУ, ПРИЕЗЖАЮ,
    // ЗАВТРА, ВСТРЕЧАЙ, ПЕТР, the count and 32.00 sum the first test reads from the status panels.
    static void typeTelegram(TTlgForm& form)
    {
        testsupport::typeText(form.E_index(), QStringLiteral("634050"));
        // The index and the text are left by focus, since the form does its on-leave handling of
        // those fields, such as counting the text's words again, only when they lose focus.
        testsupport::leaveField(form.E_index());
        // The town is set as edit text rather than typed key by key.
        form.CB_town_ind()->setEditText(QStringLiteral("ТОМСК"));
        testsupport::typeText(form.E_address(), QStringLiteral("ЛЕНИНА 1"));
        testsupport::typeText(form.E_dest(), QStringLiteral("ИВАНОВУ"));
        testsupport::typeText(form.Memo1(), QStringLiteral("ПРИЕЗЖАЮ ЗАВТРА ВСТРЕЧАЙ"));
        testsupport::leaveField(form.Memo1());
        testsupport::typeText(form.E_signature(), QStringLiteral("ПЕТР"));
    }

    // Cash typed into the payment window, then "OK" pressed; true when it was accepted.
    static bool payCash(TFormPay_In& form, const QString& cash)
    {
        // selectAll first, so the typed amount replaces what the field holds instead of being
        // appended to it.
        form.edNal()->selectAll();
        testsupport::typeText(form.edNal(), cash);
        // OK must be enabled for the amount typed; a click on a disabled button would leave the
        // dialog open and its result not Accepted.
        EXPECT_TRUE(form.btnOK()->isEnabled());
        QTest::mouseClick(form.btnOK(), Qt::LeftButton);
        return form.result() == QDialog::Accepted;
    }

    // "OK" pressed on the payment window as it opened; true when it was accepted.
    static bool pressOk(TFormPay_In& form)
    {
        // click() presses OK with whatever the window proposes, without typing any cash; the edit
        // tests use it for telegrams that are only stored.
        form.btnOK()->click();
        return form.result() == QDialog::Accepted;
    }

    // "Новая" of the list window.
    void newTelegram() { EXPECT_TRUE(testsupport::chooseMenuItem(m_windows->AllTlgForm(), QStringLiteral("NNew"))); }

    QString value(const QString& sql)
    {
        const DbResult r = m_fake.tlg.execute(sql);
        return r.rows.empty() ? QStringLiteral("<none>") : r.rows.front().front().value_or("NULL");
    }

    // File names only, taken as the last path segment, found in output and all its subfolders; the
    // tests count them and search them for one telegram.
    QStringList outgoingFiles() const
    {
        QStringList files;
        QDirIterator it(m_dir.filePath(QStringLiteral("output")), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next().section(QLatin1Char('/'), -1);
        return files;
    }

    // A stored outgoing row of the operator's shift with its sections; its id.
    int storeOutgoing(const QString& assignments, const QString& marks = QStringLiteral("СРОЧНАЯ"))
    {
        // The title is 20 characters, so TITLE_LEN=20; CASH_POS=6 with CASH_LEN=2 picks "05",
        // which the list shows as the cash number and the payment test finds as pay_attribute.
        const QString title = QStringLiteral("ОМСК 05 3 13/12 1030");
        const QString text
            = title + QStringLiteral("\r\n") + marks + QStringLiteral(" ТОМСК ЛЕНИНА 1 ИВАНОВУ\r\nПРИЕЗЖАЮ\r\nПЕТР");
        // indexOf is 0-based and gives -1 when missing, so adding 1 gives the 1-based SQL
        // position. With "СРОЧНАЯ" the marks start at index 22, giving SO_POS=23, and ТОМСК at
        // index 30, giving TOWN_POS=31. Empty marks give indexOf("") = 0, so SO_POS=1 with
        // SO_LEN=0.
        const auto at = [&](const QString& part, int from = 0) { return QString::number(text.indexOf(part, from) + 1); };
        // SUMMA is in hundredths: 3200 is the 32.00 the windows show. WORDS=4 is stored as given
        // and not derived from the text.
        const QString sql = QStringLiteral("insert into tlg set os=1, tws=1, oper_id=7, oper_dt='20261213080000', direct=0, "
                                           "OUT_NUMBER=5, CATEGORY=1, T_VTLG=1, T_CLIENT=1, D_INDEX='634050', WORDS=4, "
                                           "SUMMA=3200, text=")
            + ToSqlHexText(text) + QStringLiteral(", TITLE_POS=1, TITLE_LEN=") + QString::number(title.size())
            + QStringLiteral(", CASH_POS=6, CASH_LEN=2, SO_POS=") + at(marks) + QStringLiteral(", SO_LEN=")
            + QString::number(marks.size()) + QStringLiteral(", TOWN_POS=") + at(QStringLiteral("ТОМСК"))
            + QStringLiteral(", TOWN_LEN=5, ADDRES_POS=") + at(QStringLiteral("ЛЕНИНА"))
            + QStringLiteral(", ADDRES_LEN=8, RES_POS=") + at(QStringLiteral("ИВАНОВУ"))
            + QStringLiteral(", RES_LEN=7, TEXT_POS=") + at(QStringLiteral("ПРИЕЗЖАЮ"))
            + QStringLiteral(", TEXT_LEN=8, SIGN_POS=") + at(QStringLiteral("ПЕТР")) + QStringLiteral(", SIGN_LEN=4, ")
            + assignments;
        // The insert's result is not checked; a failed insert shows up as a wrong id or a missing
        // row in the test's later checks.
        m_fake.tlg.execute(sql);
        // max(id) is the row just inserted, because tlg was emptied in SetUp and no other writer
        // runs meanwhile.
        return value(QStringLiteral("select max(id) from tlg")).toInt();
    }

    // Refreshed on each call, so rows inserted straight into the table by the tests appear in the
    // grid.
    TAllTlgForm& list()
    {
        TAllTlgForm& form = m_windows->AllTlgForm();
        form.RefreshTlgList();
        return form;
    }

    // Records each message line shown and answers questions from its buttons list in order; the
    // cancel, escape and shift-print tests script it.
    testsupport::ScriptedUi m_ui;
    testsupport::TempFolder m_dir;
    MainWindowHost m_host;
    QString m_oldDir;
    // Members are initialized in declaration order: m_fake needs m_ui, and m_core needs m_fake,
    // m_admin and m_launcher, so these must stay declared above it.
    test::FakeCore m_fake{m_ui};
    // A default AdminMode is what keeps the tariff table read-only in the dictionaries window.
    AdminMode m_admin;
    ProcessModuleLauncher m_launcher;
    CoreServices m_core{m_fake, m_fake, m_fake, m_fake, m_admin, m_fake, m_launcher, m_fake, m_fake.forms};
    std::shared_ptr<TelegramServices> m_telegrams;
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::shared_ptr<PaymentMenuActions> m_actions;
    std::shared_ptr<TlgWindows> m_windows;
    // By default a payment window is declined, so a test that does not pay leaves nothing charged.
    std::function<bool(TFormPay_In&)> m_pay = [](TFormPay_In&) { return false; };
};

// Typed, paid with 50.00 cash for 32.00, then stored as queued with status 0, linked to the new
// payment and written as exactly one outgoing file.
TEST_F(TTlgFormTest, ATypedTelegramIsPaidInThePaymentWindowStoredLinkedAndQueued)
{
    QStringList panels;
    QStringList grid;
    m_pay = [&](TFormPay_In& form) {
        // Rows without a first-column item are skipped; only the captioned tariff lines are
        // gathered as "caption=value".
        for (int row = 0; row < form.StringGrid()->rowCount(); ++row)
            if (form.StringGrid()->item(row, 0))
                grid << form.StringGrid()->item(row, 0)->text() + '=' + form.StringGrid()->item(row, 1)->text();
        EXPECT_EQ(QStringLiteral("Отправка телеграммы"), form.windowTitle());
        EXPECT_EQ(QStringLiteral("32.00"), form.edForPay()->text());
        return payCash(form, QStringLiteral("50.00"));
    };
    // The runner reads the status panels before sending, so they show the typed telegram's count
    // and sum.
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        for (int i = 0; i < 3; ++i)
            panels << form.StatusPanel(i)->text();
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NSend")));
    });
    newTelegram();

    EXPECT_EQ((QStringList{"Вид: Обыкновенная Население", "Слов 8", "Сумма 32.00"}), panels);
    EXPECT_TRUE(grid.contains(QStringLiteral("Кому=ИВАНОВУ"))) << grid.join(' ').toStdString();
    EXPECT_TRUE(grid.contains(QStringLiteral("Количество слов=8"))) << grid.join(' ').toStdString();
    // The row's payment_id must equal the last payment the actions made and be positive, so a zero
    // link cannot pass.
    const QString paymentId = value(QStringLiteral("select payment_id from tlg"));
    EXPECT_EQ(QString::number(m_actions->Globals().LastPaymentId), paymentId);
    EXPECT_GT(paymentId.toInt(), 0);
    // status 0 is the queued state the list shows as "Очередь"; SUMMA 3200 is the charged 32.00;
    // T_VTLG 1 is the ordinary type.
    EXPECT_EQ(QStringLiteral("0|3200|1"), value(QStringLiteral("select concat_ws('|',status,SUMMA,T_VTLG) from tlg")));
    // pay_cost is in hundredths too, so the payment is the whole 32.00 and not the 50.00 handed
    // over.
    const DbResult pay = m_fake.main.execute(QStringLiteral("select pay_cost from payments where id = ") + paymentId);
    ASSERT_FALSE(pay.rows.empty());
    EXPECT_EQ(QStringLiteral("3200"), pay.rows.front().front().value_or(""));
    EXPECT_EQ(1, outgoingFiles().size());
    // The list shows the new row.
    ASSERT_EQ(1, m_windows->AllTlgForm().DBGridEh1()->rowCount());
    // Column 3 of the list holds the row's state.
    EXPECT_EQ(QStringLiteral("Очередь"), m_windows->AllTlgForm().DBGridEh1()->item(0, 3)->text());
}

// Pasted or typed, a field keeps only what the telegram's code page carries, and a
// one-line field one line; what is left out is told. What the form shows is what
// is stored, charged and queued.
TEST_F(TTlgFormTest, PastedTextIsStoredAsShownOrRefusedWithItsReason)
{
    // Pasting through the clipboard and Ctrl+V exercises the same path as an operator's paste,
    // including the field's filtering.
    const auto paste = [](QWidget* field, const QString& text) {
        QApplication::clipboard()->setText(text);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    QString address, dest, memo, sign, refusals, words;
    // A plain function fits std::function, so OK is pressed as the payment window opens.
    m_pay = pressOk;
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        form.show();
        form.E_address()->clear();
        paste(form.E_address(), QStringLiteral("ЛЕНИНА 5\nКВ 2\t3"));
        // Refusals are joined with '|' after each field, giving four parts for four fields,
        // provided no refusal text itself contains '|'.
        refusals += form.L_Refusal()->text() + u'|';
        form.E_dest()->clear();
        // É is not in code page 1251 and the emoji is a surrogate pair; both are dropped, and the
        // spaces around the emoji stay, giving "RENE  HELLO".
        paste(form.E_dest(), QStringLiteral("RENÉE 😀 HELLO"));
        refusals += form.L_Refusal()->text() + u'|';
        form.Memo1()->clear();
        paste(form.Memo1(), QStringLiteral("ПРИЕЗЖАЮ 😀 ЗАВТРА\nВСТРЕЧАЙ"));
        refusals += form.L_Refusal()->text() + u'|';
        form.E_signature()->clear();
        form.E_signature()->setFocus();
        // Typed key by key, as a keyboard with these letters gives them.
        for (const QChar ch : QStringLiteral("ПЕТР€Ω")) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(form.E_signature(), &press);
        }
        refusals += form.L_Refusal()->text();
        address = form.E_address()->text();
        dest = form.E_dest()->text();
        memo = form.Memo1()->toPlainText();
        sign = form.E_signature()->text();
        // Status panel 1 holds the word count read before sending.
        words = form.StatusPanel(1)->text();
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NSend")));
    });
    // The field values and refusals are gathered inside the runner and checked only after the
    // window is closed.
    newTelegram();

    EXPECT_EQ(QStringLiteral("ЛЕНИНА 5 КВ 2 3"), address);
    EXPECT_EQ(QStringLiteral("RENE  HELLO"), dest);
    EXPECT_EQ(QStringLiteral("ПРИЕЗЖАЮ  ЗАВТРА\nВСТРЕЧАЙ"), memo);
    EXPECT_EQ(QStringLiteral("ПЕТР"), sign); // the euro sign is in 1251 but not on the line, omega in neither
    const QStringList told = refusals.split(u'|');
    ASSERT_EQ(4, told.size()) << refusals.toStdString();
    // The one-line address gets a space for the newline and one for the tab, so "ЛЕНИНА 5\nКВ
    // 2\t3" becomes "ЛЕНИНА 5 КВ 2 3".
    EXPECT_EQ(QStringLiteral("Перевод строки и табуляция заменены пробелом: это поле в одну строку"), told[0]);
    EXPECT_EQ(QStringLiteral("Не принято: «É», «😀» — этих знаков линия не передает (кодовые страницы 1251 и 866)"), told[1]);
    EXPECT_TRUE(told[2].contains(QStringLiteral("«😀»"))) << told[2].toStdString();
    EXPECT_TRUE(told[3].contains(QStringLiteral("«Ω»"))) << told[3].toStdString();
    // The emoji is no word: the count of the same telegram typed without it.
    EXPECT_EQ(QStringLiteral("Слов 12"), words);

    const QString text = value(QStringLiteral("select text from tlg"));
    // The stored text has CR LF between sections and lines, the memo's own newline included.
    const QString lines = QStringLiteral("\r\nЛЕНИНА 5 КВ 2 3\r\nRENE  HELLO\r\nПРИЕЗЖАЮ  ЗАВТРА\r\nВСТРЕЧАЙ\r\nПЕТР");
    EXPECT_TRUE(text.endsWith(lines)) << text.toStdString();
    // No '?' in the row or the file means no character was written as a question mark in its
    // place.
    EXPECT_FALSE(text.contains(u'?')) << text.toStdString();
    ASSERT_EQ(1, outgoingFiles().size());
    QDirIterator it(m_dir.filePath(QStringLiteral("output")), QDir::Files, QDirIterator::Subdirectories);
    QFile queued(it.next());
    ASSERT_TRUE(queued.open(QIODevice::ReadOnly));
    const QByteArray bytes = queued.readAll();
    // The queued file carries the same lines as bytes in code page 1251.
    EXPECT_TRUE(bytes.contains(platform::fromUnicode(lines, platform::CodePage::Cp1251))) << bytes.toHex().toStdString();
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_FALSE(bytes.contains('\t'));
}

// Every field the operator fills keeps only what both code pages and the line
// carry, and says what it left out, not only the fields the test above pastes into.
TEST_F(TTlgFormTest, EveryFieldTheOperatorFillsKeepsOnlyWhatTheLineCarries)
{
    // Short enough for the index and «ОС»: a quote only 1251 has, a letter, a mark
    // of the link program.
    const QString pasted = QStringLiteral("«ж#");
    // No focus is set here; each field gets the paste through the key event sent straight to it.
    const auto paste = [&pasted](QWidget* field) {
        QApplication::clipboard()->setText(pasted);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    QStringList names, shown, told;
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        form.show();
        // Nine one-line fields, the combo boxes through their line edits; the memo follows
        // separately as the tenth.
        const std::pair<const char*, QLineEdit*> fields[] = {
            {"grade", form.E_grade()},
            {"town", form.CB_town_ind()->lineEdit()},
            {"province", form.CB_province()->lineEdit()},
            {"district", form.CB_district()->lineEdit()},
            {"index", form.E_index()},
            {"os", form.E_os()},
            {"address", form.E_address()},
            {"dest", form.E_dest()},
            {"signature", form.E_signature()},
        };
        // Each field is cleared before the paste, so what it shows afterwards is only what the
        // paste left.
        for (const auto& [name, edit] : fields) {
            edit->clear();
            paste(edit);
            names << QString::fromLatin1(name);
            shown << edit->text();
            told << form.L_Refusal()->text();
        }
        form.Memo1()->clear();
        paste(form.Memo1());
        names << QStringLiteral("memo");
        shown << form.Memo1()->toPlainText();
        told << form.L_Refusal()->text();
    });
    // No send and no payment: the runner just returns after reading each field.
    newTelegram();

    ASSERT_EQ(10, names.size());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        // The lowercase letter is shown as a capital and the other two characters are dropped,
        // whatever the field.
        EXPECT_EQ(QStringLiteral("Ж"), shown[i]);
        // Both refused characters must be named, each in its own guillemets.
        EXPECT_TRUE(told[i].contains(QStringLiteral("««»")) && told[i].contains(QStringLiteral("«#»"))) << told[i].toStdString();
    }
}

// The payment window of a telegram with a long addressee shows «Кому» whole, on
// as many lines as it takes.
TEST_F(TTlgFormTest, TheTariffLinesShowALongAddresseeWhole)
{
    const QString addressee = QStringLiteral("ИВАНОВУ ИВАНУ ИВАНОВИЧУ ДЛЯ ПЕТРОВОЙ МАРИИ СЕРГЕЕВНЫ ОТДЕЛ КАДРОВ ЗАВОДА "
                                             "ИМЕНИ КУЙБЫШЕВА КАБИНЕТ 12");
    int lines = 0;
    bool whole = false;
    // This runs only if the payment window opens; lines starts at 0 and whole at false, so the
    // checks below fail when it never does.
    m_pay = [&](TFormPay_In& form) {
        // A fixed size gives column 1 a fixed width to wrap the addressee in.
        form.resize(560, 600);
        form.show();
        QTableWidget* grid = form.StringGrid();
        for (int row = 0; row < grid->rowCount(); ++row) {
            if (!grid->item(row, 0) || grid->item(row, 0)->text() != QStringLiteral("Кому"))
                continue;
            const QFontMetrics metrics(grid->font());
            // Integer division: a row under two line spacings tall counts as one line and fails
            // the check below.
            lines = grid->rowHeight(row) / metrics.lineSpacing();
            const int width = grid->columnWidth(1);
            // Height of the text wrapped anywhere within column 1, on an area 65536 pixels tall so
            // height is no limit. The row passes only if that height fits in the row, and the
            // cell's text and tooltip are the whole addressee.
            whole = metrics.boundingRect(QRect(0, 0, width, 1 << 16), Qt::TextWrapAnywhere, grid->item(row, 1)->text()).height()
                    <= grid->rowHeight(row)
                && grid->item(row, 1)->text() == addressee && grid->item(row, 1)->toolTip() == addressee;
        }
        // Declined, so nothing is charged or linked.
        return false;
    };
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        form.E_dest()->clear();
        testsupport::typeText(form.E_dest(), addressee);
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NRemember")));
    });
    newTelegram();
    // At least two lines, as the addressee does not fit on one at this width.
    EXPECT_GE(lines, 2);
    EXPECT_TRUE(whole);
}

TEST_F(TTlgFormTest, RememberStoresWithoutPaymentAndTheFormKeepsItsSettings)
{
    m_pay = pressOk;
    QStringList clipped;
    // Only clipped is captured by reference, as the runner needs nothing else from the test.
    m_windows->SetEntryRunner([&clipped](TTlgForm& form) {
        typeTelegram(form);
        form.resize(800, 600);
        form.show();
        // The window's widgets are checked for clipping at 800 by 600 before it is remembered; the
        // list must come back empty.
        clipped = testsupport::checkWindow(form, QStringLiteral("ttlgform"));
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NRemember")));
    });
    newTelegram();
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    // Status -1 with payment_id 0: remembered, not queued and not paid.
    EXPECT_EQ(QStringLiteral("-1|0"), value(QStringLiteral("select concat_ws('|',status,payment_id) from tlg")));
    EXPECT_TRUE(outgoingFiles().isEmpty());
    TExtIniFile* file = m_fake.forms.settings.File();
    ASSERT_NE(nullptr, file);
    // The entry window writes its telegram type and first element to the settings file when it
    // closes, under its own section.
    EXPECT_EQ(1, file->ReadInteger(QStringLiteral("TTlgForm"), QStringLiteral("TlgType"), 0));
    EXPECT_EQ(0, file->ReadInteger(QStringLiteral("TTlgForm"), QStringLiteral("first_element"), -1));
}

// The workstation's telegram side in this process, the link program as the
// operator runs it, and a switching centre: a typed and paid telegram goes out
// and its row learns it was sent, with the channel's number. Every character of
// code page 1251 pasted into its text reaches the centre as the window showed it,
// or is refused in the window.
TEST_F(TTlgFormTest, APaidTelegramTravelsThroughTheLinkProgramToTheCentre)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    // Port 0 with port() read back afterwards, so the centre gets a free port.
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    testsupport::TempFolder link;
    // arg() fills the lowest-numbered marker first: the first call fills %1 with the workstation
    // folder, the second %2 with the port, the third %3 with the link folder, so their order must
    // follow the numbering.
    ASSERT_TRUE(link.write("vorlink.ini",
                           QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%2\r\n[PATH]\r\ninp=%1/input\\\r\n"
                                          "out=%1/output\\\r\nprt=%3/prt\\\r\ntimeout=1\r\n[OTHER]\r\nAskOnClose=0\r\n"
                                          "[STATUS]\r\nAutomatic=1\r\n")
                               .arg(m_dir.path())
                               .arg(centre.port())
                               .arg(link.path())
                               .toUtf8()));

    QString every;
    // Every byte from 0x20 to 0xFF converted from 1251; a byte that gives 0 has no character and
    // is left out.
    for (int byte = 0x20; byte <= 0xFF; ++byte)
        if (const char16_t ch = platform::byteToUnicode(static_cast<unsigned char>(byte), platform::CodePage::Cp1251))
            every += QChar(ch);
    QStringList shown;
    QString refusal;
    m_pay = [](TFormPay_In& form) { return payCash(form, QStringLiteral("5000.00")); };
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        // A leading space keeps the pasted run apart from the typed text's last word.
        QApplication::clipboard()->setText(QStringLiteral(" ") + every);
        form.Memo1()->setFocus();
        form.Memo1()->moveCursor(QTextCursor::End);
        QTest::keyClick(form.Memo1(), Qt::Key_V, Qt::ControlModifier);
        // Read before leaving the field, since the layout on leaving could change the label.
        refusal = form.L_Refusal()->text();
        // Left, the text is laid out in its lines as it is sent.
        testsupport::leaveField(form.Memo1());
        // Split on the form's newlines, to compare each shown line with what the centre received.
        shown = form.Memo1()->toPlainText().split(u'\n');
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NSend")));
    });
    newTelegram();
    ASSERT_EQ(1, outgoingFiles().size());
    // The refusal names both € and [; each of the windows' fields drops characters the line cannot
    // carry.
    EXPECT_TRUE(refusal.contains(QStringLiteral("«€»"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("«[»"))) << refusal.toStdString();
    ASSERT_GE(shown.size(), 2);

    testsupport::ProgramRun program(link.path());
    // The link program gets its ini and a fresh 12-hex-digit name, taken from a UUID without
    // braces, so no two runs share a name.
    ASSERT_TRUE(program.start(QStringLiteral(VORLINK_EXE),
                              {QStringLiteral("-i"), link.filePath("vorlink.ini"), QStringLiteral("-n"),
                               QUuid::createUuid().toString(QUuid::Id128).left(12)}));
    EXPECT_TRUE(centre.waitForText(QStringLiteral("ИВАНОВУ"), std::chrono::milliseconds(testsupport::kDefaultWaitMs)))
        << program.errorOutput().toStdString();
    // Each line the window showed is on the line byte for byte in code page 866.
    EXPECT_TRUE(centre.waitForText(QStringLiteral("НННН"), std::chrono::milliseconds(testsupport::kDefaultWaitMs)));
    const QByteArray received = centre.received();
    for (const QString& line : shown)
        EXPECT_TRUE(received.contains(platform::fromUnicode(line, platform::CodePage::Cp866)))
            << line.toStdString() << "\n"
            << platform::toUnicode(received, platform::CodePage::Cp866).toStdString();
    // The out folder is scanned on every poll, because the row changes only when a scan finds that
    // the file left; the poll gives up after 30 seconds.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            m_telegrams->ScanOutTlgFiles();
            return value(QStringLiteral("select status from tlg")) == QLatin1String("1");
        },
        30000))
        << outgoingFiles().join(' ').toStdString();
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select DAY_NUMBER from tlg")));
    program.terminate();
    // The program is stopped and its end awaited, so nothing of it outlives the test.
    ASSERT_TRUE(program.waitEnded());
}

TEST_F(TTlgFormTest, TheMainAndListWindowsOpenStatisticsServiceQueryAndReferenceTables)
{
    // Opened through the TelegramPort interface the rest of the workstation uses, with no parent
    // window.
    TelegramPort& port = *m_telegrams;
    ASSERT_TRUE(port.ShowTlgStat(nullptr));
    ASSERT_NE(nullptr, m_windows->StatForm());
    EXPECT_EQ(QStringLiteral("Статистика телеграфа"), m_windows->StatForm()->windowTitle());
    // The sheet is the program's one report text, which the shift report window also writes.
    ASSERT_TRUE(testsupport::press(*m_windows->StatForm(), QStringLiteral("BitBtnOk")));
    EXPECT_TRUE(m_core.reportText->Text().contains(QStringLiteral("\r\nНачало периода ")))
        << m_core.reportText->Text().toStdString();

    m_windows->SetCRSQueryRunner([](TCRSQueryForm& form) {
        // The sector comes from the workplace the services loaded.
        EXPECT_EQ(QStringLiteral("636000/01"), form.E_Index_Sector()->text());
        testsupport::typeText(form.E_Tlg_Number(), QStringLiteral("7"));
        EXPECT_TRUE(testsupport::press(form, QStringLiteral("BitBtn1")));
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(m_windows->AllTlgForm(), QStringLiteral("NCRSQuery")));
    const int id = value(QStringLiteral("select max(id) from tlg")).toInt();
    ASSERT_GT(id, 0);
    // The query's row text has the number zero-padded to four digits and today's day and month,
    // the only part that changes between runs.
    EXPECT_EQ(QStringLiteral("С634000<>КОП ИСХ 636000/01 0007 ") + QDate::currentDate().toString(QStringLiteral("dd.MM"))
                  + QStringLiteral("<>НННН  <>"),
              value(QStringLiteral("select text from tlg where id = %1").arg(id)));
    // One query, one outgoing file.
    EXPECT_EQ(1, int(outgoingFiles().size()));

    bool readOnly = false;
    m_windows->SetDictionariesRunner(
        [&readOnly](TDictioneriesForm& form) { readOnly = !form.Model(TDictioneriesForm::Tariffs)->Editable(); });
    EXPECT_TRUE(testsupport::chooseMenuItem(m_windows->AllTlgForm(), QStringLiteral("NSettings")));
    EXPECT_TRUE(readOnly); // not in administrator mode
}

TEST_F(TTlgFormTest, TheListParsesAnOutgoingRowShowsAnIncomingTextAndKeepsOneDirection)
{
    // The outgoing row is remembered (status -1); the incoming one carries only raw text with no
    // section positions.
    storeOutgoing(QStringLiteral("status=-1, DATETIME=now()"));
    m_fake.tlg.execute(QStringLiteral("insert into tlg set os=1, tws=1, oper_id=7, oper_dt='20261213080000', direct=1, "
                                      "status=1, DAY_NUMBER=12, DATETIME=now(), text=")
                       + ToSqlHexText(QStringLiteral("ВХОДЯЩАЯ\r\nТЕКСТ")));
    TAllTlgForm& form = list();
    ASSERT_EQ(2, form.DBGridEh1()->rowCount());
    EXPECT_EQ(QStringLiteral("Просмотр телеграмм за текущую смену"), form.windowTitle());
    // An outgoing row shows the parsed sections, one per line, eleven in all.
    form.SelectRow(0);
    EXPECT_FALSE(form.Memo_Parse()->isHidden());
    const QStringList lines = form.Memo_Parse()->toPlainText().split('\n');
    ASSERT_EQ(11, lines.size());
    EXPECT_EQ(QStringLiteral("заголовок  'ОМСК 05 3 13/12 1030'"), lines[0]);
    EXPECT_EQ(QStringLiteral("кассовый н '05'"), lines[1]);
    EXPECT_EQ(QStringLiteral("служ отм   'СРОЧНАЯ'"), lines[6]);
    EXPECT_EQ(QStringLiteral("подпись    'ПЕТР'"), lines[10]);
    // An incoming row hides the parse and shows its text as is.
    form.SelectRow(1);
    EXPECT_TRUE(form.Memo_Parse()->isHidden());
    EXPECT_FALSE(form.Memo_Text()->isHidden());
    EXPECT_TRUE(form.Memo_Text()->toPlainText().startsWith(QStringLiteral("ВХОДЯЩАЯ")));

    // Unchecking the last box checks the other one.
    form.CB_Input()->click();
    EXPECT_EQ(1, form.DBGridEh1()->rowCount());
    // Output is the last checked box; clicking it checks input instead, and the grid still has the
    // one incoming row.
    form.CB_Output()->click();
    EXPECT_TRUE(form.CB_Input()->isChecked());
    EXPECT_FALSE(form.CB_Output()->isChecked());
    EXPECT_EQ(1, form.DBGridEh1()->rowCount());
    // Restores the output box before the form is reused.
    form.CB_Output()->click();
}

TEST_F(TTlgFormTest, KeysInTheGridMoveThePanelWithTheCurrentRow)
{
    storeOutgoing(QStringLiteral("status=-1, DATETIME=now()"));
    m_fake.tlg.execute(QStringLiteral("insert into tlg set os=1, tws=1, oper_id=7, oper_dt='20261213080000', direct=1, "
                                      "status=1, DAY_NUMBER=12, DATETIME=now(), text=")
                       + ToSqlHexText(QStringLiteral("ВХОДЯЩАЯ")));
    TAllTlgForm& form = list();
    ASSERT_EQ(2, form.DBGridEh1()->rowCount());
    // Shown, so that a page of the grid is more than one row.
    form.resize(900, 600);
    form.show();
    // Starting on row 0, each key moves one way between the two rows, and the panel follows.
    form.SelectRow(0);
    // Row 0 is the outgoing telegram, row 1 the incoming one.
    const struct {
        Qt::Key key;
        int row;
    } moves[]
        = {{Qt::Key_Down, 1}, {Qt::Key_Up, 0}, {Qt::Key_End, 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, 1}, {Qt::Key_PageUp, 0}};
    for (const auto& move : moves) {
        QKeyEvent press(QEvent::KeyPress, move.key, Qt::NoModifier);
        QApplication::sendEvent(form.DBGridEh1(), &press);
        // ASSERT stops at the first key that fails to move the grid, since the later ones start
        // from its row.
        ASSERT_EQ(move.row, form.DBGridEh1()->currentRow()) << move.key;
        EXPECT_EQ(move.row, form.CurrentRow()) << move.key;
        // The parse panel is hidden exactly on the incoming row.
        EXPECT_EQ(move.row == 1, form.Memo_Parse()->isHidden()) << move.key;
        if (move.row == 1)
            EXPECT_EQ(QStringLiteral("ВХОДЯЩАЯ"), form.Memo_Text()->toPlainText());
        else
            EXPECT_TRUE(form.Memo_Parse()->toPlainText().startsWith(QStringLiteral("заголовок  'ОМСК"))) << move.key;
    }
    // Hidden again, so the shown list does not stay open for later windows.
    form.hide();
}

TEST_F(TTlgFormTest, TheListShowsEveryCellWhole)
{
    // A fixed time, so the width of the time column does not depend on when the test runs.
    storeOutgoing(QStringLiteral("status=0, trans_type=1, DATETIME='2026-12-13 10:00:00'"));
    TAllTlgForm& form = list();
    form.resize(900, 600);
    form.show();
    QTableWidget* grid = form.DBGridEh1();
    ASSERT_GE(grid->rowCount(), 1);
    // Each line of a cell inside its column, beside the cell's margins.
    const QFontMetrics metrics(grid->font());
    // Every cell, every line split on LF or CR LF: its advance plus 6 pixels must fit in the
    // column.
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column)
            for (const QString& line : grid->item(row, column)->text().split(QRegularExpression(QStringLiteral("\\r?\\n"))))
                EXPECT_LE(metrics.horizontalAdvance(line) + 6, grid->columnWidth(column)) << line.toStdString();
}

TEST_F(TTlgFormTest, CancelTakesAQueuedTelegramOutOfTheQueue)
{
    // Queued (status 0) with a time, so the cancel looks for its file.
    const int withFile = storeOutgoing(QStringLiteral("status=0, trans_type=1, DATETIME='2026-12-13 10:00:00'"));
    TAllTlgForm& form = list();
    // The marks section "СРОЧНАЯ" makes the file urgent.
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("output"))));
    // The file is written with the name the cancel looks for; its content does not matter.
    const QString file = m_dir.filePath(QStringLiteral("output/1213Q005"));
    m_dir.write(QStringLiteral("output/1213Q005"), "queued");
    // File found: the file is deleted and the row remembered again (status -1) without any
    // message.
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCancel")));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(QStringLiteral("-1"), value(QStringLiteral("select status from tlg where id = ") + QString::number(withFile)));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();

    // Without its file: asked, and No keeps the row queued, Yes takes it out.
    m_fake.tlg.execute(QStringLiteral("update tlg set status = 0"));
    form.RefreshTlgList();
    // Two answers for the two cancels below, used in order: No, then Yes.
    m_ui.buttons = {platform::MsgNo, platform::MsgYes};
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCancel")));
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select status from tlg")));
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCancel")));
    EXPECT_EQ(QStringLiteral("-1"), value(QStringLiteral("select status from tlg")));
    // Two lines, one per question; both name the missing file and the row's id, and the error is
    // also logged.
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Ошибка отмены телеграммы!")));
    EXPECT_TRUE(m_ui.lines[0].contains(QStringLiteral("Не найден файл 1213Q005 телеграммы, имеющей ID ")));
    EXPECT_TRUE(m_fake.logged(
        kRecordError, QStringLiteral("Ошибка отмены телеграммы.Не найден файл 1213Q005 ТЛГ с ID ") + QString::number(withFile)));

    // A row without its time names no file: nothing happens.
    m_fake.tlg.execute(QStringLiteral("update tlg set status = 0, DATETIME = NULL"));
    form.RefreshTlgList();
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCancel")));
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select status from tlg")));
    EXPECT_EQ(2, m_ui.lines.size());
}

TEST_F(TTlgFormTest, PayingFromTheListLinksThePaymentToTheRowAndStoresNothingElse)
{
    // Sent (status 1) but never paid, payment_id 0.
    const int id = storeOutgoing(QStringLiteral("status=1, DAY_NUMBER=3, DATETIME=now(), payment_id=0"));
    TAllTlgForm& form = list();
    QString title;
    m_pay = [&](TFormPay_In& pay) {
        title = pay.windowTitle();
        return payCash(pay, QStringLiteral("50.00"));
    };
    // Paying from the list links the payment to the row and inserts no new tlg row.
    ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCreateCheck")));
    const int payment = m_actions->Globals().LastPaymentId;
    ASSERT_GT(payment, 0);
    EXPECT_EQ(QString::number(payment), value(QStringLiteral("select payment_id from tlg where id = ") + QString::number(id)));
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select count(*) from tlg")));
    const DbResult pay = m_fake.main.execute(QStringLiteral("select pay_cost, pay_attribute from payments where id = ")
                                             + QString::number(payment));
    ASSERT_FALSE(pay.rows.empty());
    EXPECT_EQ(QStringLiteral("3200"), pay.rows.front()[0].value_or(""));
    // The payment's attribute is the row's cash number, taken from the title.
    EXPECT_EQ(QStringLiteral("05"), pay.rows.front()[1].value_or(""));
    // The payment is deleted while the row still points at it.
    m_fake.main.execute(QStringLiteral("delete from payments where id = ") + QString::number(payment));

    // Paid without a check number: the check is asked for, 56 bytes to the cash module.
    EXPECT_FALSE(testsupport::chooseMenuItem(form, QStringLiteral("NCreateCheck")));
    // Cleared, so only the print request is counted.
    m_fake.sent.clear();
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NPrintCheck")));
    ASSERT_EQ(1u, m_fake.sent.size());
    const QByteArray bytes(reinterpret_cast<const char*>(m_fake.sent[0].data()), m_fake.sent[0].length());
    // Fifty-six bytes, all zero except the ones set here and the payment id written little-endian
    // from offset 24.
    QByteArray expected(56, '\0');
    expected[0] = 1;
    expected[4] = 2;
    expected[8] = char(204);
    expected[20] = 1;
    qToLittleEndian<qint32>(payment, expected.data() + 24);
    EXPECT_EQ(expected.toHex(), bytes.toHex());
    EXPECT_TRUE(m_fake.logged(kRecordMessage, QStringLiteral("Печать чека платежа, ID =") + QString::number(payment)));
}

TEST_F(TTlgFormTest, EditKeepsTheRowAndNumberCopyTakesANewOneViewIsReadOnly)
{
    // A row with OUT_NUMBER 9 makes 10 the next number; the copy below must take it.
    m_fake.tlg.execute(QStringLiteral("insert into tlg set os=1, tws=1, direct=0, OUT_NUMBER=9, DATETIME=now()"));
    const int id = storeOutgoing(QStringLiteral("status=-1, DATETIME=now()"));
    TAllTlgForm& form = list();
    // The stored row is assumed to be last in the grid.
    form.SelectRow(form.DBGridEh1()->rowCount() - 1);
    m_pay = pressOk;
    QStringList seen;
    m_windows->SetEntryRunner([&](TTlgForm& entry) {
        // Ten values per opening: title, address, addressee, town, text, grade, category, out
        // number, whether the urgent mark is checked, and whether Remember is enabled.
        seen << entry.windowTitle() << entry.E_address()->text() << entry.E_dest()->text() << entry.CB_town_ind()->currentText()
             << entry.Memo1()->toPlainText() << entry.E_grade()->text() << entry.CB_category()->currentText()
             << QString::number(entry.Entry().Headline().OutNumber());
        bool urgent = false;
        for (const TlgMenuItem& mark : entry.Entry().Marks())
            urgent = urgent || (mark.checked && mark.hint == QStringLiteral("СРОЧНАЯ"));
        seen << QString::number(urgent) << QString::number(entry.NRemember()->isEnabled());
        // Remember is disabled for a queued row, which is then rejected unchanged.
        if (entry.NRemember()->isEnabled()) {
            EXPECT_TRUE(testsupport::chooseMenuItem(entry, QStringLiteral("NRemember")));
        } else {
            entry.reject();
        }
    });
    // The row is edited and remembered in place: still one row with its id, number 5 and status
    // -1, and two rows in all.
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrent")));
    ASSERT_EQ(10, seen.size());
    EXPECT_EQ(QStringLiteral("ЛЕНИНА 1"), seen[1]);
    EXPECT_EQ(QStringLiteral("ИВАНОВУ"), seen[2]);
    EXPECT_EQ(QStringLiteral("ТОМСК"), seen[3]);
    EXPECT_EQ(QStringLiteral("ПРИЕЗЖАЮ"), seen[4]);
    EXPECT_EQ(QStringLiteral("СРОЧНАЯ"), seen[5]);
    EXPECT_EQ(QStringLiteral("П"), seen[6]);
    EXPECT_EQ(QStringLiteral("5"), seen[7]);
    EXPECT_EQ(QStringLiteral("1"), seen[8]);
    EXPECT_EQ(QStringLiteral("1|5|-1"),
              value(QStringLiteral("select concat_ws('|',count(*),max(OUT_NUMBER),min(status)) from tlg "
                                   "where id = ")
                    + QString::number(id)));
    EXPECT_EQ(QStringLiteral("2"), value(QStringLiteral("select count(*) from tlg")));

    // A copy is a new row with the day's next number.
    seen.clear();
    form.SelectRow(form.DBGridEh1()->rowCount() - 1);
    // The copy keeps the text and takes the next out number, 10 after 9.
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCopy")));
    EXPECT_EQ(QStringLiteral("3"), value(QStringLiteral("select count(*) from tlg")));
    EXPECT_EQ(QStringLiteral("10"), value(QStringLiteral("select OUT_NUMBER from tlg where id > ") + QString::number(id)));

    // A queued row opens read-only.
    m_fake.tlg.execute(QStringLiteral("update tlg set status = 0 where id = ") + QString::number(id));
    form.RefreshTlgList();
    // The queued row is found by its state column, as the grid order is not assumed here.
    for (int row = 0; row < form.DBGridEh1()->rowCount(); ++row)
        if (form.DBGridEh1()->item(row, 3)->text() == QStringLiteral("Очередь"))
            form.SelectRow(row);
    seen.clear();
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrent")));
    ASSERT_EQ(10, seen.size());
    // Remember disabled; the values are still the stored row's.
    EXPECT_EQ(QStringLiteral("0"), seen[9]);
    EXPECT_EQ(QStringLiteral("ЛЕНИНА 1"), seen[1]);
}

// Keys with any letter, as a Russian keyboard gives them.
void typeText(QWidget* widget, const QString& text)
{
    // Key events carrying each character as text with an unknown key code, so any letter arrives;
    // the tests below call this one, while typeTelegram uses the testsupport version.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

TEST_F(TTlgFormTest, EditingAPaidTelegramKeepsItsLinkDayNumberAndTimeAndSendsWithoutCharging)
{
    // Paid (payment 777) and given a day number and time, then remembered for editing.
    const int id = storeOutgoing(QStringLiteral("status=-1, payment_id=777, DAY_NUMBER=4, DATETIME='2026-12-13 10:00:00'"));
    TAllTlgForm& form = list();
    form.SelectRow(form.DBGridEh1()->rowCount() - 1);
    const int lastPayment = m_actions->Globals().LastPaymentId;
    // Starts true, so the check fails too if the payment window never opens.
    bool cashAsked = true;
    m_pay = [&](TFormPay_In& pay) {
        // Hidden cash entry means the window only stores the row and takes no money.
        cashAsked = pay.edNal()->isVisibleTo(&pay);
        return pressOk(pay);
    };
    m_windows->SetEntryRunner([&](TTlgForm& entry) {
        entry.E_dest()->setFocus();
        entry.E_dest()->selectAll();
        typeText(entry.E_dest(), QStringLiteral("ПЕТРОВУ"));
        EXPECT_TRUE(testsupport::chooseMenuItem(entry, QStringLiteral("NSend")));
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrent")));
    EXPECT_FALSE(cashAsked); // the window only stores the row
    EXPECT_EQ(lastPayment, m_actions->Globals().LastPaymentId);
    // Link, day number and time are kept, and the row is still one.
    EXPECT_EQ(QStringLiteral("777|4|2026-12-13 10:00:00|1"),
              value(QStringLiteral("select concat_ws('|',payment_id,DAY_NUMBER,DATETIME,count(*)) from tlg where id = ")
                    + QString::number(id)));
    // The addressee read through the stored RES_POS and RES_LEN is the new one, so the positions
    // were recomputed after editing.
    EXPECT_EQ(QStringLiteral("ПЕТРОВУ"),
              value(QStringLiteral("select SUBSTRING(text,RES_POS,RES_LEN) from tlg where id = ") + QString::number(id)));
}

// A stored telegram opened again by a double click on its row is priced as it
// stands (its index's region, its marks, its words) and "Отправить" takes what it
// costs, unless it was paid when first sent.
TEST_F(TTlgFormTest, AStoredTelegramOpenedAgainIsPricedAsItStandsAndPaidOnce)
{
    const struct {
        const char* name;
        const char* row;   // the stored row's state
        const char* marks; // its service marks
        const char* added; // a word the operator adds to the text
        bool charged;      // "Отправить" takes a payment
        int transType;     // the kind the row is stored with
    } cases[] = {
        {"remembered, never paid", "status=-1, payment_id=0, trans_type=1", "", "", true, 1},
        {"remembered urgent, never paid", "status=-1, payment_id=0, trans_type=2", "СРОЧНАЯ", "", true, 2},
        {"urgent, paid, cancelled and re-edited", "status=-1, payment_id=777, trans_type=2", "СРОЧНАЯ", " ДОМОЙ", false, 2},
    };
    // Each case starts from an empty table, so max(id) and the last row are this case's.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_fake.tlg.execute(QStringLiteral("delete from tlg"));
        const int id = storeOutgoing(QString::fromUtf8(c.row), QString::fromUtf8(c.marks));
        TAllTlgForm& form = list();
        form.show();
        // max(id) of payments, "0" when there are none, to see whether a payment was added.
        const auto lastPayment = [this] {
            return m_fake.main.execute(QStringLiteral("select max(id) from payments")).rows.front().front().value_or("0");
        };
        const QString paymentsBefore = lastPayment();
        QString panel;
        int kind = 0;
        bool sourcesShown = false;
        QString toPay;
        // OK is clicked as the window opens; whether cash entry shows tells whether money is
        // taken.
        m_pay = [&](TFormPay_In& pay) {
            sourcesShown = pay.edNal()->isVisibleTo(&pay);
            toPay = pay.edForPay()->text();
            QTest::mouseClick(pay.btnOK(), Qt::LeftButton);
            return pay.result() == QDialog::Accepted;
        };
        m_windows->SetEntryRunner([&](TTlgForm& entry) {
            entry.show();
            entry.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&entry));
            // Only the case that adds a word types it; the click on the addressee then leaves the
            // text so the words are counted again.
            if (*c.added) {
                entry.Memo1()->setFocus();
                entry.Memo1()->moveCursor(QTextCursor::End);
                typeText(entry.Memo1(), QString::fromUtf8(c.added));
                // The words are counted again when the text is left.
                QTest::mouseClick(entry.E_dest(), Qt::LeftButton);
            }
            // Status panel 2 holds "Сумма " and the sum.
            panel = entry.StatusPanel(2)->text();
            kind = entry.Entry().TransKind();
            EXPECT_TRUE(testsupport::chooseMenuItem(entry, QStringLiteral("NSend")));
        });
        QTableWidget* grid = form.DBGridEh1();
        // A click to select the last row, then a double click on its first cell's centre, opens
        // the row the way an operator does.
        const QRect cell = grid->visualItemRect(grid->item(grid->rowCount() - 1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

        EXPECT_EQ(c.transType, kind);
        ASSERT_TRUE(panel.startsWith(QStringLiteral("Сумма "))) << panel.toStdString();
        // mid(6) drops "Сумма ", six characters with the space.
        const QString sum = panel.mid(6);
        EXPECT_NE(QStringLiteral("0.00"), sum);
        EXPECT_EQ(c.charged, sourcesShown);
        const QString stored = value(QStringLiteral("select concat_ws('|', payment_id, trans_type, SUMMA) from tlg where id = ")
                                     + QString::number(id));
        const int paymentId = stored.section(u'|', 0, 0).toInt();
        EXPECT_EQ(QString::number(c.transType), stored.section(u'|', 1, 1));
        // The sum shown equals the stored SUMMA formatted from hundredths.
        EXPECT_EQ(sum, formatRoubles(stored.section(u'|', 2, 2).toLongLong()));
        // Charged: the payment asked for and stored is the shown sum. Not charged: the 777 link
        // stays and no payment is added.
        if (c.charged) {
            // The payment is the telegram's sum, and the row is linked to it.
            EXPECT_EQ(sum, toPay);
            EXPECT_EQ(m_actions->Globals().LastPaymentId, paymentId);
            const DbResult pay
                = m_fake.main.execute(QStringLiteral("select pay_cost from payments where id = %1").arg(paymentId));
            ASSERT_FALSE(pay.rows.empty());
            EXPECT_EQ(sum, formatRoubles(pay.rows.front().front().value_or("0").toLongLong()));
        } else {
            EXPECT_EQ(777, paymentId);
            EXPECT_EQ(paymentsBefore, lastPayment());
        }
    }
}

TEST_F(TTlgFormTest, TheFormsWordsAndSumAreTheOnesThePaymentWindowCharges)
{
    QStringList grid;
    QString charged;
    // Declined, so the test only reads what would be charged.
    m_pay = [&](TFormPay_In& pay) {
        for (int row = 0; row < pay.StringGrid()->rowCount(); ++row)
            grid << pay.StringGrid()->item(row, 0)->text() + '=' + pay.StringGrid()->item(row, 1)->text();
        charged = pay.edForPay()->text();
        return false;
    };
    QStringList panels;
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        typeTelegram(form);
        QAction* urgent = nullptr;
        // The urgent mark is found by its tooltip and chosen by its menu text, since its object
        // name is not used here.
        for (QAction* mark : form.Ngrade()->actions())
            if (mark->toolTip() == QStringLiteral("СРОЧНАЯ"))
                urgent = mark;
        ASSERT_NE(nullptr, urgent);
        EXPECT_TRUE(testsupport::chooseMenuItem(form, urgent->text()));
        panels << form.StatusPanel(1)->text() << form.StatusPanel(2)->text();
        EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NSend")));
    });
    newTelegram();
    ASSERT_EQ(2, panels.size());
    // Nine with the mark: the eight of typeTelegram plus СРОЧНАЯ.
    EXPECT_EQ(QStringLiteral("Слов 9"), panels[0]); // the mark is a word of the telegram
    EXPECT_TRUE(grid.contains(QStringLiteral("Количество слов=9"))) << grid.join(' ').toStdString();
    EXPECT_EQ(QStringLiteral("Сумма ") + charged, panels[1]);
    // Exactly one cash-number line in the tariff lines.
    EXPECT_EQ(1, grid.filter(QStringLiteral("Кассовый номер=")).size()) << grid.join(' ').toStdString();
}

TEST_F(TTlgFormTest, LeavingTheSettlementBoxLooksItUpAndTheBoxesTakeCapitalsAndEnter)
{
    QStringList seen;
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.CB_town_ind()->setFocus();
        // Typed in lowercase; Tab leaves the box, and processEvents lets the look-up run before
        // the fields are read.
        typeText(form.CB_town_ind(), QStringLiteral("северск"));
        QTest::keyClick(form.CB_town_ind(), Qt::Key_Tab);
        QCoreApplication::processEvents();
        // The box shows capitals, and the look-up fills the index and the province.
        seen << form.CB_town_ind()->currentText() << form.E_index()->text() << form.CB_province()->currentText();
        // Enter moves on from a box as from any field.
        form.CB_province()->setFocus();
        QTest::keyClick(form.CB_province(), Qt::Key_Return);
        seen << QString::number(form.CB_province()->hasFocus());
        // Rejected, so nothing is stored.
        form.reject();
    });
    newTelegram();
    EXPECT_EQ((QStringList{"СЕВЕРСК", "636000", "ТОМСКАЯ", "0"}), seen);
}

// The focus goes where the operator puts it: a look-up on leaving a field by a
// click does not move it on; the caption «Подпись» clicked takes what is typed next.
// Escape on a telegram typed in part asks before dropping it.
TEST_F(TTlgFormTest, FocusGoesWhereTheOperatorPutsItAndEscapeAsksBeforeDroppingTheText)
{
    QStringList seen;
    m_windows->SetEntryRunner([&](TTlgForm& form) {
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.CB_town_ind()->setFocus();
        typeText(form.CB_town_ind(), QStringLiteral("северск"));
        // A click on the addressee leaves the town box; the look-up still fills the index, and
        // focus stays on the clicked field.
        QTest::mouseClick(form.E_dest(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitForPostedEvents());
        seen << form.E_index()->text() << QString::number(form.E_dest()->hasFocus());

        form.Memo1()->setFocus();
        typeText(form.Memo1(), QStringLiteral("ПРИЕЗЖАЮ"));
        QLabel* caption = nullptr;
        for (QLabel* label : form.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Подпись"))
                caption = label;
        ASSERT_NE(nullptr, caption);
        // The caption click passes focus to the signature; what is typed next lands there.
        QTest::mouseClick(caption, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitForPostedEvents());
        ASSERT_NE(nullptr, QApplication::focusWidget());
        typeText(QApplication::focusWidget(), QStringLiteral("ПЕТР"));
        seen << form.Memo1()->toPlainText() << form.E_signature()->text();

        // No keeps the typed window open; Yes closes it without storing.
        m_ui.buttons = {platform::MsgNo};
        QTest::keyClick(form.E_signature(), Qt::Key_Escape);
        seen << QString::number(form.isVisible());
        m_ui.buttons = {platform::MsgYes};
        QTest::keyClick(form.E_signature(), Qt::Key_Escape);
        seen << QString::number(form.isVisible());
    });
    newTelegram();
    EXPECT_EQ((QStringList{"636000", "1", "ПРИЕЗЖАЮ", "ПЕТР", "1", "0"}), seen);
    // Two lines: one question for each Escape, the second asking to close without saving.
    ASSERT_EQ(2, m_ui.lines.size()) << m_ui.lines.join('\n').toStdString();
    EXPECT_TRUE(m_ui.lines[1].contains(QStringLiteral("Закрыть ее без сохранения?")));
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select count(*) from tlg")));
}

TEST_F(TTlgFormTest, AnAnnulmentIsComposedAndMarksTheRowOnlyOnceSent)
{
    // Sent with a send time, so an annulment that goes out marks it refunded.
    const int sent = storeOutgoing(QStringLiteral("status=1, DAY_NUMBER=4, DATETIME='2026-12-13 10:00:00', "
                                                  "datetime_send='2026-12-13 10:05:00'"));
    TAllTlgForm& form = list();
    m_pay = pressOk;
    QStringList seen;
    bool send = false;
    const auto composeAnnulment = [&](TTlgForm& entry) {
        seen << entry.Memo1()->toPlainText() << entry.E_dest()->text() << entry.E_signature()->text()
             << entry.CB_category()->currentText() << QString::number(entry.Entry().TlgTypeId()) << entry.E_index()->text()
             << entry.E_address()->text();
        // Before send is set, N1 returns without sending, which leaves the row as it was.
        EXPECT_TRUE(testsupport::chooseMenuItem(entry, send ? QStringLiteral("NSend") : QStringLiteral("N1")));
    };
    m_windows->SetEntryRunner(composeAnnulment);
    ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NAnnulTlg")));
    ASSERT_EQ(7, seen.size());
    // The annulment text names the original's cash number, day and month, address and addressee,
    // then the request.
    EXPECT_EQ(QStringLiteral("05 ОТ 13.12 ЛЕНИНА 1 ИВАНОВУ\nАННУЛИРУЙТЕ"), seen[0]);
    EXPECT_EQ(QStringLiteral("ОН"), seen[1]);
    EXPECT_EQ(QStringLiteral("ОПР ИВАНОВА"), seen[2]); // shown in capitals, as it is sent
    EXPECT_EQ(QStringLiteral("С"), seen[3]);
    EXPECT_EQ(QStringLiteral("7"), seen[4]);
    EXPECT_EQ(QStringLiteral("634050"), seen[5]);
    EXPECT_EQ(QString(), seen[6]);
    // "Вернуться" leaves the row as it was.
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select refund from tlg where id = ") + QString::number(sent)));

    send = true;
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NAnnulTlg")));
    // Sent, the annulment marks the original refunded.
    EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select refund from tlg where id = ") + QString::number(sent)));
    // The annulment's type is no default: it is not remembered, and "Новая" starts
    // an ordinary, charged telegram.
    TExtIniFile* settings = m_fake.forms.settings.File();
    ASSERT_NE(nullptr, settings);
    // kAnnulmentTlgType is not saved as the last type.
    EXPECT_NE(kAnnulmentTlgType, settings->ReadInteger(QStringLiteral("TTlgForm"), QStringLiteral("TlgType"), 0));
    QString typePanel;
    m_windows->SetEntryRunner([&typePanel](TTlgForm& entry) {
        typeTelegram(entry);
        typePanel = entry.StatusPanel(0)->text() + u' ' + entry.StatusPanel(2)->text();
        entry.reject();
    });
    // New starts with the ordinary type and charges 32.00.
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NNew")));
    EXPECT_EQ(QStringLiteral("Вид: Обыкновенная Население Сумма 32.00"), typePanel);
    // Restores the annulment runner for the later menu choices.
    m_windows->SetEntryRunner(composeAnnulment);
    // The annulment is stored as its own row: type 7, queued.
    EXPECT_EQ(QStringLiteral("7|0"),
              value(QStringLiteral("select concat_ws('|',T_VTLG,status) from tlg where id > ") + QString::number(sent)));
    form.RefreshTlgList();
    form.SelectRow(0);
    // An annulled row cannot be annulled again.
    m_ui.lines.clear();
    // Refused without any message.
    EXPECT_FALSE(testsupport::chooseMenuItem(form, QStringLiteral("NAnnulTlg")));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();

    // A row without a send time is not marked, though its annulment went out.
    m_fake.tlg.execute(QStringLiteral("update tlg set refund = 0, datetime_send = NULL where id = ") + QString::number(sent));
    form.RefreshTlgList();
    form.SelectRow(0);
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NAnnulTlg")));
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select refund from tlg where id = ") + QString::number(sent)));
}

TEST_F(TTlgFormTest, TheViewWindowShowsAndPrintsTheStoredTextRaw)
{
    const QString raw = m_dir.filePath(QStringLiteral("port.bin"));
    // The printer writes raw to a file; the fake core reads the settings from this ini.
    m_dir.write(QStringLiteral("winzelk.ini"), "[PRINTER]\r\nRaw=file:" + raw.toUtf8() + "\r\n");
    m_fake.path = m_dir.filePath(QStringLiteral("winzelk.ini"));
    m_fake.tlg.execute(QStringLiteral("insert into tlg set os=1, tws=1, oper_id=7, oper_dt='20261213080000', direct=1, "
                                      "status=1, DAY_NUMBER=12, DATETIME=now(), text=")
                       + ToSqlHexText(QStringLiteral("#12|ЖДИ\nA\r\nB")));
    TAllTlgForm& form = list();
    QStringList shown;
    m_windows->SetViewRunner([&](TInputTlgViewForm& view) {
        shown << view.windowTitle() << view.Memo()->toPlainText();
        view.CB_show_registr()->setChecked(true);
        shown << view.Memo()->toPlainText();
        view.CB_show_registr()->setChecked(false);
        view.B_PrintTlg()->click();
        view.reject();
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrent")));
    // Without registry marks '#', '|' and the bare LF are dropped and CR LF stays a line break;
    // with them, only the bare LF is dropped.
    EXPECT_EQ((QStringList{QStringLiteral("Просмотр телеграммы"), QStringLiteral("12ЖДИA\nB"), QStringLiteral("#12|ЖДИA\nB")}),
              shown);
    const QByteArray printed = m_dir.read(QStringLiteral("port.bin"));
    // Printed bytes are checked from the start against a fixed prefix and then the text bytes.
    EXPECT_TRUE(printed.startsWith(QByteArray::fromHex("1b401b78001b101b47")
                                   + QByteArray::fromHex("313286848841"
                                                         "0d0a42")))
        << printed.toHex().toStdString();
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
    ASSERT_NE(nullptr, m_fake.forms.settings.File());
    // The box's last state, unchecked, is saved.
    EXPECT_FALSE(
        m_fake.forms.settings.File()->ReadBool(QStringLiteral("TInputTlgViewForm"), QStringLiteral("show_registr"), true));
}

TEST_F(TTlgFormTest, ShiftPrintAndAnotherShiftsCaption)
{
    // One sent and one queued row; the printed list carries the text only once.
    storeOutgoing(QStringLiteral("status=1, DAY_NUMBER=4, DATETIME=now()"));
    storeOutgoing(QStringLiteral("status=0, DATETIME=now()"));
    TAllTlgForm& form = list();
    QStringList printed;
    m_windows->SetPrintHook([&](const QString& text) { printed << text; });
    // A Yes for the question the print asks.
    m_ui.buttons = {platform::MsgYes};
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NPrintAllTlg")));
    ASSERT_EQ(1, printed.size());
    EXPECT_TRUE(printed[0].startsWith(QStringLiteral("    Список телеграмм за смену 13.12.2026, оператор Иванова\r\n")));
    EXPECT_EQ(1, printed[0].count(QStringLiteral("ПРИЕЗЖАЮ")));

    // Another shift with no rows: the caption names its day and operator and the grid is empty.
    m_windows->SetOtherShiftChooser([] {
        return TlgShift{7, QStringLiteral("20261201"), QStringLiteral("01.12.2026"), QStringLiteral("Петрова")};
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NOtherSmena")));
    EXPECT_EQ(QStringLiteral("Просмотр телеграмм за 01.12.2026, оператор Петрова"), form.windowTitle());
    EXPECT_EQ(0, form.DBGridEh1()->rowCount());
    // Back to the current shift: both rows again.
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrentSmena")));
    EXPECT_EQ(QStringLiteral("Просмотр телеграмм за текущую смену"), form.windowTitle());
    EXPECT_EQ(2, form.DBGridEh1()->rowCount());
}

TEST_F(TTlgFormTest, MarksAreFoundLongestFirstSoAMarkInsideAnotherIsNotCheckedTwice)
{
    // Deleted first, so the insert works again after a failed run; deleted once more at the end.
    m_fake.tlg.execute(QStringLiteral("delete from grade where id = 99"));
    m_fake.tlg.execute(QStringLiteral("insert into grade (id, name, sort, trans_type, deliver, category) values "
                                      "(99, 'ЛТЛЮКС', 99, 0, 0, '')"));
    // Marks "ЛТЛЮКС ЛТ": ЛЮКС occurs only inside ЛТЛЮКС, ЛТ also on its own.
    storeOutgoing(QStringLiteral("status=-1, DATETIME=now()"), QStringLiteral("ЛТЛЮКС ЛТ"));
    TAllTlgForm& form = list();
    QStringList checked;
    m_windows->SetEntryRunner([&](TTlgForm& entry) {
        for (const TlgMenuItem& mark : entry.Entry().Marks())
            if (mark.checked)
                checked << mark.hint;
        entry.reject();
    });
    EXPECT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NCurrent")));
    m_fake.tlg.execute(QStringLiteral("delete from grade where id = 99"));
    // Sorted, so the order the marks come in does not matter.
    checked.sort();
    // "ЛЮКС" stands only inside "ЛТЛЮКС"; "ЛТ" also on its own.
    EXPECT_EQ((QStringList{QStringLiteral("ЛТ"), QStringLiteral("ЛТЛЮКС")}), checked);
}

// An annulment that went out while the server refuses to mark the row: the
// operator is told so and why, and the row is left for another try.
TEST_F(TTlgFormTest, AnAnnulmentTheServerDoesNotMarkIsTold)
{
    const int sent = storeOutgoing(QStringLiteral("status=1, DAY_NUMBER=4, DATETIME='2026-12-13 10:00:00', "
                                                  "datetime_send='2026-12-13 10:05:00'"));
    TAllTlgForm& form = list();
    m_pay = pressOk;
    m_windows->SetEntryRunner([](TTlgForm& entry) { EXPECT_TRUE(testsupport::chooseMenuItem(entry, QStringLiteral("NSend"))); });
    // The trigger refuses any update setting refund to 1, so the annulment goes out but the row
    // cannot be marked.
    m_fake.tlg.execute(QStringLiteral("create trigger tlg_refund_locked before update on tlg for each row begin "
                                      "if new.refund = 1 then signal sqlstate '45000' set message_text = 'tlg is locked'; "
                                      "end if; end"));
    // A null shared_ptr with a deleter drops the trigger when the test ends, even if an ASSERT
    // returns early.
    const std::shared_ptr<void> dropTrigger(
        nullptr, [this](void*) { m_fake.tlg.execute(QStringLiteral("drop trigger if exists tlg_refund_locked")); });
    m_ui.lines.clear();
    ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NAnnulTlg")));
    // One error line: the application's title, what happened and the server's message and code.
    EXPECT_EQ((QStringList{QStringLiteral("error\t") + kApplicationTitle
                           + QStringLiteral("\tАннулирование отправлено, но телеграмма не отмечена аннулированной:\\nОшибка "
                                            "'tlg is locked' с кодом 1644")}),
              m_ui.lines);
    EXPECT_EQ(QStringLiteral("0"), value(QStringLiteral("select refund from tlg where id = ") + QString::number(sent)));
}

// The entry window's choices cannot be written to the form settings file: the
// operator is told the file and the cause when the window closes.
TEST_F(TTlgFormTest, ChoicesThatCannotBeWrittenAreToldWithTheFile)
{
    TAllTlgForm& form = list();
    // The settings file is replaced by a folder of the same name, so writing to it fails.
    const QString settings = m_dir.filePath(QString::fromLatin1(kFormSettingsFileName));
    QFile::remove(settings);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QString::fromLatin1(kFormSettingsFileName)));
    m_windows->SetEntryRunner([](TTlgForm& entry) { entry.reject(); });
    m_ui.lines.clear();
    ASSERT_TRUE(testsupport::chooseMenuItem(form, QStringLiteral("NNew")));
    // One line naming the file and the cause; the folder is left in place.
    ASSERT_EQ(1, m_ui.lines.size()) << m_ui.lines.join(u'|').toStdString();
    EXPECT_TRUE(m_ui.lines[0].startsWith(QStringLiteral("error\tОшибка\tНастройки окна не сохранены в файл \"") + settings
                                         + QStringLiteral("\": ")))
        << m_ui.lines[0].toStdString();
    EXPECT_TRUE(QFileInfo(settings).isDir());
}

} // namespace
} // namespace workstation
