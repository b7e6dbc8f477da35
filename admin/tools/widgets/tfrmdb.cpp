/*
 * The database window shows a database's tables, queries and reports as three tabbed lists, each
 * with a row of buttons below it and a context menu, all built from one set of named actions. The
 * constructor first creates the actions, then the pages, then the menus; the order matters because
 * the pages and menus look actions up by name. SetupWindow loads each collection from the database
 * and fills its list. Each list item carries its model object, which the selected* helpers read
 * back. Caption edits go through a delegate to the page's Edited handler, and the File and Tools
 * menus are handed to the main window for merging.
 */
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/dblistitems.h"

#include "admin/shell/handleexceptions.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/ports/childwindowsport.h"
#include "admin/shell/services/mainwindowservice.h"
#include "admin/shell/vxdialogs.h"
#include "admin/shell/widgets/images.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarim {

using namespace mysqlaccess;

namespace {

// Every panel button gets this fixed width, so the buttons in a row line up whatever their
// captions.
constexpr int kButtonWidth = 80;
void setPicture(QTreeWidgetItem* item, int index)
{
    // kPicNone clears the icon instead of looking up a picture for it.
    item->setIcon(0, index == dbconsole::kPicNone ? QIcon() : picture(index));
}

// Caption editing hands the typed text to the window, which decides whether the
// caption takes it.
class CaptionEditDelegate : public mysqlaccess::OneLineDelegate {
public:
    // The list is kept so a model row can be mapped back to its tree item, which is what the
    // edited callback receives.
    CaptionEditDelegate(QTreeWidget* list, std::function<void(QTreeWidgetItem*, const QString&)> edited)
        : mysqlaccess::OneLineDelegate(list)
        , m_list(list)
        , m_edited(std::move(edited))
    {
    }
    // This replaces the default write of the editor text into the model, so the caption changes
    // only if the callback sets it. row() maps to a top-level item, which holds because every list
    // is flat. When the editor is not a QLineEdit, or the row has no item, the edit is dropped and
    // the caption stays as it was.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QTreeWidgetItem* item = m_list->topLevelItem(index.row());
        if (line && item)
            m_edited(item, line->text());
    }

private:
    QTreeWidget* m_list;
    std::function<void(QTreeWidgetItem*, const QString&)> m_edited;
};

} // namespace

// With no host given, the window makes its own TableViewHost, so m_host is never null.
// buildActions must run before buildPages and buildMenus, because they fetch actions by name and
// an unknown name yields nullptr.
TfrmDB::TfrmDB(MainWindowService& main, SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
               ChildWindowsPort& windows, std::shared_ptr<TableViewHost> host)
    : m_main(main)
    , m_store(store)
    , m_settings(settings)
    , m_ui(ui)
    , m_windows(windows)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
{
    setObjectName(QStringLiteral("frmDB"));
    setWindowTitle(QStringLiteral("Database"));
    // The window is freed once it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    buildActions();
    buildPages();
    buildMenus();
}

TfrmDB::~TfrmDB() = default;

