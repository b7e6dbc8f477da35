// The operator's windows on a year of an office's data beside the demo's data, as
// the operator waits for them: from the menu's handler (the click) to the painted
// grid with the rows, through the windows the program opens; every menu item that
// opens a window, and every document of the reports window. On the servers of
// run.sh (year_benchmark builds their data); pairs alternated, medians with the
// spread:
//   workstation_year_windows_benchmark <year port> <demo port> <runs>
#include "workstation/cash/cashsubsystem.h"
#include "workstation/cash/widgets/cashmenuactions.h"
#include "workstation/cash/widgets/treport_f.h"
#include "workstation/config/paytypes/widgets/paytypemenuactions.h"
#include "workstation/config/workplace/widgets/trmconfigform.h"
#include "workstation/core/modulescripts/widgets/modulemenuactions.h"
#include "workstation/core/ports/modulelauncher.h"
#include "workstation/core/services/coreservices.h"
#include "workstation/core/services/tests/fakecore.h"
#include "workstation/core/settings/adminmode.h"
#include "workstation/maintenance/widgets/maintenancemenuactions.h"
#include "workstation/maintenance/widgets/tfrmarchive.h"
#include "workstation/payments/receiptsubsystem.h"
#include "workstation/payments/widgets/paymentmenuactions.h"
#include "workstation/payments/widgets/paymentslistservice.h"
#include "workstation/payments/widgets/tformpays.h"
#include "workstation/payments/widgets/tinetstat.h"
#include "workstation/telegrams/services/telegramservices.h"
#include "workstation/telegrams/widgets/talltlgform.h"
#include "workstation/telegrams/widgets/tlgwindows.h"
#include "workstation/telegrams/widgets/ttlgstat.h"

#include "testsupport/scriptedui.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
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

// The operator on duty: the current shift's.
struct OnDuty : WorkplacePort {
    OperatorOnDuty Operator() const override
    {
        const QDate today = QDate::currentDate();
        return {.id = 1,
                .operDt = today.toString(QStringLiteral("yyyyMMdd080000")),
                .name = QStringLiteral("Иванова А.П."),
                .shiftDay = today.toString(QStringLiteral("yyyyMMdd"))};
    }
};

struct QuietHost : OperatorChoiceHost {
    int CheckOpenSmena() override { return 0; }
    bool ReadOperInfo() override { return true; }
    bool UseCash() const override { return false; }
    bool CashModuleConnected() const override { return false; }
    void OpenShift() override {}
    void Trace(const QString&) override {}
    void ShowMsg(const QString&) override {}
};

struct NoHost : TelegramPort::Host {
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString&) override {}
};

