/*
 * Drives the real TMainForm in a temporary folder, mostly with no settings file, and a scripted UI
 * that records each dialog it is asked to show as a tab-separated line of kind, title and text.
 * The form gets its subsystem ports from a factory lambda passed to its constructor; the fixture's
 * factory installs a RecordingMenu that logs which operation reached it. Tests check menu captions
 * and states, what each item does when chosen, the notices sent to MDI children, clipping of
 * painted captions and panels, and that start-up shows the window before it reports the MySQL
 * connection error. TearDown destroys the form before discarding the exit request it may have
 * queued, so that request cannot end the next test's event loops.
 */
#include "workstation/core/mainform/widgets/tmainform.h"

#include "workstation/core/forms/formservices.h"
#include "workstation/core/forms/widgets/mdichild.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/core/settings/extinifile.h"

#include "testsupport/demosettings.h"
#include "testsupport/network.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/widgetclipcheck.h"
#include "workstation/core/forms/widgets/tmytoolbutton.h"
#include "workstation/core/mainform/widgets/mainstatusbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// The line expected when a menu operation answers false or no port handles the item: a plain
// message saying the function is not installed.
const QString kNotInstalled
    = QStringLiteral("show\tWinZelk Телефонно-телеграфный пункт\tЭта функция в данной версии программы не установлена");

// Counts the notices the main window sends its child windows.
class ChildWindow : public QWidget {
public:
    int closeNotices = 0;
    int resizeNotices = 0;

protected:
    // Counts by event type, then still passes every event to QWidget::event, so the child keeps
    // its normal widget handling.
    bool event(QEvent* e) override
    {
        if (e->type() == TMainForm::kCloseNoticeEvent)
            ++closeNotices;
        else if (e->type() == TMainForm::kResizeNoticeEvent)
            ++resizeNotices;
        return QWidget::event(e);
    }
};

// Whatever modal window an item opens is cancelled as soon as it shows.
void cancelModalWindows()
{
    // Owned by qApp, the timer polls every 10 ms and closes whatever modal widget is active, so an
    // item that opens a modal dialog returns instead of blocking the test.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    timer->start(10);
}

// Records the menu item of each operation; only the payments list is installed.
class RecordingMenu : public MenuActionsPort {
public:
    bool OpenShift(QWidget*) override { return run("MOpen"); }
    bool XReport(QWidget*) override { return run("MXReport"); }
    bool CloseShift(QWidget*) override { return run("MZReport"); }
    bool Encashment(QWidget*) override { return run("NEncashment"); }
    bool ModuleCommands(QWidget*) override { return run("cv1"); }
    bool WorkJournal(QWidget*) override { return run("N5"); }
    bool EMail(QWidget*) override { return run("N8"); }
    bool Service066(QWidget*) override { return run("N0661"); }
    bool Payments(QWidget*) override { return run("MPays"); }
    bool Encashments(QWidget*) override { return run("MEncashments"); }
    bool Reports(QWidget*) override { return run("N10"); }
    bool Mail(QWidget*) override { return run("N11"); }
    bool InternetStatistics(QWidget*) override { return run("N13"); }
    bool ClearOldData(QWidget*) override { return run("NClearDB"); }
    bool UpdateProgram(QWidget*) override { return run("NUpdateProgram"); }
    bool UpdateDatabase(QWidget*) override { return run("NUpdateDB"); }
    bool ChooseCashRegister(QWidget*) override { return run("CashAccess"); }
    bool Archive(QWidget*) override { return run("nArch"); }
    bool CheckRepairDatabase(QWidget*) override { return run("nCheckRepair"); }
    bool WorkplaceSettings(QWidget*) override { return run("N12"); }
    bool ServiceSettings(QWidget*) override { return run("Services"); }
    bool ExternalModules(QWidget*) override { return run("N_ExtModules"); }
    QStringList ran;

private:
    // Appends the item's name and answers true only for "MPays"; per the tests every other
    // operation then leads the form to show kNotInstalled.
    bool run(const char* itemName)
    {
        ran << QString::fromLatin1(itemName);
        return ran.last() == QLatin1String("MPays");
    }
};

class TMainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No settings file: the window stands without database or hub.
        m_form = std::make_unique<TMainForm>(
            *m_forms,
            [this](const CoreServices&) {
                // The menu port's raw pointer is kept before its unique_ptr moves into the
                // returned ports, so m_actions is usable only while what holds those ports lives.
                WorkstationPorts ports;
                auto menu = std::make_unique<RecordingMenu>();
                m_actions = menu.get();
                ports.menu = std::move(menu);
                return ports;
            },
            m_dir.path(), m_dir.path(), false, std::make_shared<platform::SystemClock>());
        // Drops whatever the constructor's start-up recorded, so each test sees only the dialogs
        // its own steps cause.
        m_ui.lines.clear();
    }
    void TearDown() override
    {
        // The form goes first because destroying it may post the exit request that
        // forgetEndRequests then discards.
        m_form.reset();
        forgetEndRequests();
    }

    // A form's close or failed start asks the program to end (a queued exit); run or
    // still queued, that request would end every event loop of the next test at once.
    static void forgetEndRequests()
    {
        // Removes queued meta-calls posted to qApp, then runs one event loop that a zero-delay
        // timer quits, so whatever still runs ends this loop rather than a later one.
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    QTemporaryDir m_dir;
    testsupport::ScriptedUi m_ui;
    // Points into the ports of SetUp's factory; the tests that rebuild the form with another
    // factory do not use it.
    RecordingMenu* m_actions = nullptr;
    // A new run starts from new forms: no font set, no form settings file open.
    std::unique_ptr<FormServices> m_forms = std::make_unique<FormServices>(m_ui);
    // Declared after m_forms so it is destroyed before the FormServices it was built with and
    // still refers to through Forms().
    std::unique_ptr<TMainForm> m_form;
};

TEST_F(TMainFormTest, MenuItemsWithTheirCaptionsAndStates)
{
    const struct {
        const char* name;
        const char* caption;
        bool visible;
        bool enabled;
    } items[] = {
        {"MCash", "Касса", true, true},
        {"MCashSee", "Состояние", true, true},
        {"MOpen", "Открыть смену", true, true},
        {"MXReport", "Показания", true, true},
        {"MZReport", "Произвести гашение", true, true},
        {"N41", "Печать 4-х чеков", false, false},
        {"NEncashment", "Инкассация", true, true},
        {"MDB2State", "Состояние", true, true},
        {"MDB2Refresh", "Обновить", true, true},
        {"cv1", "Модули", true, true},
        {"N5", "Протокол работы", false, false},
        {"N20", "Выход", true, true},
        {"NTlg", "Телеграммы", true, false},
        {"N8", "Эл. почта", true, false},
        {"NIcc", "Интернет", true, false},
        {"N0661", "0-66", true, false},
        {"MPays", "Платежи", true, true},
        {"MEncashments", "Инкассации", true, true},
        {"N10", "Отчеты", true, true},
        {"N11", "Почта", true, false},
        {"N13", "Статистика Интернет", true, true},
        {"NClearDB", "Удаление устаревших данных", true, true},
        {"N_TlgStat", "Статистика телеграфа", true, true},
        {"NUpdateProgram", "Обновление программы", false, false},
        {"NUpdateDB", "Обновление БД", false, false},
        {"CashAccess", "Определить ККМ", true, true},
        {"nArch", "Сброс данных в архив", true, true},
        {"nCheckRepair", "Проверка/исправление БД", true, true},
        {"N12", "Рабочее место", true, true},
        {"Services", "Услуги", true, true},
        {"N14", "Тарифы", false, false},
        {"N_ExtModules", "Внешние модули", true, true},
        {"AdminOnOffMenuItem", "Вход", true, true},
        {"AdminPasswordChangeMenuItem", "Смена пароля", true, false},
        {"N17", "Справка", true, true},
        {"N18", "О программе", true, true},
        {"NStartModule", "Запустить", true, true},
        {"NStopModule", "Остановить", true, true},
        {"NMinimizeModule", "Свернуть", true, true},
        {"NMaximizeModule", "Развернуть", true, true},
    };
    // A hidden item shows as disabled too.
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        // Item finds an action by its object name; ASSERT_NE returns from the whole test, so one
        // missing item stops the remaining checks.
        QAction* action = m_form->Item(QString::fromLatin1(item.name));
        ASSERT_NE(nullptr, action);
        EXPECT_EQ(QString::fromUtf8(item.caption), action->text());
        EXPECT_EQ(item.visible, action->isVisible());
        EXPECT_EQ(item.enabled, action->isEnabled());
    }
    // MPays is the one item checked for a shortcut: Ctrl+S, which its tooltip repeats after the
    // caption.
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_S), m_form->Item("MPays")->shortcut());
    EXPECT_EQ(QStringLiteral("Просмотр платежей Ctrl+S"), m_form->Item("MPays")->toolTip());
}

