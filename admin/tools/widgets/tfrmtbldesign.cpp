/*
 * Implements the table designer window and a small SQL preview dialog. The designer shows three
 * tab pages: a field grid with a property form, an index grid with a type box, and table options.
 * Every edit goes into m_design, which holds the field and index rows and the Saved flag. SetTable
 * holds the table in its database's model, and SetupWindow loads the design and fills the grids.
 * Cell and editor signals then write back into m_design, and m_loading keeps programmatic fills
 * from counting as edits. postChecks and options() read the finished design back for a save.
 */
#include "admin/tools/widgets/tfrmtbldesign.h"

#include "admin/shell/handleexceptions.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"
#include "platform/widgets/windowtitle.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <limits>

namespace quarim {

using namespace mysqlaccess;
using namespace tabledesign;

namespace {

// The choices offered in the Table Type box; because the box is editable, other names can still be
// typed.
const QStringList kTableTypes
    = {QStringLiteral("BDB"), QStringLiteral("HEAP"), QStringLiteral("ISAM"), QStringLiteral("MyISAM"), QStringLiteral("InnoDB")};
// The server's own limit: a stored comment always shows whole.
constexpr int kTableCommentLength = 2048;
// Compared with the server's IntVer to decide whether the Options page is shown: this one for an
// existing table, the next for a new table. A server at exactly kFirstWithOptionsNew therefore
// offers options only when creating a table.
constexpr quint32 kFirstWithOptionsExisting = 32301;
constexpr quint32 kFirstWithOptionsNew = 32300;
// Room beside a type's name in its column (the cell's margins and the completer's arrow).
constexpr int kTypeColumnMargin = 24;

// A cell editor that completes what is typed from a pick list: the first entry
// starting with the text, the rest selected.
class CompletingDelegate : public OneLineDelegate {
public:
    // Holds a function rather than a list, so the list is read afresh at each keystroke; the index
    // grid's list (m_pickList) changes as fields are edited.
    CompletingDelegate(QObject* parent, std::function<QStringList()> list)
        : OneLineDelegate(parent)
        , m_list(std::move(list))
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* editor = new QLineEdit(parent);
        // The editor is the connection's context, so the handler goes away with the editor; the
        // list function is copied into the capture, so the handler does not depend on the
        // delegate.
        QObject::connect(editor, &QLineEdit::textEdited, editor, [editor, list = m_list](const QString& typed) {
            // Completes only when the text ends in a letter, so typing a digit, space or bracket
            // leaves the text exactly as typed.
            if (typed.isEmpty() || !typed.back().isLetter())
                return;
            // An empty answer from Complete means no entry matches, and the typed text stays.
            const QString entry = Complete(list(), typed);
            if (entry.isEmpty())
                return;
            // The caret marks how much was typed, so selecting from it onward marks the completed
            // tail, and the next keystroke replaces it. Example: with "varchar" in the list,
            // typing "va" (caret 2) gives "varchar" with "rchar" selected.
            const int caret = editor->cursorPosition();
            editor->setText(entry);
            editor->setSelection(caret, 100);
        });
        return editor;
    }

private:
    std::function<QStringList()> m_list;
};

// Creates the item the first time a cell is written; the grid owns it from then on. Each write
// emits cellChanged, which is why callers raise m_loading around their fills.
void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    item->setText(text);
}

} // namespace

// A dialog holding a TSQLMemo set up from the settings, with OK bound to accept and Cancel to
// reject.
TfrmSQLExecPreview::TfrmSQLExecPreview(const TAdminSettings& settings, platform::UiService& ui, QWidget* parent)
    : QDialog(parent)
    , m_memo(new TSQLMemo(ui, this))
{
    setObjectName(QStringLiteral("frmSQLExecPreview"));
    setWindowTitle(QStringLiteral("SQL Window"));
    m_memo->ApplySettings(settings);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memo, 1);
    layout->addWidget(buttons);
    resize(520, 320);
}

