// The main window's menu, toolbars, child windows and the actions that open them.
#include "admin/shell/widgets/mainform/tfrmmain.h"

#include "admin/shell/executefile.h"
#include "admin/shell/handleexceptions.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/widgets/images.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarim {

namespace {

const QString kHomeAddress = QStringLiteral("https://www.veltro.example/quarim/");
const QString kFaqAddress = QStringLiteral("https://www.veltro.example/quarim/faq.html");
const QString kSupportAddress = QStringLiteral("mailto:support@veltro.example");
// Resolved against the program folder by OnHelp, which shows an information box instead of opening
// anything when the file is not there.
const QString kHelpIndex = QStringLiteral("help/index.html");
// The two values written for the navigator's side by savePlacement; loadPlacement moves the
// navigator only when the stored text equals the right-hand value, so any other or missing text
// leaves it on the left.
const QString kAlignLeft = QStringLiteral("alLeft");
const QString kAlignRight = QStringLiteral("alRight");
// The child kinds whose window, when it becomes active while maximized, lays its controls out
// again in childActivated; any other kind skips that queued step.
constexpr int kChildRelayoutKinds[] = {int(TChildKind::Database),  int(TChildKind::TableView),   int(TChildKind::SQL),
                                       int(TChildKind::SQLDesign), int(TChildKind::TableDesign), int(TChildKind::Security)};

// Main actions that run the action of the same purpose in the active child.
const char* const kForwardedActions[] = {"actDataSheetShowFilter",
                                         "actDataSheetShowColumns",
                                         "actSortAscending",
                                         "actSortDescending",
                                         "actSortRemove",
                                         "actSortRemoveAll",
                                         "actFilterForSelection",
                                         "actFilterExSelection",
                                         "actFilterFor",
                                         "actFilterRemove",
                                         "actFilterRemoveAll",
                                         "actDataSheetCopy",
                                         "actDataSheetPaste",
                                         "actDataSheetExport",
                                         "actDataSheetImport",
                                         "actSQLMemoUndo",
                                         "actSQLMemoRedo",
                                         "actSQLMemoFind",
                                         "actSQLMemoReplace",
                                         "actSQLMemoCut",
                                         "actSQLMemoCopy",
                                         "actSQLMemoPaste",
                                         "actSQLExecute",
                                         "actSQLOpen",
                                         "actSQLSave",
                                         "acSaveToDBField",
                                         "acClearField",
                                         "acLoadFromFile",
                                         "acSaveToFile",
                                         "acOpenWith",
                                         "acUpdFromFile",
                                         "acEditUndoBlob",
                                         "acEditCutBlob",
                                         "acEditCopyBlob",
                                         "acEditPasteBlob"};

// One action's texts: the object name every lookup uses, the caption with "&" before the mnemonic
// letter, and the hint that addAction sets as both tool tip and status tip; an empty hint leaves
// both unset.
struct WindowActionText {
    const char* name;
    const char* caption;
    const char* hint;
};

// buildActions creates one action per entry. Menus, bars and handlers later fetch actions by these
// names, so a name they use that is not listed here gives them nullptr.
const WindowActionText kActionTexts[] = {
    {"actOpenConnection", "&Open Connection", "Open Connection to Server"},
    {"actCloseConnection", "&Close Connection", "Close Connection to Server"},
    {"actNewConnection", "&New Connection...", "Create a new connection"},
    {"actRemoveConnection", "&Remove Connection...", "Remove Connection"},
    {"actConnectionProps", "&Properties", "Connection Properties"},
    {"actOpenDatabaseByName", "Open Database...", ""},
    {"actOpenDatabase", "&Open Database", "Open Database"},
    {"actCloseDatabase", "&Close Database", "Close Database"},
    {"actNewDatabase", "New &Database...", "Create New Database"},
    {"actDropDatabase", "&Drop Database", "Drop Database"},
    {"actFlushPrivileges", "&Privileges", "Flush MySQL server privileges"},
    {"actFlushHosts", "&Hosts", ""},
    {"actFlushLogs", "&Logs", ""},
    {"actFlushStatus", "&Status", ""},
    {"actFlushTables", "&Tables", ""},
    {"actCloseAll", "Close All Connections", ""},
    {"actReloadDatabase", "&Reload", ""},
    {"actSQLWindow", "&SQL Window", ""},
    {"actOpenSecuritySettings", "&Security Settings", "Manage MySQL secutiry settings"},
    {"actDumpDatabase", "D&ump Database...", "Dump Database"},
    {"actSetOptions", "&General Options", "Setup general options"},
    {"acSetupExTools", "E&xternal Tools", "Setup external tools"},
    {"actSrvControlShow", "Server Monitor", "Server Monitor"},
    {"actAlignServerNav", "&Right Align Server Navigator", "Align Server Navigator"},
    {"actShowServerNav", "&Show Server Navigator", "Show Server Navigator"},
    {"actView", "&View", ""},
    {"actSetFocusToTree", "SetFocusToTree", ""},
    {"actExit", "E&xit", "Exit Quarim"},
    {"actWebQuarim", "Quarim Home", ""},
    {"actWebFAQ", "Quarim FAQ", ""},
    {"actSupport", "Quarim Support", ""},
    {"actShowRawFieldData", "Raw Data", "Show Raw Data"},
    {"actDataSheetShowFilter", "Filter Box", "Show/Hide Filter Box"},
    {"actDataSheetShowColumns", "Columns", "Show/Hide Columns"},
    {"actSortAscending", "Sort Ascending", "Sort Ascending"},
    {"actSortDescending", "Sort Descending", "Sort Descending"},
    {"actSortRemove", "Remove Sort", "Remove Sort"},
    {"actSortRemoveAll", "Remove All Sort", "Remove All Sort"},
    {"actFilterForSelection", "Filter Including Selection", "Filter Including Selection"},
    {"actFilterExSelection", "Filter Excluding Selection", "Filter Excluding Selection"},
    {"actFilterFor", "Filter For...", "Filter For..."},
    {"actFilterRemove", "Remove Filter", "Remove Filter"},
    {"actFilterRemoveAll", "Remove All Filter", "Remove All Filter"},
    {"actDataSheetCopy", "Copy Data", "Copy Data"},
    {"actDataSheetPaste", "Paste Data", "Paste Data"},
    {"actDataSheetExport", "Export Data", "Export Data"},
    {"actDataSheetImport", "Import Data", "Import Data"},
    {"actSQLMemoUndo", "Undo SQL Edit", "Undo SQL Edit"},
    {"actSQLMemoRedo", "Redo SQL Edit", "Redo SQL Edit"},
    {"actSQLMemoFind", "Find in SQL", "Find in SQL"},
    {"actSQLMemoReplace", "Replace SQL", "Replace SQL"},
    {"actSQLMemoCut", "Cut SQL", "Cut SQL"},
    {"actSQLMemoCopy", "Copy SQL", "Copy SQL"},
    {"actSQLMemoPaste", "Paste SQL", "Paste SQL"},
    {"actSQLExecute", "Execute SQL", "Execute SQL"},
    {"actSQLOpen", "Open SQL", "Open SQL"},
    {"actSQLSave", "Save SQL", "Save SQL"},
    {"acSaveToDBField", "&Save to Field", "Save changes to the field"},
    {"acClearField", "C&lear Field", "Clear the field completely"},
    {"acLoadFromFile", "&Load From File...", "Load from file"},
    {"acSaveToFile", "&Save To File...", "Save to file"},
    {"acOpenWith", "&Open With...", "Open with an external application..."},
    {"acUpdFromFile", "&Update From...", "Update from file saved by external application"},
    {"acEditUndoBlob", "&Undo", "Undo the last action"},
    {"acEditCutBlob", "Cu&t", "Delete selected item"},
    {"acEditCopyBlob", "&Copy", "Copy selected item to clipboard"},
    {"acEditPasteBlob", "&Paste", "Paste contents of clipboard"},
};

} // namespace