TEST_F(TMainFormTest, EveryItemAnswersWithoutModulesOrDatabase)
{
    // Started before any item is chosen, so a modal dialog opened by an item is closed instead of
    // waiting for input.
    cancelModalWindows();
    const struct {
        const char* name;
        QString ui; // the one UI line; empty: none
        bool toActions;
        const char* refused = ""; // how choosing it is refused; empty: chosen
    } items[] = {
        {"MCashSee", "show\tWinZelk Телефонно-телеграфный пункт\tМодуль кассы не запущен", false},
        {"MDB2State", "show\tWinZelk Телефонно-телеграфный пункт\tМодуль Интернет не запущен", false},
        {"MDB2Refresh", "show\tWinZelk Телефонно-телеграфный пункт\tМодуль Синхронизации БД не запущен", false},
        {"NIcc", "show\tWinZelk Телефонно-телеграфный пункт\tМодуль Инетернет-центра не запущен", false},
        {"nCheckRepair", "error\tВнимание!\tВключите режим администратора", false},
        {"N17", "information\tWinZelk Телефонно-телеграфный пункт\tСправка не установлена", false},
        {"N41", "", false, " is hidden"},
        {"N14", "", false, " is hidden"},
        // Hidden items cannot be chosen.
        {"N5", "", false, " is hidden"},
        {"NUpdateProgram", "", false, " is hidden"},
        {"NUpdateDB", "", false, " is hidden"},
        {"N18", "", false},
        {"MPays", "", true},
        // The cash register's items wait for a configured register.
        {"MOpen", "", false, " is disabled"},
        {"MXReport", "", false, " is disabled"},
        {"MZReport", "", false, " is disabled"},
        {"NEncashment", kNotInstalled, true},
        {"cv1", kNotInstalled, true},
        {"NTlg", kNotInstalled, false},
        {"MEncashments", kNotInstalled, true},
        {"N10", kNotInstalled, true},
        {"N13", kNotInstalled, true},
        {"NClearDB", kNotInstalled, true},
        {"N_TlgStat", kNotInstalled, false},
        {"CashAccess", kNotInstalled, true},
        {"nArch", kNotInstalled, true},
        {"N12", kNotInstalled, true},
        {"Services", kNotInstalled, true},
        {"N_ExtModules", kNotInstalled, true},
    };
    // Items the first activation enables when their part is configured.
    m_form->Item("NTlg")->setEnabled(true);
    m_form->Item("NIcc")->setEnabled(true);
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        m_ui.lines.clear();
        m_actions->ran.clear();
        // chooseMenuItem reports refusal as a failed AssertionResult whose message ends with " is
        // hidden" or " is disabled"; only that suffix is compared.
        const ::testing::AssertionResult chosen = testsupport::chooseMenuItem(*m_form, QString::fromLatin1(item.name));
        if (*item.refused) {
            EXPECT_TRUE(std::string(chosen.message()).ends_with(item.refused)) << chosen.message();
        } else {
            EXPECT_TRUE(chosen);
        }
        // Either exactly the one expected line or none: an extra or missing dialog fails here.
        EXPECT_EQ(item.ui.isEmpty() ? QStringList() : QStringList{item.ui}, m_ui.lines);
        // toActions is true exactly when the port's record holds this item's name alone.
        EXPECT_EQ(item.toActions, m_actions->ran == QStringList{QString::fromLatin1(item.name)});
    }
    // The reports leave the statement monitor off even in administrator mode.
    m_form->Core().Monitor().setActive(true);
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_form, QStringLiteral("N10")));
    // Choosing N10 must switch the monitor off: it was set active just above and reads inactive
    // afterwards.
    EXPECT_FALSE(m_form->Core().Monitor().active());
}

