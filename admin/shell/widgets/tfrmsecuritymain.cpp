/*
 * A user-privileges window over TSecurityEditor, with a tree of security nodes, a stack of
 * privilege panels, a Grants tab and, when the server has a host table, a Host Privileges tab.
 * Toolbar, menu and button clicks all reach RunAction by action name. Edits go through runAction,
 * which asks the editor for the panel to show and refreshes the grants list. The editor calls back
 * through OnTreeChanged to rebuild the tree, and m_rebuilding keeps the tree's own signals from
 * acting while items are replaced or expanded by code. The check boxes are read-only and display
 * data; a click becomes a SetPrivilege call on the editor.
 */
#include "admin/shell/widgets/tfrmsecuritymain.h"

#include "admin/shell/handleexceptions.h"
#include "admin/shell/widgets/images.h"
#include "admin/shell/widgets/tfrmuserdetails.h"
#include "admin/shell/widgets/tvxdbcheckbox.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/widgets/onelinecombobox.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quarim {

namespace {

// Item data role that holds the item's TSecNode pointer as a quintptr, written in addItem and read
// back by nodeOf.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kMinimumWidth = 474;
constexpr int kMinimumHeight = 396;
// Boxes fill the group's grid row by row; for example the fifth box (index 4) lands in row 2,
// column 0.
constexpr int kBoxColumns = 2;

// Read-only explanations shown in the memo at the foot of each panel, one per grant level.
const char* const kGlobalNote = "Global privileges are global to the MySQL server.  If a user has a global privilege "
                                "he/she would have that privilege throughout the server on all the databases, tables, etc.";
const char* const kDBNote = "Database privileges apply only to a specific database on the MySQL server.  The privileges "
                            "you specify here will only apply for the user/host combination on the selected database.";
const char* const kTableNote
    = "Table privileges apply only to a specific table of a database on the MySQL server.  The privileges you specify "
      "here will only apply for the user/host/database combination on the selected table.";
const char* const kColumnNote
    = "Column privileges apply only to a specific column of a table in a database on the MySQL server.  The privileges "
      "you specify here will only apply for the user/host/database/table combination on the selected column.";
// Names the button as it shows (a lock, its tip) and the menu item: the button has no caption.
const char* const kNoPrivNote
    = "No privileges are currently set for the selected option.  Click on the lock button \"Set Current Privileges\" "
      "(or File, Set Privileges) to grant all privileges on the selected item; then take away those "
      "it should not have.";

// name becomes the action's object name and its key in m_actions; hint serves as both tool tip and
// status tip.
struct SecurityActionText {
    const char* name;
    const char* caption;
    const char* hint;
};

// Each entry becomes one QAction in createActions. RunAction and the toolbar and menu lists find
// actions by these names, so a name changed here must change there too.
constexpr SecurityActionText kActions[] = {
    {"actNewUser", "&New User", "Add New User"},
    {"actDeleteUser", "&Delete User", "Delete User"},
    {"actEditUser", "&Edit User", "Edit User"},
    {"actSetPriv", "Set Privileges", "Set Current Privileges"},
    {"actClearPriv", "Clear Privileges", "Clear Current Privileges"},
    {"actFlushPrivileges", "Flush &Privileges", "Flush MySQL Server Privileges"},
    {"actFlushHosts", "Flush &Hosts", "Flush MySQL Server Host Cache"},
    {"actFlushLogs", "Flush &Logs", "Flush MySQL Log Files"},
    {"actFlushStatus", "Flush &Status", "Flush MySQL Server Status"},
    {"actFlushTables", "Flush &Tables", "Flush MySQL Server Tables"},
    {"actClose", "&Close", ""},
    {"actExit", "E&xit", ""},
    {"actGrantAll", "&Grant All", ""},
    {"actRevokeAll", "&Revoke All", ""},
};

// Designed host grid widths in pixels. LoadSecurity widens any column whose title needs more room.
constexpr int kHostKeyWidth = 80;
constexpr int kHostPrivWidth = 40;
constexpr int kHostReferencesWidth = 60;

// The host grid shows its key columns and the database-level privileges, titled
// by their captions.
class HostGridModel : public mysqlaccess::DataSetTableModel {
public:
    using DataSetTableModel::DataSetTableModel;
    // Only the horizontal display role is rewritten. A field that names a database-level privilege
    // shows that privilege's caption; any other field is upper-cased, so "Host" shows as "HOST".
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        const QVariant name = DataSetTableModel::headerData(section, orientation, Qt::DisplayRole);
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return DataSetTableModel::headerData(section, orientation, role);
        const QString field = name.toString();
        if (const TPrivilege* p = FindPrivilege(TGrantLevel::Database, field))
            return p->caption;
        return field.toUpper();
    }
};