// Records the action in m_actions under its name, so a second entry of the same name replaces the
// map entry while the earlier action stays a child of this window.
QAction* TfrmMain::addAction(const QString& name, const QString& caption, const QString& hint)
{
    auto* act = new QAction(caption, this);
    act->setObjectName(name);
    if (!hint.isEmpty()) {
        act->setToolTip(hint);
        act->setStatusTip(hint);
    }
    m_actions[name] = act;
    // An action added to the window itself keeps its shortcut live with no menu item, as
    // actSetFocusToTree does with Shift+F12.
    QMainWindow::addAction(act); // shortcuts work without a menu item
    return act;
}

// Unknown names give nullptr, and most callers in this file use the result without a check.
QAction* TfrmMain::action(const QString& name) const
{
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

QToolButton* TfrmMain::toolButton(const QString& name) const
{
    const auto at = m_buttons.find(name);
    return at == m_buttons.end() ? nullptr : at->second;
}

// Only for handlers without parameters; the handlers that need an argument are connected through
// lambdas in buildActions.
void TfrmMain::connectAction(const QString& name, void (TfrmMain::*handler)())
{
    connect(action(name), &QAction::triggered, this, handler);
}

// Must run before buildMenus and buildToolbars, which place the actions this creates by looking
// them up by name.
void TfrmMain::buildActions()
{
    for (const WindowActionText& text : kActionTexts)
        addAction(QString::fromLatin1(text.name), QString::fromLatin1(text.caption), QString::fromLatin1(text.hint));
    // Sender::Action tells OnOpenConnection that a menu or button started it, the one sender that
    // lets the node expand.
    connect(action(QStringLiteral("actOpenConnection")), &QAction::triggered, this, [this] { OnOpenConnection(Sender::Action); });
    connectAction(QStringLiteral("actCloseConnection"), &TfrmMain::OnCloseConnection);
    connectAction(QStringLiteral("actNewConnection"), &TfrmMain::OnNewConnection);
    connectAction(QStringLiteral("actRemoveConnection"), &TfrmMain::OnRemoveConnection);
    connectAction(QStringLiteral("actConnectionProps"), &TfrmMain::OnConnectionProperties);
    connectAction(QStringLiteral("actOpenDatabaseByName"), &TfrmMain::OnOpenDatabaseByName);
    // A lambda because OnOpenDatabase takes a parameter and connectAction accepts only
    // parameterless members; the call passes nullptr, the default.
    connect(action(QStringLiteral("actOpenDatabase")), &QAction::triggered, this, [this] { OnOpenDatabase(); });
    connectAction(QStringLiteral("actCloseDatabase"), &TfrmMain::OnCloseDatabase);
    connectAction(QStringLiteral("actNewDatabase"), &TfrmMain::OnNewDatabase);
    connectAction(QStringLiteral("actDropDatabase"), &TfrmMain::OnDropDatabase);
    connectAction(QStringLiteral("actReloadDatabase"), &TfrmMain::OnReloadDatabase);
    // The five flush actions share one handler; the captured name tells actFlushExecute which
    // flush was asked for.
    for (const char* flush : {"actFlushPrivileges", "actFlushHosts", "actFlushLogs", "actFlushStatus", "actFlushTables"}) {
        const QString name = QString::fromLatin1(flush);
        connect(action(name), &QAction::triggered, this, [this, name] { actFlushExecute(name); });
    }
    action(QStringLiteral("actCloseAll"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    connect(action(QStringLiteral("actCloseAll")), &QAction::triggered, this, [this] { CloseAllChildren(); });
    connectAction(QStringLiteral("actSQLWindow"), &TfrmMain::OnSQLWindowExecute);
    connectAction(QStringLiteral("actOpenSecuritySettings"), &TfrmMain::OnOpenSecuritySettings);
    connectAction(QStringLiteral("actDumpDatabase"), &TfrmMain::OnDumpDatabaseExecute);
    // Errors from the dialog are reported through HandleException instead of leaving the Qt slot
    // as an exception.
    connect(action(QStringLiteral("actSetOptions")), &QAction::triggered, this, [this] {
        try {
            m_services.childWindows->RunOptionsDialog(this);
        } catch (const std::exception& e) {
            HandleException(m_ui, e);
        }
    });
    connect(action(QStringLiteral("acSetupExTools")), &QAction::triggered, this, [this] {
        try {
            m_services.childWindows->RunExToolsDialog(this);
        } catch (const std::exception& e) {
            HandleException(m_ui, e);
        }
    });
    connectAction(QStringLiteral("actSrvControlShow"), &TfrmMain::actSrvControlShowExecute);
    connectAction(QStringLiteral("actAlignServerNav"), &TfrmMain::OnServerNavAlign);
    connectAction(QStringLiteral("actShowServerNav"), &TfrmMain::actShowServerNavExecute);
    // Checkable so the View menu can show whether the navigator is visible; actViewExecute sets
    // the check each time that menu opens.
    action(QStringLiteral("actShowServerNav"))->setCheckable(true);
    action(QStringLiteral("actSetFocusToTree"))->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    connect(action(QStringLiteral("actSetFocusToTree")), &QAction::triggered, this, [this] { m_tree->setFocus(); });
    connect(action(QStringLiteral("actExit")), &QAction::triggered, this, &TfrmMain::ExitProgram);
    connect(action(QStringLiteral("actWebQuarim")), &QAction::triggered, this, [this] { openAddress(kHomeAddress); });
    connect(action(QStringLiteral("actWebFAQ")), &QAction::triggered, this, [this] { openAddress(kFaqAddress); });
    connect(action(QStringLiteral("actSupport")), &QAction::triggered, this, [this] { openAddress(kSupportAddress); });
    connectAction(QStringLiteral("actShowRawFieldData"), &TfrmMain::actShowRawFieldDataExecute);
    // Each forwarded action hands its own name to forward, which looks up the matching action of
    // the active child.
    for (const char* name : kForwardedActions) {
        const QString mainAction = QString::fromLatin1(name);
        connect(action(mainAction), &QAction::triggered, this, [this, mainAction] { forward(mainAction); });
    }
}

// Builds the five menu bar menus, each tagged with a group for mergeMenus, and the two popup menus
// for connection and database nodes. The popups reuse the shared actions, so enabling or disabling
// an action changes it in every menu and bar at once.
void TfrmMain::buildMenus()
{
    auto* file = new QMenu(QStringLiteral("&File"), this);
    file->addAction(action(QStringLiteral("actNewConnection")));
    file->addSeparator();
    file->addAction(action(QStringLiteral("actExit")));

    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->addAction(action(QStringLiteral("actAlignServerNav")));
    view->addAction(action(QStringLiteral("actShowServerNav")));
    view->addSeparator();
    view->addAction(action(QStringLiteral("actSrvControlShow")));
    // Refreshes the check of Show Server Navigator just before the View menu opens, so it matches
    // the navigator's current state.
    connect(view, &QMenu::aboutToShow, this, &TfrmMain::actViewExecute);

    auto* setup = new QMenu(QStringLiteral("&Setup"), this);
    setup->addAction(action(QStringLiteral("actSetOptions")));
    setup->addAction(action(QStringLiteral("acSetupExTools")));

    m_mnuWindow = new QMenu(QStringLiteral("&Window"), this);
    m_mnuWindow->setObjectName(QStringLiteral("mnuWindow"));
    // The Window menu is rebuilt each time it opens: the arrange commands, then one numbered entry
    // per sub window, with only the active one checked.
    connect(m_mnuWindow, &QMenu::aboutToShow, this, [this] {
        m_mnuWindow->clear();
        m_mnuWindow->addAction(QStringLiteral("&Cascade"), m_mdi, &QMdiArea::cascadeSubWindows);
        m_mnuWindow->addAction(QStringLiteral("Tile &Horizontally"), this, [this] { tileWindows(Qt::Horizontal); });
        m_mnuWindow->addAction(QStringLiteral("&Tile Vertically"), this, [this] { tileWindows(Qt::Vertical); });
        const auto windows = m_mdi->subWindowList();
        if (!windows.isEmpty())
            m_mnuWindow->addSeparator();
        // Numbering from 1 makes the digit the mnemonic; for example, the third window is listed
        // as "&3 Title" and Alt+3 picks it while the menu is open.
        for (int i = 0; i < windows.size(); ++i) {
            QMdiSubWindow* window = windows[i];
            // A title's own "&" is no shortcut.
            QAction* item = m_mnuWindow->addAction(
                QStringLiteral("&%1 %2").arg(i + 1).arg(OneRowName(window->windowTitle()).replace(u'&', QStringLiteral("&&"))));
            item->setCheckable(true);
            item->setChecked(window == m_mdi->activeSubWindow());
            connect(item, &QAction::triggered, this, [this, window] { m_mdi->setActiveSubWindow(window); });
        }
    });

    auto* help = new QMenu(QStringLiteral("&Help"), this);
    // All three help entries run OnHelp, which opens the same index file.
    help->addAction(QStringLiteral("&Contents"), this, &TfrmMain::OnHelp);
    help->addAction(QStringLiteral("&Topic Search"), this, &TfrmMain::OnHelp);
    help->addAction(QStringLiteral("&Help on Help"), this, &TfrmMain::OnHelp);
    help->addSeparator();
    QMenu* web = help->addMenu(QStringLiteral("On the Web"));
    web->addAction(action(QStringLiteral("actWebQuarim")));
    web->addAction(action(QStringLiteral("actWebFAQ")));
    web->addAction(action(QStringLiteral("actSupport")));

    // Group indexes: a child's menus of group 0 replace File, 1 follow it, 5 stand
    // between View and Setup.
    m_mainMenus = {{0, file}, {3, view}, {9, setup}, {9, m_mnuWindow}, {9, help}};
    // With no child, the menu bar holds only the main window's own menus.
    mergeMenus(nullptr);

    m_menuConnection = new QMenu(this);
    m_menuConnection->setObjectName(QStringLiteral("MenuConnection"));
    m_menuConnection->addAction(action(QStringLiteral("actOpenConnection")));
    m_menuConnection->addAction(action(QStringLiteral("actCloseConnection")));
    QMenu* flush = m_menuConnection->addMenu(QStringLiteral("Flush"));
    for (const char* name : {"actFlushPrivileges", "actFlushHosts", "actFlushLogs", "actFlushStatus", "actFlushTables"})
        flush->addAction(action(QString::fromLatin1(name)));
    m_menuConnection->addSeparator();
    for (const char* name :
         {"actOpenDatabaseByName", "actNewDatabase", "actNewConnection", "actRemoveConnection", "actDumpDatabase"})
        m_menuConnection->addAction(action(QString::fromLatin1(name)));
    m_menuConnection->addSeparator();
    m_menuConnection->addAction(action(QStringLiteral("actOpenSecuritySettings")));
    m_menuConnection->addAction(action(QStringLiteral("actConnectionProps")));
    m_menuConnection->addSeparator();
    // This entry is a plain menu item, not a named action, so action() and m_actions do not know
    // it.
    QAction* show = m_menuConnection->addAction(QStringLiteral("Connection Information"));
    show->setObjectName(QStringLiteral("mnuShow"));
    connect(show, &QAction::triggered, this, &TfrmMain::mnuShowClick);

    m_menuDatabase = new QMenu(this);
    m_menuDatabase->setObjectName(QStringLiteral("MenuDatabase"));
    for (const char* name : {"actOpenDatabase", "actCloseDatabase", "actSQLWindow"})
        m_menuDatabase->addAction(action(QString::fromLatin1(name)));
    m_menuDatabase->addSeparator();
    for (const char* name : {"actNewDatabase", "actDumpDatabase", "actDropDatabase"})
        m_menuDatabase->addAction(action(QString::fromLatin1(name)));
}

// Builds the menu bar from the main menus and the child's merged menus. A main menu is dropped
// when the child has a menu of the same group. For example, main {0 File, 3 View, 9 Setup, 9
// Window, 9 Help} with child {0 X, 5 Y} gives X, View, Y, Setup, Window, Help. A child menu of
// group 9 would drop all three group 9 main menus.
void TfrmMain::mergeMenus(const TMdiChild* child)
{
    std::vector<std::pair<int, QMenu*>> childMenus = child ? child->MergedMenus() : std::vector<std::pair<int, QMenu*>>{};
    std::vector<std::pair<int, QMenu*>> merged;
    for (const auto& entry : m_mainMenus) {
        const bool replaced
            = std::any_of(childMenus.begin(), childMenus.end(), [&entry](const auto& c) { return c.first == entry.first; });
        if (!replaced)
            merged.push_back(entry);
    }
    merged.insert(merged.end(), childMenus.begin(), childMenus.end());
    // The sort is stable, so menus of one group keep their order: main menus first, then the
    // child's.
    std::stable_sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QMenuBar* bar = menuBar();
    // clear only removes the menus from the bar; the main menus are children of this window and
    // are added again on the next merge.
    bar->clear();
    for (const auto& [group, menu] : merged)
        bar->addMenu(menu);
}

// The five bars sit on m_controlBar, not in the QMainWindow tool bar areas, and placeToolbars
// positions them by hand. m_splitter is put into the central layout here, so it must exist before
// this runs.
void TfrmMain::buildToolbars()
{
    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("cbMain"));
    struct BarText {
        TToolbar bar;
        const char* name;
        const char* caption;
        int minimumWidth;
        std::vector<const char*> buttons; // "-" a separator
    };
    const BarText bars[] = {
        {tbSrvNav,
         "tbSrvNav",
         "Server Navigator",
         0,
         {"actNewConnection", "tbnServers", "actSrvControlShow", "actDumpDatabase", "tbnShowServerNav", "actSetOptions"}},
        {tbDataSheet,
         "tbDataSheet",
         "Table",
         300,
         {"tbnShowRawData", "-", "tbnDataSheetShowFilter", "tbnDataSheetShowColumns", "-", "actSortAscending",
          "actSortDescending", "actSortRemove", "actSortRemoveAll", "-", "actFilterForSelection", "actFilterExSelection",
          "actFilterFor", "actFilterRemove", "actFilterRemoveAll"}},
        {tbSQLMemo,
         "tbSQLMemo",
         "SQL",
         254,
         {"actSQLExecute", "actSQLOpen", "actSQLSave", "tbnSQLShowRawData", "-", "actSQLMemoUndo", "actSQLMemoRedo", "-",
          "actSQLMemoFind", "actSQLMemoReplace", "-", "actSQLMemoCut", "actSQLMemoCopy", "actSQLMemoPaste"}},
        {tbCopyPaste,
         "tbCopyPaste",
         "Data Copy and Paste",
         100,
         {"actDataSheetCopy", "actDataSheetPaste", "-", "actDataSheetExport", "actDataSheetImport"}},
        {tbBlobEd,
         "tbBlobEd",
         "SQL",
         254,
         {"acSaveToDBField", "acClearField", "-", "acLoadFromFile", "acSaveToFile", "-", "acOpenWith", "acUpdFromFile", "-",
          "acEditUndoBlob", "acEditCutBlob", "acEditCopyBlob", "acEditPasteBlob"}},
    };
    // Check buttons and the drop-down stand for actions of another name.
    const std::map<QString, QString> buttonActions = {
        {QStringLiteral("tbnShowServerNav"), QStringLiteral("actShowServerNav")},
        {QStringLiteral("tbnShowRawData"), QStringLiteral("actShowRawFieldData")},
        {QStringLiteral("tbnSQLShowRawData"), QStringLiteral("actShowRawFieldData")},
        {QStringLiteral("tbnDataSheetShowFilter"), QStringLiteral("actDataSheetShowFilter")},
        {QStringLiteral("tbnDataSheetShowColumns"), QStringLiteral("actDataSheetShowColumns")},
    };
    // The tallest bar sets the height of every row that placeToolbars lays out.
    int height = 0;
    for (const BarText& text : bars) {
        auto* bar = new QToolBar(QString::fromLatin1(text.caption), m_controlBar);
        bar->setObjectName(QString::fromLatin1(text.name));
        // Pictures with the caption as tool tip; a button without picture shows its text.
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setMovable(false);
        for (const char* entry : text.buttons) {
            const QString name = QString::fromLatin1(entry);
            // A "-" entry adds a separator and creates no button, so it has no entry in m_buttons.
            if (name == QLatin1String("-")) {
                bar->addSeparator();
                continue;
            }
            auto* button = new QToolButton(bar);
            button->setObjectName(name);
            button->setAutoRaise(true);
            // The Servers button opens popServers on a click instead of running an action;
            // popServersPopup fills the menu each time it is about to show.
            if (name == QLatin1String("tbnServers")) {
                m_popServers = new QMenu(button);
                m_popServers->setObjectName(QStringLiteral("popServers"));
                connect(m_popServers, &QMenu::aboutToShow, this, &TfrmMain::popServersPopup);
                button->setText(QStringLiteral("Servers"));
                button->setIcon(QIcon::fromTheme(QStringLiteral("network-server")));
                button->setToolTip(QStringLiteral("Open/Close Server Connections"));
                button->setMenu(m_popServers);
                button->setPopupMode(QToolButton::InstantPopup);
            } else if (const auto other = buttonActions.find(name); other != buttonActions.end()) {
                auto* shown = new QAction(action(other->second)->text(), button);
                shown->setToolTip(action(other->second)->toolTip());
                shown->setIcon(actionIcon(other->second));
                shown->setCheckable(true);
                button->setDefaultAction(shown);
                QAction* target = action(other->second);
                connect(shown, &QAction::triggered, target, &QAction::trigger);
            } else {
                // Any other name is an action name: the button and the menu items then share one
                // QAction, with its enabled state and shortcut.
                button->setDefaultAction(action(name));
            }
            bar->addWidget(button);
            // Keyed by object name, which is what toolButton and SetButtonDown's callers look up.
            m_buttons[name] = button;
        }
        bar->adjustSize();
        // A bar is never narrower than its minimum; for example, a Table bar whose size hint is
        // 260 px wide becomes 300 px.
        bar->resize(std::max(bar->sizeHint().width(), text.minimumWidth), bar->sizeHint().height());
        height = std::max(height, bar->height());
        // At start only the Server Navigator bar is shown; ArrangeToolbars decides the others for
        // each active child.
        bar->setVisible(text.bar == tbSrvNav);
        m_bars[text.bar] = bar;
    }
    m_barHeight = height;
    m_controlBar->setFixedHeight(height);
    // Runs only after the loop has filled every entry of m_bars, since ArrangeToolbars reads all
    // of them.
    ArrangeToolbars(nullptr);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controlBar);
    layout->addWidget(m_splitter, 1);
    setCentralWidget(central);
    // The navigator starts shown, so its button starts pressed.
    SetButtonDown(toolButton(QStringLiteral("tbnShowServerNav")), true);
}

// A null button is ignored. The check set here is what forward and actShowRawFieldDataExecute
// later read as the state the user wants.
void TfrmMain::SetButtonDown(QToolButton* button, bool down)
{
    if (!button)
        return;
    // Only the look changes: no action runs.
    QAction* shown = button->defaultAction();
    const QSignalBlocker block(shown);
    shown->setChecked(down);
}

// A form that is no TMdiChild is treated as no child at all (TChildKind::None).
void TfrmMain::ArrangeToolbars(QWidget* form)
{
    try {
        auto* child = dynamic_cast<TMdiChild*>(form);
        const TChildKind kind = child ? child->ChildKind() : TChildKind::None;
        ToolbarFlags before{};
        ToolbarPixels widths{};
        ToolbarPixels lefts{};
        for (int bar = 0; bar < kToolbarCount; ++bar) {
            before[bar] = !m_bars[bar]->isHidden();
            widths[bar] = m_bars[bar]->width();
            lefts[bar] = m_bars[bar]->x();
        }
        // The bars to show come from arrangedVisibility, given the child's kind, its own bar state
        // and which bars are visible now.
        const ToolbarFlags visible = arrangedVisibility(kind, child ? child->BarState() : ChildBarState{}, before);
        // The check buttons take on the newly active child's state, so the next click toggles from
        // what that child really shows.
        if (kind == TChildKind::TableView) {
            SetButtonDown(toolButton(QStringLiteral("tbnDataSheetShowFilter")), child->FilterBoxVisible());
            SetButtonDown(toolButton(QStringLiteral("tbnDataSheetShowColumns")), child->ColumnsVisible());
            SetButtonDown(toolButton(QStringLiteral("tbnShowRawData")), child->RawData());
        } else if (kind == TChildKind::SQL || kind == TChildKind::SQLDesign) {
            SetButtonDown(toolButton(QStringLiteral("tbnSQLShowRawData")), child->RawData());
        }
        for (int bar = 0; bar < kToolbarCount; ++bar)
            m_bars[bar]->setVisible(visible[bar]);
        placeToolbars();
    } catch (const std::exception&) {
        // The bars stay as they were.
    }
}

// resizeEvent can arrive before buildToolbars has filled m_bars; then there is nothing to place.
void TfrmMain::placeToolbars()
{
    if (!m_bars[tbSrvNav])
        return;
    ToolbarFlags visible{};
    ToolbarPixels widths{};
    ToolbarPixels lefts{};
    for (int bar = 0; bar < kToolbarCount; ++bar) {
        visible[bar] = !m_bars[bar]->isHidden();
        widths[bar] = m_bars[bar]->width();
        lefts[bar] = m_bars[bar]->x();
    }
    // toolbarRows gives each bar a row and a left edge for the window's width. Rows are
    // m_barHeight apart, and the control bar grows to hold them; for example, two rows of 26 px
    // bars make it 52 px tall.
    const ToolbarRows rows = toolbarRows(visible, widths, lefts, width());
    for (int bar = 0; bar < kToolbarCount; ++bar)
        m_bars[bar]->move(rows.lefts[bar], rows.rows[bar] * m_barHeight);
    m_controlBar->setFixedHeight(rows.rowCount * m_barHeight);
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeToolbars();
}

// Gives the child its action icons, wraps it in a sub window and picks the window icon by child
// kind; a widget that is no TMdiChild gets the icon for TChildKind::Other.
QMdiSubWindow* TfrmMain::AddChildWindow(QWidget* child)
{
    giveActionIcons(*child);
    QMdiSubWindow* window = m_mdi->addSubWindow(child);
    // Closing the sub window deletes it together with the child widget.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* mdiChild = dynamic_cast<TMdiChild*>(child);
    window->setWindowIcon(childWindowIcon(int(mdiChild ? mdiChild->ChildKind() : TChildKind::Other)));
    // Ctrl+W belongs to the child (the data sheet's columns box); the frame closes
    // with Ctrl+F4, as a child window does on the desktop.
    for (QAction* item : window->systemMenu()->actions())
        if (item->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_W)))
            item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    // When a server monitor window is destroyed, the bars are arranged as for no child.
    if (mdiChild && mdiChild->ChildKind() == TChildKind::Monitor)
        connect(child, &QObject::destroyed, this, [this] { ArrangeToolbars(nullptr); });
    // The callers show the window right after this; the area places a window wider
    // than itself with its left edge, title and all, outside. Once shown it is
    // moved, and if need be narrowed, into the area.
    QTimer::singleShot(0, window, [window, area = m_mdi] {
        const QRect room = area->viewport()->rect();
        if (window->isMaximized() || window->isMinimized() || room.contains(window->geometry()))
            return;
        QRect placed = window->geometry();
        placed.setSize(placed.size().boundedTo(room.size()));
        // For example, a viewport of 800x600 and a window at (-120, 40) sized 900x500: the size
        // becomes 800x500, the left edge is bounded to 0..0 and becomes 0, and the top is bounded
        // to 0..100 and stays 40.
        placed.moveTo(qBound(0, placed.left(), qMax(0, room.width() - placed.width())),
                      qBound(0, placed.top(), qMax(0, room.height() - placed.height())));
        window->setGeometry(placed);
    });
    return window;
}

