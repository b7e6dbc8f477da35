// What the operator types and clicks in the payment window is what the row stores,
// what the register is asked for and what its receipt prints: the window driven
// key by key over the real hub, the payments list and the stand-in register ombrin.
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/shift/shiftfigures.h"
#include "workstation/cash/shift/worksmena.h"
#include "workstation/cash/tests/registerticks.h"
#include "workstation/core/mainform/tests/demoinstallation.h"
#include "workstation/core/mainform/tests/ombrinhubtest.h"
#include "workstation/core/mainform/tests/ombrinlauncher.h"
#include "workstation/core/money/moneytext.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/cashprogressdialog.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays.h"

#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace workstation;
using namespace mainformtest;
using workstation::tests::OmbrinHubTest;
using workstation::tests::OmbrinLauncher;

namespace {

// whenShown's timer looks for the expected window every 10 ms, from inside whatever event loop is
// running at that moment.
constexpr int kPollMs = 10;
// How long whenShown keeps looking before it records a failure and closes whatever is shown
// instead.
constexpr qint64 kShownTimeoutMs = testsupport::kDefaultWaitMs;

// One thing the operator does in the payment window.
struct Step {
    // drive() plays each kind in its own way. Click finds the window's child named by `what` and
    // clicks it. Type sends `what` as keys to the focused widget. Tab, Down and Enter each send
    // one key to the focused widget.
    enum Kind { Click, Type, Tab, Down, Enter } kind;
    // The empty default lets tab(), down() and enter() build a step without naming anything.
    const char* what = ""; // the control's name, or the text typed
};
// The name is looked up among the payment window's children; if no child has that name, the case
// fails.
Step click(const char* control)
{
    return {Step::Click, control};
}
// The text is decoded as UTF-8 and goes to whatever widget has focus at that step, so it must
// follow a click or tab that put focus there.
Step type(const char* text)
{
    return {Step::Type, text};
}
// A Tab key sent to the focused field. The refund cases use it to leave Cost0 so that the typed
// value is taken.
Step tab()
{
    return {Step::Tab};
}
// The next entry of an open list, and Enter to take it.
Step down()
{
    return {Step::Down};
}
Step enter()
{
    return {Step::Enter};
}

// How the window is reached: "Услуги" of the payments list for a pay type, or the
// list's pop-up on the row an earlier case stored.
struct Opening {
    // The paytypes code whose name run() chooses in the list's menu when refundOf is negative.
    int payType = 0;
    // Only an earlier case can be named. For example, {0, 2} refunds the row stored by case 2:
    // run() takes storedIds[2].
    int refundOf = -1; // index of the case whose payment is refunded
    // true opens "Частичный возврат" from the pop-up; false opens "Полный возврат".
    bool partial = true;
    // A printed receipt re-reads the list (its current row moves to the last)
    // while the pop-up is open.
    bool listReReadUnderMenu = false;
};

// Cases are written as brace lists in field order. So an opening of {9} means payType 9, refundOf
// -1, partial true.
struct Case {
    const char* name;
    Opening opening;
    std::vector<Step> steps; // "Выполнить" is clicked after them when it is enabled
    // Stored: the row's pay_cost and nominal_id, and the receipt's total.
    bool stored;
    // pay_cost as the row holds it, in hundredths: "200" typed is stored as "20000", and a refund
    // is negative, e.g. "-5000".
    const char* payCost;
    const char* nominalId;
    // What receiptOf returns for the stored row. An empty value in the shift test marks a refund
    // the register refuses.
    const char* receipt;
    // Refused: the reason the window shows beside the held-back "Выполнить".
    const char* reason;
};

// What the window showed when the steps were done.
struct Seen {
    // Whether "Выполнить" was enabled once the steps were done. drive() clicks it if so, and
    // cancels the window otherwise.
    bool okEnabled = false;
    QString reason;
    QString toPay;
    // Stays true only if neither "Выполнить" nor Cost0 moved on screen while the steps were
    // played.
    bool fieldsStayed = true;
};

// Runs `drive` on the first window of type T that becomes the modal one (or the
// pop-up menu), from within its own event loop. A window that does not come in
// time is a failure; whatever holds the event loop then is closed, so that the
// test goes on and says what it found.
template<class T>
void whenShown(std::function<void(T&)> drive, const char* what)
{
    // Parented to qApp so that it outlives this call. It keeps polling while the caller blocks in
    // a window's event loop, and removes itself with deleteLater.
    auto* timer = new QTimer(qApp);
    // Heap-allocated because the lambda holds only the pointer. It is deleted exactly once, when
    // polling ends with either a window or a timeout.
    auto* deadline = new QElapsedTimer;
    deadline->start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, drive, what] {
        // A pop-up is checked before the modal window, so a context menu opened over a modal list
        // is the one matched.
        QWidget* shown
            = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : QApplication::activeModalWidget();
        auto* window = qobject_cast<T*>(shown);
        // Any other window shown meanwhile is ignored until the deadline, so brief intermediate
        // windows do not end the wait.
        if (!window && deadline->elapsed() < kShownTimeoutMs)
            return;
        // Stopped before drive() runs, so that nested event loops started by drive's clicks cannot
        // fire this timer again and drive the same window twice.
        timer->stop();
        timer->deleteLater();
        delete deadline;
        if (window) {
            drive(*window);
            return;
        }
        // The failure names the window that was expected and the class and title of what held the
        // screen instead.
        ADD_FAILURE() << what << " did not come; shown instead: "
                      << (shown ? shown->metaObject()->className() + std::string(" ") + shown->windowTitle().toStdString()
                                : std::string("nothing"));
        // Closing it ends that window's event loop, so the blocked caller returns and the test
        // reports what it found rather than hanging.
        if (shown)
            shown->close();
    });
    timer->start(kPollMs);
}