// A null host is replaced with a default TableViewHost, so the File menu's actions can always call
// m_host. The window deletes itself on close, and its destructor releases the table.
TfrmTblDesign::TfrmTblDesign(const TAdminSettings& settings, platform::UiService& ui, std::shared_ptr<TableViewHost> host,
                             std::function<void(TAdmTable*)> tableAdded, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_ui(ui)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
    , m_tableAdded(std::move(tableAdded))
{
    setObjectName(QStringLiteral("frmTblDesign"));
    setWindowTitle(QStringLiteral("Table Design"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_pages = new QTabWidget(this);
    buildFieldsPage();
    buildIndexesPage();
    buildOptionsPage();
    buildMenus();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // Entering the Indexes page (index 1) rebuilds the field-name pick list from the design, so
    // fields added or renamed since then complete in the index grid.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            refreshIndexPickList();
    });
    installEventFilter(this);
}

TfrmTblDesign::~TfrmTblDesign()
{
    releaseTable();
}

void TfrmTblDesign::releaseTable()
{
    // Nothing to release when no table is held, or when the database's alive token has expired
    // because the database is gone.
    if (!m_table || m_databaseAlive.expired())
        return;
    // m_table is cleared before the model is touched, so a second call cannot release the same
    // table again.
    TAdmTable* table = std::exchange(m_table, nullptr);
    // An unnamed table never existed: it leaves the model with its designer.
    if (!m_database->ReleaseTable(table) && table->Name.isEmpty())
        m_database->Tables.Remove(table);
}

// Releases any earlier table first, so this window never holds two tables. The weak alive token
// lets a later release check that the database still exists.
void TfrmTblDesign::SetTable(TAdmTable* table)
{
    releaseTable();
    m_table = table;
    m_database = table ? table->Database : nullptr;
    m_databaseAlive = m_database ? m_database->AliveToken() : std::weak_ptr<const int>();
    if (m_database)
        m_database->HoldTable(table);
}

TAdmDatabase* TfrmTblDesign::ChildDatabase() const
{
    return m_database;
}

QString TfrmTblDesign::connectionName() const
{
    return m_database && m_database->AdmServer() ? m_database->AdmServer()->ConnectionName : QString();
}

QAction* TfrmTblDesign::action(const QString& name) const
{
    // Uses find rather than operator[], so an unknown name gives null and adds nothing to the map.
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

QWidget* TfrmTblDesign::propertyEditor(const QString& name) const
{
    const auto at = m_editors.find(name);
    return at == m_editors.end() ? nullptr : at->second;
}

// Builds the Fields page: a Name/Type grid whose Type column completes from TypeList, and a form
// with one editor per field property. Each editor is registered in m_editors under its object
// name.
void TfrmTblDesign::buildFieldsPage()
{
    auto* page = new QWidget(m_pages);
    m_fields = new QTableWidget(0, 2, page);
    m_fields->setObjectName(QStringLiteral("grdTableDef"));
    showOnOneLine(m_fields);
    m_fields->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Type")});
    m_fields->setColumnWidth(0, 200);
    m_fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fields->setSelectionMode(QAbstractItemView::SingleSelection);
    m_fields->setItemDelegateForColumn(1, new CompletingDelegate(m_fields, [] { return TypeList(); }));
    m_fields->installEventFilter(this);
    connect(m_fields, &QTableWidget::cellChanged, this, &TfrmTblDesign::fieldCellChanged);
    connect(m_fields, &QTableWidget::currentCellChanged, this, [this](int row) { showFieldRow(row); });

    auto* props = new QWidget(page);
    props->setObjectName(QStringLiteral("pnlFieldProps"));
    auto* form = new QFormLayout(props);
    // Registers an editor and adds its form row. A checkbox reports on toggled, which also fires
    // on setChecked, so propertyChanged relies on m_loading. A line edit reports on textEdited,
    // which fires only for user edits.
    const auto add = [&](const char* name, const QString& label, QWidget* editor) {
        editor->setObjectName(QString::fromLatin1(name));
        editor->installEventFilter(this);
        m_editors[QString::fromLatin1(name)] = editor;
        if (auto* box = qobject_cast<QCheckBox*>(editor)) {
            box->setText(label);
            form->addRow(box);
            connect(box, &QCheckBox::toggled, this, &TfrmTblDesign::propertyChanged);
        } else {
            // Every non-checkbox editor passed to add here is a QLineEdit.
            auto* line = static_cast<QLineEdit*>(editor);
            // No limit of its own: a stored default or value list shows whole, and
            // a change of another property takes it back whole.
            line->setMaxLength(std::numeric_limits<int>::max());
            form->addRow(label, line);
            connect(line, &QLineEdit::textEdited, this, &TfrmTblDesign::propertyChanged);
        }
        m_editorRows[QString::fromLatin1(name)] = editor;
    };
    add("AllowNull", QStringLiteral("Allow Null"), new QCheckBox(props));
    add("Default", QStringLiteral("Default"), new QLineEdit(props));
    add("Unsigned", QStringLiteral("Unsigned"), new QCheckBox(props));
    add("Binary", QStringLiteral("Binary"), new QCheckBox(props));
    add("Length", QStringLiteral("Length"), new QLineEdit(props));
    add("Zerofill", QStringLiteral("Zerofill"), new QCheckBox(props));
    add("AutoInc", QStringLiteral("Auto Increment"), new QCheckBox(props));
    add("Decimals", QStringLiteral("Decimals"), new QLineEdit(props));
    add("Values", QStringLiteral("Values"), new QLineEdit(props));
    m_editors[QStringLiteral("Values")]->setToolTip(
        QStringLiteral("Ex. \"Value1\", \"Value2\", \"Value3\"\r\nor 'Value1', 'Value2', 'Value3'"));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_fields, 1);
    layout->addWidget(props);
    m_pages->addTab(page, QStringLiteral("Fie&lds"));
}

// Builds the Indexes page: a Name/Field Name/SubPart grid whose field column completes from
// m_pickList, plus a panel with the index type and a read-only info line.
void TfrmTblDesign::buildIndexesPage()
{
    auto* page = new QWidget(m_pages);
    m_indexes = new QTableWidget(0, 3, page);
    m_indexes->setObjectName(QStringLiteral("grdIndexes"));
    showOnOneLine(m_indexes);
    m_indexes->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Field Name"), QStringLiteral("SubPart")});
    m_indexes->setColumnWidth(0, 120);
    m_indexes->setColumnWidth(1, 112);
    m_indexes->setColumnWidth(2, 44);
    // No column narrower than its title ("SubPart").
    for (int column = 0; column < m_indexes->columnCount(); ++column)
        m_indexes->setColumnWidth(
            column, std::max(m_indexes->columnWidth(column), m_indexes->horizontalHeader()->sectionSizeHint(column)));
    m_indexes->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_indexes->setSelectionMode(QAbstractItemView::SingleSelection);
    // Captures this, so the delegate always reads the current m_pickList.
    m_indexes->setItemDelegateForColumn(1, new CompletingDelegate(m_indexes, [this] { return m_pickList; }));
    m_indexes->installEventFilter(this);
    connect(m_indexes, &QTableWidget::cellChanged, this, &TfrmTblDesign::indexCellChanged);
    connect(m_indexes, &QTableWidget::currentCellChanged, this, [this](int row) { showIndexRow(row); });

    m_indexProps = new QWidget(page);
    m_indexProps->setObjectName(QStringLiteral("pnlIndexProps"));
    auto* form = new QFormLayout(m_indexProps);
    m_indexType = new QComboBox(m_indexProps);
    m_indexType->setObjectName(QStringLiteral("cmbIndexType"));
    m_indexType->installEventFilter(this);
    m_indexInfo = new QLabel(m_indexProps);
    form->addRow(QStringLiteral("Index Type:"), m_indexType);
    form->addRow(m_indexInfo);
    // activated fires only on a user's choice. A row outside the design is ignored. For a
    // read-only index, showIndexRow puts the box back to the stored type.
    connect(m_indexType, &QComboBox::activated, this, [this] {
        const int row = m_indexes->currentRow();
        if (row < 0 || row >= int(m_design.Indexes.size()))
            return;
        IndexRow& index = m_design.Indexes[size_t(row)];
        if (!TableDesign::CanEditIndex(index)) {
            m_ui.messageBox(kProgramCaption, kIndexesReadOnly, platform::MsgIcon::Information);
            showIndexRow(row);
            return;
        }
        index.Type = m_indexType->currentText();
        m_design.Saved = false;
    });
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_indexes, 1);
    layout->addWidget(m_indexProps);
    m_pages->addTab(page, QStringLiteral("In&dexes"));
}