// The DB column's editor offers the server's databases; any other name may be typed.
class HostDbPickDelegate : public mysqlaccess::OneLineDelegate {
public:
    // names is called each time an editor opens, so the list follows the server's current
    // databases.
    HostDbPickDelegate(QObject* parent, std::function<QStringList()> names)
        : mysqlaccess::OneLineDelegate(parent)
        , m_names(std::move(names))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* combo = new mysqlaccess::OneLineComboBox(parent);
        combo->setObjectName(QStringLiteral("cmbHostDb"));
        // Editable, so a database name that is not in the list can still be typed.
        combo->setEditable(true);
        combo->addItems(m_names());
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        // currentText covers both a picked item and typed text.
        model->setData(index, static_cast<QComboBox*>(editor)->currentText());
    }

private:
    std::function<QStringList()> m_names;
};

// Recovers the pointer stored by addItem; a null item gives null. The pointer is only as valid as
// the editor's node, and rebuildTree replaces every item.
TSecNode* nodeOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<TSecNode*>(reinterpret_cast<void*>(item->data(0, kNodeRole).value<quintptr>())) : nullptr;
}

} // namespace

// The editor is built on the server's services before its AdmServer is set, so AdmServer is
// assigned first thing in the body, before Caption() is read.
TfrmSecurityMain::TfrmSecurityMain(platform::UiService& ui, mysqlaccess::TAdmServer& connection, QWidget* parent)
    : QWidget(parent)
    , m_ui(ui)
    , m_editor(connection.Server().services())
    , m_pages(new QTabWidget(this))
    , m_tree(new QTreeWidget(this))
    , m_panels(new QStackedWidget(this))
    , m_grants(new QListWidget(this))
    , m_toolBar(new QToolBar(this))
    , m_fileMenu(new QMenu(QStringLiteral("&File"), this))
    , m_flushMenu(new QMenu(QStringLiteral("Fl&ush"), this))
    , m_treeMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("frmSecurityMain"));
    // The window deletes itself when closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    m_editor.AdmServer = &connection;
    // The editor asks for user details through this dialog.
    m_editor.OnUserDetails = [this](TUserDetails& details) { return TfrmUserDetails::Ask(this, details); };
    m_editor.OnTreeChanged = [this] { rebuildTree(); };
    setWindowTitle(m_editor.Caption());
    mysqlaccess::showOnOneLine(m_tree);
    mysqlaccess::showOnOneLine(m_grants);

    createActions();
    m_tree->setObjectName(QStringLiteral("tvSec"));
    m_tree->setHeaderHidden(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // currentItemChanged also fires while rebuildTree clears and refills the tree; the guard keeps
    // those changes from calling Select.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_rebuilding)
            tvSecClick();
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { tvSecDblClick(); });
    // Expanding a node whose children are not yet listed loads them the same way a double-click
    // does. It becomes current first because tvSecDblClick works on the current item.
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        TSecNode* node = nodeOf(item);
        if (!m_rebuilding && node && !node->listed) {
            m_tree->setCurrentItem(item);
            tvSecDblClick();
        }
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = m_tree->itemAt(at))
            m_tree->setCurrentItem(item); // right click selects
        m_treeMenu->popup(m_tree->viewport()->mapToGlobal(at));
    });

    auto& ed = m_editor;
    // Each createPanel must come before its addBoxes, which finds the group through
    // m_panelWidgets. Global and database boxes each write their own column; table and column
    // boxes all write one set column.
    createPanel(TSecPanel::Global, QStringLiteral("Global Privileges"), QLatin1String(kGlobalNote));
    addBoxes(TSecPanel::Global, TGrantLevel::Global, QString(), &ed.dsUserPriv());
    createPanel(TSecPanel::Database, QStringLiteral("Database Specific Privileges"), QLatin1String(kDBNote));
    addBoxes(TSecPanel::Database, TGrantLevel::Database, QString(), &ed.dsDBPriv());
    createPanel(TSecPanel::Table, QStringLiteral("Table Specific Privileges"), QLatin1String(kTableNote));
    addBoxes(TSecPanel::Table, TGrantLevel::Table, QStringLiteral("Table_priv"), &ed.dsTablePriv());
    createPanel(TSecPanel::Column, QStringLiteral("Column Specific Privileges"), QLatin1String(kColumnNote));
    addBoxes(TSecPanel::Column, TGrantLevel::Column, QStringLiteral("Column_priv"), &ed.dsColumnPriv());
    // The None panel has no title, so it gets no group, buttons or label, only the note.
    createPanel(TSecPanel::None, QString(), QLatin1String(kNoPrivNote));

    auto* splitter = new QSplitter(this);
    splitter->addWidget(m_tree);
    splitter->addWidget(m_panels);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->addTab(splitter, QStringLiteral("User Privileges"));
    m_grants->setObjectName(QStringLiteral("grdGrants"));
    m_grants->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pages->addTab(m_grants, QStringLiteral("Grants"));
    connect(m_pages, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    // Empty names stand for separators; *name is false only for them.
    for (const char* name : {"actNewUser", "actDeleteUser", "actEditUser", "", "actSetPriv", "actClearPriv", "",
                             "actFlushPrivileges", "actFlushHosts", "actFlushLogs", "actFlushStatus", "actFlushTables"}) {
        if (*name)
            m_toolBar->addAction(action(QLatin1String(name)));
        else
            m_toolBar->addSeparator();
    }
    for (const char* name :
         {"actNewUser", "actDeleteUser", "actEditUser", "", "actSetPriv", "actClearPriv", "", "actClose", "", "actExit"}) {
        if (*name)
            m_fileMenu->addAction(action(QLatin1String(name)));
        else
            m_fileMenu->addSeparator();
    }
    for (const char* name : {"actFlushHosts", "actFlushLogs", "actFlushPrivileges", "actFlushStatus", "actFlushTables"})
        m_flushMenu->addAction(action(QLatin1String(name)));
    for (const char* name : {"actNewUser", "actDeleteUser", "actEditUser"})
        m_treeMenu->addAction(action(QLatin1String(name)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_toolBar);
    layout->addWidget(m_pages);
    // The no-privilege panel shows until a node is selected or LoadSecurity chooses another panel.
    showPanel(TSecPanel::None);
}

TfrmSecurityMain::~TfrmSecurityMain()
{
    // Cleared first, so the editor can no longer call rebuildTree once this window is being
    // destroyed.
    m_editor.OnTreeChanged = nullptr;
}

void TfrmSecurityMain::createActions()
{
    for (const SecurityActionText& text : kActions) {
        // The name is copied into the lambda, so each action dispatches its own name through
        // RunAction.
        auto* a = new QAction(QLatin1String(text.caption), this);
        a->setObjectName(QLatin1String(text.name));
        a->setToolTip(QLatin1String(text.hint));
        a->setStatusTip(QLatin1String(text.hint));
        m_actions[a->objectName()] = a;
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { RunAction(name); });
    }
}