// Depth-first search through the menu and its submenus, matching the text exactly. Returns the
// first match, or nullptr when none matches.
QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu())
            if (QAction* found = findAction(action->menu(), text))
                return found;
    }
    return nullptr;
}

class PayWindowAmountsTest : public OmbrinHubTest {
protected:
    // mc12_id of the open-shift row that start() inserts and TearDown deletes.
    static constexpr int kOpenShiftId = 990077;

    // The receipts file is registered only when the base setup succeeded; receiptOf later reads it
    // from m_dir.
    void SetUp() override
    {
        OmbrinHubTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            moduleFile("RECEIPTS", QStringLiteral("ombrin.receipts"));
    }

    // Windows are closed and their deferred deletes run before any rows are removed. Each row is
    // then deleted by the ids this test recorded, so rows written by others stay.
    void TearDown() override
    {
        if (TFormPay_In* form = m_actions ? m_actions->PayInWindow() : nullptr)
            form->close();
        if (m_list && m_list->Form())
            m_list->Form()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // m_db can be null when the base setup skipped or failed, so the deletes are guarded.
        if (m_db) {
            for (const int id : m_storedIds)
                m_db->exec(QStringLiteral("DELETE FROM payments WHERE id = %1").arg(id).toUtf8(), "winzelk");
            m_db->exec(QStringLiteral("DELETE FROM report_mc12 WHERE mc12_id = %1").arg(kOpenShiftId).toUtf8(), "winzelk");
        }
        m_actions.reset();
        OmbrinHubTest::TearDown();
    }

