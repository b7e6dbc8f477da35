/*
 * Builds and runs the program's main window: a menu bar, a header of counter, state and connection
 * displays, and a tab widget whose journal page is built at once while the other pages are built
 * after the first paint. The constructor wires the widgets and then creates the VumoEngine, which
 * the one-second timer drives and which updates the window through the show and set methods here.
 * Clicks, key presses and menu actions are passed on to the engine's handlers, and the options
 * dialog goes through OpenOptions, ApplyOptions and AfterOptions. A close request is routed to the
 * engine through WMClose. The window accepts a close only once closeWindow or endSession has set
 * m_closing, and the tray icon is created only when it is first needed.
 */
#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/telegramfiles.h"
#include "link/channel/widgets/clipboardtext.h"
#include "link/channel/widgets/prtwindow.h"
#include "link/core/settings/settingslock.h"
#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/exchangerouting.h"
#include "link/shell/editor/queuelist.h"
#include "link/shell/engine/counters.h"
#include "link/shell/engine/officetime.h"
#include "link/shell/widgets/counterforms.h"
#include "link/shell/widgets/editorpage.h"
#include "link/shell/widgets/operatorforms.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/searchpage.h"
#include "link/shell/widgets/smallforms.h"
#include "link/shell/widgets/tapeforms.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "link/shell/widgets/tform_options.h"
#include "platform/codepage.h"
#include "platform/programlocale.h"
#include "platform/uiservice.h"
#include "platform/widgets/programwindows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <iterator>

namespace vorlink {
namespace {

// Setting a style sheet re-polishes and lays out the label even when the sheet is
// the same; the one-second tick would do that for nothing every second.
void setSheet(QWidget* widget, const QString& sheet)
{
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The tick's labels keep the width of their widest text: at the left of their
// cells, where a label draws its text anyway.
constexpr Qt::Alignment kTickAlignment = Qt::AlignLeft | Qt::AlignVCenter;
// Starting client size, then the smallest and largest size the window may take; the largest limits
// width and height alike.
constexpr int kClientWidth = 800;
constexpr int kClientHeight = 600;
constexpr int kMinWidth = 740;
constexpr int kMinHeight = 400;
constexpr int kMaxSize = 1200;
// The form font is set by pixel size, not point size.
constexpr int kFormFontPixels = 13;
constexpr int kTrayIconSize = 16;

// The tray images: five frames of the activity animation, the channel states
// 2, 4, 3, automatic and manual open line, and no link.
constexpr Qt::GlobalColor kTrayColours[] = {Qt::darkBlue, Qt::blue,   Qt::darkCyan, Qt::cyan,     Qt::darkGreen, Qt::darkYellow,
                                            Qt::magenta,  Qt::yellow, Qt::darkBlue, Qt::darkGray, Qt::red};

// Draws a 16 by 16 square in the colour for that index with a yellow T on it; an index outside the
// table, such as -1 or 11, falls back to dark blue, the colour of frame 0.
QIcon trayIcon(int index = 0)
{
    QPixmap pixmap(kTrayIconSize, kTrayIconSize);
    pixmap.fill(index >= 0 && index < int(std::size(kTrayColours)) ? kTrayColours[index] : Qt::darkBlue);
    QPainter painter(&pixmap);
    painter.setPen(Qt::yellow);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(pixmap);
}

// Tahoma where it is installed. Asked for by a name it lacks, the font system
// ranks every face it has, for each size asked; the face the desktop's own font
// stands for, the one it then settles on, is loaded already.
QString formFontFamily()
{
    const QString tahoma = QStringLiteral("Tahoma");
    // QFontInfo reports the family the application font actually resolved to, which can differ
    // from the family it asked for.
    return QFontDatabase::hasFamily(tahoma) ? tahoma : QFontInfo(QApplication::font()).family();
}

// Puts the caption in column 0 and a TickLabel in column 1 of the given row, names the label and
// returns it so the caller can keep it.
TickLabel* captionedValue(QGridLayout* grid, int row, const QString& caption, const QString& name)
{
    grid->addWidget(new QLabel(caption, grid->parentWidget()), row, 0);
    // The label starts as "000" until the first tick writes a value.
    auto* value = new TickLabel(QStringLiteral("000"), grid->parentWidget());
    value->setObjectName(name);
    grid->addWidget(value, row, 1, kTickAlignment);
    return value;
}

} // namespace

TForm_Vumo::TForm_Vumo(ProgramValues values, TProtocol& journal, EngineServices services, QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QString::fromLatin1(kDefaultTitle));
    QFont font(formFontFamily());
    font.setPixelSize(kFormFontPixels);
    font.setBold(true);
    setFont(font);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxSize, kMaxSize);
    // Centres the window on the primary screen's free area; when there is no primary screen, the
    // window stays where the system places it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The timer's interval is values.second milliseconds; the timer starts in showEvent, not here.
    m_second = values.second;
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer_1sec"));
    m_timer->setInterval(values.second);

