/*
 * The workstation's main window builds its menu bar, a shared module popup and a bottom panel that
 * holds the status bar beside a module toolbar. It then hands start-up to its MainFormCore, which
 * drives the window back through the MainFormView overrides below: status text, item states,
 * module buttons, timers, cursor, placement and child notices. Each menu action carries an object
 * name, and every click goes through itemClicked. That method handles some names itself and runs
 * most of the others on the menu port through the kMenuActionItems table, saying the function is
 * not installed when the port returns false. Both timers only pass their ticks on, to the core and
 * to the menu port.
 */
#include "workstation/core/mainform/widgets/tmainform.h"

#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/dbfailure.h"
#include "workstation/core/forms/widgets/taboutbox.h"
#include "workstation/core/forms/widgets/tmsgform.h"
#include "workstation/core/forms/widgets/tmytoolbutton.h"
#include "workstation/core/mainform/widgets/mainstatusbar.h"
#include "workstation/core/settings/terminaterequest.h"
#include "workstation/core/settings/widgets/adminpasswordforms.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QToolBar>
#include <QUrl>

namespace workstation {

namespace {

// The bottom panel's fixed height, set in buildBottomPanel.
constexpr int kBottomPanelHeight = 27;
constexpr int kModuleButtonWidth = 50;
constexpr int kModuleButtonHeight = 21;
// Interval of the update timer, which runs only between SetUpdateTimerEnabled(true) and
// SetUpdateTimerEnabled(false).
constexpr int kUpdateTimerMs = 1000;
// Relative to the executable's folder; showHelp hands it to the system's default handler.
const QString kHelpFile = QStringLiteral("help/index.html");

// The menu items whose actions belong to other subsystems.
struct MenuActionItem {
    // Matches the object name that buildMenus gives the item's QAction.
    const char* itemName;
    // A member of the menu port, called with the main window as parent; it returns false when no
    // subsystem provides the action.
    bool (workstation::MenuActionsPort::*action)(QWidget*);
};
using Menu = workstation::MenuActionsPort;
// Read only by itemClicked, after that method's own branches have had their turn; NTlg and
// N_TlgStat are not in the table because they go to the telegrams port.
constexpr MenuActionItem kMenuActionItems[] = {
    {"MOpen", &Menu::OpenShift},
    {"MXReport", &Menu::XReport},
    {"MZReport", &Menu::CloseShift},
    {"NEncashment", &Menu::Encashment},
    {"cv1", &Menu::ModuleCommands},
    {"N5", &Menu::WorkJournal},
    {"N8", &Menu::EMail},
    {"N0661", &Menu::Service066},
    {"MPays", &Menu::Payments},
    {"MEncashments", &Menu::Encashments},
    {"N10", &Menu::Reports},
    {"N11", &Menu::Mail},
    {"N13", &Menu::InternetStatistics},
    {"NClearDB", &Menu::ClearOldData},
    {"NUpdateProgram", &Menu::UpdateProgram},
    {"NUpdateDB", &Menu::UpdateDatabase},
    {"CashAccess", &Menu::ChooseCashRegister},
    {"nArch", &Menu::Archive},
    {"nCheckRepair", &Menu::CheckRepairDatabase},
    {"N12", &Menu::WorkplaceSettings},
    {"Services", &Menu::ServiceSettings},
    {"N_ExtModules", &Menu::ExternalModules},
};

} // namespace

TMainForm::TMainForm(FormServices& forms, const WorkstationPortsFactory& buildPorts, const QString& settingsFolder,
                     const QString& formFolder, bool dialogs, std::shared_ptr<const platform::Clock> clock, QWidget* owner)
    : QMainWindow(owner)
    , TBaseForm(this, forms)
    , m_dialogs(dialogs)
    , m_mdi(new QMdiArea(this))
    , m_core(*this, forms, buildPorts, std::move(clock))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kApplicationTitle);
    setCentralWidget(m_mdi);
    // Both must run before m_core.Start: SetStatusText and the module-button calls use m_statusBar
    // and m_moduleBar, which stay null until buildBottomPanel has run.
    buildMenus();
    buildBottomPanel();

    // Repeating; its interval is given only when the core starts it through StartCheckTimer.
    m_checkTimer.setSingleShot(false);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] { m_core.Timer_CheckTimer(); });
    // Only the interval is set here; each tick goes to the menu port.
    m_updateTimer.setInterval(kUpdateTimerMs);
    connect(&m_updateTimer, &QTimer::timeout, this, [this] { m_core.Ports().menu->UpdateTimerTick(); });

    m_core.Start(settingsFolder, formFolder);
}