    void start()
    {
        // The lambda receives the hub's CoreServices, builds the list, receipt and cash subsystems
        // over them, and returns the ports the hub uses.
        OmbrinHubTest::start(m_view, {{"UseCash=0", "UseCash=1"}}, [this](const CoreServices& core) {
            m_list = std::make_shared<PaymentsListService>(true);
            auto receipts
                = std::make_shared<ReceiptSubsystem>(core, nullptr, std::make_unique<CashProgressDialog>(m_ui), m_list.get());
            m_receipts = receipts;
            CashHooks hooks;
            hooks.ticks = std::make_unique<workstation::tests::RegisterTicks>(silences());
            m_cash = std::make_shared<CashSubsystem>(core, std::move(hooks));
            m_actions = std::make_unique<PaymentMenuActions>(core, receipts, m_cash, true, m_list);
            WorkstationPorts ports;
            ports.launcher = std::make_shared<OmbrinLauncher>();
            // Aliasing shared_ptrs: each points at a member of m_cash while sharing ownership of
            // m_cash, so a port keeps the whole subsystem alive.
            ports.cashStartup = std::shared_ptr<CashStartupPort>(m_cash, &m_cash->Startup());
            ports.cashHub = ReceiptSubsystem::HubOver(receipts, std::shared_ptr<CashHubPort>(m_cash, &m_cash->Exchange()));
            ports.workplace = std::shared_ptr<WorkplacePort>(m_cash, &m_cash->Record());
            return ports;
        });
        // A fatal failure in the base start leaves m_cash unset, so nothing below may run.
        if (HasFatalFailure())
            return;
        // Cash id 1 is the cash_id that the shift row inserted below uses.
        ASSERT_EQ(1, m_cash->Cash().m_ID);
        // The module ends its identification answers with a done that no request
        // takes; nothing is paid before it has come.
        ASSERT_TRUE(
            testsupport::waitUntil([&] { return !journal().filter(QStringLiteral("ответ 301 без ожидающего чека")).isEmpty(); }));
        // Payments are taken in an open shift; the list offers its services only then.
        ASSERT_TRUE(
            m_db->exec(QStringLiteral("INSERT INTO report_mc12 (mc12_id, mc12_number, cash_id, depart, number, smena_date, "
                                      "smena_number) VALUES (%1, 'Тест сумм', 1, 1, 1, CURDATE(), 77)")
                           .arg(kOpenShiftId)
                           .toUtf8(),
                       "winzelk"));
        // Opened only after the shift row exists, since the list offers its services only in an
        // open shift.
        m_actions->Payments(nullptr);
        ASSERT_NE(nullptr, m_list->Form());
    }