// Builds the Options page. Any change marks the design unsaved, unless it comes from loading.
// currentTextChanged also fires when SetupWindow sets the type, which is what the m_loading check
// filters out.
void TfrmTblDesign::buildOptionsPage()
{
    m_optionsPage = new QWidget(m_pages);
    m_optionsPage->setObjectName(QStringLiteral("tabOptions"));
    auto* form = new QFormLayout(m_optionsPage);
    m_comment = new QLineEdit(m_optionsPage);
    m_comment->setObjectName(QStringLiteral("txtTableComment"));
    m_comment->setMaxLength(kTableCommentLength);
    m_tableType = new QComboBox(m_optionsPage);
    m_tableType->setObjectName(QStringLiteral("cmbTableType"));
    m_tableType->setEditable(true);
    m_tableType->addItems(kTableTypes);
    m_autoInc = new QLineEdit(m_optionsPage);
    m_autoInc->setObjectName(QStringLiteral("txtTableAutoInc"));
    m_checksum = new QCheckBox(QStringLiteral("Checksum"), m_optionsPage);
    m_checksum->setObjectName(QStringLiteral("chkChecksum"));
    m_delayKeyWrite = new QCheckBox(QStringLiteral("Delay Key Write"), m_optionsPage);
    m_delayKeyWrite->setObjectName(QStringLiteral("chkDelayKeyWrite"));
    m_currentAutoInc = new QLabel(m_optionsPage);
    m_currentAutoInc->setObjectName(QStringLiteral("lblCurrentAutoInc"));
    form->addRow(QStringLiteral("Comment"), m_comment);
    form->addRow(QStringLiteral("Table Type"), m_tableType);
    form->addRow(QStringLiteral("Auto Increment"), m_autoInc);
    form->addRow(m_currentAutoInc);
    form->addRow(m_checksum);
    form->addRow(m_delayKeyWrite);
    const auto changed = [this] {
        if (!m_loading)
            m_design.Saved = false;
    };
    connect(m_comment, &QLineEdit::textEdited, this, changed);
    connect(m_tableType, &QComboBox::currentTextChanged, this, changed);
    connect(m_autoInc, &QLineEdit::textEdited, this, changed);
    connect(m_checksum, &QCheckBox::toggled, this, changed);
    connect(m_delayKeyWrite, &QCheckBox::toggled, this, changed);
    m_pages->addTab(m_optionsPage, QStringLiteral("&Options"));
}