// Returns null for a name that is not in kActions.
QAction* TfrmSecurityMain::action(const QString& name) const
{
    auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

// Returns false only for an unknown name. The editing actions go through runAction. Flushes skip
// the panel refresh; only a privileges flush refills the grants list.
bool TfrmSecurityMain::RunAction(const QString& name)
{
    TSecurityEditor& ed = m_editor;
    if (name == QLatin1String("actNewUser"))
        runAction([&ed] { ed.NewUser(); });
    else if (name == QLatin1String("actDeleteUser"))
        runAction([&ed] { ed.DeleteUser(); });
    else if (name == QLatin1String("actEditUser"))
        runAction([&ed] { ed.EditUser(); });
    else if (name == QLatin1String("actSetPriv"))
        runAction([&ed] { ed.SetPriv(); });
    else if (name == QLatin1String("actClearPriv"))
        runAction([&ed] { ed.ClearPriv(); });
    else if (name == QLatin1String("actGrantAll"))
        runAction([&ed] { ed.GrantAll(); });
    else if (name == QLatin1String("actRevokeAll"))
        runAction([&ed] { ed.RevokeAll(); });
    else if (name.startsWith(QLatin1String("actFlush"))) {
        m_editor.Flush(name);
        if (name == QLatin1String("actFlushPrivileges"))
            PageControlChange();
    } else if (name == QLatin1String("actClose"))
        CloseChildWindow(*this);
    else if (name == QLatin1String("actExit")) {
        // The program window closes this one: only after this menu's handler returned.
        QWidget* program = window();
        // A zero-delay timer queues the close on the program window, so it runs after this handler
        // has returned.
        QTimer::singleShot(0, program, [program] { program->close(); });
    } else
        return false;
    return true;
}

// run changes the editor's state. The panel is then chosen again from Panel(), and the grants list
// is refilled when a tab other than the first is showing.
void TfrmSecurityMain::runAction(const std::function<void()>& run)
{
    run();
    showPanel(m_editor.Panel());
    if (m_pages->currentIndex() != 0)
        PageControlChange();
}

std::vector<std::pair<int, QMenu*>> TfrmSecurityMain::MergedMenus() const
{
    // Each pair gives a menu with its index: File at 0, Flush at 1.
    return {{0, m_fileMenu}, {1, m_flushMenu}};
}

QWidget* TfrmSecurityMain::createPanel(TSecPanel panel, const QString& title, const QString& note)
{
    // Indexed by the TSecPanel value cast to int, so this order must follow the enum: Global,
    // Database, Table, Column, None.
    static const char* const kNames[] = {"panGlobalPriv", "panDBPriv", "panTablePriv", "panColumnPriv", "panNoPriv"};
    auto* page = new QWidget(m_panels);
    page->setObjectName(QLatin1String(kNames[static_cast<int>(panel)]));
    auto* layout = new QVBoxLayout(page);
    if (!title.isEmpty()) {
        auto* group = new QGroupBox(title, page);
        group->setObjectName(page->objectName() + QStringLiteral("Group"));
        // The grid starts empty; addBoxes fills it and finds it again through group->layout().
        new QGridLayout(group);
        layout->addWidget(group);
        auto* buttons = new QHBoxLayout;
        auto* grant = new QPushButton(QStringLiteral("&Grant All"), page);
        auto* revoke = new QPushButton(QStringLiteral("&Revoke All"), page);
        grant->setObjectName(QStringLiteral("btnGrantAll"));
        revoke->setObjectName(QStringLiteral("btnRevokeAll"));
        connect(grant, &QPushButton::clicked, this, [this] { RunAction(QStringLiteral("actGrantAll")); });
        connect(revoke, &QPushButton::clicked, this, [this] { RunAction(QStringLiteral("actRevokeAll")); });
        buttons->addWidget(grant);
        buttons->addWidget(revoke);
        buttons->addStretch();
        layout->addLayout(buttons);
        // What the server holds beyond the boxes: a box left clear is no proof. Below
        // the buttons, so that its coming and going never moves them under the pointer.
        auto* also = new QLabel(page);
        also->setObjectName(QStringLiteral("lblOtherPrivileges"));
        also->setWordWrap(true);
        also->hide();
        layout->addWidget(also);
    }
    // Every panel ends with its read-only note, whether or not it has a title.
    auto* memo = new QPlainTextEdit(note, page);
    memo->setReadOnly(true);
    layout->addWidget(memo);
    m_panels->addWidget(page);
    m_panelWidgets[panel] = page;
    return page;
}

// With an empty setColumn, each privilege box writes its own column, "Y" when checked and "N" when
// clear. With a set column such as Table_priv, every box writes that one field and both of its
// values are the privilege's column name.
void TfrmSecurityMain::addBoxes(TSecPanel panel, TGrantLevel level, const QString& setColumn, mysqlaccess::TDataSource* source)
{
    auto* group = m_panelWidgets[panel]->findChild<QGroupBox*>();
    auto* grid = static_cast<QGridLayout*>(group->layout());
    // tableColumnSet: a "Col. …" box of the table panel, writing the table row's Column_priv.
    auto add = [&](const TPrivilege& p, const QString& caption, const QString& field, const QString& value, bool tableColumnSet) {
        auto* box = new TVXDBCheckBox(m_ui, group);
        box->setText(caption);
        // Object name from the caption with spaces and dots removed; for example "Col. Select"
        // gives "chkColSelect".
        box->setObjectName(QStringLiteral("chk") + caption.simplified().remove(QLatin1Char(' ')).remove(QLatin1Char('.')));
        box->SetDataField(field);
        box->SetValueChecked(value);
        box->SetValueUnchecked(level == TGrantLevel::Global || level == TGrantLevel::Database ? QStringLiteral("N") : value);
        // The server keeps the grant tables: a click becomes a statement.
        box->SetReadOnly(true);
        box->SetDataSource(source);
        // count is taken before the box is added, so boxes number 0, 1, 2… in grid order.
        const int index = grid->count();
        grid->addWidget(box, index / kBoxColumns, index % kBoxColumns);
        m_boxes[level].emplace_back(box, caption);
        const QString otherSet = tableColumnSet ? field : QString();
        // otherSet is passed only for the "Col." boxes, so boxClicked can tell the editor to write
        // Column_priv rather than the panel's own set.
        connect(box, &QCheckBox::clicked, this, [this, box, column = p.column, otherSet] { boxClicked(box, column, otherSet); });
    };
    for (const TPrivilege& p : LevelPrivileges(level)) {
        if (setColumn.isEmpty())
            add(p, p.caption, p.column, QStringLiteral("Y"), false);
        else
            add(p, p.caption, setColumn, p.column, false);
    }
    // The table panel also gets one "Col." box per column privilege. They come after the table
    // boxes in the same grid and in the same m_boxes[Table] list.
    if (level == TGrantLevel::Table)
        for (const TPrivilege& p : ColumnPrivileges())
            add(p, QStringLiteral("Col. ") + p.caption, QStringLiteral("Column_priv"), p.column, true);
}

// Finds the first box at that level with this caption; returns null when the level has none or no
// caption matches.
TVXDBCheckBox* TfrmSecurityMain::PrivBox(TGrantLevel level, const QString& caption) const
{
    auto at = m_boxes.find(level);
    if (at == m_boxes.end())
        return nullptr;
    for (const auto& [box, text] : at->second)
        if (text == caption)
            return box;
    return nullptr;
}

void TfrmSecurityMain::boxClicked(TVXDBCheckBox* box, const QString& columnOrMember, const QString& setColumn)
{
    // The box is read-only, so its state still shows what the data holds. A click on a checked box
    // therefore revokes, and a click on a clear box grants.
    const bool granted = box->State() != TSetBoxState::Checked;
    runAction([this, columnOrMember, granted, setColumn] { m_editor.SetPrivilege(columnOrMember, granted, setColumn); });
}

// A box is enabled only if its DataField names a global privilege and the editor reports that
// column. A field that is not found disables the box.
void TfrmSecurityMain::BindGlobalPrivBoxes()
{
    for (const auto& [box, caption] : m_boxes[TGrantLevel::Global]) {
        const TPrivilege* p = FindPrivilege(TGrantLevel::Global, box->DataField());
        box->setEnabled(p && m_editor.HasPrivilegeColumn(TGrantLevel::Global, *p));
    }
}

// Same as the global binding, for the database-level boxes. It runs again after each tree rebuild
// or expansion.
void TfrmSecurityMain::BindDBPrivBoxes()
{
    for (const auto& [box, caption] : m_boxes[TGrantLevel::Database]) {
        const TPrivilege* p = FindPrivilege(TGrantLevel::Database, box->DataField());
        box->setEnabled(p && m_editor.HasPrivilegeColumn(TGrantLevel::Database, *p));
    }
}

// Returns false, with only the title updated, when the editor cannot load. The host page is built
// once, the first time the editor reports a host table; later loads reuse it.
bool TfrmSecurityMain::LoadSecurity()
{
    setWindowTitle(m_editor.Caption());
    if (!m_editor.LoadSecurity())
        return false;
    BindGlobalPrivBoxes();
    if (m_editor.HasHostTable() && !m_hostPage)
        createHostPage();
    if (m_hostGrid) {
        // Only the key and the database-level privileges are shown.
        auto* model = m_hostGrid->model();
        // Model column N is matched with field N of tblHostPriv. Host and Db count as key columns,
        // and every non-key field that is not a database privilege is hidden. For example, Host
        // stays at least 80 wide, Select_priv at least 40 and References_priv at least 60.
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString field = m_editor.tblHostPriv().Fields(column)->FieldName();
            const TPrivilege* p = FindPrivilege(TGrantLevel::Database, field);
            const bool key = field.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0
                || field.compare(QLatin1String("Db"), Qt::CaseInsensitive) == 0;
            m_hostGrid->setColumnHidden(column, !key && !p);
            const int designed = key                                 ? kHostKeyWidth
                : p && p->column == QLatin1String("References_priv") ? kHostReferencesWidth
                                                                     : kHostPrivWidth;
            // No narrower than the column's title.
            m_hostGrid->setColumnWidth(column, qMax(designed, m_hostGrid->horizontalHeader()->sectionSizeHint(column)));
            // Only the Db column gets the picker delegate, and it takes its names from the editor
            // at the time of each edit.
            if (field.compare(QLatin1String("Db"), Qt::CaseInsensitive) == 0)
                m_hostGrid->setItemDelegateForColumn(
                    column, new HostDbPickDelegate(m_hostGrid, [this] { return m_editor.DatabaseNames(); }));
        }
    }
    showPanel(m_editor.Panel());
    return true;
}