    // The steps typed and clicked in `form`; "Выполнить" clicked when enabled, else
    // the window cancelled. What it showed goes to `seen`.
    static void drive(TFormPay_In& form, const std::vector<Step>& steps, Seen& seen)
    {
        // The window must be active before keys are sent to the focused widget.
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
        // Cost0 is optional. Its screen position and that of OK are taken before any step, for the
        // fieldsStayed check.
        auto* cost = form.findChild<QLineEdit*>(QStringLiteral("Cost0"));
        const QPoint costAt = cost ? cost->mapToGlobal(QPoint()) : QPoint();
        const QPoint okAt = form.btnOK()->mapToGlobal(QPoint());
        for (const Step& step : steps) {
            // Focus is read before each step, so Type, Tab, Down and Enter go to the widget that
            // the previous click or key left focused.
            QWidget* focused = QApplication::focusWidget();
            switch (step.kind) {
            case Step::Click: {
                auto* control = form.findChild<QWidget*>(QString::fromLatin1(step.what));
                ASSERT_NE(nullptr, control) << step.what;
                // Clicked near the right edge and vertically centred. In a line edit this places
                // the cursor after any text already there.
                QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(control->width() - 4, control->height() / 2));
                break;
            }
            case Step::Type:
                ASSERT_NE(nullptr, focused);
                QTest::keyClicks(focused, QString::fromUtf8(step.what));
                break;
            case Step::Tab:
                ASSERT_NE(nullptr, focused);
                QTest::keyClick(focused, Qt::Key_Tab);
                break;
            case Step::Down:
                ASSERT_NE(nullptr, focused);
                QTest::keyClick(focused, Qt::Key_Down);
                break;
            case Step::Enter:
                ASSERT_NE(nullptr, focused);
                QTest::keyClick(focused, Qt::Key_Return);
                break;
            }
        }
        // Lets the reaction to the last key finish before OK, the reason and the amount are read.
        QCoreApplication::processEvents();
        seen.okEnabled = form.btnOK()->isEnabled();
        seen.reason = form.lblReason()->text();
        seen.toPay = form.edForPay()->text();
        // A reason shown moves nothing: the next click lands where it was aimed.
        seen.fieldsStayed = form.btnOK()->mapToGlobal(QPoint()) == okAt && (!cost || cost->mapToGlobal(QPoint()) == costAt);
        // Clicking OK or Cancel closes the modal window. That ends its event loop, so the code
        // waiting in run() returns.
        if (seen.okEnabled)
            QTest::mouseClick(form.btnOK(), Qt::LeftButton);
        else
            QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btnCancel")), Qt::LeftButton);
    }

    // Opens the window as the operator does and runs the case's steps in it.
    void run(const Case& c, const std::vector<int>& storedIds, Seen& seen)
    {
        TFormPays& list = *m_list->Form();
        // Copied so the lambdas can capture the steps by value. `seen` is captured by reference,
        // which holds only because run() blocks until the window closes.
        const std::vector<Step> steps = c.steps;
        // A new payment. The watcher is armed before the menu item is chosen, because choosing it
        // opens the modal window and blocks.
        if (c.opening.refundOf < 0) {
            whenShown<TFormPay_In>([steps, &seen](TFormPay_In& form) { drive(form, steps, seen); }, "the payment window");
            const QString name = value(QStringLiteral("SELECT name FROM paytypes WHERE code = %1").arg(c.opening.payType));
            ASSERT_TRUE(testsupport::chooseMenuItem(list, name));
            return;
        }
        // The refunded row, clicked in the list, then its pop-up.
        const int parent = storedIds.at(std::size_t(c.opening.refundOf));
        // Locates the refunded row, then finds its grid row by comparing the query's id. QueryRow
        // maps a view row to its query row; the last matching row wins.
        list.Core().RefreshAndLocate(parent);
        int gridRow = -1;
        for (int row = 0; row < list.Grid()->model()->rowCount(); ++row)
            if (list.Core()
                    .PayQuery()
                    .valueAt(list.QueryRow(row), list.Core().PayQuery().fieldIndex(QStringLiteral("id")))
                    .toInt()
                == parent)
                gridRow = row;
        ASSERT_GE(gridRow, 0) << "payment " << parent << " is not in the list";
        QTableView* grid = list.Grid();
        // The first visible column, so the click lands on a real cell.
        int column = 0;
        while (grid->isColumnHidden(column))
            ++column;
        const QModelIndex cell = grid->model()->index(gridRow, column);
        grid->scrollTo(cell);
        const QPoint at = grid->visualRect(cell).center();
        // The click makes this row current, so the pop-up acts on it.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        const QString item = c.opening.partial ? QStringLiteral("Частичный возврат") : QStringLiteral("Полный возврат");
        const bool reRead = c.opening.listReReadUnderMenu;
        // Armed before the context-menu event is sent, since the pop-up takes over the event loop
        // once it opens.
        whenShown<QMenu>(
            [item, steps, &seen, reRead, &list](QMenu& popup) {
                // Moves the list's current row to the last one while the pop-up is open. The case
                // then expects id_parent_refund still to be the row that was clicked.
                if (reRead)
                    list.Core().RefreshToLast();
                QAction* action = findAction(&popup, item);
                // A missing or disabled item fails the case, and closing the pop-up lets the test
                // go on.
                if (!action || !action->isEnabled()) {
                    ADD_FAILURE() << item.toStdString() << " is not offered";
                    popup.close();
                    return;
                }
                // Armed before the item is clicked, because the refund window opens from that
                // click.
                whenShown<TFormPay_In>([steps, &seen](TFormPay_In& form) { drive(form, steps, seen); }, "the refund window");
                QTest::mouseClick(&popup, Qt::LeftButton, {}, popup.actionGeometry(action).center());
            },
            "the row's pop-up");
        // Sent at the same point as the click, so the pop-up belongs to the row just selected.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menuEvent);
    }

    // The head and total of the receipt ombrin printed for the payment; empty until then.
    QString receiptOf(int id) const
    {
        // Empty while the file is missing or the payment's total is not yet printed; waitUntil
        // polls this.
        QFile file(m_dir.filePath(QStringLiteral("ombrin.receipts")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // A head line ends with " платежи <id>". The first later line starting "ИТОГ =" gives
            // the total, which is joined to words 2 and 3 of the head.
            if (!lines[i].endsWith(QStringLiteral(" платежи ") + QString::number(id)))
                continue;
            for (qsizetype j = i + 1; j < lines.size(); ++j)
                if (lines[j].startsWith(QStringLiteral("ИТОГ =")))
                    return lines[i].section(u' ', 2, 3) + u' ' + lines[j].mid(6);
        }
        return {};
    }

    QuietView m_view;
    std::shared_ptr<PaymentsListService> m_list;
    std::shared_ptr<CashSubsystem> m_cash;
    std::shared_ptr<ReceiptSubsystem> m_receipts;
    std::unique_ptr<PaymentMenuActions> m_actions;
    std::vector<int> m_storedIds; // the rows this test wrote, removed after it
};