TEST_F(TMainFormTest, TelegramWindowsComeFromTheTelegramSubsystem)
{
    struct Telegrams : TelegramPort {
        // Records in the test's flag whether the statistics window got a non-null owner, and
        // answers the same.
        bool ShowTlgStat(QWidget* owner) override { return *shown = owner != nullptr; }
        bool* shown = nullptr;
    };
    bool shown = false;
    // The SetUp form goes first; the new one has a telegram port and no menu port.
    m_form.reset();
    m_form = std::make_unique<TMainForm>(
        *m_forms,
        [&shown](const CoreServices&) {
            WorkstationPorts ports;
            auto telegrams = std::make_unique<Telegrams>();
            telegrams->shown = &shown;
            ports.telegrams = std::move(telegrams);
            return ports;
        },
        m_dir.path(), m_dir.path(), false, std::make_shared<platform::SystemClock>());
    m_ui.lines.clear();
    ASSERT_TRUE(testsupport::chooseMenuItem(*m_form, QStringLiteral("N_TlgStat")));
    EXPECT_TRUE(shown);
    // With a telegram port that answers true, choosing the item shows no dialog at all, not
    // kNotInstalled.
    EXPECT_TRUE(m_ui.lines.isEmpty());
}

// One set of forms for the program: the main window registers in the one main made,
// opens its settings file there and hands the same to every subsystem's windows.
TEST_F(TMainFormTest, TheSubsystemsGetTheProgramsForms)
{
    const FormServices* given = nullptr;
    m_form.reset();
    m_form = std::make_unique<TMainForm>(
        *m_forms,
        [&given](const CoreServices& core) {
            // Captures the address of the forms in CoreServices; comparing addresses proves the
            // very same object reaches the subsystems.
            given = &core.forms;
            return WorkstationPorts{};
        },
        m_dir.path(), m_dir.path(), false, std::make_shared<platform::SystemClock>());
    EXPECT_EQ(given, m_forms.get());
    EXPECT_EQ(&m_form->Forms(), m_forms.get());
    ASSERT_NE(m_forms->settings.File(), nullptr);
    // With no settings file, the form settings file "Dovrant.set" still opens, in the test folder.
    EXPECT_EQ(m_forms->settings.File()->fileName(), QDir(m_dir.path()).filePath(QStringLiteral("Dovrant.set")));
}

TEST_F(TMainFormTest, ChildWindowsHearOfResizeAndClose)
{
    auto* child = new ChildWindow;
    // The MDI area takes ownership of the child through its subwindow, so the test does not delete
    // it.
    m_form->MdiArea()->addSubWindow(child)->show();
    m_form->show();
    // A resize of the shown form must reach the child as at least one resize notice.
    m_form->resize(700, 500);
    EXPECT_GT(child->resizeNotices, 0);
    EXPECT_EQ(0, child->closeNotices);
    // No settings file: nothing to close but the children.
    m_form->Core().ShutdownModules();
    // ShutdownModules sends exactly one close notice to each MDI child; this one got none before.
    EXPECT_EQ(1, child->closeNotices);
}