void TfrmTblDesign::buildMenus()
{
    // Each action is recorded in m_actions under its object name, which is how action() finds it.
    const auto add = [this](QMenu* menu, const char* name, const QString& caption, std::function<void()> run) {
        QAction* act = menu->addAction(caption);
        act->setObjectName(QString::fromLatin1(name));
        connect(act, &QAction::triggered, this, std::move(run));
        m_actions[act->objectName()] = act;
    };
    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    // The save's result becomes the Saved flag, so a save that fails or is refused leaves the
    // design marked unsaved.
    add(m_fileMenu, "actSaveTable", QStringLiteral("&Save..."), [this] { m_design.Saved = SaveTable(false); });
    add(m_fileMenu, "actSaveTableAs", QStringLiteral("Save &As..."), [this] { m_design.Saved = SaveTable(true); });
    add(m_fileMenu, "actClose", QStringLiteral("&Close"), [this] { CloseChildWindow(*this); });
    m_fileMenu->addSeparator();
    add(m_fileMenu, "actNewConnection", QStringLiteral("N&ew Connection"), [this] { m_host->NewConnection(); });
    m_fileMenu->addSeparator();
    add(m_fileMenu, "actExit", QStringLiteral("E&xit"), [this] { m_host->ExitProgram(); });
    m_fieldMenu = new QMenu(QStringLiteral("F&ield"), this);
    add(m_fieldMenu, "actFieldAdd", QStringLiteral("&Add"), [this] { AddField(); });
    add(m_fieldMenu, "actFieldInsert", QStringLiteral("&Insert"), [this] { InsertField(); });
    add(m_fieldMenu, "actFieldDelete", QStringLiteral("&Delete"), [this] { DeleteField(); });
    m_indexMenu = new QMenu(QStringLiteral("I&ndex"), this);
    add(m_indexMenu, "actIndexAdd", QStringLiteral("&Add"), [this] { AddIndex(); });
    add(m_indexMenu, "actIndexInsert", QStringLiteral("&Insert"), [this] { InsertIndex(); });
    add(m_indexMenu, "actIndexDelete", QStringLiteral("&Delete"), [this] { DeleteIndex(); });
    // The Field actions are enabled only while the Fields page is current, checked again each time
    // the menu opens. The Index menu does the same for page 1.
    connect(m_fieldMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* act : m_fieldMenu->actions())
            act->setEnabled(m_pages->currentIndex() == 0);
    });
    connect(m_indexMenu, &QMenu::aboutToShow, this, [this] {
        for (QAction* act : m_indexMenu->actions())
            act->setEnabled(m_pages->currentIndex() == 1);
    });
    // Each grid's right-click opens the same Field or Index menu, placed at the click point mapped
    // from the viewport to screen coordinates.
    for (QTableWidget* grid : {m_fields, m_indexes}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        QMenu* popup = grid == m_fields ? m_fieldMenu : m_indexMenu;
        connect(grid, &QWidget::customContextMenuRequested, this,
                [grid, popup](const QPoint& at) { popup->popup(grid->viewport()->mapToGlobal(at)); });
    }
}