// The account typed in each bill and account case.
const char* const kAccount = "0000012345678";

// The cases run in order and some depend on earlier rows: a refund names the index of the case it
// refunds.
TEST_F(PayWindowAmountsTest, WhatIsTypedIsStoredAskedForAndPrinted)
{
    start();
    ASSERT_FALSE(HasFatalFailure());
    // Shared by the exponent and non-number cash cases, which give the same reason.
    const char* const cashReason = "Наличные: не сумма (рубли, ',' или '.' и не более двух знаков)";
    // Cases 0, 2 and 4 are refunded further down (a payment once).
    const Case cases[] = {
        {"a bill of 200 typed",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("200")},
         true,
         "20000",
         "0",
         "команда 204 200.00",
         ""},
        {"a partial refund of 50 of it",
         {0, 0},
         {click("Cost0"), type("50"), tab()},
         true,
         "-5000",
         "0",
         "команда 202 50.00",
         ""},
        {"pay by account, the period clicked again",
         {41},
         {click("Account"), type(kAccount), click("Attribute"), type("012027"), click("Cost0"), type("200"), click("edNal"),
          type("200"), click("Attribute")},
         true,
         "20000",
         "0",
         "команда 204 200.00",
         ""},
        {"a partial refund above the payment",
         {0, 2},
         {click("Cost0"), type("200,01"), tab()},
         false,
         "",
         "",
         "",
         "Стоимость: больше суммы платежа 200.00"},
        {"pay by account of 1000,00",
         {41},
         {click("Account"), type(kAccount), click("Attribute"), type("022027"), click("Cost0"), type("1000,00")},
         true,
         "100000",
         "0",
         "команда 204 1000.00",
         ""},
        {"a partial refund of 500,50 of it",
         {0, 4},
         {click("Cost0"), type("500,50"), tab()},
         true,
         "-50050",
         "0",
         "команда 202 500.50",
         ""},
        {"a mobile top-up by its shown nominal",
         {40},
         {click("Phone"), type("123456")},
         true,
         "10000",
         "1",
         "команда 204 100.00",
         ""},
        {"a mobile top-up of the next nominal",
         {40},
         {click("Phone"), type("123456"), click("Nominal0"), down(), enter()},
         true,
         "30000",
         "2",
         "команда 204 300.00",
         ""},
        {"copies by their count", {20}, {click("Attribute"), type("3")}, true, "1500", "4", "команда 204 15.00", ""},
        {"a partial refund chosen while a receipt re-reads the list",
         {0, 2, true, true},
         {click("Cost0"), type("10"), tab()},
         true,
         "-1000",
         "0",
         "команда 202 10.00",
         ""},
        {"the largest amount",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("21474836.47")},
         true,
         "2147483647",
         "0",
         "команда 204 21474836.47",
         ""},
        {"cash with the change",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("99,5"), click("edNal"), type("100")},
         true,
         "9950",
         "0",
         "команда 204 99.50",
         ""},
        {"an empty cost",
         {9},
         {click("Account"), type(kAccount), click("Cost0")},
         false,
         "",
         "",
         "",
         "Стоимость: сумма не указана"},
        {"a cost past the register's limit",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("21474836.48")},
         false,
         "",
         "",
         "",
         "Стоимость: больше предела кассы 21474836.47"},
        {"a cost with three decimals",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("12.567")},
         false,
         "",
         "",
         "",
         "Стоимость: не более двух знаков после ',' или '.'"},
        {"cash of a tenth of a kopeck",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("100"), click("edNal"), type("100.005")},
         false,
         "",
         "",
         "",
         "Наличные: не более двух знаков после ',' или '.'"},
        {"cash with an exponent",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("1"), click("edNal"), type("1e5")},
         false,
         "",
         "",
         "",
         cashReason},
        {"cash that is no number",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("1"), click("edNal"), type("abc")},
         false,
         "",
         "",
         "",
         cashReason},
        {"cash short of the sum",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("100"), click("edNal"), type("99.99")},
         false,
         "",
         "",
         "",
         "Наличные: меньше суммы к оплате"},
    };
    // One entry per case, 0 for a refused one, so refundOf indexes match case positions.
    std::vector<int> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so the empty-box check below sees only this case's boxes.
        m_ui.lines.clear();
        Seen seen;
        run(c, ids, seen);
        ASSERT_FALSE(HasFatalFailure());
        // The closed window is freed before the next case opens one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(seen.fieldsStayed);
        EXPECT_EQ(c.stored, seen.okEnabled) << seen.reason.toStdString();
        EXPECT_EQ(QString::fromUtf8(c.reason), seen.reason);
        // The row the window wrote (0 when none): other tests may write payments meanwhile.
        const int last = m_actions->Globals().LastPaymentId;
        if (!c.stored) {
            // A refused case must write no row; its 0 in ids keeps later indexes aligned.
            EXPECT_EQ(0, last);
            ids.push_back(0);
            continue;
        }
        ASSERT_GT(last, 0);
        ids.push_back(last);
        m_storedIds.push_back(last);
        // Checks pay_cost, nominal_id and the refund parent together. For example, case 1 expects
        // "-5000|0|" followed by ids[0]; a new payment expects parent 0.
        const QString row = QStringLiteral("SELECT concat_ws('|', pay_cost, nominal_id, id_parent_refund) FROM payments "
                                           "WHERE id = %1")
                                .arg(last);
        const int parent = c.opening.refundOf < 0 ? 0 : ids.at(std::size_t(c.opening.refundOf));
        EXPECT_EQ(QString::fromUtf8(c.payCost) + u'|' + QString::fromUtf8(c.nominalId) + u'|' + QString::number(parent),
                  value(row));
        // What the window showed to pay is what was stored.
        EXPECT_EQ(formatRoubles(std::llabs(QString::fromUtf8(c.payCost).toLongLong())), seen.toPay.remove(u'-'));
        // The receipt is printed asynchronously after the window closes, so the file is polled
        // until its total appears.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !receiptOf(last).isEmpty(); })) << "no receipt for " << last;
        EXPECT_EQ(QString::fromUtf8(c.receipt), receiptOf(last));
        // A stored payment shows no message box.
        EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join(u'\n').toStdString();
    }
}