    // Must come before the connect to m_newTelegram below, because buildMenus creates that action.
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(buildHeader());
    m_pages = new QTabWidget(central);
    // buildJournalPage creates m_registers, m_journalDate, m_routePanel and the signal buttons,
    // all of which the code below connects or places.
    m_journalPage = buildJournalPage();
    m_pages->addTab(m_journalPage, QStringLiteral("Протокол"));
    // The other pages' tabs are there from the start; the pages behind them are
    // made once the window is first painted (or sooner when something needs one).
    for (const QString& title : {QStringLiteral("Передача"), QStringLiteral("Исходящие"), QStringLiteral("Входящие"),
                                 QStringLiteral("Поиск"), QStringLiteral("Редактор")})
        m_pages->addTab(new QWidget(m_pages), title);
    // The queue page keeps its tab but starts with the tab hidden.
    m_pages->setTabVisible(kQueuePageIndex, false);
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);

    // The threads arrive suspended with the services; the settings are read once
    // the window exists (its creation event).
    m_engine = std::make_unique<VumoEngine>(std::move(values), journal, *this, std::move(services));
    // Routing needs the engine, so it is made right after it; it reads tape input through
    // ReadTape.
    m_routing = std::make_unique<ExchangeRouting>(*m_engine, [this] { return ReadTape(); });
    connect(m_newTelegram, &QAction::triggered, this, [this] { editorPage()->Action_NewTlgExecute(true); });
    m_prtWindow = new TPrtWindow(journal, m_journalPage);
    // Added after the tool and signal rows, so the journal view sits below them with the routing
    // bar under it.
    m_journalPage->layout()->addWidget(m_prtWindow);
    m_journalPage->layout()->addWidget(m_routePanel);
    // Keys and focus on the view's scroll bar are handled in eventFilter, which sends typed
    // characters to the engine.
    m_prtWindow->ScrollBar()->installEventFilter(this);
    buildJournalMenu();
    connect(m_registers, &QCheckBox::toggled, m_prtWindow, [this](bool on) {
        m_prtWindow->SetShowRegisters(on);
        m_prtWindow->Refresh();
    });
    // While the interface is interactive, errors collect in the error window; otherwise each error
    // becomes a message box from the UI service. The destructor clears this callback because it
    // captures this.
    journal.SetErrorWindow([this](const QString& text) {
        if (interactiveUi())
            errorWindow().AddMessage(text);
        else
            m_engine->services().ui.showMessage(QStringLiteral("Ошибка"), text);
    });
    // PCChange: on the journal page typed characters go to the line.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        buildPages(); // a tab opened before the pages were made
        // PCChanging: no other page while a route runs.
        if (m_routeStart->isChecked() && m_pages->currentWidget() != m_journalPage) {
            // Blocks the tab widget's signals so that switching back to the journal does not call
            // this handler again.
            const QSignalBlocker quiet(m_pages);
            m_pages->setCurrentWidget(m_journalPage);
        }
        // Gives the focus to the scroll bar so that typed keys reach eventFilter.
        if (m_pages->currentWidget() == m_journalPage)
            m_prtWindow->ScrollBar()->setFocus();
    });
    // Fires only when the operator changes the date, because showDate blocks these signals.
    connect(m_journalDate, &QDateEdit::dateChanged, this, [this](const QDate& day) {
        // DateTimePicker_PrtChange: the current day's name brings the live journal back.
        m_engine->journal().ShowFile(formatDateTimeText(m_engine->config().dayFormat, QDateTime(day, QTime(0, 0)))
                                     + kDayFileExtension);
        m_prtWindow->Refresh();
    });
    // Every tick goes to the engine, which does its periodic work and updates the displays.
    connect(m_timer, &QTimer::timeout, this, [this] { m_engine->Timer_1secTimer(); });
    // Shown only once the perforator's settings and state allow them.
    showPerforatorButtons(false);
    // Called last, once every widget and connection the engine may touch already exists.
    m_engine->FormCreate();
}

// Stops the timer first, so no tick reaches the engine while it is being torn down, and detaches
// the journal's error callback before the engine goes.
TForm_Vumo::~TForm_Vumo()
{
    m_timer->stop();
    m_engine->journal().SetErrorWindow({});
    m_engine->FormDestroy();
    // The engine is released here, while the window's widgets still exist, not when the member is
    // destroyed.
    m_engine.reset();
}