std::vector<std::pair<int, QMenu*>> TfrmTblDesign::MergedMenus() const
{
    // File is paired with 0, and Field and Index are both paired with 5.
    return {{0, m_fileMenu}, {5, m_fieldMenu}, {5, m_indexMenu}};
}

// Saved is set at the start, so a window without a table or database reports nothing to save. It
// is set again at the end, after the fills have run.
void TfrmTblDesign::SetupWindow()
{
    m_design.Saved = true;
    if (!m_table || !m_database)
        return;
    m_loading = true;
    const quint32 intVer = m_database->Server().IntVer();
    const bool existing = !m_table->Name.isEmpty();
    if (existing) {
        setWindowTitle(QStringLiteral("[Table Design] Srv: ") + OneRowName(connectionName()) + QStringLiteral(" Db: ")
                       + OneRowName(m_database->Name) + QStringLiteral(" Table: ") + OneRowName(m_table->Name));
        // A failed load is reported through HandleException, and setup goes on with whatever the
        // design holds.
        try {
            m_design.Load(*m_table);
        } catch (const std::exception& e) {
            HandleException(m_ui, e);
        }
        const bool showOptions = intVer >= kFirstWithOptionsExisting;
        m_pages->setTabVisible(2, showOptions);
        m_comment->setText(m_table->Comment);
        m_tableType->setCurrentText(m_table->Type);
        m_autoInc->clear();
        bool ok = false;
        // Shows "No Value" when Auto_increment is not a number or is zero. Example: "15" gives
        // "Auto Increment value: 15", and "" fails toLongLong and gives "No Value".
        const qint64 next = m_table->Auto_increment.toLongLong(&ok);
        m_currentAutoInc->setText(ok && next != 0 ? QStringLiteral("Auto Increment value: ") + m_table->Auto_increment
                                                  : QStringLiteral("No Value"));
        m_checksum->setChecked(m_table->Checksum);
        m_delayKeyWrite->setChecked(m_table->DelayKeyWrite);
    } else {
        setWindowTitle(QStringLiteral("[New Table] Srv: ") + OneRowName(connectionName()) + QStringLiteral(" Db: ")
                       + OneRowName(m_database->Name) + QStringLiteral(" Table: New Table"));
        m_design.Clear();
        m_pages->setTabVisible(2, intVer >= kFirstWithOptionsNew);
        m_currentAutoInc->setText(QStringLiteral("No Value"));
        // A new table starts with no type chosen.
        m_tableType->setCurrentText(QString());
    }
    m_indexType->clear();
    m_indexType->addItems(IndexTypes(intVer));
    // Taken here from the stored table's fields; later refreshes on entering page 1 take it from
    // the design instead.
    m_pickList.clear();
    for (int i = 0; i < m_table->Fields.Count(); ++i)
        m_pickList << m_table->Fields.GetItem(i)->Name;
    fillFieldGrid();
    fillIndexGrid();
    m_pages->setCurrentIndex(0);
    m_fields->setFocus();
    // The fills above can touch the flag, so it is reset after them and before m_loading drops.
    // selectPropertyPage then shows the editors for the first row.
    m_design.Saved = true;
    m_loading = false;
    selectPropertyPage();
    fitFrame();
}

// Fits the window's frame in the main window. It widens the frame and never narrows it.
void TfrmTblDesign::fitFrame()
{
    // Its frame in the main window: wide enough for its title and the whole Type column.
    QWidget* frame = parentWidget() ? parentWidget() : this;
    // The Type column is at least as wide as "mediumblob" plus the margin, so common type names
    // show without being cut.
    m_fields->resizeColumnToContents(1);
    m_fields->setColumnWidth(
        1,
        std::max(m_fields->columnWidth(1),
                 m_fields->fontMetrics().horizontalAdvance(QStringLiteral("mediumblob")) + kTypeColumnMargin));
    const int grid = m_fields->verticalHeader()->width() + m_fields->horizontalHeader()->length() + 2 * m_fields->frameWidth()
        + m_fields->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The frame's decorations: how much wider the frame is than this widget.
    const int borders = frame->width() - width();
    int newWidth = std::max({frame->width(), grid + borders, platform::titleRoom(*frame)});
    if (frame != this && frame->parentWidget()) {
        // Inside the main window's area: moved left as far as its new width needs.
        const int area = frame->parentWidget()->width();
        newWidth = std::min(newWidth, area);
        // Example: area 800, frame at x 500, new width 400; 500 + 400 exceeds 800, so the frame
        // moves to x 400.
        if (frame->x() + newWidth > area)
            frame->move(std::max(0, area - newWidth), frame->y());
    }
    frame->resize(newWidth, frame->height());
}