// Registers the action in m_actions under its name. An empty hint leaves the tooltip and status
// tip unset, and a negative picture index leaves the action without an icon. A null handler
// connects nothing, so the caller must connect its own slot, as the rename and close actions below
// do. Reusing a name replaces the map entry.
QAction* TfrmDB::addAction(const QString& name, const QString& category, const QString& caption, const QString& hint,
                           int pictureIndex, void (TfrmDB::*handler)())
{
    auto* act = new QAction(caption, this);
    act->setObjectName(name);
    act->setProperty("category", category);
    if (!hint.isEmpty()) {
        act->setToolTip(hint);
        act->setStatusTip(hint);
    }
    if (pictureIndex >= 0)
        act->setIcon(picture(pictureIndex));
    if (handler)
        connect(act, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    m_actions[name] = act;
    return act;
}

// Returns nullptr for an unknown name. buildPages and buildMenus pass the result on without
// checking it, so every name they use must have been registered in buildActions.
QAction* TfrmDB::action(const QString& name) const
{
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

void TfrmDB::buildActions()
{
    // These strings go into each action's "category" property, grouping the actions as table,
    // query, report and file actions.
    const QString table = QStringLiteral("Table");
    const QString query = QStringLiteral("Query");
    const QString report = QStringLiteral("Report");
    const QString file = QStringLiteral("File");
    addAction(QStringLiteral("actOpenTable"), table, QStringLiteral("&Open..."), QStringLiteral("Open table"), 16,
              &TfrmDB::OpenTable);
    addAction(QStringLiteral("actDesignTable"), table, QStringLiteral("&Design..."), QStringLiteral("Design table"), 17,
              &TfrmDB::DesignTable);
    addAction(QStringLiteral("actDeleteTable"), table, QStringLiteral("D&elete..."), QStringLiteral("Delete table"), 18,
              &TfrmDB::DeleteTable);
    addAction(QStringLiteral("actPropertiesTable"), table, QStringLiteral("&Properties"), QStringLiteral("View table properties"),
              51, &TfrmDB::DisplayProperties);
    addAction(QStringLiteral("actNewTable"), table, QStringLiteral("&New..."), QStringLiteral("Create new table"), 19,
              &TfrmDB::NewTable);
    addAction(QStringLiteral("actTableRename"), table, QStringLiteral("&Rename"), QStringLiteral("Rename table"), -1, nullptr);
    // Rename has no member handler because startRename needs to know which page to edit, so the
    // page is bound here.
    connect(action(QStringLiteral("actTableRename")), &QAction::triggered, this, [this] { startRename(pgTables); });
    QAction* refresh = addAction(QStringLiteral("actTableRefresh"), table, QStringLiteral("Refresh"),
                                 QStringLiteral("Refresh table details"), -1, &TfrmDB::actTableRefreshExecute);
    // F5 in this window only: the table and SQL windows beside it have their own.
    refresh->setShortcut(Qt::Key_F5);
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut only fires for an action added to a widget. With WidgetWithChildrenShortcut, F5
    // works only while focus is inside this window.
    QWidget::addAction(refresh);
    // List and Detail get their slots in buildPages, because those slots need the tables list,
    // which does not exist yet at this point.
    addAction(QStringLiteral("actViewList"), table, QStringLiteral("List"), QString(), -1, nullptr);
    addAction(QStringLiteral("actViewDetail"), table, QStringLiteral("Detail"), QString(), -1, nullptr);
    addAction(QStringLiteral("actImportTable"), table, QStringLiteral("Import..."), QStringLiteral("Import..."), 101,
              &TfrmDB::ImportTable);
    addAction(QStringLiteral("actClearTable"), table, QStringLiteral("&Clear..."), QStringLiteral("Delete all records"), -1,
              &TfrmDB::actClearTableExecute);
    addAction(QStringLiteral("actOpenQuery"), query, QStringLiteral("&Open..."), QStringLiteral("Open query"), 45,
              &TfrmDB::OpenQuery);
    addAction(QStringLiteral("actDesignQuery"), query, QStringLiteral("&Design..."), QStringLiteral("Design query"), 48,
              &TfrmDB::DesignQuery);
    addAction(QStringLiteral("actDeleteQuery"), query, QStringLiteral("D&elete..."), QStringLiteral("Delete query"), 49,
              &TfrmDB::DeleteQuery);
    addAction(QStringLiteral("actNewQuery"), query, QStringLiteral("&New..."), QStringLiteral("Create new query"), 47,
              &TfrmDB::NewQuery);
    addAction(QStringLiteral("actRenameQuery"), query, QStringLiteral("&Rename"), QStringLiteral("Rename query"), -1, nullptr);
    connect(action(QStringLiteral("actRenameQuery")), &QAction::triggered, this, [this] { startRename(pgQueries); });
    addAction(QStringLiteral("actReportOpen"), report, QStringLiteral("&Open..."), QStringLiteral("Open report"), 66,
              &TfrmDB::OpenReport);
    addAction(QStringLiteral("actReportDesign"), report, QStringLiteral("&Design..."), QStringLiteral("Design report"), 68,
              &TfrmDB::DesignReport);
    addAction(QStringLiteral("actReportNew"), report, QStringLiteral("&New..."), QStringLiteral("Create new report"), 65,
              &TfrmDB::NewReport);
    addAction(QStringLiteral("actReportDelete"), report, QStringLiteral("D&elete..."), QStringLiteral("Delete report"), 67,
              &TfrmDB::DeleteReport);
    addAction(QStringLiteral("actReportRename"), report, QStringLiteral("&Rename"), QStringLiteral("Rename report"), -1, nullptr);
    connect(action(QStringLiteral("actReportRename")), &QAction::triggered, this, [this] { startRename(pgReports); });
    addAction(QStringLiteral("actSQLView"), file, QStringLiteral("&SQL"), QStringLiteral("Open SQL window"), 24,
              &TfrmDB::actSQLViewExecute);
    addAction(QStringLiteral("actNew"), file, QStringLiteral("&New"), QString(), -1, &TfrmDB::actNewExecute);
    addAction(QStringLiteral("actClose"), file, QStringLiteral("&Close"), QStringLiteral("Close"), 44, nullptr);
    // Closing goes through CloseChildWindow instead of close() on this widget.
    connect(action(QStringLiteral("actClose")), &QAction::triggered, this, [this] { CloseChildWindow(*this); });
    addAction(QStringLiteral("actNewConnection"), file, QStringLiteral("N&ew Connection"),
              QStringLiteral("Create new connection"), 5, nullptr);
    connect(action(QStringLiteral("actNewConnection")), &QAction::triggered, this, [this] { m_host->NewConnection(); });
    addAction(QStringLiteral("actExit"), file, QStringLiteral("E&xit"), QStringLiteral("Exit Quarim"), 57, nullptr);
    connect(action(QStringLiteral("actExit")), &QAction::triggered, this, [this] { m_host->ExitProgram(); });
}

void TfrmDB::buildPages()
{
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->setDocumentMode(true);
    // These arrays run in parallel and are indexed by page number 0 to 2. runOpen(Page(page)) and
    // m_lists[pgTables] rely on that number being the Page value.
    const char* const names[] = {"lvTables", "lvQueries", "lvReports"};
    const char* const tabNames[] = {"tabTables", "tabQueries", "tabReports"};
    const char* const captions[] = {"&Tables", "&Queries", "&Reports"};
    const int pictures[] = {dbconsole::kPicTable, dbconsole::kPicQueries, dbconsole::kPicReport};
    const char* const panels[] = {"panTableBtns", "panQueryBtns", "panReportBtns"};
    const std::vector<std::vector<const char*>> buttons
        = {{"actOpenTable", "actDesignTable", "actNewTable", "actDeleteTable", "actSQLView"},
           {"actOpenQuery", "actDesignQuery", "actNewQuery", "actDeleteQuery"},
           {"actReportOpen", "actReportDesign", "actReportNew", "actReportDelete"}};
    // In a popup entry list, "-" adds a separator, "View" adds a submenu holding the List and
    // Detail actions, and any other entry is an action name.
    const std::vector<std::vector<const char*>> popups
        = {{"actOpenTable", "actDesignTable", "actNewTable", "actTableRename", "actImportTable", "-", "actClearTable",
            "actDeleteTable", "-", "actTableRefresh", "View", "-", "actPropertiesTable"},
           {"actOpenQuery", "actDesignQuery", "actNewQuery", "actRenameQuery", "-", "actDeleteQuery"},
           {"actReportOpen", "actReportDesign", "actReportNew", "actReportRename", "-", "actReportDelete"}};
    const char* const popupNames[] = {"PopupTables", "PopupQueries", "PopupReports"};
    const std::array<void (TfrmDB::*)(QTreeWidgetItem*, const QString&), 3> edited
        = {&TfrmDB::lvTablesEdited, &TfrmDB::lvQueriesEdited, &TfrmDB::lvReportsEdited};

    for (int page = 0; page < 3; ++page) {
        auto* tab = new QWidget(m_pages);
        tab->setObjectName(QString::fromLatin1(tabNames[page]));
        auto* list = new QTreeWidget(tab);
        list->setObjectName(QString::fromLatin1(names[page]));
        list->setRootIsDecorated(false);
        list->setSortingEnabled(true);
        list->sortByColumn(0, Qt::AscendingOrder);
        // Editing never starts from user gestures. Double-click opens the object instead, and only
        // startRename can put an item into edit mode.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        // The tables list allows several items to be selected at once; the query and report lists
        // allow one.
        list->setSelectionMode(page == pgTables ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
        // Each page's delegate is bound to that page's Edited handler from the edited array.
        list->setItemDelegate(
            new CaptionEditDelegate(list, [this, handler = edited[size_t(page)]](QTreeWidgetItem* item, const QString& text) {
                (this->*handler)(item, text);
            }));
        list->installEventFilter(this);
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this, page] { runOpen(Page(page)); });
        m_lists[size_t(page)] = list;

        auto* panel = new QWidget(tab);
        panel->setObjectName(QString::fromLatin1(panels[page]));
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(2, 2, 2, 2);
        // With setDefaultAction, each button takes its text, icon and triggering from the action.
        for (const char* name : buttons[size_t(page)]) {
            auto* button = new QToolButton(panel);
            button->setAutoRaise(true);
            button->setFixedWidth(kButtonWidth);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setDefaultAction(action(QString::fromLatin1(name)));
            row->addWidget(button);
        }
        row->addStretch(1);
        m_panels[size_t(page)] = panel;

        // The list is the popup's parent, so the popup is freed along with the list.
        auto* popup = new QMenu(list);
        popup->setObjectName(QString::fromLatin1(popupNames[page]));
        for (const char* name : popups[size_t(page)]) {
            const QString entry = QString::fromLatin1(name);
            if (entry == QLatin1String("-")) {
                popup->addSeparator();
            } else if (entry == QLatin1String("View")) {
                QMenu* view = popup->addMenu(QStringLiteral("View"));
                view->addAction(action(QStringLiteral("actViewList")));
                view->addAction(action(QStringLiteral("actViewDetail")));
            } else {
                popup->addAction(action(entry));
            }
        }
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [list, popup](const QPoint& at) { popup->popup(list->viewport()->mapToGlobal(at)); });

        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(list, 1);
        layout->addWidget(panel);
        m_pages->addTab(tab, picture(pictures[page]), QString::fromLatin1(captions[page]));
    }

    QTreeWidget* tables = lvTables();
    tables->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Row Fmt"), QStringLiteral("Rows"),
                             QStringLiteral("Index Len"), QStringLiteral("Auto Inc"), QStringLiteral("Create Time"),
                             QStringLiteral("Update Time"), QStringLiteral("Comment")});
    // The -1 for Rows leaves that column at its default width.
    const int widths[] = {120, 60, 60, -1, 60, 55, 90, 90, 90};
    for (int c = 0; c < 9; ++c)
        if (widths[c] > 0)
            tables->setColumnWidth(c, widths[c]);
    // Every list starts with its header hidden, and the tables list starts in List view, with only
    // the Name column shown.
    for (QTreeWidget* list : m_lists)
        list->setHeaderHidden(true);
    for (int c = 1; c < 9; ++c)
        tables->setColumnHidden(c, true);
    // List view hides the header and columns 1 to 8. Detail view shows them all again.
    connect(action(QStringLiteral("actViewList")), &QAction::triggered, this, [tables] {
        tables->setHeaderHidden(true);
        for (int c = 1; c < 9; ++c)
            tables->setColumnHidden(c, true);
    });
    connect(action(QStringLiteral("actViewDetail")), &QAction::triggered, this, [tables] {
        tables->setHeaderHidden(false);
        for (int c = 1; c < 9; ++c)
            tables->setColumnHidden(c, false);
    });

    // Switching tabs updates which button panel is enabled.
    connect(m_pages, &QTabWidget::currentChanged, this, &TfrmDB::PageControlChange);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
}