// A day at the counter: payments, a partial and a full refund, a refund the
// register refused. Every figure the operator sees or the Z report saves equals the
// SQL sum of the shift's rows it stands for: a refund counts, full or partial, once
// its receipt is printed.
TEST_F(PayWindowAmountsTest, TheShiftsFiguresAreTheSumsOfItsRows)
{
    // Six operations in one shift; the figures checked at the end are derived from these rows.
    start();
    ASSERT_FALSE(HasFatalFailure());
    const Case cases[] = {
        {"a bill of 200",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("200")},
         true,
         "20000",
         "0",
         "команда 204 200.00",
         ""},
        {"a bill of 100",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("100")},
         true,
         "10000",
         "0",
         "команда 204 100.00",
         ""},
        {"a bill of 70",
         {9},
         {click("Account"), type(kAccount), click("Cost0"), type("70")},
         true,
         "7000",
         "0",
         "команда 204 70.00",
         ""},
        {"a partial refund of 50 of the first",
         {0, 0},
         {click("Cost0"), type("50"), tab()},
         true,
         "-5000",
         "0",
         "команда 202 50.00",
         ""},
        {"a full refund of the second", {0, 1, false}, {}, true, "-10000", "0", "команда 202 100.00", ""},
        {"a partial refund of 30 of the third, refused", {0, 2}, {click("Cost0"), type("30"), tab()}, true, "-3000", "0", "", ""},
    };
    std::vector<int> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty receipt marks the refused case. The register is scripted beforehand to answer
        // command 202 with "Нет бумаги".
        const bool refused = *c.receipt == 0;
        if (refused)
            script("202 error Нет бумаги\n");
        m_ui.lines.clear();
        Seen seen;
        run(c, ids, seen);
        ASSERT_FALSE(HasFatalFailure());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Every case here must pass the window, including the refused one: the refusal comes from
        // the register after the row is written.
        ASSERT_TRUE(seen.okEnabled) << seen.reason.toStdString();
        const int last = m_actions->Globals().LastPaymentId;
        ASSERT_GT(last, 0);
        ids.push_back(last);
        m_storedIds.push_back(last);
        EXPECT_EQ(QString::fromUtf8(c.payCost), value(QStringLiteral("SELECT pay_cost FROM payments WHERE id = %1").arg(last)));
        if (refused) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return !m_ui.lines.isEmpty(); }));
            EXPECT_TRUE(m_ui.lines.join(u'\n').contains(QStringLiteral("Нет бумаги")));
            // The refused refund's row keeps pay_source_number -1. The "> 0" and ">= 0" filters
            // below leave it out.
            EXPECT_EQ(QStringLiteral("-1"),
                      value(QStringLiteral("SELECT pay_source_number FROM payments WHERE id = %1").arg(last)));
        } else {
            EXPECT_TRUE(testsupport::waitUntil([&] { return !receiptOf(last).isEmpty(); })) << "no receipt for " << last;
            EXPECT_EQ(QString::fromUtf8(c.receipt), receiptOf(last));
        }
    }

    // The shift as the list shows it: its number at this workplace on its day.
    const QString shift = QStringLiteral(" FROM payments WHERE smena_number = %1 AND wp_depart = 1 AND wp_number = 1 AND "
                                         "date(oper_dt) = (SELECT date(oper_dt) FROM payments WHERE id = %2) AND ")
                              .arg(m_cash->ShiftNumber())
                              .arg(ids.front());
    // Sums pay_cost plus pay_nnds in hundredths; coalesce gives 0 when no row matches.
    const auto kopecks = [&](const QString& condition) {
        return value(QStringLiteral("SELECT coalesce(sum(pay_cost + pay_nnds), 0)") + shift + condition).toLongLong();
    };
    // The printed refunds: 50.00 and 100.00; the refused 30.00 is not among them.
    const std::int64_t refunds = -kopecks(QStringLiteral("pay_code != 0 AND pay_refund > 0 AND pay_source_number > 0 "
                                                         "AND pay_source < 3"));
    const QString refundCount = value(QStringLiteral("SELECT count(*)") + shift
                                      + QStringLiteral("pay_code != 0 AND pay_refund > 0 AND pay_source_number > 0 AND "
                                                       "pay_source < 3"));
    EXPECT_GE(refunds, 15000);
    TFormPays& list = *m_list->Form();
    // Re-read so the panels reflect the rows just written.
    list.Core().RefreshToLast();
    EXPECT_EQ(QStringLiteral("Возвраты: нал. ") + refundCount + QStringLiteral(" = ") + formatRoubles(refunds)
                  + QStringLiteral("; безнал. 0 = 0.00"),
              list.PanelText(2));
    // The cash panel counts rows with pay_code 0 or with a printed receipt.
    EXPECT_EQ(QStringLiteral("Касса: ")
                  + formatRoubles(kopecks(QStringLiteral("(pay_code = 0 OR (pay_source_number > 0 AND pay_source < 3))"))),
              list.PanelText(3));

    // The figures the Z report saves.
    CWorksmenaManagerDatabase& figures = m_cash->Shift().ResetFigures();
    figures.LoadDataMC12();
    // pay_source_number >= 0 leaves out the refused row, which holds -1.
    const QString day = QStringLiteral("pay_code > 0 AND pay_source_number >= 0 AND pay_source < 3 AND ");
    // The figures are roubles held as doubles. Scaling by 100 and rounding compares them in
    // hundredths without truncation error.
    EXPECT_EQ(-kopecks(day + QStringLiteral("pay_refund > 0")), std::llround((figures.refund_mrv + figures.refund_agents) * 100));
    EXPECT_EQ(kopecks(day + QStringLiteral("1")), std::llround((figures.revenue_mrv + figures.revenue_agents) * 100));
}

} // namespace