// Gives nullptr when no sub window is active.
QWidget* TfrmMain::ActiveChild() const
{
    QMdiSubWindow* window = m_mdi->activeSubWindow();
    return window ? window->widget() : nullptr;
}

// Merges menus for whichever widget is now active. With no window, or a widget that is no
// TMdiChild, the main menus come back but the bars are left as they were.
void TfrmMain::childActivated(QMdiSubWindow* window)
{
    QWidget* widget = window ? window->widget() : nullptr;
    auto* child = dynamic_cast<TMdiChild*>(widget);
    mergeMenus(child);
    if (!child)
        return;
    // The table designer has no bars of its own.
    ArrangeToolbars(child->ChildKind() == TChildKind::TableDesign ? nullptr : widget);
    const int kind = int(child->ChildKind());
    if (std::find(std::begin(kChildRelayoutKinds), std::end(kChildRelayoutKinds), kind) == std::end(kChildRelayoutKinds))
        return;
    // A maximized child lays its controls out again once the switch is over.
    QPointer<QMdiSubWindow> target(window);
    // Queued, so it runs only after the activation currently being handled has finished.
    QMetaObject::invokeMethod(
        this,
        [target] {
            if (!target || !target->isMaximized() || !target->widget())
                return;
            if (QLayout* layout = target->widget()->layout())
                layout->activate();
            target->widget()->updateGeometry();
        },
        Qt::QueuedConnection);
}

