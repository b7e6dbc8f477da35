/*
 * Shows one table's rows in a data sheet bound to a dataset that the window owns, whose select,
 * update, insert and delete templates are filled in from the table's name and fields. The
 * constructor configures the dataset and the sheet; SetupWindow, which needs SetTable to have
 * given a table with a database, restores the stored placement, paging and raw-data switch under a
 * key path built from the connection, database and table names, then binds the dataset and sets up
 * its fields. Keys reach handleKey both directly and through a filter on the grid. FormClose posts
 * any pending edit, writes placement, paging and column layout back under the same key path, and
 * closes the dataset once.
 */
#include "admin/tools/widgets/tfrmtblview.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/tableviewsettings.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqlserver.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include <tuple>

namespace quarim {

using namespace mysqlaccess;

TfrmTblView::TfrmTblView(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                         std::shared_ptr<TableViewHost> host, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_ui(ui)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
{
    setObjectName(QStringLiteral("frmTblView"));
    setWindowTitle(QStringLiteral("Table"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The SQL templates below write each macro between square brackets, matching this delimiter
    // setting.
    m_tblView.SetMacroDel(QStringLiteral("[,]"));
    m_tblView.SetShareConnection(false);
    // Local results are the default; SetupWindow switches to incremental results only when the
    // ioIncrementalResult option is set.
    m_tblView.SetResultType(rtLocal);
    m_tblView.SetAllFieldValues(true);
    m_tblView.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
    m_tblView.SetSQLUpdate(
        QStringList{QStringLiteral("update [$TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]")});
    m_tblView.SetSQLInsert(
        QStringList{QStringLiteral("insert into [$TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    m_tblView.SetSQLDelete(QStringList{QStringLiteral("delete from [$TABLENAME] where [$PRIMARYFIELDS&VALUES]")});

    m_sheet = new TDataSheet(m_ui, this);
    m_sheet->setObjectName(QStringLiteral("fraTable"));
    m_sheet->AddRemoveAllItems();
    m_sheet->SetHost(m_host);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sheet);
    buildMenus();
    // The window sees its keys before the grid does.
    m_sheet->Grid()->installEventFilter(this);
}

TfrmTblView::~TfrmTblView()
{
    // The sheet is a child widget, which Qt deletes only in the QWidget base destructor, after the
    // member m_tblView is already destroyed, so the sheet must drop its pointer to the dataset
    // here.
    m_sheet->SetDataSet(nullptr);
    m_tblView.Close();
}

void TfrmTblView::buildMenus()
{
    // Each action is connected with this window as context, so the lambdas are disconnected when
    // the window goes away.
    const auto add = [this](QMenu* menu, const QString& text, const char* name, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, std::move(run));
    };
    m_fileMenu = new QMenu(QStringLiteral("&File"), this);
    add(m_fileMenu, QStringLiteral("&New"), "actNew", [this] {
        // Does nothing until SetTable has given a table that has a database.
        if (m_table && m_table->Database)
            m_host->NewTable(*m_table->Database);
    });
    add(m_fileMenu, QStringLiteral("&Close"), "actClose", [this] { CloseChildWindow(*this); });
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("N&ew Connection"), "actNewConnection", [this] { m_host->NewConnection(); });
    m_fileMenu->addSeparator();
    add(m_fileMenu, QStringLiteral("E&xit"), "actExit", [this] { m_host->ExitProgram(); });

    m_tableMenu = new QMenu(QStringLiteral("&Table"), this);
    // A nullptr entry stands for a separator; every other name is an action owned by the sheet and
    // looked up by that name.
    const char* const items[]
        = {"acSortAscending",       "acSortDescending", "acSortRemoveOnColumn",   nullptr, "acFilterSelection",
           "acFilterExcluding",     "acFilterFor",      "acFilterRemoveOnColumn", nullptr, "acRemoveSortFilterOnColumn",
           "actRemoveAllSortFilter"};
    for (const char* name : items) {
        if (!name)
            m_tableMenu->addSeparator();
        else
            m_tableMenu->addAction(m_sheet->Action(QString::fromLatin1(name)));
    }
}

std::vector<std::pair<int, QMenu*>> TfrmTblView::MergedMenus() const
{
    return {{0, m_fileMenu}, {1, m_tableMenu}};
}

TAdmDatabase* TfrmTblView::ChildDatabase() const
{
    return m_table ? m_table->Database : nullptr;
}

void TfrmTblView::SetupWindow()
{
    // Without a table and database, m_keyPath stays empty, which makes SaveColumnLayout,
    // RestoreColumnLayout and FormClose skip the store.
    if (!m_table || !m_table->Database)
        return;
    TAdmDatabase& database = *m_table->Database;
    // A database without a server gives an empty connection name, which still takes part in the
    // key path and caption.
    const QString connection = database.AdmServer() ? database.AdmServer()->ConnectionName : QString();
    m_keyPath = tableview::KeyPath(connection, database.Name, m_table->Name);
    const QString section = m_keyPath + QLatin1Char('/') + tableview::kFormPos;
    // The placement is applied to the parent frame when there is one; a missing or unparsable
    // stored string leaves the geometry as it is.
    if (const auto placement = m_store.readString(section, tableview::kPlacement))
        if (const auto rect = dbconsole::PlacementRect(*placement))
            (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->setGeometry(*rect);

    const tableview::Paging paging = tableview::ReadPaging(m_store, m_keyPath);
    DataSheetCore& core = m_sheet->Core();
    // The stored page goes in before the dataset is bound: no query runs yet.
    m_sheet->SetPageNumber(paging.pageNumber);
    m_sheet->SetPageSize(paging.pageSize);
    m_sheet->UpdateLimitTail();

    ApplyInterfaceOptions(core, m_settings);
    // Set after ApplyInterfaceOptions, so the per-table stored value stands whatever the options
    // set.
    core.ShowRawData = paging.showRawData;

    setWindowTitle(tableview::Caption(connection, database.Name, m_table->Name));
    if (m_settings.InterfaceOptions.test(ioIncrementalResult))
        m_tblView.SetResultType(rtIncremental);
    m_tblView.SetServer(&database.Server());
    m_tblView.SetDatabaseName(database.Name);
    m_tblView.SetTableName(m_table->Name);
    m_sheet->SetDataSet(&m_tblView);
    // The data source is off while fields are set up; the catch turns it back on before
    // rethrowing, so a failed setup never leaves it disabled and the error reaches SetupWindow's
    // caller.
    m_sheet->DataSource().SetEnabled(false);
    try {
        m_sheet->SetupFields();
    } catch (...) {
        m_sheet->DataSource().SetEnabled(true);
        throw;
    }
    m_sheet->DataSource().SetEnabled(true);
    // Writability is checked once fields exist, then the stored layout is applied before
    // SaveColumnProps records the column properties.
    showWritability();
    RestoreColumnLayout();
    m_sheet->SaveColumnProps();
    // The keys go to the rows when the window comes up, not to the page number.
    m_sheet->Grid()->setFocus();

    // The update and delete templates name rows by their primary fields, so a table without them
    // gets this warning when the option asks for it.
    if (m_tblView.PrimaryFields().isEmpty() && m_settings.InterfaceOptions.test(ioShowPrimKeyWarning))
        m_ui.messageBox(QStringLiteral("Warning"), tableview::PrimaryKeyWarning(m_table->Name), platform::MsgIcon::Warning);
}

void TfrmTblView::showWritability()
{
    const QString refusal = m_tblView.WriteRefusal();
    // An empty refusal means writable; any text makes the dataset read-only and is shown on the
    // sheet as the reason.
    m_tblView.SetReadOnly(!refusal.isEmpty());
    m_sheet->SetReadOnlyReason(refusal);
}

void TfrmTblView::SaveColumnLayout()
{
    if (m_keyPath.isEmpty())
        return;
    // Any failure is swallowed here.
    try {
        tableview::SaveColumnLayout(m_store, m_keyPath, m_sheet->Core().GridColumns());
    } catch (...) {
        // The layout is a convenience: a store that fails keeps the old one.
    }
}

void TfrmTblView::RestoreColumnLayout()
{
    if (m_keyPath.isEmpty())
        return;
    try {
        const std::vector<ColumnLayout> columns
            = tableview::RestoreColumnLayout(m_store, m_keyPath, m_sheet->Core().GridColumns());
        // Width and visibility are applied by column index, for as many entries as the store
        // returned.
        for (int c = 0; c < int(columns.size()); ++c) {
            m_sheet->Grid()->setColumnWidth(c, columns[size_t(c)].width);
            m_sheet->Grid()->setColumnHidden(c, !columns[size_t(c)].visible);
        }
        m_sheet->FillColumnsBox();
    } catch (...) {
    }
}

void TfrmTblView::reload()
{
    // Reading the rows again would drop the row being edited.
    if (!m_sheet->PostPendingEdit())
        return;
    // The layout is saved before Close and restored after Open so widths and hidden columns
    // survive the reopen; an exception from Open goes to the caller, which for F5 is handleKey.
    SaveColumnLayout();
    m_tblView.Close();
    m_tblView.Open();
    showWritability();
    RestoreColumnLayout();
}

bool TfrmTblView::handleKey(QKeyEvent* event)
{
    // Only Ctrl, Shift and Alt are kept, so keypad or meta flags do not stop a match.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_F11) {
        if (m_table && m_table->Database)
            m_host->ShowDatabaseWindow(*m_table->Database);
        // F11 and F5 return false even when acted on, so the key still goes on to the grid or to
        // QWidget::keyPressEvent.
        return false;
    }
    if (event->key() == Qt::Key_F5) {
        try {
            reload();
        } catch (const Exception& e) {
            m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
        }
        return false;
    }
    // The paging keys need exactly Ctrl+Shift; with Alt as well they pass through.
    if (mods != (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    try {
        switch (event->key()) {
        case Qt::Key_Up:
            // Up and Down change the page size, PageDown and PageUp the page number; when a setter
            // throws, the message is shown and the key is still consumed.
            m_sheet->SetPageSize(tableview::SteppedPageValue(m_sheet->GetPageSize(), tableview::kPageSizeStep, 10));
            return true;
        case Qt::Key_Down:
            m_sheet->SetPageSize(tableview::SteppedPageValue(m_sheet->GetPageSize(), -tableview::kPageSizeStep, 10));
            return true;
        case Qt::Key_PageDown:
            m_sheet->SetPageNumber(tableview::SteppedPageValue(m_sheet->GetPageNumber(), 1, 1));
            return true;
        case Qt::Key_PageUp:
            m_sheet->SetPageNumber(tableview::SteppedPageValue(m_sheet->GetPageNumber(), -1, 1));
            return true;
        default:
            return false;
        }
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
        return true;
    }
}

void TfrmTblView::keyPressEvent(QKeyEvent* event)
{
    // Reached when the window itself has focus; the grid's keys come through eventFilter instead.
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool TfrmTblView::eventFilter(QObject* watched, QEvent* event)
{
    // A key press is swallowed only when handleKey says it was consumed; everything else reaches
    // the grid as usual.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void TfrmTblView::KeepUnsavedWork()
{
    // A row the server refuses has been shown in the grid's error box.
    std::ignore = m_sheet->PostPendingEdit();
}

bool TfrmTblView::FormClose()
{
    // Guards repeated calls, such as an explicit FormClose followed by closeEvent: the second call
    // saves nothing and does not close the dataset again.
    if (m_closed)
        return true;
    // Also what is still typed in an open cell (the program may be ending).
    if (!m_sheet->PostPendingEdit())
        return false;
    if (!m_keyPath.isEmpty()) {
        const QString section = m_keyPath + QLatin1Char('/') + tableview::kFormPos;
        // The geometry is read from the same widget that SetupWindow applied the stored placement
        // to.
        const QWidget* frame = parentWidget() ? parentWidget() : this;
        m_store.writeString(section, tableview::kPlacement, dbconsole::PlacementText(frame->geometry()));
        tableview::WritePaging(m_store, m_keyPath,
                               {m_sheet->GetPageNumber(), m_sheet->GetPageSize(), m_sheet->Core().ShowRawData});
        SaveColumnLayout();
    }
    m_tblView.Close();
    m_closed = true;
    return true;
}

void TfrmTblView::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool TfrmTblView::RunAction(const QString& name)
{
    return m_sheet->RunAction(name);
}

bool TfrmTblView::FilterBoxVisible() const
{
    return m_sheet->FilterBoxVisible();
}

bool TfrmTblView::ColumnsVisible() const
{
    return m_sheet->ColumnsVisible();
}

bool TfrmTblView::RawData() const
{
    return m_sheet->Core().ShowRawData;
}

void TfrmTblView::SetShowRawData(bool value)
{
    // The switch is set before the fields are rebuilt; if SetupFields fails, the message is shown
    // and the switch stays changed.
    m_sheet->Core().ShowRawData = value;
    try {
        m_sheet->SetupFields();
    } catch (const Exception& e) {
        m_ui.messageBox(QStringLiteral("Error"), e.message(), platform::MsgIcon::Error);
    }
}

} // namespace quarim