// The counters and options entries go to slots of this window; Exit asks the engine to close, and
// the window does not close directly.
void TForm_Vumo::buildMenus()
{
    QMenuBar* bar = menuBar();
    QAction* counters = bar->addAction(QStringLiteral("Счетчики"));
    counters->setObjectName(QStringLiteral("Counters1"));
    connect(counters, &QAction::triggered, this, &TForm_Vumo::Counters1Click);
    QAction* options = bar->addAction(QStringLiteral("Настройки"));
    options->setObjectName(QStringLiteral("MenuOptions"));
    connect(options, &QAction::triggered, this, &TForm_Vumo::MenuOptionsClick);
    connect(bar->addAction(QStringLiteral("Выход")), &QAction::triggered, this, [this] { m_engine->MenuCloseClick(); });
    connect(bar->addAction(QStringLiteral("?")), &QAction::triggered, this, [this] { aboutForm().exec(); });

    // These actions are added to the window, not to a menu, so their shortcuts work anywhere in
    // the window without a visible entry.
    auto* automatic = new QAction(QStringLiteral("Action_Automatic"), this);
    automatic->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(automatic, &QAction::triggered, this, [this] { m_engine->Label_ModeClick(); });
    addAction(automatic);
    m_newTelegram = new QAction(QStringLiteral("Action_NewTlg"), this);
    m_newTelegram->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    addAction(m_newTelegram);
}

QWidget* TForm_Vumo::buildHeader()
{
    // Made in the window, so its texts are laid out once, in the window's font.
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    // The group boxes frame themselves; the pages below get the height.
    row->setContentsMargins(0, 0, 0, 0);

    // Counter group: rows 0 to 4 hold captioned values, row 5 holds the scan caption and its
    // countdown, and row 6 holds the clock, which has no caption.
    auto* counters = new QGroupBox(header);
    auto* grid = new QGridLayout(counters);
    // Held by pointer: the counters dialog has labels of the same names.
    m_centreIn = captionedValue(grid, 0, QStringLiteral("Принято ЦКС"), QStringLiteral("Label_Qmvr_In"));
    m_centreOut = captionedValue(grid, 1, QStringLiteral("Передано ЦКС"), QStringLiteral("Label_Qmvr_Out"));
    m_numberIn = captionedValue(grid, 2, QStringLiteral("Принято от ЦКС"), QStringLiteral("Edit_OP_In"));
    m_numberOut = captionedValue(grid, 3, QStringLiteral("Передано на ЦКС"), QStringLiteral("Edit_OP_Out"));
    // A press on either number opens the counters dialog; see eventFilter.
    for (QLabel* counter : {m_numberIn, m_numberOut})
        counter->installEventFilter(this);
    m_outputFiles = captionedValue(grid, 4, QStringLiteral("Очередь"), QStringLiteral("Label_OutputFiles"));
    // A label like the captions above it: a click brings the scan forward.
    m_scanCaption = new QLabel(QStringLiteral("Счетчик до проверки тлг на отправку"), header);
    m_scanCaption->setCursor(Qt::PointingHandCursor);
    m_scanCaption->installEventFilter(this);
    grid->addWidget(m_scanCaption, 5, 0);
    // The countdown and the clock start empty until the engine's first tick.
    m_scanCountdown = new TickLabel(QString(), header);
    m_scanCountdown->setObjectName(QStringLiteral("Label_PathScanTimeout"));
    grid->addWidget(m_scanCountdown, 5, 1, kTickAlignment);
    m_labelTime = new TickLabel(QString(), header);
    m_labelTime->setObjectName(QStringLiteral("Label_Time"));
    grid->addWidget(m_labelTime, 6, 1, kTickAlignment);
    row->addWidget(counters);

    auto* state = new QGroupBox(header);
    auto* stateGrid = new QGridLayout(state);
    // Labels made without a parent are reparented to the group box when the layout takes them.
    stateGrid->addWidget(new QLabel(QStringLiteral("Состояние")), 0, 0);
    m_labelState = new QLabel(header);
    stateGrid->addWidget(m_labelState, 0, 1);
    stateGrid->addWidget(new QLabel(QStringLiteral("Режим")), 1, 0);
    m_labelMode = new QLabel(QStringLiteral("РУЧНОЙ"), header);
    m_labelMode->setObjectName(QStringLiteral("TntLabel_Mode"));
    stateGrid->addWidget(m_labelMode, 1, 1);
    m_modeHint = new QLabel(QStringLiteral("Ctrl+H"), header);
    stateGrid->addWidget(m_modeHint, 2, 1);
    // Hidden until showCentreSilent reports a silent centre.
    m_centreSilent = new QLabel(QStringLiteral("ЦКС НЕ ОТВЕЧАЕТ"), header);
    m_centreSilent->setObjectName(QStringLiteral("Label_CentreSilent"));
    m_centreSilent->setStyleSheet(QStringLiteral("color: red"));
    m_centreSilent->setVisible(false);
    stateGrid->addWidget(m_centreSilent, 3, 0, 1, 2);
    // Either label switches the mode on a click, as Ctrl+H does.
    for (QLabel* label : {m_labelMode, m_modeHint}) {
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
    }
    row->addWidget(state);

    auto* connection = new QGroupBox(header);
    auto* connectionGrid = new QGridLayout(connection);
    m_labelConnect = new QLabel(header);
    m_labelConnect->setObjectName(QStringLiteral("Label_Connect"));
    connectionGrid->addWidget(m_labelConnect, 0, 0, 1, 2);
    m_labelPrfConnect = new QLabel(header);
    m_labelPrfConnect->setObjectName(QStringLiteral("Label_PrfConnect"));
    connectionGrid->addWidget(m_labelPrfConnect, 1, 0, 1, 2);
    m_txCount = captionedValue(connectionGrid, 2, QStringLiteral("TX"), QStringLiteral("Label_TX_cnt"));
    m_rxCount = captionedValue(connectionGrid, 3, QStringLiteral("RX"), QStringLiteral("Label_RX_cnt"));
    // TX and RX start at eight zeros, replacing the "000" that captionedValue sets.
    for (QLabel* count : {m_txCount, m_rxCount})
        count->setText(QStringLiteral("00000000"));
    // The arrows stay silver until showLineActivity lights one yellow.
    m_arrowUp = new QLabel(QStringLiteral("\u25B2"), header);
    m_arrowUp->setObjectName(QStringLiteral("Label_ArrowUp"));
    m_arrowDown = new QLabel(QStringLiteral("\u25BC"), header);
    m_arrowDown->setObjectName(QStringLiteral("Label_ArrowDown"));
    for (QLabel* arrow : {m_arrowUp, m_arrowDown})
        arrow->setStyleSheet(QStringLiteral("color: silver"));
    connectionGrid->addWidget(m_arrowUp, 5, 0);
    connectionGrid->addWidget(m_arrowDown, 5, 1);
    // The dial and stop-sound buttons share row 4 and stay hidden until the engine asks for them.
    m_dial = new QPushButton(QStringLiteral("Dial"), header);
    m_dial->setObjectName(QStringLiteral("Button_Dial"));
    connect(m_dial, &QPushButton::clicked, this, &TForm_Vumo::Button_DialClick);
    m_dial->setVisible(false);
    connectionGrid->addWidget(m_dial, 4, 0);
    m_stopSound = new QPushButton(QStringLiteral("Убрать звук"), header);
    m_stopSound->setObjectName(QStringLiteral("Button_StopSound"));
    m_stopSound->setVisible(false);
    connect(m_stopSound, &QPushButton::clicked, this, &TForm_Vumo::Button_StopSoundClick);
    connectionGrid->addWidget(m_stopSound, 4, 1);
    m_hubState = new QLabel(header);
    m_hubState->setObjectName(QStringLiteral("Label_HubState"));
    m_hubState->setStyleSheet(QStringLiteral("color: red"));
    // showHubState shows the label again for any text that is not empty.
    m_hubState->hide(); // shown only while there is something to say
    connectionGrid->addWidget(m_hubState, 7, 0, 1, 2);
    // The line-control countdown takes row 6 of the connection grid.
    m_keepAlive = new TickLabel(QString(), header);
    m_keepAlive->setObjectName(QStringLiteral("Label_LineControlTimeOut"));
    connectionGrid->addWidget(m_keepAlive, 6, 0, kTickAlignment);
    row->addWidget(connection);
    return header;
}