// A child window's frame shows an icon of the program's style, not the toolkit's logo.
TEST_F(TMainFormTest, ChildWindowsShowNoToolkitLogo)
{
    auto* child = new ChildWindow;
    QMdiSubWindow* sub = ShowMdiChild(*m_form->MdiArea(), *child);
    const QImage shown = sub->windowIcon().pixmap(16, 16).toImage();
    EXPECT_FALSE(shown.isNull());
    // Compares 16×16 renderings: the frame's icon must exist and differ from the style's standard
    // title bar menu icon.
    EXPECT_NE(shown, sub->style()->standardIcon(QStyle::SP_TitleBarMenuButton).pixmap(16, 16).toImage());
}

// The darkest pixel of a menu bar item: the ink of its caption.
int captionInk(QMenuBar& bar, QAction* item)
{
    // Grabs the whole bar, then scans each pixel of the item's rectangle for the lowest HSL
    // lightness; black caption ink gives 0, an all-white area stays 255.
    const QImage image = bar.grab().toImage();
    const QRect area = bar.actionGeometry(item);
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, QColor(image.pixel(x, y)).lightness());
    return darkest;
}

TEST_F(TMainFormTest, NoCaptionIsCutAndDisabledMenusLookDisabled)
{
    // As the first activation leaves it without a cash register.
    m_form->Item(QStringLiteral("MEncashments"))->setEnabled(false);
    m_form->resize(800, 600);
    MainStatusBar* status = m_form->StatusPanels();
    // A long name and a date widen panels 1 and 2 past their design widths, leaving less room for
    // the status text panel.
    status->SetPanelText(1, QStringLiteral("Константинопольская Александра Вячеславовна"));
    status->SetPanelText(2, QStringLiteral("13.12.2026"));
    QMenuBar* bar = m_form->menuBar();
    // The disabled caption must be at least 61 lightness units lighter: if MPays's ink is 0,
    // MEncashments's darkest pixel must exceed 60.
    EXPECT_GT(captionInk(*bar, m_form->Item(QStringLiteral("MEncashments"))),
              captionInk(*bar, m_form->Item(QStringLiteral("MPays"))) + 60);

    std::vector<testsupport::PaintedText> panels;
    // One PaintedText per panel, with its name, text, font and TextRoom, the width its text may
    // use; checkWindow returns a line for each text it finds cut.
    for (int i = 0; i < int(status->PanelWidths().size()); ++i)
        panels.push_back({QStringLiteral("status panel %1").arg(i), status->PanelText(i), status->font(), status->TextRoom(i)});
    const QStringList cut = testsupport::checkWindow(*m_form, QStringLiteral("dovrant-main"), panels);
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// A module's program name may be longer than the designed button: the button grows.
TEST_F(TMainFormTest, ModuleButtonsShowTheirWholeNames)
{
    constexpr int kDesignedWidth = 50;
    QWidget bar;
    auto* longName = new TMyToolButton(&bar);
    longName->setText(QStringLiteral("Телеграф"));
    // WidthFor takes the designed 50 px and the button's text; the check below shows a short name
    // keeps exactly 50.
    longName->setFixedSize(longName->WidthFor(kDesignedWidth), 21);
    auto* shortName = new TMyToolButton(&bar);
    shortName->setText(QStringLiteral("Касса"));
    shortName->setFixedSize(shortName->WidthFor(kDesignedWidth), 21);
    // Placed right after the first button so the two do not overlap and the check sees both whole.
    shortName->move(longName->width(), 0);
    EXPECT_EQ(shortName->width(), kDesignedWidth);
    const QStringList cut = testsupport::checkWindow(bar, QStringLiteral("dovrant-module-buttons"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// Placement "maximize" (true on the first start) opens the window maximised, also
// where no window manager maximises it.
TEST_F(TMainFormTest, FirstStartOpensMaximised)
{
    m_form.reset();
    // Replaced before the new form so this run does not inherit what the destroyed form left in
    // the old services.
    m_forms = std::make_unique<FormServices>(m_ui);
    // A settings file, so that start-up gets as far as showing the window; no
    // "Dovrant.set" yet.
    QFile settings(m_dir.filePath(QStringLiteral("winzelk.ini")));
    // Creates an empty "winzelk.ini": start-up needs only that the file exists to reach showing
    // the window.
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.close();
    m_form = std::make_unique<TMainForm>(
        *m_forms, [](const CoreServices&) { return WorkstationPorts{}; }, m_dir.path(), m_dir.path(), false,
        std::make_shared<platform::SystemClock>());
    // Lets the window system apply the show and the maximising before the state and frame are
    // compared.
    QApplication::processEvents();
    EXPECT_TRUE(m_form->isMaximized());
    // The frame must fill the screen's available area, not merely carry the maximised flag.
    EXPECT_EQ(m_form->frameGeometry().size(), m_form->screen()->availableGeometry().size());
}

// The window is on screen, its status saying what it waits for, before the server
// is asked: the operator sees the program while it connects, not only after.
TEST_F(TMainFormTest, ShownWithItsStatusBeforeTheServerIsAsked)
{
    m_form.reset();
    // The destroyed form's queued exit is discarded now, before the new form's start-up, so it
    // cannot end a loop that start-up runs.
    forgetEndRequests();
    m_forms = std::make_unique<FormServices>(m_ui);
    testsupport::DemoSettings settings;
    settings.databasePort = testsupport::freePort(); // nothing answers there
    settings.databaseUser = QStringLiteral("operator");
    settings.databasePassword = QStringLiteral("secret");
    // A free port for the hub as well, so no hub answers either.
    settings.hubPort = testsupport::freePort();
    settings.logPath = m_dir.filePath(QStringLiteral("log"));
    settings.saveProtocolToMySql = false;
    QFile file(m_dir.filePath(QStringLiteral("winzelk.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(testsupport::winzelkIni(settings));
    file.close();

    // An application-wide filter counting paint events that reach any MainStatusBar; it returns
    // false so every event still reaches its widget.
    struct StatusPaints : QObject {
        int count = 0;
        bool eventFilter(QObject* object, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && qobject_cast<MainStatusBar*>(object))
                ++count;
            return false;
        }
    } paints;
    qApp->installEventFilter(&paints);
    bool exposed = false;
    int paintsSeen = 0;
    QString status;
    // Runs while the scripted UI shows a dialog; for the first TMainForm found while status is
    // still empty it records whether its native window is exposed, panel 3's text and the paint
    // count so far.
    m_ui.whileShown = [&](const QString&) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TMainForm*>(window); form && status.isEmpty()) {
                exposed = form->windowHandle() && form->windowHandle()->isExposed();
                status = form->findChild<MainStatusBar*>()->PanelText(3);
                paintsSeen = paints.count;
            }
        }
    };
    // The constructor runs start-up at once: the connection error dialog, and with it whileShown,
    // happens before it returns.
    m_form = std::make_unique<TMainForm>(
        *m_forms, [](const CoreServices&) { return WorkstationPorts{}; }, m_dir.path(), m_dir.path(), false,
        std::make_shared<platform::SystemClock>());
    qApp->removeEventFilter(&paints);
    ASSERT_FALSE(m_ui.lines.isEmpty());
    // The first recorded dialog must be the connection error, so the status checked below was read
    // before or while the server was asked.
    EXPECT_TRUE(m_ui.lines.first().contains(QStringLiteral("Ошибка соединения с сервером MySQL")))
        << m_ui.lines.first().toStdString();
    EXPECT_TRUE(exposed);
    EXPECT_GT(paintsSeen, 0);
    EXPECT_EQ(status, QStringLiteral("Соединение с сервером MySQL"));
}

} // namespace