TMainForm::~TMainForm()
{
    // Stopped before Destroy so that no check tick calls into the core while it is being torn
    // down.
    m_checkTimer.stop();
    m_core.Destroy();
}

QAction* TMainForm::Item(const QString& itemName) const
{
    // Searches all descendants by object name and returns the first match or null, so item names
    // must be unique among the window's objects; submenus are found through the names of their
    // menu actions (MCash, MDB2).
    return findChild<QAction*>(itemName);
}

QAction* TMainForm::addItem(QMenu* menu, const QString& caption, const QString& name)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    // The name is captured by value, so each action reports its own name to itemClicked.
    connect(action, &QAction::triggered, this, [this, name] { itemClicked(name); });
    return action;
}

void TMainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* processes = bar->addMenu(QStringLiteral("Процессы"));
    QMenu* cash = processes->addMenu(QStringLiteral("Касса"));
    // Named so that Item and SetItemEnabled can reach the whole submenu.
    cash->menuAction()->setObjectName(QStringLiteral("MCash"));
    addItem(cash, QStringLiteral("Состояние"), QStringLiteral("MCashSee"));
    addItem(cash, QStringLiteral("Открыть смену"), QStringLiteral("MOpen"));
    addItem(cash, QStringLiteral("Показания"), QStringLiteral("MXReport"));
    addItem(cash, QStringLiteral("Произвести гашение"), QStringLiteral("MZReport"));
    // Hidden, yet built and named, so Item can still reach it.
    addItem(cash, QStringLiteral("Печать 4-х чеков"), QStringLiteral("N41"))->setVisible(false);
    addItem(cash, QStringLiteral("Инкассация"), QStringLiteral("NEncashment"));
    QMenu* database = processes->addMenu(QStringLiteral("База данных"));
    database->menuAction()->setObjectName(QStringLiteral("MDB2"));
    addItem(database, QStringLiteral("Состояние"), QStringLiteral("MDB2State"));
    addItem(database, QStringLiteral("Обновить"), QStringLiteral("MDB2Refresh"));
    addItem(processes, QStringLiteral("Модули"), QStringLiteral("cv1"));
    addItem(processes, QStringLiteral("Протокол работы"), QStringLiteral("N5"))->setVisible(false);
    addItem(processes, QStringLiteral("Выход"), QStringLiteral("N20"));

    QMenu* services = bar->addMenu(QStringLiteral("Услуги"));
    // The services start disabled and stay so until SetItemEnabled turns them on.
    addItem(services, QStringLiteral("Телеграммы"), QStringLiteral("NTlg"))->setEnabled(false);
    addItem(services, QStringLiteral("Эл. почта"), QStringLiteral("N8"))->setEnabled(false);
    addItem(services, QStringLiteral("Интернет"), QStringLiteral("NIcc"))->setEnabled(false);
    addItem(services, QStringLiteral("0-66"), QStringLiteral("N0661"))->setEnabled(false);

    // A top-level action on the menu bar rather than a menu, with an application-wide Ctrl+S.
    QAction* pays = bar->addAction(QStringLiteral("Платежи"));
    pays->setObjectName(QStringLiteral("MPays"));
    pays->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    pays->setShortcutContext(Qt::ApplicationShortcut);
    pays->setToolTip(QStringLiteral("Просмотр платежей Ctrl+S"));
    pays->setStatusTip(pays->toolTip());
    connect(pays, &QAction::triggered, this, [this] { itemClicked(QStringLiteral("MPays")); });
    addAction(pays); // the shortcut works while the menu is away
    QAction* encashments = bar->addAction(QStringLiteral("Инкассации"));
    encashments->setObjectName(QStringLiteral("MEncashments"));
    connect(encashments, &QAction::triggered, this, [this] { itemClicked(QStringLiteral("MEncashments")); });

    QMenu* service = bar->addMenu(QStringLiteral("Сервис"));
    addItem(service, QStringLiteral("Отчеты"), QStringLiteral("N10"));
    addItem(service, QStringLiteral("Почта"), QStringLiteral("N11"))->setEnabled(false);
    addItem(service, QStringLiteral("Статистика Интернет"), QStringLiteral("N13"));
    addItem(service, QStringLiteral("Удаление устаревших данных"), QStringLiteral("NClearDB"));
    addItem(service, QStringLiteral("Статистика телеграфа"), QStringLiteral("N_TlgStat"));
    addItem(service, QStringLiteral("Обновление программы"), QStringLiteral("NUpdateProgram"))->setVisible(false);
    addItem(service, QStringLiteral("Обновление БД"), QStringLiteral("NUpdateDB"))->setVisible(false);
    addItem(service, QStringLiteral("Определить ККМ"), QStringLiteral("CashAccess"));
    addItem(service, QStringLiteral("Сброс данных в архив"), QStringLiteral("nArch"));
    addItem(service, QStringLiteral("Проверка/исправление БД"), QStringLiteral("nCheckRepair"));

    QMenu* settings = bar->addMenu(QStringLiteral("Настройки"));
    addItem(settings, QStringLiteral("Рабочее место"), QStringLiteral("N12"));
    addItem(settings, QStringLiteral("Услуги"), QStringLiteral("Services"));
    addItem(settings, QStringLiteral("Тарифы"), QStringLiteral("N14"))->setVisible(false);
    addItem(settings, QStringLiteral("Внешние модули"), QStringLiteral("N_ExtModules"));
    QMenu* admin = settings->addMenu(QStringLiteral("Администратор"));
    addItem(admin, QStringLiteral("Вход"), QStringLiteral("AdminOnOffMenuItem"));
    addItem(admin, QStringLiteral("Смена пароля"), QStringLiteral("AdminPasswordChangeMenuItem"))->setEnabled(false);

    QMenu* help = bar->addMenu(QStringLiteral("Помощь"));
    addItem(help, QStringLiteral("Справка"), QStringLiteral("N17"));
    addItem(help, QStringLiteral("О программе"), QStringLiteral("N18"));

    // One popup serves all module buttons: the right-clicked button is kept in m_popupButton so
    // that the chosen item applies to it.
    m_modulePopup = new QMenu(this);
    m_modulePopup->setObjectName(QStringLiteral("PM_ModulesCtrl"));
    for (const auto& [caption, name] : {std::pair{"Запустить", "NStartModule"}, std::pair{"Остановить", "NStopModule"},
                                        std::pair{"Свернуть", "NMinimizeModule"}, std::pair{"Развернуть", "NMaximizeModule"}}) {
        QAction* action = m_modulePopup->addAction(QString::fromUtf8(caption));
        const QString itemName = QString::fromLatin1(name);
        action->setObjectName(itemName);
        // m_popupButton is read when the item is triggered; the QPointer is null if that button
        // was deleted, and RunModulePopupItem then does nothing.
        connect(action, &QAction::triggered, this, [this, itemName] { RunModulePopupItem(itemName, m_popupButton); });
    }
}