void TfrmSecurityMain::createHostPage()
{
    m_hostPage = new QWidget(this);
    m_hostPage->setObjectName(QStringLiteral("tabHostPriv"));
    auto* navigator = new QToolBar(m_hostPage);
    navigator->setObjectName(QStringLiteral("navHost"));
    QAction* insert = navigator->addAction(QStringLiteral("Insert"));
    insert->setObjectName(QStringLiteral("nbInsert"));
    insert->setToolTip(QStringLiteral("Insert record"));
    QAction* remove = navigator->addAction(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("nbDelete"));
    remove->setToolTip(QStringLiteral("Delete record"));
    connect(insert, &QAction::triggered, this, [this] { HostInsertClick(); });
    connect(remove, &QAction::triggered, this, [this] { HostDeleteClick(); });

    m_hostGrid = new QTableView(m_hostPage);
    m_hostGrid->setObjectName(QStringLiteral("grdHost"));
    // Editable: cell edits write through to tblHostPriv, and any error the model reports appears
    // in a message box.
    auto* model = new HostGridModel(&m_editor.tblHostPriv(), m_hostGrid);
    model->SetEditable(true);
    model->OnError
        = [this](const QString& message) { m_ui.messageBox(QString(), message, platform::MsgIcon::Error, platform::MsgOk); };
    m_hostGrid->setModel(model);
    mysqlaccess::showOnOneLine(m_hostGrid);
    m_hostGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hostGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_hostGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_hostMenu = new QMenu(this);
    m_hostMenu->setObjectName(QStringLiteral("popHost"));
    QAction* grantAll = m_hostMenu->addAction(QStringLiteral("Grant All"));
    grantAll->setObjectName(QStringLiteral("mnuGrantAllHostPriv"));
    connect(grantAll, &QAction::triggered, this, [this] { mnuGrantAllHostPrivClick(); });
    QAction* revokeAll = m_hostMenu->addAction(QStringLiteral("Revoke All"));
    revokeAll->setObjectName(QStringLiteral("mnuRevokeAllHostPriv"));
    connect(revokeAll, &QAction::triggered, this, [this] { mnuRevokeAllHostPrivClick(); });
    connect(m_hostGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_hostMenu->popup(m_hostGrid->viewport()->mapToGlobal(at)); });

    auto* layout = new QVBoxLayout(m_hostPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(navigator);
    layout->addWidget(m_hostGrid);
    // Index 1 places the tab between User Privileges and Grants.
    m_pages->insertTab(1, m_hostPage, QStringLiteral("Host Privileges"));
}