void TfrmTblDesign::fillFieldGrid()
{
    // The old m_loading is saved and restored rather than cleared, so a fill inside SetupWindow
    // keeps loading on.
    const bool was = m_loading;
    m_loading = true;
    m_fields->setRowCount(int(m_design.Fields.size()));
    for (int row = 0; row < int(m_design.Fields.size()); ++row) {
        setCell(m_fields, row, 0, m_design.Fields[size_t(row)].Name);
        setCell(m_fields, row, 1, m_design.Fields[size_t(row)].Type);
    }
    m_loading = was;
    // The first row is selected only when none is current. showFieldRow is then called directly,
    // since keeping the same current cell emits no currentCellChanged to refresh the editors.
    if (!m_design.Fields.empty() && m_fields->currentRow() < 0)
        m_fields->setCurrentCell(0, 0);
    showFieldRow(m_fields->currentRow());
}

void TfrmTblDesign::fillIndexGrid()
{
    // Same pattern as fillFieldGrid: m_loading is restored afterwards, and the current row's panel
    // is shown directly.
    const bool was = m_loading;
    m_loading = true;
    m_indexes->setRowCount(int(m_design.Indexes.size()));
    for (int row = 0; row < int(m_design.Indexes.size()); ++row) {
        const IndexRow& index = m_design.Indexes[size_t(row)];
        setCell(m_indexes, row, 0, index.DisplayName);
        setCell(m_indexes, row, 1, index.FieldName);
        setCell(m_indexes, row, 2, index.SubPart);
    }
    m_loading = was;
    if (!m_design.Indexes.empty() && m_indexes->currentRow() < 0)
        m_indexes->setCurrentCell(0, 0);
    showIndexRow(m_indexes->currentRow());
}

void TfrmTblDesign::selectPropertyPage()
{
    const int row = m_fields->currentRow();
    // -1 when no field row is current; then every property editor is hidden.
    m_pageShown = row >= 0 && row < int(m_design.Fields.size()) ? PropertyPage(m_design.Fields[size_t(row)].Type) : -1;
    // The editors of each page, in the order they are reached.
    static const std::vector<std::vector<const char*>> pages
        = {{"AllowNull", "Default", "Unsigned", "Length", "Zerofill", "AutoInc"},
           {"AllowNull", "Default", "Binary", "Length"},
           {"AllowNull", "Default", "Unsigned", "Length", "Zerofill", "Decimals"},
           {"AllowNull", "Default"},
           {"AllowNull", "Default", "Values"}};
    for (auto& [name, editor] : m_editors) {
        bool shown = false;
        if (m_pageShown >= 0)
            for (const char* onPage : pages[size_t(m_pageShown)])
                shown = shown || name == QLatin1String(onPage);
        editor->setVisible(shown);
        // Hides the label with its editor. Checkboxes were added without a label, so labelForField
        // finds none for them.
        if (auto* form = qobject_cast<QFormLayout*>(editor->parentWidget()->layout()))
            if (QWidget* label = form->labelForField(editor))
                label->setVisible(shown);
    }
}

void TfrmTblDesign::showFieldRow(int row)
{
    // Fills the editors under m_loading, so their toggled signals do not write back through
    // propertyChanged. A zero Length or Decimals shows as an empty box.
    const bool was = m_loading;
    m_loading = true;
    if (row >= 0 && row < int(m_design.Fields.size())) {
        const FieldRow& f = m_design.Fields[size_t(row)];
        static_cast<QCheckBox*>(m_editors[QStringLiteral("AllowNull")])->setChecked(f.AllowNulls);
        static_cast<QLineEdit*>(m_editors[QStringLiteral("Default")])->setText(f.Default);
        static_cast<QCheckBox*>(m_editors[QStringLiteral("Unsigned")])->setChecked(f.Unsigned);
        static_cast<QCheckBox*>(m_editors[QStringLiteral("Binary")])->setChecked(f.Binary);
        static_cast<QLineEdit*>(m_editors[QStringLiteral("Length")])->setText(f.Length ? QString::number(f.Length) : QString());
        static_cast<QCheckBox*>(m_editors[QStringLiteral("Zerofill")])->setChecked(f.ZeroFilled);
        static_cast<QCheckBox*>(m_editors[QStringLiteral("AutoInc")])->setChecked(f.AutoInc);
        static_cast<QLineEdit*>(m_editors[QStringLiteral("Decimals")])
            ->setText(f.Decimals ? QString::number(f.Decimals) : QString());
        static_cast<QLineEdit*>(m_editors[QStringLiteral("Values")])->setText(f.SetEnumValues);
    }
    m_loading = was;
    selectPropertyPage();
}