void TMainForm::buildBottomPanel()
{
    // The layout gives the status bar all spare width (stretch 1) and the module toolbar only its
    // own size; the toolbar stays hidden until ShowModuleToolbar.
    m_bottomPanel = new QWidget(this);
    m_bottomPanel->setObjectName(QStringLiteral("ModulePanel"));
    m_bottomPanel->setFixedHeight(kBottomPanelHeight);
    auto* layout = new QHBoxLayout(m_bottomPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_statusBar = new MainStatusBar(m_bottomPanel);
    // Only the text of the clicked panel reaches the core, not the panel's index.
    m_statusBar->onPanelClick = [this](const QString& text) { m_core.StatusPanelClicked(text); };
    m_moduleBar = new QToolBar(m_bottomPanel);
    m_moduleBar->setObjectName(QStringLiteral("ModuleToolBar"));
    m_moduleBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_moduleBar->setVisible(false);
    layout->addWidget(m_statusBar, 1);
    layout->addWidget(m_moduleBar, 0);
    // The bottom panel sits under the document area, as the status bar would.
    setStatusBar(nullptr);
    // A fixed toolbar in the bottom area holds the panel, so the user cannot drag it away or float
    // it off.
    auto* bottom = new QToolBar(this);
    bottom->setObjectName(QStringLiteral("BottomPanel"));
    bottom->setMovable(false);
    bottom->setFloatable(false);
    bottom->addWidget(m_bottomPanel);
    addToolBar(Qt::BottomToolBarArea, bottom);
}

void TMainForm::itemClicked(const QString& itemName)
{
    // The branches run in order, and most of them return; a name matched neither here nor in
    // kMenuActionItems does nothing. MCashSee asks the cash module, while MDB2State and NIcc both
    // ask the internet-centre module.
    if (itemName == QLatin1String("MCashSee"))
        return moduleState(common::hubmodule::kCash, QStringLiteral("Модуль кассы не запущен"));
    if (itemName == QLatin1String("MDB2State"))
        return moduleState(common::hubmodule::kInternetCentre, QStringLiteral("Модуль Интернет не запущен"));
    if (itemName == QLatin1String("NIcc"))
        return moduleState(common::hubmodule::kInternetCentre, QStringLiteral("Модуль Инетернет-центра не запущен"));
    if (itemName == QLatin1String("MDB2Refresh")) {
        // Without a connected DB synchronisation module no request is sent, only the message.
        if (m_core.IsModuleConnected(common::hubmodule::kDbSync))
            m_core.SendDbSync();
        else
            ShowMsg(Forms(), QStringLiteral("Модуль Синхронизации БД не запущен"), kApplicationTitle, QString(), m_dialogs);
        return;
    }
    if (itemName == QLatin1String("N20")) {
        // Only the exit item asks for confirmation; closing the window any other way goes straight
        // to closeEvent.
        if (m_core.ConfirmExit())
            close();
        return;
    }
    // N41 and N14, which are built hidden, have no action.
    if (itemName == QLatin1String("N41") || itemName == QLatin1String("N14"))
        return;
    if (itemName == QLatin1String("AdminOnOffMenuItem"))
        return AdminOnOffMenuItemClick();
    if (itemName == QLatin1String("AdminPasswordChangeMenuItem"))
        return AdminPasswordChangeMenuItemClick();
    if (itemName == QLatin1String("N17"))
        return showHelp();
    if (itemName == QLatin1String("N18"))
        return showAbout();
    // Database check/repair is refused outside administrator mode, before the table further down
    // could run it.
    if (itemName == QLatin1String("nCheckRepair") && !m_core.Admin().active()) {
        Ui().messageBox(QStringLiteral("Внимание!"), QStringLiteral("Включите режим администратора"), platform::MsgIcon::Error,
                        platform::MsgOk);
        return;
    }
    if (itemName == QLatin1String("NTlg")) {
        if (!m_core.Ports().telegrams->ShowAllTlgForm(nullptr)) // owned by the application
            notAvailable();
        return;
    }
    if (itemName == QLatin1String("N_TlgStat")) {
        if (!m_core.Ports().telegrams->ShowTlgStat(this))
            notAvailable();
        return;
    }
    // The first matching entry runs and the loop stops; the names in the table are distinct.
    for (const MenuActionItem& item : kMenuActionItems) {
        if (itemName == QLatin1String(item.itemName)) {
            runMenuAction(item.action);
            break;
        }
    }
    // N10 arrives here after Menu::Reports has run or reported itself missing, so the monitor goes
    // off even when the reports are not installed.
    if (itemName == QLatin1String("N10"))
        m_core.Monitor().setActive(false); // the reports leave the monitor off, whatever the mode
}

void TMainForm::runMenuAction(bool (MenuActionsPort::*action)(QWidget*))
{
    // Calls the chosen member on the port object held by the core; false means the subsystem has
    // no such function.
    if (!(m_core.Ports().menu.get()->*action)(this))
        notAvailable();
}

void TMainForm::OpenWorkplaceDialog()
{
    // Workplace settings for the core, through the same port member as the N12 item.
    if (!m_core.Ports().menu->WorkplaceSettings(this))
        notAvailable();
}

void TMainForm::notAvailable()
{
    ShowMsg(Forms(), QStringLiteral("Эта функция в данной версии программы не установлена"), kApplicationTitle, QString(),
            m_dialogs);
}

void TMainForm::moduleState(int moduleId, const QString& notRunning)
{
    // A connected module is sent a restore request through the core; otherwise the item's own "not
    // running" text is shown.
    if (m_core.IsModuleConnected(moduleId))
        m_core.SendRestore(moduleId);
    else
        ShowMsg(Forms(), notRunning, kApplicationTitle, QString(), m_dialogs);
}

void TMainForm::showHelp()
{
    // No help viewer of the old kind: the bundled pages, when the installation has them.
    const QString help = QDir(QCoreApplication::applicationDirPath()).filePath(kHelpFile);
    // Both the file check and the open must succeed; if either fails, the information box is shown
    // instead.
    if (QFileInfo::exists(help) && QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        return;
    Ui().messageBox(kApplicationTitle, QStringLiteral("Справка не установлена"), platform::MsgIcon::Information, platform::MsgOk);
}

void TMainForm::showAbout()
{
    // Built on first use and then kept. A box given through SetAboutBox is used instead, and if
    // the box is deleted the QPointer goes null and a new one is built.
    if (!m_aboutBox)
        m_aboutBox = new TAboutBox(this);
    m_aboutBox->exec();
}

void TMainForm::SetAdminForms(TAdminPasswordEnterForm* enter, TAdminPasswordChangeForm* change)
{
    // Forms given here replace those the click handlers would build; passing null lets the
    // handlers build their own.
    m_adminEnter = enter;
    m_adminChange = change;
}

void TMainForm::AdminOnOffMenuItemClick()
{
    // Built on first use, with the window as parent, and reused afterwards.
    if (!m_adminEnter)
        m_adminEnter = new TAdminPasswordEnterForm(this);
    // Switch decides whether the mode changed; on false nothing below runs, so the caption, the
    // password item and the port stay as they were.
    if (!m_core.Admin().Switch(Ui(), *m_adminEnter, &m_core.Monitor()))
        return;
    // The caption, the password-change item and, through AdminModeChanged, the port all follow the
    // new state.
    const bool on = m_core.Admin().active();
    if (QAction* item = Item(QStringLiteral("AdminOnOffMenuItem")))
        item->setText(on ? QStringLiteral("Отмена режима") : QStringLiteral("Вход"));
    SetItemEnabled(QStringLiteral("AdminPasswordChangeMenuItem"), on);
    m_core.Ports().menu->AdminModeChanged();
}

void TMainForm::AdminPasswordChangeMenuItemClick()
{
    if (!m_adminChange)
        m_adminChange = new TAdminPasswordChangeForm(this);
    // Only an accepted dialog changes the password.
    if (m_adminChange->exec() != QDialog::Accepted)
        return;
    try {
        m_core.ChangeAdminPassword(m_adminChange->newPassword());
    } catch (const DbError& e) {
        Ui().messageBox(kApplicationTitle, DbFailureText(QStringLiteral("Пароль администратора не изменен."), e),
                        platform::MsgIcon::Error, platform::MsgOk);
    }
}

void TMainForm::RunModulePopupItem(const QString& itemName, TMyToolButton* button)
{
    // A null button is ignored, whether no button was chosen or the chosen one was deleted.
    if (!button)
        return;
    const int id = button->ModuleId();
    // Start, minimise and maximise need the program's file name; stop needs only the id.
    if (itemName == QLatin1String("NStartModule"))
        m_core.StartModule(id, button->FileName());
    else if (itemName == QLatin1String("NStopModule"))
        m_core.StopModule(id);
    else if (itemName == QLatin1String("NMinimizeModule"))
        m_core.MinimizeModule(id, button->FileName());
    else if (itemName == QLatin1String("NMaximizeModule"))
        m_core.MaximizeModule(id, button->FileName());
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The core's close work runs first, and the close is always accepted; nothing here can refuse
    // it.
    m_core.FormClose();
    event->accept();
    // Closing the main window ends the program, whatever other windows are open.
    requestApplicationTerminate();
}

void TMainForm::EndProgram()
{
    // Marks that the start ended by itself, which StartEnded reports, before the program is asked
    // to end.
    m_startEnded = true;
    requestApplicationTerminate();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Spontaneous show events come from the window system, for example on restore from minimised;
    // only shows made by the program reach FormShow.
    if (!event->spontaneous())
        m_core.FormShow();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Every resize is passed on to the child windows as the Resize notice.
    NotifyChildren(ChildNotice::Resize);
}

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // ActivationChange comes both when the window gains activation and when it loses it; only
    // gaining calls FormActivate.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_core.FormActivate();
}

void TMainForm::SetStatusText(int panel, const QString& text)
{
    // The panel index is MainStatusBar's, from 0 to 4.
    m_statusBar->SetPanelText(panel, text);
}

void TMainForm::SetItemEnabled(const QString& itemName, bool enabled)
{
    if (QAction* item = Item(itemName))
        item->setEnabled(enabled);
}

void TMainForm::SetMainMenuShown(bool shown)
{
    menuBar()->setVisible(shown);
}

void TMainForm::ShowAndRepaint()
{
    // Maximised also where no window manager would do it (the state set by the
    // placement alone leaves the window at its normal size there).
    platform::showPlaced(*this, windowState() & Qt::WindowMaximized);
    // Seen with its status text while the connection and the modules are made.
    platform::paintShown(*this);
}

void TMainForm::SetSqlWaitCursor(bool wait)
{
    // Qt stacks override cursors; the flag pairs one set with one restore, so calling with true
    // twice still needs only one false.
    if (wait == m_waitCursor)
        return;
    m_waitCursor = wait;
    if (wait)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void TMainForm::RepaintStatusBar()
{
    // The green or red state comes from the core's main connection; repaint draws at once instead
    // of waiting for the event loop, so the change shows even when no events are processed for a
    // while.
    m_statusBar->SetConnected(m_core.MainConnected());
    m_statusBar->repaint();
}

void TMainForm::AddModuleButton(int moduleId, const QString& caption, const QString& fileName)
{
    auto* button = new TMyToolButton(m_moduleBar);
    // Named ModuleButton<id>, for example ModuleButton3 for id 3.
    button->setObjectName(QStringLiteral("ModuleButton%1").arg(moduleId));
    button->SetModuleId(moduleId);
    button->SetFileName(fileName);
    button->setText(caption);
    // The designed width is the least: a longer program name widens its button.
    button->setFixedSize(button->WidthFor(kModuleButtonWidth), kModuleButtonHeight);
    // A left click maximises the module; a right click keeps the button for the shared popup and
    // opens the popup where the click was.
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(button, &QToolButton::clicked, this,
            [this, button] { RunModulePopupItem(QStringLiteral("NMaximizeModule"), button); });
    connect(button, &QWidget::customContextMenuRequested, this, [this, button](const QPoint& at) {
        m_popupButton = button;
        m_modulePopup->popup(button->mapToGlobal(at));
    });
    m_moduleBar->addWidget(button);
    // Buttons are kept in the order they were added, and that order is the index used by
    // ModuleButtonId and SetModuleButtonStatus.
    m_moduleButtons.push_back(button);
}

void TMainForm::ShowModuleToolbar()
{
    m_moduleBar->setVisible(true);
}

int TMainForm::ModuleButtonId(int index) const
{
    // at throws std::out_of_range for an index past the end; a negative index converts to a huge
    // size_t and throws the same way.
    return m_moduleButtons.at(size_t(index))->ModuleId();
}

void TMainForm::SetModuleButtonStatus(int index, int status)
{
    m_moduleButtons.at(size_t(index))->SetStatus(status);
}

void TMainForm::SetUpdateTimerEnabled(bool enabled)
{
    if (enabled)
        m_updateTimer.start();
    else
        m_updateTimer.stop();
}

void TMainForm::RestorePlacement()
{
    const QRect r = geometry();
    TBaseForm::RestorePlacement(WindowPlacement{true, r.top(), r.left(), r.width(), r.height()});
}

void TMainForm::NotifyChildren(ChildNotice notice)
{
    // Close and Resize map to the two user event types declared in the header.
    const QEvent::Type type = notice == ChildNotice::Close ? kCloseNoticeEvent : kResizeNoticeEvent;
    std::vector<QPointer<QWidget>> children;
    // An MDI child is reached through its content widget, or through the subwindow itself when it
    // has none; windows parented directly to this one, such as dialogs and popups, are added
    // afterwards.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        children.emplace_back(sub->widget() ? sub->widget() : sub);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            children.emplace_back(child);
    }
    // A child may close itself on the notice and take others with it.
    for (const QPointer<QWidget>& child : children) {
        if (child) {
            QEvent event(type);
            // sendEvent delivers at once, so each child handles the notice before the next child
            // is visited.
            QCoreApplication::sendEvent(child, &event);
        }
    }
}

std::int32_t TMainForm::MainWindowHandle() const
{
    // winId returns the native handle, creating one if needed; here it is narrowed to 32 bits.
    return std::int32_t(winId());
}

std::int32_t TMainForm::ModulePanelHandle() const
{
    // The id of the panel's native window, or of its nearest native ancestor when the panel has
    // none of its own.
    return std::int32_t(m_bottomPanel->effectiveWinId());
}

} // namespace workstation