// -1 when there is no host grid or no current cell, and the editor's host calls receive that value
// as it is.
int TfrmSecurityMain::hostRow() const
{
    return m_hostGrid && m_hostGrid->currentIndex().isValid() ? m_hostGrid->currentIndex().row() : -1;
}

void TfrmSecurityMain::mnuGrantAllHostPrivClick()
{
    m_editor.HostGrantAll(hostRow(), true);
}

void TfrmSecurityMain::mnuRevokeAllHostPrivClick()
{
    m_editor.HostGrantAll(hostRow(), false);
}

void TfrmSecurityMain::HostInsertClick()
{
    // Inserts a row with empty Host and Db. A false return leaves the grid as it was.
    if (!m_editor.HostInsert(QString(), QString()))
        return;
    // The new row is typed into where the server sorted it: the row with the empty key.
    auto* model = m_hostGrid->model();
    // Takes the first row whose first two columns are both empty and starts editing its first
    // cell.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().isEmpty() && model->index(row, 1).data().toString().isEmpty()) {
            m_hostGrid->setCurrentIndex(model->index(row, 0));
            m_hostGrid->edit(model->index(row, 0));
            break;
        }
}

void TfrmSecurityMain::HostDeleteClick()
{
    m_editor.HostDelete(hostRow());
}