void TfrmTblDesign::propertyChanged()
{
    // Reads every editor back into the current row, not only the one that changed, and then tells
    // the design through FieldEdited.
    const int row = m_fields->currentRow();
    if (m_loading || row < 0 || row >= int(m_design.Fields.size()))
        return;
    FieldRow& f = m_design.Fields[size_t(row)];
    // A generated column refuses any change, and showFieldRow puts its stored values back into the
    // editors.
    if (f.Generated) {
        m_ui.messageBox(kProgramCaption, QStringLiteral("A generated column can only be dropped."),
                        platform::MsgIcon::Information);
        showFieldRow(row);
        return;
    }
    f.AllowNulls = static_cast<QCheckBox*>(m_editors[QStringLiteral("AllowNull")])->isChecked();
    const QString defaultText = static_cast<QLineEdit*>(m_editors[QStringLiteral("Default")])->text();
    // HasDefault is only worked out again when the default text itself changed. Example: with
    // Allow Null unchecked, clearing the default gives HasDefault true with an empty default; with
    // Allow Null checked, it gives false.
    if (defaultText != f.Default) {
        f.HasDefault = !defaultText.isEmpty() || !f.AllowNulls;
        f.DefaultIsExpression = false;
    }
    f.Default = defaultText;
    f.Unsigned = static_cast<QCheckBox*>(m_editors[QStringLiteral("Unsigned")])->isChecked();
    f.Binary = static_cast<QCheckBox*>(m_editors[QStringLiteral("Binary")])->isChecked();
    // No upper limit: the server judges the length.
    f.Length = static_cast<QLineEdit*>(m_editors[QStringLiteral("Length")])->text().toInt();
    f.ZeroFilled = static_cast<QCheckBox*>(m_editors[QStringLiteral("Zerofill")])->isChecked();
    f.AutoInc = static_cast<QCheckBox*>(m_editors[QStringLiteral("AutoInc")])->isChecked();
    // Like Length, text that is not a number is read as 0, which shows again as an empty box.
    f.Decimals = static_cast<QLineEdit*>(m_editors[QStringLiteral("Decimals")])->text().toInt();
    f.SetEnumValues = static_cast<QLineEdit*>(m_editors[QStringLiteral("Values")])->text();
    m_design.FieldEdited(row);
}

void TfrmTblDesign::fieldCellChanged(int row, int column)
{
    if (m_loading || row < 0 || row >= int(m_design.Fields.size()))
        return;
    FieldRow& f = m_design.Fields[size_t(row)];
    // Read before the generated check, but used only once that check passes.
    const QString text = m_fields->item(row, column)->text();
    if (f.Generated) {
        m_ui.messageBox(kProgramCaption, QStringLiteral("A generated column can only be dropped."),
                        platform::MsgIcon::Information);
        // Refilling the grid puts the generated column's stored name and type back in place of the
        // edit.
        fillFieldGrid();
        return;
    }
    if (column == 0) {
        // A rename refills the index grid, since index rows show field names.
        m_design.RenameField(row, text);
        fillIndexGrid();
        return;
    }
    f.Type = text;
    m_design.FieldEdited(row);
    // A new type can need a different set of property editors.
    selectPropertyPage();
}

void TfrmTblDesign::showIndexRow(int row)
{
    // The panel shows for a named index, or for a new index in the first row, which has no name
    // yet.
    const bool shown = row >= 0 && row < int(m_design.Indexes.size()) && !m_design.Indexes[size_t(row)].DisplayName.isEmpty();
    m_indexProps->setVisible(
        shown
        || (row >= 0 && row < int(m_design.Indexes.size()) && m_design.Indexes[size_t(row)].ChangeStatus == csNew && row == 0));
    if (row < 0 || row >= int(m_design.Indexes.size()))
        return;
    const IndexRow& index = m_design.Indexes[size_t(row)];
    // An index with no type shows as kNormal.
    m_indexType->setCurrentText(index.Type.isEmpty() ? kNormal : index.Type);
    m_indexInfo->setText(
        QStringLiteral("Collation: %1   Cardinality: %2   Packed: %3").arg(index.Collation, index.Cardinality, index.Packed));
}