// Builds the journal page's tool row, routing bar and signal buttons; the journal view itself is
// added by the constructor.
QWidget* TForm_Vumo::buildJournalPage()
{
    auto* page = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(page);
    auto* tools = new QHBoxLayout;
    m_journalDate = new QDateEdit(page);
    m_journalDate->setObjectName(QStringLiteral("DateTimePicker_Prt"));
    // The whole date, the Russian way, whatever the system's locale.
    const QLocale russian = platform::programLocale();
    m_journalDate->setLocale(russian);
    m_journalDate->setDisplayFormat(russian.dateFormat(QLocale::ShortFormat));
    m_journalDate->setCalendarPopup(true);
    tools->addWidget(m_journalDate);
    auto* search = new QLineEdit(page);
    search->setObjectName(QStringLiteral("Edit_Search"));
    tools->addWidget(search);
    m_routePanel = new QWidget(page);
    m_routePanel->setObjectName(QStringLiteral("Panel_ProtocolExchange"));
    m_routePanel->setAutoFillBackground(true);
    auto* routingLayout = new QHBoxLayout(m_routePanel);
    routingLayout->setContentsMargins(0, 0, 0, 0);
    routingLayout->addWidget(new QLabel(QStringLiteral("Передача:"), page));
    m_routeFrom = new QComboBox(page);
    m_routeFrom->setObjectName(QStringLiteral("ComboBox_ProtocolExchangeFrom"));
    m_routeTo = new QComboBox(page);
    m_routeTo->setObjectName(QStringLiteral("ComboBox_ProtocolExchangeTo"));
    for (QComboBox* list : {m_routeFrom, m_routeTo}) {
        list->addItems(
            {RouteMediumName(RouteMedium::Line), RouteMediumName(RouteMedium::File), RouteMediumName(RouteMedium::Tape)});
        // No medium is chosen at first; activated fires only on an operator's choice, so setting
        // an index in code does not start a change.
        list->setCurrentIndex(-1);
        routingLayout->addWidget(list);
    }
    m_routeStart = new QPushButton(QStringLiteral("Старт"), page);
    m_routeStart->setObjectName(QStringLiteral("SpeedButton_ComboBox_ProtocolExchangeStart"));
    // Checkable: while it is checked, the tab handler in the constructor keeps the journal page
    // current.
    m_routeStart->setCheckable(true);
    m_routeFeed = new QPushButton(QStringLiteral("Прогон"), page);
    m_routeFeed->setObjectName(QStringLiteral("Button_ProtocolExchangePerfSkip"));
    m_routeFeed->setVisible(false);
    routingLayout->addWidget(m_routeStart);
    routingLayout->addWidget(m_routeFeed);
    routingLayout->addStretch();
    connect(m_routeStart, &QPushButton::clicked, this, &TForm_Vumo::SpeedButton_ProtocolExchangeStartClick);
    connect(m_routeFrom, &QComboBox::activated, this, &TForm_Vumo::ComboBox_ProtocolExchangeFromChange);
    connect(m_routeTo, &QComboBox::activated, this, &TForm_Vumo::ComboBox_ProtocolExchangeToChange);
    connect(m_routeFeed, &QPushButton::clicked, this, &TForm_Vumo::Button_ProtocolExchangePerfSkipClick);
    // The routing bar sits under the journal view, added with it.
    // The signal buttons get a row of their own: beside the rest they would not fit
    // the window's least width with their whole captions.
    auto* signalRow = new QHBoxLayout;
    // The position of each entry is its index in m_signalButtons, the index that setSignalButtons
    // looks up through its kSignal constants, so the order here matters.
    const std::pair<const char*, const char*> signalButtons[] = {{"КГ0 (ЗЗ)", "Button_KG0"},
                                                                 {"КГ1 (ВАШ)", "Button_KG1"},
                                                                 {"КГ2 (СТОП)", "Button_KG2"},
                                                                 {"КГ4 (Р)", "Button_KG4"},
                                                                 {"КГ5 (TEKCT)", "Button_KG5"}};
    for (const auto& [caption, name] : signalButtons) {
        // The index is taken before the button is appended, so it equals the button's position in
        // the list.
        const int index = int(m_signalButtons.size());
        m_signalButtons << new QPushButton(QString::fromUtf8(caption), page);
        m_signalButtons.last()->setObjectName(QString::fromLatin1(name));
        signalRow->addWidget(m_signalButtons.last());
        connect(m_signalButtons.last(), &QPushButton::clicked, this, [this, index] { SignalButtonClick(index); });
    }
    signalRow->addStretch();
    auto* split = new QCheckBox(QStringLiteral("Разделить"), page);
    m_registers = new QCheckBox(QStringLiteral("Регистры"), page);
    auto* info = new QCheckBox(QStringLiteral("Инфо"), page);
    // Checked before the connection below, so this first state is not sent to the journal view.
    info->setChecked(true);
    tools->addWidget(split);
    tools->addWidget(m_registers);
    tools->addWidget(info);
    // These handlers use m_prtWindow, which the constructor creates after this page; they run only
    // when the operator toggles a box.
    connect(split, &QCheckBox::toggled, this, [this](bool on) {
        m_prtWindow->SetSplit(on);
        m_prtWindow->Refresh();
    });
    connect(info, &QCheckBox::toggled, this, [this](bool on) { m_prtWindow->SetShowInfo(on); });
    connect(search, &QLineEdit::returnPressed, this, [this, search] { m_prtWindow->Search(search->text()); });
    layout->addLayout(tools);
    layout->addLayout(signalRow);
    return page;
}