// For the two show/hide buttons, the button's check, already toggled by the click, is passed on as
// the wanted state. forwardedAction picks the child's action for the child's kind, and an empty
// name means that kind has none, so nothing runs.
void TfrmMain::forward(const QString& mainAction)
{
    auto* child = dynamic_cast<TMdiChild*>(ActiveChild());
    if (!child)
        return;
    bool down = false;
    if (mainAction == QLatin1String("actDataSheetShowFilter"))
        down = toolButton(QStringLiteral("tbnDataSheetShowFilter"))->defaultAction()->isChecked();
    else if (mainAction == QLatin1String("actDataSheetShowColumns"))
        down = toolButton(QStringLiteral("tbnDataSheetShowColumns"))->defaultAction()->isChecked();
    const QString target = forwardedAction(mainAction, child->ChildKind(), down);
    if (!target.isEmpty())
        child->RunAction(target);
}

void TfrmMain::actShowRawFieldDataExecute()
{
    auto* child = dynamic_cast<TMdiChild*>(ActiveChild());
    if (!child)
        return;
    // Only table views and SQL windows take the raw-data switch; each reads the check of its own
    // bar's button, and any other kind ignores the action.
    if (child->ChildKind() == TChildKind::TableView)
        child->SetShowRawData(toolButton(QStringLiteral("tbnShowRawData"))->defaultAction()->isChecked());
    else if (child->ChildKind() == TChildKind::SQL || child->ChildKind() == TChildKind::SQLDesign)
        child->SetShowRawData(toolButton(QStringLiteral("tbnSQLShowRawData"))->defaultAction()->isChecked());
}