// One server's windows, as the program composes them; without dialogs a modal
// window is made (its statements run) and not waited on.
struct Office {
    Office(int port, bool yearOfData)
        : year(yearOfData)
    {
        for (DbConnection* c : {&fake.main, &fake.tlg}) {
            c->setHostName(qEnvironmentVariable("WINZELK_DB_HOST", QStringLiteral("127.0.0.1")));
            c->setPort(port);
            c->setUser(qEnvironmentVariable("WINZELK_DB_USER", QStringLiteral("winzelk")));
            c->setPassword(qEnvironmentVariable("WINZELK_DB_PASSWORD"));
        }
        fake.main.setDatabase(QStringLiteral("winzelk"));
        fake.main.connect();
        fake.tlg.setDatabase(QStringLiteral("tlgdb"));
        fake.tlg.connect();
        fake.ownTlg = true;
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
        cashActions = std::make_unique<CashMenuActions>(cash, fake.main, fake.forms, false);
        maintenance = std::make_unique<MaintenanceMenuActions>(core, QCoreApplication::applicationDirPath(), false);
        modules = std::make_unique<ModuleMenuActions>(fake, fake, fake, admin, fake.forms, false);
        paytypes = std::make_unique<PaytypeMenuActions>(core, false);
        telegrams = std::make_shared<TelegramServices>(core, std::make_shared<OnDuty>());
        (void)telegrams->LoadWorkplace(host);
        tlgWindows = std::make_shared<TlgWindows>(*telegrams, nullptr, false);
        telegrams->BindWindows(tlgWindows);
    }
    ~Office()
    {
        if (list->Form())
            list->Form()->close();
        telegrams->BindWindows(nullptr);
        tlgWindows.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    bool year = false; // the year's data, or the demo's
    testsupport::ScriptedUi ui;
    test::FakeCore fake{ui};
    AdminMode admin;
    ProcessModuleLauncher launcher;
    CoreServices core{fake, fake, fake, fake, admin, fake, launcher, fake, fake.forms};
    std::shared_ptr<CashSubsystem> cash;
    std::shared_ptr<PaymentsListService> list;
    std::shared_ptr<ReceiptSubsystem> receipts;
    std::unique_ptr<PaymentMenuActions> actions;
    std::unique_ptr<CashMenuActions> cashActions;
    std::unique_ptr<MaintenanceMenuActions> maintenance;
    std::unique_ptr<ModuleMenuActions> modules;
    std::unique_ptr<PaytypeMenuActions> paytypes;
    NoHost host;
    std::shared_ptr<TelegramServices> telegrams;
    std::shared_ptr<TlgWindows> tlgWindows;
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

// A menu item whose window is made by its handler: from the click until the
// handler returns, the window made with its statements run.
double menuItem(Office& o, bool (MenuActionsPort::*item)(QWidget*), MenuActionsPort& (*part)(Office&))
{
    MenuActionsPort& actions = part(o);
    QElapsedTimer took;
    took.start();
    const bool ran = (actions.*item)(nullptr);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ran ? ms : -1;
}

// The menu's actions made anew for each run: they keep some windows and raise
// them again.
MenuActionsPort& cashPart(Office& o)
{
    o.cashActions = std::make_unique<CashMenuActions>(o.cash, o.fake.main, o.fake.forms, false);
    return *o.cashActions;
}
MenuActionsPort& maintenancePart(Office& o)
{
    o.maintenance = std::make_unique<MaintenanceMenuActions>(o.core, QCoreApplication::applicationDirPath(), false);
    return *o.maintenance;
}
MenuActionsPort& modulesPart(Office& o)
{
    o.modules = std::make_unique<ModuleMenuActions>(o.fake, o.fake, o.fake, o.admin, o.fake.forms, false);
    return *o.modules;
}
MenuActionsPort& paytypesPart(Office& o)
{
    o.paytypes = std::make_unique<PaytypeMenuActions>(o.core, false);
    return *o.paytypes;
}

// «Инкассации»: the encashments window of the current shift, opened and painted.
double openEncashments(Office& o)
{
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer took;
    took.start();
    o.cashActions->Encashments(nullptr);
    QWidget* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Просмотр инкассаций"))
            window = top;
    }
    QTableView* grid = window ? window->findChild<QTableView*>() : nullptr;
    while (grid && !watch.painted.contains(grid->viewport()) && took.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double ms = double(took.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&watch);
    const bool painted = grid && watch.painted.contains(grid->viewport());
    // The window is kept by the menu's actions and raised again next time: made anew for each run.
    o.cashActions = std::make_unique<CashMenuActions>(o.cash, o.fake.main, o.fake.forms, false);
    if (window)
        window->close();
    delete window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return painted ? ms : -1;
}

// «Отчеты»: the reports window on another day's shift, one document made from
// the click on «Сформировать» until the memo shows it.
double shiftDocument(Office& o, int document)
{
    TReport_f window(o.fake.forms, *o.cash, o.fake.main);
    window.show();
    // The demo's data has one closed shift, of 12.01.2026.
    const ShiftSelection shift = o.year ? otherShift() : ShiftSelection{1, QStringLiteral("20260112"), {}, {}};
    window.oper_d()->setDate(QDate::fromString(shift.dateKey, QStringLiteral("yyyyMMdd")));
    window.CB_Smena()->setCurrentIndex(window.CB_Smena()->findText(QString::number(shift.number)));
    window.Radio(document)->setChecked(true);
    window.Memo1()->clear();
    QElapsedTimer took;
    took.start();
    window.BCreate()->click();
    const double ms = double(took.nsecsElapsed()) / 1e6;
    const bool made = !window.Memo1()->toPlainText().isEmpty() || (document == 4 && !o.cash->Report().IsEmpty());
    return made ? ms : -1;
}

// «Телеграммы»: the telegram list of the current shift, from the click to the painted grid.
double openTelegrams(Office& o)
{
    const double ms = untilPainted([&]() -> QTableView* {
        o.tlgWindows->ShowAllTlgForm(nullptr);
        TAllTlgForm& form = o.tlgWindows->AllTlgForm();
        form.show();
        return form.findChild<QTableView*>();
    });
    o.tlgWindows->AllTlgForm().hide();
    return ms;
}

// «Статистика телеграфа»: a month's sheet from the click on «Отобрать» until the memo shows it.
double telegraphStatistics(Office& o)
{
    o.tlgWindows->ShowTlgStat(nullptr);
    TTlgStat* form = o.tlgWindows->StatForm();
    if (!form)
        return -1;
    const QDate day = QDate::currentDate().addDays(-kOtherDayBack);
    form->stat_begin()->setDate(day.addDays(1 - day.day()));
    form->stat_end()->setDate(day.addDays(1 - day.day()).addMonths(1).addDays(-1));
    form->Memo1()->clear();
    auto* ok = form->findChild<QPushButton*>(QStringLiteral("BitBtnOk"));
    QElapsedTimer took;
    took.start();
    ok->click();
    const double ms = double(took.nsecsElapsed()) / 1e6;
    return form->Memo1()->toPlainText().isEmpty() ? -1 : ms;
}

// «Рабочее место»: the workplace window made in administrator mode (every page filled).
double workplaceSettings(Office& o)
{
    QuietHost host;
    QElapsedTimer took;
    took.start();
    TRMConfigForm form(o.fake.forms, TRMConfigForm::Services{o.fake.main, o.fake, host, 1, 1, true, {}, {}});
    form.show();
    QCoreApplication::processEvents();
    return double(took.nsecsElapsed()) / 1e6;
}

// «Сброс данных в архив»: the date dialog (administrator mode asked first).
double archiveDialog(Office&)
{
    QElapsedTimer took;
    took.start();
    TfrmArchive dialog(QDate::currentDate());
    dialog.show();
    QCoreApplication::processEvents();
    return double(took.nsecsElapsed()) / 1e6;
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
    if (args.size() != 3 && args.size() != 4) {
        say(QStringLiteral("usage: workstation_year_windows_benchmark <year port> <demo port> <runs> [name part]"));
        return 2;
    }
    Office year(args[0].toInt(), true);
    Office demo(args[1].toInt(), false);
    const int runs = args[2].toInt();
    using Menu = MenuActionsPort;
    const auto item = [](bool (Menu::*handler)(QWidget*), MenuActionsPort& (*part)(Office&)) {
        return [handler, part](Office& o) { return menuItem(o, handler, part); };
    };
    const auto document = [](int index) { return [index](Office& o) { return shiftDocument(o, index); }; };
    const std::vector<Action> actions{
        {QStringLiteral("«Платежи»: the payments list of the current shift, opened and painted"), openList},
        {QStringLiteral("«Выбор смены»: another day's shift (2,740 rows) shown and painted"), showOtherShift},
        {QStringLiteral("«Статистика Интернет»: twelve months counted into the memo"), inetStatistics},
        {QStringLiteral("«Инкассации»: the encashments of the current shift, opened and painted"), openEncashments},
        {QStringLiteral("«Отчеты»: the window made on the workplace's day"), item(&Menu::Reports, cashPart)},
        {QStringLiteral("«Отчеты» МС-12 of another day's shift"), document(0)},
        {QStringLiteral("«Отчеты» МС-12 безнал of another day's shift"), document(1)},
        {QStringLiteral("«Отчеты» «Сводная справка» of another day's shift"), document(2)},
        {QStringLiteral("«Отчеты» КМ-6 of another day's shift"), document(3)},
        {QStringLiteral("«Отчеты» operator report of another day's shift"), document(4)},
        {QStringLiteral("«Телеграммы»: the telegram list of the current shift, opened and painted"), openTelegrams},
        {QStringLiteral("«Статистика телеграфа»: a month's sheet"), telegraphStatistics},
        {QStringLiteral("«Протокол работы»: the window made, the newest day listed"), item(&Menu::WorkJournal, maintenancePart)},
        {QStringLiteral("«Удаление устаревших данных»: the window made, both counts"),
         item(&Menu::ClearOldData, maintenancePart)},
        {QStringLiteral("«Проверка/исправление БД»: the window made"), item(&Menu::CheckRepairDatabase, maintenancePart)},
        {QStringLiteral("«Сброс данных в архив»: the date dialog"), archiveDialog},
        {QStringLiteral("«Рабочее место»: the window made"), workplaceSettings},
        {QStringLiteral("«Услуги»: the window made"), item(&Menu::ServiceSettings, paytypesPart)},
        {QStringLiteral("«Модули»: the window made"), item(&Menu::ModuleCommands, modulesPart)},
        {QStringLiteral("«Внешние модули»: the window made"), item(&Menu::ExternalModules, modulesPart)},
    };
    // A name given: only the actions whose name holds it.
    const QString only = app.arguments().size() > 4 ? app.arguments().at(4) : QString();
    say(QStringLiteral("| click to painted window | a year of data: median (min–max), s | demo data: median (min–max), s |"
                       "\n|---|---|---|"));
    bool failed = false;
    for (const Action& a : actions) {
        if (!only.isEmpty() && !a.name.contains(only))
            continue;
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