// Creates the icon once, on first use, from the current tray index and tooltip, so values set
// earlier through setTrayIndex and setTitle take effect.
QSystemTrayIcon& TForm_Vumo::tray()
{
    if (m_tray)
        return *m_tray;
    m_tray = new QSystemTrayIcon(trayIcon(m_trayIndex), this);
    auto* menu = new QMenu(this);
    QAction* title = menu->addAction(QString::fromLatin1(kDefaultTitle));
    title->setEnabled(false);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Показать")), &QAction::triggered, this, &TForm_Vumo::restoreFromTray);
    connect(menu->addAction(QStringLiteral("Выход")), &QAction::triggered, this, [this] { m_engine->MenuCloseClick(); });
    m_tray->setContextMenu(menu);
    m_tray->setToolTip(m_trayToolTip);
    // Only a double click restores the window; the context menu offers Show and Exit.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            restoreFromTray();
    });
    return *m_tray;
}

void TForm_Vumo::showTrayIcon()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray().show();
}

void TForm_Vumo::restoreFromTray()
{
    showNormal();
    raise();
    activateWindow();
}

// The caption goes to the window frame; the title goes to the tray tooltip and the pop-up windows,
// where they already exist, and is kept for those made later.
void TForm_Vumo::setTitle(const QString& caption, const QString& title)
{
    // The desktop shows the caption as it is: no display name appended to it.
    setWindowTitle(caption);
    m_trayToolTip = title;
    if (m_tray)
        m_tray->setToolTip(title);
    // The pop-ups carry the copy's name: the box over Dovrant says which program asks.
    m_popupTitle = title;
    if (m_raketa)
        m_raketa->setWindowTitle(title);
    if (m_info)
        m_info->setWindowTitle(title);
    if (m_message)
        m_message->setWindowTitle(title + QStringLiteral(" [Message]"));
}