// Records which nodes are expanded and which is selected, then rebuilds every item. Expansion
// carries over only for node objects the editor kept. m_rebuilding stays on so the tree's handlers
// ignore the changes, and the selection is restored only if its node still has an item.
void TfrmSecurityMain::rebuildTree()
{
    std::set<const TSecNode*> expanded;
    for (const auto& [node, item] : m_items)
        if (item->isExpanded())
            expanded.insert(node);
    const TSecNode* current = m_editor.Selected();
    m_rebuilding = true;
    m_tree->clear();
    m_items.clear();
    for (const auto& node : m_editor.Nodes())
        addItem(nullptr, *node, expanded);
    if (QTreeWidgetItem* item = ItemOf(current))
        m_tree->setCurrentItem(item);
    m_rebuilding = false;
    BindDBPrivBoxes();
}

void TfrmSecurityMain::addItem(QTreeWidgetItem* parentItem, TSecNode& node, const std::set<const TSecNode*>& expanded)
{
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
    item->setText(0, node.text);
    item->setIcon(0, picture(TSecurityEditor::ImageIndex(node)));
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    // Unlisted nodes below level 3 show an expander even with no children, so that expanding them
    // can load children through itemExpanded.
    if (node.level < 3 && !node.listed)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    m_items[&node] = item;
    for (auto& child : node.children)
        addItem(item, *child, expanded);
    // Expanded again if it was expanded before, or if it is the selected node and already has
    // listed children.
    if (expanded.contains(&node) || (node.listed && !node.children.empty() && &node == m_editor.Selected()))
        item->setExpanded(true);
}