void TfrmTblDesign::indexCellChanged(int row, int column)
{
    if (m_loading || row < 0 || row >= int(m_design.Indexes.size()))
        return;
    IndexRow& index = m_design.Indexes[size_t(row)];
    if (!TableDesign::CanEditIndex(index)) {
        m_ui.messageBox(kProgramCaption, kIndexesReadOnly, platform::MsgIcon::Information);
        fillIndexGrid();
        return;
    }
    const QString text = m_indexes->item(row, column)->text();
    // Name and field are kept as typed; SubPart is trimmed.
    if (column == 0)
        index.DisplayName = text;
    else if (column == 1)
        index.FieldName = text;
    else
        index.SubPart = text.trimmed();
    m_design.Saved = false;
    showIndexRow(row);
}

void TfrmTblDesign::refreshIndexPickList()
{
    m_pickList.clear();
    for (const FieldRow& row : m_design.Fields)
        m_pickList << row.Name;
    // The index panel is hidden while the design has no indexes.
    m_indexProps->setVisible(!m_design.Indexes.empty());
}

void TfrmTblDesign::AddField()
{
    // The design gives the new row's position, which is selected after the refill so its name can
    // be typed at once.
    const int row = m_design.AppendField();
    fillFieldGrid();
    m_fields->setCurrentCell(row, 0);
}

void TfrmTblDesign::InsertField()
{
    // With no row selected (current row -1), the new field goes in at the top.
    const int row = m_design.InsertField(std::max(0, m_fields->currentRow()));
    fillFieldGrid();
    m_fields->setCurrentCell(row, 0);
}

void TfrmTblDesign::DeleteField()
{
    const int row = m_fields->currentRow();
    if (row < 0 || row >= int(m_design.Fields.size()))
        return;
    // Only Yes deletes; No and Cancel both leave the field.
    if (m_ui.messageBox(QStringLiteral("Confirm"), DeleteFieldQuestion(m_design.Fields[size_t(row)].Name),
                        platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
        != platform::MsgYes)
        return;
    m_design.DeleteField(row);
    fillFieldGrid();
}

void TfrmTblDesign::AddIndex()
{
    const int row = m_design.AppendIndex();
    fillIndexGrid();
    m_indexes->setCurrentCell(row, 0);
}

void TfrmTblDesign::InsertIndex()
{
    const int row = m_design.InsertIndex(std::max(0, m_indexes->currentRow()));
    fillIndexGrid();
    m_indexes->setCurrentCell(row, 0);
}

void TfrmTblDesign::DeleteIndex()
{
    const int row = m_indexes->currentRow();
    if (row < 0 || row >= int(m_design.Indexes.size()))
        return;
    const QString name = m_design.Indexes[size_t(row)].Name;
    // An index without a Name is dropped without asking.
    if (!name.isEmpty()
        && m_ui.messageBox(QStringLiteral("Confirm"), DeleteIndexQuestion(name), platform::MsgIcon::Question,
                           platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes)
            != platform::MsgYes)
        return;
    m_design.DeleteIndex(row);
    fillIndexGrid();
}

bool TfrmTblDesign::postChecks()
{
    // Fields are checked before indexes. The first bad row is shown on its page with its name cell
    // selected, and the caller gets false.
    if (const int bad = m_design.FirstInvalidField(); bad >= 0) {
        m_ui.messageBox(kProgramCaption, kNameAndTypeNeeded, platform::MsgIcon::None);
        m_pages->setCurrentIndex(0);
        m_fields->setCurrentCell(bad, 0);
        return false;
    }
    if (const int bad = m_design.FirstInvalidIndex(); bad >= 0) {
        m_ui.messageBox(kProgramCaption, kIndexFieldNeeded, platform::MsgIcon::Error);
        m_pages->setCurrentIndex(1);
        m_indexes->setCurrentCell(bad, 0);
        return false;
    }
    return true;
}

TableOptions TfrmTblDesign::options() const
{
    TableOptions result;
    // With the Options page hidden, only comment, checksum and delay-key-write come from the
    // stored table; type and auto-increment keep their defaults. With no table as well, every
    // option keeps its default.
    if (m_pages->isTabVisible(2)) {
        result.Comment = m_comment->text();
        result.TableType = m_tableType->currentText().trimmed();
        result.AutoIncrement = m_autoInc->text();
        result.Checksum = m_checksum->isChecked();
        result.DelayKeyWrite = m_delayKeyWrite->isChecked();
    } else if (m_table) {
        result.Comment = m_table->Comment;
        result.Checksum = m_table->Checksum;
        result.DelayKeyWrite = m_table->DelayKeyWrite;
    }
    return result;
}

} // namespace quarim