// Bounds are stored in the order top, left, height, width; any tab other than the editor or the
// journal counts as Other.
void TForm_Vumo::collectSettings(SettingsControls& controls)
{
    const QRect bounds = geometry();
    controls.bounds = {bounds.top(), bounds.left(), bounds.height(), bounds.width()};
    const QWidget* page = m_pages->currentWidget();
    controls.page = page == m_editorPage ? MainPage::Editor : page == m_journalPage ? MainPage::Protocol : MainPage::Other;
}

void TForm_Vumo::applySettings(const SettingsControls& controls)
{
    // Geometry is restored only when the settings ask for it, and the window is then kept on a
    // visible screen.
    if (controls.restoreBounds) {
        const WindowBounds& b = controls.bounds;
        setGeometry(b.left, b.top, b.width, b.height);
        platform::keepOnScreen(*this);
    }
    // Before the pages are made, the controls are kept in m_settingsShown instead of going to the
    // editor page.
    if (m_editorPage)
        m_editorPage->ApplySettings(controls);
    else
        m_settingsShown = controls;
}

void TForm_Vumo::showJournalPage()
{
    m_pages->setCurrentWidget(m_journalPage);
}

void TForm_Vumo::showDate(const QDate& day)
{
    // Only the operator's choice of a day shows another journal.
    const QSignalBlocker quiet(m_journalDate);
    m_journalDate->setDate(day);
}

void TForm_Vumo::showMode(bool automatic)
{
    m_labelMode->setText(automatic ? QStringLiteral("АВТОМАТ") : QStringLiteral("РУЧНОЙ"));
    // The routing bar shows only in manual mode.
    m_routePanel->setVisible(!automatic);
}

void TForm_Vumo::showTime(const QString& hhColonNnColonSs)
{
    m_labelTime->setTickText(hhColonNnColonSs);
}

void TForm_Vumo::hideToTray()
{
    // NoHideInTaskBar: in the tray the window stays minimised, keeping its task-bar entry.
    if (m_engine && m_engine->config().noHideInTaskBar) {
        showMinimized();
        return;
    }
    // trayIconShown can create and show the icon; if it fails, the window is minimised so the
    // operator can still reach it.
    if (trayIconShown())
        hide();
    else
        showMinimized();
}

bool TForm_Vumo::trayIconShown()
{
    // Hidden, the window comes back only through its icon: without a notification
    // area it is minimised instead. An area that came up after the start gets the icon now.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    QSystemTrayIcon& icon = tray();
    // Calling show on a hidden icon tries again; isVisible then tells whether the notification
    // area took it.
    if (!icon.isVisible())
        icon.show();
    return icon.isVisible();
}

void TForm_Vumo::minimizeWindow()
{
    showMinimized();
}

void TForm_Vumo::restoreAndRaise()
{
    showNormal();
    raise();
    activateWindow();
}

// The journal and the sent, received and editor pages all get the same font; buildPages runs first
// so those page pointers exist.
void TForm_Vumo::applyScreenFont(const FontSetting& setting)
{
    QFont font(setting.name);
    font.setPointSize(setting.size);
    font.setBold(setting.bold);
    m_prtWindow->SetFont(font);
    buildPages();
    m_sentPage->SetTextFont(font);
    m_receivedPage->SetTextFont(font);
    m_editorPage->SetTextFont(font);
}

void TForm_Vumo::setDialVisible(bool visible)
{
    m_dial->setVisible(visible);
}

void TForm_Vumo::setConnectLabels(const QString& line, const QString& perforator)
{
    m_labelConnect->setText(line);
    m_labelPrfConnect->setText(perforator);
}

void TForm_Vumo::showPerforatorButtons(bool visible)
{
    // The flag is kept for pages that are made later; before that, only the flag changes.
    m_perforatorButtonsShown = visible;
    if (!m_editorPage)
        return;
    m_receivedPage->PunchButton()->setVisible(visible);
    m_editorPage->SetPerforatorButtonVisible(visible);
}