QTreeWidgetItem* TfrmSecurityMain::ItemOf(const TSecNode* node) const
{
    auto at = m_items.find(node);
    return at == m_items.end() ? nullptr : at->second;
}

void TfrmSecurityMain::showPanel(TSecPanel panel)
{
    // The label exists only on titled panels; the None panel returns here.
    QWidget* page = m_panelWidgets[panel];
    m_panels->setCurrentWidget(page);
    auto* also = page->findChild<QLabel*>(QStringLiteral("lblOtherPrivileges"));
    if (!also)
        return;
    QStringList other;
    // If OtherPrivileges throws, the message is shown and other stays empty, so the label is
    // hidden.
    try {
        other = m_editor.OtherPrivileges();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
    also->setText(QStringLiteral("also: ") + other.join(QStringLiteral(", ")));
    also->setVisible(!other.isEmpty());
}

void TfrmSecurityMain::tvSecClick()
{
    // Select takes the current node, which may be null, and returns the panel to show.
    showPanel(m_editor.Select(nodeOf(m_tree->currentItem())));
    if (m_pages->currentIndex() != 0)
        PageControlChange();
}

void TfrmSecurityMain::tvSecDblClick()
{
    TSecNode* node = nodeOf(m_tree->currentItem());
    if (!node)
        return;
    try {
        // Expand may rebuild the tree through OnTreeChanged. ItemOf runs afterwards, so it finds
        // the node's item as it is now.
        m_editor.Expand(node);
    } catch (const std::exception& e) {
        // A grant table that cannot be read (columns_priv) ends the expansion with its message.
        HandleException(m_ui, e);
        return;
    }
    if (QTreeWidgetItem* item = ItemOf(node)) {
        // Guarded so this expansion does not reach the itemExpanded handler and call tvSecDblClick
        // again.
        m_rebuilding = true;
        item->setExpanded(true);
        m_rebuilding = false;
    }
    BindDBPrivBoxes();
}

void TfrmSecurityMain::PageControlChange()
{
    // The list is always cleared, but it is filled only while the Grants tab is current.
    m_grants->clear();
    if (m_pages->currentWidget() == m_grants)
        m_grants->addItems(m_editor.Grants());
}

} // namespace quarim