// Only a database node, one with a parent, qualifies: the node's UserRole data holds the object's
// pointer as a quintptr. A database that already has an SQL window gets that window activated
// instead of a second one.
void TfrmMain::OnSQLWindowExecute()
{
    mysqlaccess::TAdmDatabase* database = nullptr;
    if (QTreeWidgetItem* node = m_tree->currentItem(); node && node->parent())
        database
            = static_cast<mysqlaccess::TAdmDatabase*>(reinterpret_cast<void*>(node->data(0, Qt::UserRole).value<quintptr>()));
    if (!database)
        return;
    if (QWidget* window = FindSQLWindow(database)) {
        // The child widget's parent is the QMdiSubWindow that AddChildWindow wrapped it in.
        m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
        return;
    }
    // Selects the database on its connection's server before the window is created.
    database->Server().SetDatabaseName(database->Name);
    QWidget* window = nullptr;
    try {
        window = m_services.childWindows->CreateSQLWindow(this, *database);
        // A null window from the service means nothing is opened and nothing is reported.
        if (!window)
            return;
        QMdiSubWindow* sub = AddChildWindow(window);
        // SetupWindow runs after the window is in the MDI area and before it is shown.
        dynamic_cast<TMdiChild*>(window)->SetupWindow();
        sub->show();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

// Only a top-level node, which is a connection, qualifies. One security window per connection: an
// existing one is activated instead.
void TfrmMain::OnOpenSecuritySettings()
{
    QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || node->parent())
        return;
    auto* connection
        = static_cast<mysqlaccess::TAdmServer*>(reinterpret_cast<void*>(node->data(0, Qt::UserRole).value<quintptr>()));
    if (!connection)
        return;
    if (QWidget* window = FindSecurityWindow(connection)) {
        m_mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(window->parentWidget()));
        return;
    }
    QWidget* window = nullptr;
    try {
        // If creation throws, window stays null and nothing is added to the area.
        window = m_services.childWindows->CreateSecurityWindow(*connection);
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
    if (window) {
        QMdiSubWindow* sub = AddChildWindow(window);
        // When loading the settings fails, the sub window is closed and, set to delete on close,
        // is destroyed.
        if (dynamic_cast<TMdiChild*>(window)->LoadSecurity())
            sub->show();
        else
            sub->close();
    }
    // Repaints the tree so that its nodes show their current state.
    m_tree->viewport()->update();
}

// A database node presets its connection and its name, and a connection node presets only the
// connection. With no node, source keeps its defaults (fromSelection false) and the dialog opens
// with nothing preset.
void TfrmMain::OnDumpDatabaseExecute()
{
    DumpSource source;
    QTreeWidgetItem* node = m_tree->currentItem();
    mysqlaccess::TAdmServer* connection = nullptr;
    if (node) {
        void* item = reinterpret_cast<void*>(node->data(0, Qt::UserRole).value<quintptr>());
        if (node->parent()) {
            auto* database = static_cast<mysqlaccess::TAdmDatabase*>(item);
            connection = database->AdmServer();
            source.databaseName = database->Name;
        } else {
            connection = static_cast<mysqlaccess::TAdmServer*>(item);
        }
    }
    if (connection) {
        mysqlaccess::TMySQLServer& server = connection->Server();
        source.fromSelection = true;
        source.compression = server.Compression();
        source.userName = server.UserName();
        source.password = server.Password();
        source.host = server.Host();
        source.port = server.Port();
    }
    try {
        m_services.childWindows->RunDumpDialog(this, source);
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

void TfrmMain::actSrvControlShowExecute()
{
    try {
        // The service may return null, in which case no window is added.
        if (QWidget* window = m_services.childWindows->CreateServerMonitor(this))
            AddChildWindow(window)->show();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

// Toggles the navigator's side. insertWidget moves the tree that is already in the splitter to
// index 1 (right) or 0 (left). The tree gets stretch 0 and the MDI side gets 1, so resizing the
// window changes only the MDI side. The caption then names the other side.
void TfrmMain::OnServerNavAlign()
{
    QAction* align = action(QStringLiteral("actAlignServerNav"));
    m_navRight = !m_navRight;
    m_splitter->insertWidget(m_navRight ? 1 : 0, m_tree);
    m_splitter->setStretchFactor(m_navRight ? 1 : 0, 0);
    m_splitter->setStretchFactor(m_navRight ? 0 : 1, 1);
    align->setText(m_navRight ? QStringLiteral("&Left Align Server Navigator") : QStringLiteral("&Right Align Server Navigator"));
}

// After ShowServerNavigator, the button is pressed exactly when the navigator is now visible.
void TfrmMain::actShowServerNavExecute()
{
    ShowServerNavigator();
    SetButtonDown(toolButton(QStringLiteral("tbnShowServerNav")), NavigatorVisible());
}

void TfrmMain::actViewExecute()
{
    // The blocker keeps setChecked from emitting the action's toggled signal while the menu's
    // check is brought up to date.
    const QSignalBlocker block(action(QStringLiteral("actShowServerNav")));
    action(QStringLiteral("actShowServerNav"))->setChecked(NavigatorVisible());
}

void TfrmMain::OnHelp()
{
    const QString index = QDir(m_programFolder).filePath(kHelpIndex);
    // Without the index file, the user gets an information box and no file is opened.
    if (!QFile::exists(index)) {
        m_ui.messageBox(QStringLiteral("Quarim"), QStringLiteral("Help is not installed."), platform::MsgIcon::Information);
        return;
    }
    ExecuteFile(index, QString(), QString());
}

// Used by the three web actions; no failure from ExecuteFile reaches the user.
void TfrmMain::openAddress(const QString& address)
{
    try {
        ExecuteFile(address, QString(), QString());
    } catch (...) {
        // A missing handler is no error worth a box.
    }
}

// Horizontal stacks the windows full width, one below the other, and Vertical sets them side by
// side at full height. For example, three windows in a 600 px high area get y 0, 200 and 400, each
// 200 px tall. Integer division can leave a strip of up to count-1 px unused.
void TfrmMain::tileWindows(Qt::Orientation orientation)
{
    const auto windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    const QSize area = m_mdi->viewport()->size();
    const int count = int(windows.size());
    for (int i = 0; i < count; ++i) {
        // Maximized or minimized windows are made normal first, so the geometry set next is what
        // they show.
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal)
            windows[i]->setGeometry(0, i * area.height() / count, area.width(), area.height() / count);
        else
            windows[i]->setGeometry(i * area.width() / count, 0, area.width() / count, area.height());
    }
}

// The navigator's side and visibility are applied before the geometry. OnServerNavAlign toggles
// from the left-hand start, and ShowServerNavigator is called only when the saved value is "0".
// The bar widths used below need buildToolbars to have run.
void TfrmMain::loadPlacement()
{
    const auto text
        = [this](const char* name) { return m_store.readString(RegKeyBase, QString::fromLatin1(name)).value_or(QString()); };
    if (text("tvConns.Align") == kAlignRight)
        OnServerNavAlign();
    if (text("tvConns.Visible") == QLatin1String("0"))
        ShowServerNavigator();
    // The placement is stored as the base64 text of saveGeometry. An empty value, or one
    // restoreGeometry rejects, falls through to the first-start size.
    const QByteArray geometry = QByteArray::fromBase64(text("Placement").toLatin1());
    if (!geometry.isEmpty() && restoreGeometry(geometry))
        return;
    // First start: three quarters of the screen, so that every kind of child window
    // opens whole beside the navigator, and wide enough for the widest row of bars, as
    // far as the screen goes.
    ToolbarPixels widths{};
    for (int bar = 0; bar < kToolbarCount; ++bar)
        widths[bar] = m_bars[bar]->width();
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1600, 1000);
    const int frame = 16; // the window frame and the control bar's margins
    // For example, a 1920x1040 screen with a widest row of 900 px: the width is max(916, 1440) =
    // 1440 and the height is max(612, 780) = 780. On a 1024x600 screen the width is 916 and the
    // height is capped at 600.
    resize(std::min(std::max(widestToolbarRow(widths) + frame, screen.width() * 3 / 4), screen.width()),
           std::min(std::max(612, screen.height() * 3 / 4), screen.height()));
}

// Writes the side and the visibility under both the tree and the splitter keys. loadPlacement
// reads only the tree keys and the placement.
void TfrmMain::savePlacement() const
{
    m_store.writeString(RegKeyBase, QStringLiteral("tvConns.Align"), m_navRight ? kAlignRight : kAlignLeft);
    m_store.writeString(RegKeyBase, QStringLiteral("splVertical.Align"), m_navRight ? kAlignRight : kAlignLeft);
    const QString visible = NavigatorVisible() ? QStringLiteral("1") : QStringLiteral("0");
    m_store.writeString(RegKeyBase, QStringLiteral("tvConns.Visible"), visible);
    m_store.writeString(RegKeyBase, QStringLiteral("splVertical.Visible"), visible);
    m_store.writeString(RegKeyBase, QStringLiteral("Placement"), QString::fromLatin1(saveGeometry().toBase64()));
}

} // namespace quarim