void TForm_Vumo::showPerforatorState(PerforatorLight light)
{
    // Active is lime, Released is white, and any other state is red.
    const char* colour = light == PerforatorLight::Active ? "lime" : light == PerforatorLight::Released ? "white" : "red";
    setSheet(m_labelPrfConnect, QStringLiteral("color: ") + QString::fromLatin1(colour));
}

void TForm_Vumo::setChannelStateText(const QString& text)
{
    m_labelState->setText(text);
}

void TForm_Vumo::Counters1Click()
{
    // The dialog starts with the four current counters; only a confirmed dialog applies its two
    // number counters, and the centre counters stay as they were.
    CountersCorrection correction(*m_engine);
    const _tlg_status& status = m_engine->status();
    if (const auto values
        = countersForm().Ask(status.CentreInCount, status.CentreOutCount, status.NumberInput, status.NumberOutput))
        correction.Apply(values->numberInput, values->numberOutput);
}

void TForm_Vumo::MenuOptionsClick()
{
    // An empty code skips the prompt; otherwise the loop runs until the typed code matches or the
    // prompt is cancelled, and a cancel leaves without opening the options.
    const QString lock = m_engine->config().Code;
    if (!lock.isEmpty()) {
        // No limit and no message: a wrong code only asks again.
        accessForm().StartPrompts();
        for (;;) {
            const std::optional<QString> typed = accessForm().AskCode();
            if (!typed || accessCodeMatches(lock, *typed)) {
                accessForm().EndPrompts();
                if (!typed)
                    return;
                break;
            }
        }
    }
    TForm_Options& options = optionsForm();
    // Load must come before exec: it fills the controls from the engine's draft and the port
    // entries read from the settings path.
    options.Load(OpenOptions(*m_engine), readPortEntries(m_engine->values().settingsPath));
    bool linkChanged = false;
    if (options.exec() == QDialog::Accepted)
        linkChanged = ApplyOptions(*m_engine, *this, options.Collect(), RunningProgramCommand()).linkChanged;
    editorPage()->ApplySettings(m_engine->controls());
    AfterOptions(*m_engine, *this, linkChanged);
}

void TForm_Vumo::TntButton_AutoKSSClick()
{
    // Runs only when the dialog returns a request; the request's index and line go to the editor
    // service.
    if (const auto request = autoKssForm().Ask(m_engine->config().editorIndex))
        m_engine->services().editor->FillRequest(request->index, request->Line());
}

bool TForm_Vumo::event(QEvent* event)
{
    // The pages and the tray icon come right after the first picture: the window shows sooner.
    if (event->type() == QEvent::Paint && !m_pagesMade && !m_pagesQueued) {
        // Set first, so the paints that come before the queued calls run do not queue them again.
        m_pagesQueued = true;
        // Queued, so the pages and the tray icon are built after this paint has finished and not
        // inside it.
        QMetaObject::invokeMethod(this, &TForm_Vumo::buildPages, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &TForm_Vumo::showTrayIcon, Qt::QueuedConnection);
    }
    const bool handled = QMainWindow::event(event);
    // The form's least size, yet never less than its contents need: the header
    // grows with the texts of the link and the perforator.
    if (event->type() == QEvent::LayoutRequest && layout())
        setMinimumSize(layout()->totalMinimumSize().expandedTo(QSize(kMinWidth, kMinHeight)));
    return handled;
}

