// The operator's windows on a year of an office's data beside the demo's data, as
// the operator waits for them: from the menu's handler (the click) to the painted
// grid with the rows, through the payments list window the program opens. On the
// servers of run.sh (year_benchmark builds their data); pairs alternated, medians
// with the spread:
//   workstation_year_windows_benchmark <year port> <demo port> <runs>
#include "workstation/cash/cashsubsystem.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tformpays.h"
#include "workstation/payments/widgets/tinetstat.h"

#include "testsupport/scriptedui.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace workstation;

namespace {

constexpr int kFirstYearShift = 2; // year_data.sql numbers its shifts from here, oldest first
constexpr int kYearDays = 365;
constexpr int kOtherDayBack = 100; // the day year_benchmark's «Выбор смены» shows
constexpr qint64 kWaitMs = 120000;

void say(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// The table views' areas painted since it was installed on the application.
class PaintWatch final : public QObject {
public:
    QSet<QObject*> painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && qobject_cast<QTableView*>(object->parent()))
            painted.insert(object);
        return false;
    }
};

// One server's payments list window, as the program composes it.
struct Office {
    explicit Office(int port)
    {
        fake.main.setHostName(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
        fake.main.setPort(port);
        fake.main.setUser(qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk")));
        fake.main.setPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD", QStringLiteral("winzelk")));
        fake.main.setDatabase(QStringLiteral("winzelk"));
        fake.main.connect();
        fake.settings.workPlaceDepart = 1;
        fake.settings.workPlaceNumber = 1;
        fake.settings.useCash = true;
        fake.settings.databaseName = QStringLiteral("winzelk");
        fake.settings.tlgDatabaseName = QStringLiteral("tlgdb");
        fake.selectPayTypes();
        cash = std::make_shared<CashSubsystem>(core, CashHooks{});
        list = std::make_shared<PaymentsListService>(false);
        receipts = std::make_shared<ReceiptSubsystem>(core, nullptr, nullptr, list.get());
        // The menu's actions give the list what it opens with.
        actions = std::make_unique<PaymentMenuActions>(core, receipts, cash, false, list);
    }
    ~Office()
    {
        if (list->Form())
            list->Form()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    testsupport::ScriptedUi ui;
    test::FakeCore fake{ui};
    AdminMode admin;
    ProcessModuleLauncher launcher;
    CoreServices core{fake, fake, fake, fake, admin, fake, launcher, fake, fake.forms};
    std::shared_ptr<CashSubsystem> cash;
    std::shared_ptr<PaymentsListService> list;
    std::shared_ptr<ReceiptSubsystem> receipts;
    std::unique_ptr<PaymentMenuActions> actions;
};

// Milliseconds from the click's handler until the grid has painted after it; -1
// when it never did.
double untilPainted(const std::function<QTableView*()>& click)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer took;
    took.start();
    QTableView* grid = click();
    while (grid && !watch.painted.contains(grid->viewport()) && took.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    return grid && watch.painted.contains(grid->viewport()) ? ms : -1;
}

ShiftSelection otherShift()
{
    const QDate day = QDate::currentDate().addDays(-kOtherDayBack);
    return {kFirstYearShift + kYearDays - kOtherDayBack,
            day.toString(QStringLiteral("yyyyMMdd")),
            day.toString(QStringLiteral("dd.MM.yyyy")),
            {}};
}

// «Платежи»: the list of the current shift opened; closed again afterwards.
double openList(Office& o)
{
    const double ms = untilPainted([&]() -> QTableView* {
        TFormPays* form = o.list->ShowList(nullptr);
        return form ? form->Grid() : nullptr;
    });
    if (TFormPays* form = o.list->Form())
        form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ms;
}

// «Выбор смены»: another day's shift shown in the open list; the current one again afterwards.
double showOtherShift(Office& o)
{
    TFormPays* form = o.list->ShowList(nullptr);
    if (!form)
        return -1;
    const double ms = untilPainted([&] {
        form->Core().SelectShift(otherShift());
        return form->Grid();
    });
    form->Core().SelectCurrentShift();
    QCoreApplication::processEvents();
    return ms;
}

// «Статистика Интернет»: the twelve months up to this one counted into the memo,
// from the click on «OK» until the memo shows the table.
double inetStatistics(Office& o)
{
    ReportText report;
    TInetStat form({o.fake.main, o.fake, report, o.ui, [] { return 0; }, [](const QString&) {}}, nullptr);
    const QDate month = QDate::currentDate();
    form.stat_begin()->setText(month.addMonths(-11).toString(QStringLiteral("MM.yyyy")));
    form.stat_end()->setText(month.toString(QStringLiteral("MM.yyyy")));
    form.show();
    QElapsedTimer took;
    took.start();
    form.BitBtnOk()->click();
    const double ms = double(took.nsecsElapsed()) / 1e6;
    return form.findChild<QPlainTextEdit*>()->toPlainText().isEmpty() ? -1 : ms;
}

struct Action {
    QString name;
    std::function<double(Office&)> run;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

QString seconds(double ms)
{
    return QString::number(ms / 1000.0, 'f', 3);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        say(QStringLiteral("usage: workstation_year_windows_benchmark <year port> <demo port> <runs>"));
        return 2;
    }
    Office year(args[0].toInt());
    Office demo(args[1].toInt());
    const int runs = args[2].toInt();
    const std::vector<Action> actions{
        {QStringLiteral("«Платежи»: the payments list of the current shift, opened and painted"), openList},
        {QStringLiteral("«Выбор смены»: another day's shift (2,740 rows) shown and painted"), showOtherShift},
        {QStringLiteral("«Статистика Интернет»: twelve months counted into the memo"), inetStatistics},
    };
    say(QStringLiteral("| click to painted window | a year of data: median (min–max), s | demo data: median (min–max), s |"
                       "\n|---|---|---|"));
    bool failed = false;
    for (const Action& a : actions) {
        // One warm-up each, then the pairs alternated.
        a.run(year);
        a.run(demo);
        std::vector<double> y;
        std::vector<double> d;
        for (int i = 0; i < runs; ++i) {
            Office& first = i % 2 == 0 ? year : demo;
            Office& second = i % 2 == 0 ? demo : year;
            const double one = a.run(first);
            const double other = a.run(second);
            (i % 2 == 0 ? y : d).push_back(one);
            (i % 2 == 0 ? d : y).push_back(other);
        }
        failed = failed || std::any_of(y.begin(), y.end(), [](double ms) { return ms < 0; })
            || std::any_of(d.begin(), d.end(), [](double ms) { return ms < 0; });
        const auto [ymin, ymax] = std::minmax_element(y.begin(), y.end());
        const auto [dmin, dmax] = std::minmax_element(d.begin(), d.end());
        say(QStringLiteral("| %1 | %2 (%3–%4) | %5 (%6–%7) |")
                .arg(a.name, seconds(median(y)), seconds(*ymin), seconds(*ymax), seconds(median(d)), seconds(*dmin),
                     seconds(*dmax)));
    }
    if (failed)
        say(QStringLiteral("a window was not painted"));
    return failed ? 1 : 0;
}