void TfrmDB::buildMenus()
{
    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    m_fileMenu->addAction(action(QStringLiteral("actNew")));
    m_fileMenu->addAction(action(QStringLiteral("actClose")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(action(QStringLiteral("actNewConnection")));
    m_fileMenu->addSeparator();
    m_fileMenu->addAction(action(QStringLiteral("actExit")));

    m_toolsMenu = new QMenu(QStringLiteral("Too&ls"), this);
    m_toolsMenu->setObjectName(QStringLiteral("Tools1"));
    using dbconsole::Maintenance;
    // Each tool item calls RunMaintenance with its command and tag and is registered in
    // m_toolItems by object name. For Check, tags 0 to 4 pick Normal, Quick, Fast, Changed and
    // Extended. For Repair, 1 picks Quick and 2 picks Extended.
    const auto item
        = [this](QMenu* menu, const char* name, const QString& caption, int pictureIndex, Maintenance command, int tag) {
              QAction* act = menu->addAction(caption);
              act->setObjectName(QString::fromLatin1(name));
              if (pictureIndex >= 0)
                  act->setIcon(picture(pictureIndex));
              connect(act, &QAction::triggered, this, [this, command, tag] { RunMaintenance(command, tag); });
              m_toolItems[act->objectName()] = act;
              return act;
          };
    // The submenu's menuAction gets the same object name as the submenu, so m_toolItems holds an
    // entry for the submenu as well as for the plain items.
    const auto submenu = [this](const char* name, const QString& caption, int pictureIndex) {
        QMenu* menu = m_toolsMenu->addMenu(picture(pictureIndex), caption);
        menu->setObjectName(QString::fromLatin1(name));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        m_toolItems[menu->objectName()] = menu->menuAction();
        return menu;
    };
    item(m_toolsMenu, "mnuOptimizeTables", QStringLiteral("Optimize Table(s)"), 97, Maintenance::Optimize, 0);
    QMenu* check = submenu("mnuCheckTables", QStringLiteral("Check Table(s)"), 98);
    item(check, "mnuCheckNormal", QStringLiteral("Normal"), -1, Maintenance::Check, 0);
    item(check, "mnuCheckQuick", QStringLiteral("Quick"), -1, Maintenance::Check, 1);
    item(check, "mnuCheckFast", QStringLiteral("Fast"), -1, Maintenance::Check, 2);
    item(check, "mnuCheckChanged", QStringLiteral("Changed"), -1, Maintenance::Check, 3);
    item(check, "mnuCheckExtended", QStringLiteral("Extended"), -1, Maintenance::Check, 4);
    item(m_toolsMenu, "mnuAnalyzeTables", QStringLiteral("Analyze Table(s)"), 100, Maintenance::Analyze, 0);
    QMenu* repair = submenu("mnuRepairTables", QStringLiteral("Repair Table(s)"), 99);
    item(repair, "RepairTables1", QStringLiteral("Quick"), -1, Maintenance::Repair, 1);
    item(repair, "RepairTables2", QStringLiteral("Extended"), -1, Maintenance::Repair, 2);
    m_toolsMenu->addSeparator();
    m_toolsMenu->addAction(action(QStringLiteral("actImportTable")));
    // Tools1Click runs each time the Tools menu is about to open.
    connect(m_toolsMenu, &QMenu::aboutToShow, this, &TfrmDB::Tools1Click);
}

std::vector<std::pair<int, QMenu*>> TfrmDB::MergedMenus() const
{
    // File is handed over with key 0 and Tools with key 5.
    return {{0, m_fileMenu}, {5, m_toolsMenu}};
}

// Without a database the window does nothing. The saved placement is read from a section named by
// the connection name (empty when there is no AdmServer) and the database name. It is applied to
// the parent frame when there is one, otherwise to this widget. An inactive database is activated
// before its tables, queries and reports are loaded, each load followed by filling its list.
void TfrmDB::SetupWindow()
{
    if (!m_database)
        return;
    const QString connection = m_database->AdmServer() ? m_database->AdmServer()->ConnectionName : QString();
    m_section = dbconsole::PlacementSection(connection, m_database->Name);
    if (const auto text = m_store.readString(m_section, dbconsole::kPlacement))
        if (const auto rect = dbconsole::PlacementRect(*text))
            (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->setGeometry(*rect);
    if (!m_database->Active())
        m_database->SetActive(true);
    setWindowTitle(dbconsole::Caption(connection, m_database->Name));
    m_database->LoadTables();
    FillTables();
    m_database->LoadQueries();
    FillQueries();
    m_database->LoadReports();
    FillReports();
    m_pages->setCurrentIndex(pgTables);
    // setCurrentIndex emits currentChanged only when the index actually changes, and the tab
    // widget is already on index 0 after its tabs are added, so the panels are updated by an
    // explicit call.
    PageControlChange();
    // When the interface option is set, the window starts in Detail view by triggering that
    // action, which runs its slot.
    if (m_settings.InterfaceOptions.test(ioShowTableProps))
        action(QStringLiteral("actViewDetail"))->trigger();
    lvTables()->setFocus();
}

// Column 0 holds the name. With details, TableDetails fills columns 1 onward in the header order
// set in buildPages. Columns 3 to 7 (Rows, Index Len, Auto Inc, Create Time, Update Time) are
// right-aligned.
void TfrmDB::setTableItem(QTreeWidgetItem* item, TAdmTable* table, bool details)
{
    item->setText(0, table->Name);
    setObject(item, table);
    setPicture(item, dbconsole::kPicTable);
    if (!details)
        return;
    const QStringList values = dbconsole::TableDetails(*table);
    for (int c = 0; c < values.size(); ++c)
        item->setText(c + 1, values[c]);
    for (int c : {3, 4, 5, 6, 7})
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

void TfrmDB::FillTables()
{
    QTreeWidget* list = lvTables();
    // Repainting is switched off while the list is cleared and refilled, then switched back on.
    list->setUpdatesEnabled(false);
    list->clear();
    for (int i = 0; i < m_database->Tables.Count(); ++i)
        setTableItem(new QTreeWidgetItem(list), m_database->Tables.GetItem(i), true);
    list->setUpdatesEnabled(true);
    // Sorting is on, so topLevelItem(0) is the first item in name order, not the first table
    // loaded.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

void TfrmDB::FillQueries()
{
    QTreeWidget* list = lvQueries();
    // Unlike FillTables, this does not clear the list first; it appends to whatever items are
    // already there.
    for (int i = 0; i < m_database->Queries.Count(); ++i) {
        TAdmQuery* query = m_database->Queries.GetItem(i);
        auto* item = new QTreeWidgetItem(list, {query->Name});
        setObject(item, query);
        setPicture(item, dbconsole::QueryPicture(query->QueryType, true));
    }
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

void TfrmDB::FillReports()
{
    QTreeWidget* list = lvReports();
    for (int i = 0; i < m_database->Reports.Count(); ++i) {
        TAdmReport* report = m_database->Reports.GetItem(i);
        auto* item = new QTreeWidgetItem(list, {report->Name});
        setObject(item, report);
        setPicture(item, dbconsole::kPicReport);
    }
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
}

bool TfrmDB::AddTableItem(TAdmTable* table)
{
    // A newly added table shows only its name, because its details are not filled in.
    setTableItem(new QTreeWidgetItem(lvTables()), table, false);
    // This always returns true.
    return true;
}

bool TfrmDB::AddQueryItem(TAdmQuery* query)
{
    auto* item = new QTreeWidgetItem(lvQueries(), {query->Name});
    setObject(item, query);
    setPicture(item, dbconsole::QueryPicture(query->QueryType, false));
    return true;
}

bool TfrmDB::AddReportItem(TAdmReport* report)
{
    auto* item = new QTreeWidgetItem(lvReports(), {report->Name});
    setObject(item, report);
    setPicture(item, dbconsole::kPicReport);
    return true;
}

// Only the active page's panel and its buttons are enabled. For example, on the Queries tab (index
// 1), the table and report buttons are all disabled.
void TfrmDB::PageControlChange()
{
    const int active = m_pages->currentIndex();
    for (int page = 0; page < 3; ++page) {
        QWidget* panel = m_panels[size_t(page)];
        panel->setEnabled(page == active);
        for (QToolButton* button : panel->findChildren<QToolButton*>())
            button->setEnabled(page == active);
    }
}

// Items are scanned in their current sort order, and the first selected one is returned. In the
// multi-select tables list, any other selected items are ignored. Returns nullptr when nothing is
// selected.
QTreeWidgetItem* TfrmDB::selectedItem(Page page) const
{
    QTreeWidget* list = m_lists[size_t(page)];
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            return list->topLevelItem(i);
    return nullptr;
}

TAdmTable* TfrmDB::selectedTable() const
{
    return objectOf<TAdmTable>(selectedItem(pgTables));
}

TAdmQuery* TfrmDB::selectedQuery() const
{
    return objectOf<TAdmQuery>(selectedItem(pgQueries));
}

TAdmReport* TfrmDB::selectedReport() const
{
    return objectOf<TAdmReport>(selectedItem(pgReports));
}

// Column 0 text is compared exactly and case-sensitively. The result is the row in the current
// sort order, the first match when captions repeat, or -1 when there is no match.
int TfrmDB::FindItemByCaption(const QTreeWidget* list, const QString& text)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == text)
            return i;
    return -1;
}

} // namespace quarim