bool TForm_Vumo::eventFilter(QObject* watched, QEvent* event)
{
    // The numbers react to a press, while the mode labels and the scan caption react to a release.
    if (event->type() == QEvent::MouseButtonPress && (watched == m_numberIn || watched == m_numberOut)) {
        Counters1Click();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_labelMode || watched == m_modeHint)) {
        m_engine->Label_ModeClick();
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched == m_scanCaption) {
        m_engine->Label_PathScanTimeoutClick();
        return true;
    }
    // Keys typed while the journal has the focus go to the engine (and on to the line).
    if (m_prtWindow && watched == m_prtWindow->ScrollBar() && event->type() == QEvent::KeyPress) {
        // Escape becomes character 27, Return and Enter become a carriage return, and any other
        // key that types exactly one character passes that character. Keys without text, such as
        // the arrows, fall through to the default handling, so the scroll bar still moves.
        const auto* key = static_cast<QKeyEvent*>(event);
        QChar character;
        if (key->key() == Qt::Key_Escape)
            character = QChar(27);
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            character = QChar(u'\r');
        else if (key->text().size() == 1)
            character = key->text().front();
        if (!character.isNull()) {
            // The Control state goes along with the character to the engine.
            m_engine->JournalKey(character, key->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_Vumo::setSignalButtons(const SignalButtons& buttons)
{
    // Only these three of the five buttons change here; an empty optional leaves its button as it
    // was.
    const std::pair<int, std::optional<bool>> enabling[]
        = {{kSignalVashButton, buttons.vash}, {kSignalStopButton, buttons.stop}, {kSignalReceiptButton, buttons.receipt}};
    for (const auto& [index, enabled] : enabling) {
        if (enabled)
            m_signalButtons[index]->setEnabled(*enabled);
    }
}

void TForm_Vumo::showStatusTail(const QString& text)
{
    statusBar()->showMessage(text);
}

void TForm_Vumo::showLineActivity(bool sent)
{
    // The arrow turns back to silver a second later.
    QLabel* arrow = sent ? m_arrowUp : m_arrowDown;
    setSheet(arrow, QStringLiteral("color: yellow"));
    // The arrow is the timer's context, so the reset is dropped if the label is destroyed first.
    QTimer::singleShot(kArrowLitMs, arrow, [arrow] { setSheet(arrow, QStringLiteral("color: silver")); });
}

void TForm_Vumo::showTickDisplays(const TickDisplays& displays)
{
    setSheet(m_labelConnect, displays.connected ? QStringLiteral("color: lime") : QStringLiteral("color: red"));
    // Pairs each counter label with its text from this tick; setTickText updates the label.
    const std::pair<TickLabel*, const QString&> values[]
        = {{m_rxCount, displays.rxBytes},     {m_txCount, displays.txBytes},      {m_centreIn, displays.centreIn},
           {m_centreOut, displays.centreOut}, {m_numberIn, displays.numberInput}, {m_numberOut, displays.numberOutput}};
    for (const auto& [label, text] : values)
        label->setTickText(text);
    // Every tick also turns both arrows back to silver.
    for (QLabel* arrow : {m_arrowUp, m_arrowDown})
        setSheet(arrow, QStringLiteral("color: silver"));
}

void TForm_Vumo::setTrayIndex(int index)
{
    // Kept so that an icon created later in tray() starts with this image.
    m_trayIndex = index;
    if (m_tray)
        m_tray->setIcon(trayIcon(index));
}

void TForm_Vumo::showHubState(const QString& text)
{
    m_hubState->setText(text);
    // Empty text hides the label.
    m_hubState->setVisible(!text.isEmpty());
}

void TForm_Vumo::showKeepAlive(const QString& text)
{
    m_keepAlive->setTickText(text);
}

void TForm_Vumo::showStopSoundButton(bool visible)
{
    m_stopSound->setVisible(visible);
}

void TForm_Vumo::showScanCountdown(const QString& text)
{
    m_scanCountdown->setTickText(text);
}

void TForm_Vumo::showOutCount(int count)
{
    m_outputFiles->setTickText(QString::number(count));
}

void TForm_Vumo::showCentreSilent(bool silent)
{
    m_centreSilent->setVisible(silent);
}

void TForm_Vumo::refreshJournal()
{
    m_prtWindow->Refresh();
}

bool TForm_Vumo::askExit()
{
    // Without an interactive interface, a Yes or No message box asks instead, with Yes as the
    // default.
    if (!interactiveUi()) {
        return m_engine->services().ui.messageBox(m_engine->values().instanceTitle(),
                                                  QStringLiteral("Завершить работу программы?"), platform::MsgIcon::Question,
                                                  platform::MsgYes | platform::MsgNo, platform::MsgYes)
            == platform::MsgYes;
    }
    return exitForm().exec() == QDialog::Accepted;
}

void TForm_Vumo::closeWindow()
{
    // Set before close so that closeEvent accepts the close and does not hand it back to the
    // engine.
    m_closing = true;
    close();
}

void TForm_Vumo::endSession()
{
    // Marks the session as ended, so closeEvent skips FormClose; the timer stops so no further
    // tick reaches the engine.
    m_sessionEnded = true;
    m_closing = true;
    m_timer->stop();
    QCoreApplication::quit();
}

void TForm_Vumo::stopTimer()
{
    m_timer->stop();
}

void TForm_Vumo::pause(int milliseconds)
{
    // Sleeps the calling thread; no events are handled until it returns.
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

void TForm_Vumo::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Coming back from the notification area must not shift the tick.
    if (!m_timer->isActive() && !m_closing)
        m_timer->start();
}

void TForm_Vumo::closeEvent(QCloseEvent* event)
{
    // The close box never closes the window by itself; only the exit countdown does.
    if (!m_closing) {
        event->ignore();
        m_engine->WMClose(true);
        return;
    }
    // FormClose runs on a normal close only; endSession has already taken care of the engine.
    if (!m_sessionEnded)
        m_engine->FormClose();
    event->accept();
    QCoreApplication::quit();
}

void TForm_Vumo::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // With NoHideInTaskBar the window stays minimised, so its task-bar entry stays.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !m_engine->config().noHideInTaskBar && trayIconShown())
        QTimer::singleShot(0, this, &QWidget::hide);
}

} // namespace vorlink
