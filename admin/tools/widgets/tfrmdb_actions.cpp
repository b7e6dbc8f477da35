// The database window's table, query and report operations, its tools and its close.
#include "admin/shell/handleexceptions.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/ports/childwindowsport.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/services/mainwindowservice.h"
#include "admin/shell/vxdialogs.h"
#include "admin/shell/widgets/reports/tppdesigner.h"
#include "admin/shell/widgets/reports/tppreport.h"
#include "admin/shell/widgets/reports/treportobjects.h"
#include "admin/tools/widgets/dblistitems.h"
#include "admin/tools/widgets/tfrmdb.h"
#include "admin/tools/widgets/tfrmimport.h"
#include "admin/tools/widgets/tfrmsqldesign.h"
#include "admin/tools/widgets/tfrmtablemaintenance.h"
#include "admin/tools/widgets/tfrmtbldesign.h"
#include "admin/tools/widgets/tfrmtblview.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/admtables.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/readonlyquery.h"
#include "platform/uiservice.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

namespace quarim {

using namespace mysqlaccess;

namespace {

// Shows text under the program caption with no icon and only an OK button.
void plainMessage(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kProgramCaption, text, platform::MsgIcon::None, platform::MsgOk);
}

void errorMessage(platform::UiService& ui, const QString& text)
{
    ui.messageBox(kProgramCaption, text, platform::MsgIcon::Error, platform::MsgOk);
}

// Only an explicit Yes gives true; No is the default button, so accepting the box without choosing
// gives false.
bool askYesNo(platform::UiService& ui, const QString& text)
{
    return ui.messageBox(kProgramCaption, text, platform::MsgIcon::Warning, platform::MsgYes | platform::MsgNo, platform::MsgNo)
        == platform::MsgYes;
}

// The first shown child window of the kind that matches.
template<class Window, class Match>
Window* findShownChild(const MainWindowService& main, Match match)
{
    // Walks the MDI frames in the order the main window lists them; hidden frames are skipped, so
    // a window already on its way out never matches.
    for (QMdiSubWindow* window : main.ChildWindows())
        if (auto* child = qobject_cast<Window*>(window->widget()); child && !window->isHidden() && match(*child))
            return child;
    return nullptr;
}

// Builds a child window, puts it into the MDI area, sets it up there and shows
// it. A failure on the way is shown and takes the window away again.
template<class Window, class Build, class SetUp>
void showNewChild(MainWindowService& main, platform::UiService& ui, Build build, SetUp setUp)
{
    // Both pointers are guarded so the catch block never touches a window or frame that was
    // destroyed while being set up.
    QPointer<Window> window;
    QPointer<QMdiSubWindow> sub;
    try {
        std::unique_ptr<Window> built = build();
        // A build that returns nothing is a silent cancel: no message and no window.
        if (!built)
            return;
        // From here the window is no longer owned by the unique_ptr; it belongs to its MDI frame
        // once that exists, and to the catch block until then.
        window = built.release();
        sub = main.AddChildWindow(window);
        setUp(*window);
        sub->show();
    } catch (const std::exception& e) {
        HandleException(ui, e);
        // Once the frame exists, closing it takes the window away; before that, the window is
        // deleted on its own.
        if (sub)
            sub->close();
        else
            delete window.data();
    }
}

// Gives a saved query or report a new name and moves its file along; false,
// after saying so, when the file would not move.
template<class Saved>
bool renameSavedObject(platform::UiService& ui, Saved& saved, const QString& name, const QString& extension,
                       const QString& failure)
{
    // A copy is renamed, so on failure the object keeps its old file name and name; both fields
    // change only after the file has moved.
    QString fileName = saved.FileName;
    if (!dbconsole::RenameSavedFile(fileName, name, extension)) {
        plainMessage(ui, failure);
        return false;
    }
    saved.FileName = fileName;
    saved.Name = name;
    return true;
}

// Only table views, table designers, SQL designers and SQL windows of this same database count;
// any other kind, including database windows, is left out, so the database window never asks or
// closes itself.
bool isWindowOfDatabase(TMdiChild* child, const TAdmDatabase* database)
{
    if (!child || child->ChildDatabase() != database)
        return false;
    switch (child->ChildKind()) {
    case TChildKind::TableView:
    case TChildKind::TableDesign:
    case TChildKind::SQLDesign:
    case TChildKind::SQL:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Child windows -------------------------------------------------------------------

QList<QWidget*> TfrmDB::databaseChildren() const
{
    // Lists the visible child windows that belong to this database; widgets that are not TMdiChild
    // fail the dynamic_cast and are dropped by the null check.
    QList<QWidget*> children;
    for (QMdiSubWindow* window : m_main.ChildWindows()) {
        QWidget* widget = window->widget();
        if (widget && !window->isHidden() && isWindowOfDatabase(dynamic_cast<TMdiChild*>(widget), m_database))
            children << widget;
    }
    return children;
}

TfrmTblView* TfrmDB::FindTableView(const TAdmTable* table) const
{
    // Matches by table pointer, not by name, so a reloaded table object with the same name is a
    // different table here.
    return findShownChild<TfrmTblView>(m_main, [table](const TfrmTblView& view) { return view.Table() == table; });
}

QWidget* TfrmDB::FindTableDesigner(const TAdmTable* table) const
{
    return findShownChild<TfrmTblDesign>(m_main, [table](const TfrmTblDesign& designer) { return designer.Table() == table; });
}

QWidget* TfrmDB::FindQueryDesigner(const TAdmQuery* query) const
{
    return findShownChild<TfrmSQLDesign>(m_main, [query](const TfrmSQLDesign& designer) { return designer.Query() == query; });
}

void TfrmDB::showChild(QWidget* window)
{
    // A window not sitting in an MDI frame is left alone.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        m_main.ActivateChildWindow(sub);
        sub->raise();
    }
}

bool TfrmDB::QueryCloseChildWindows()
{
    // Stops at the first window that refuses; windows before it have already been asked. The cast
    // cannot fail because databaseChildren keeps only TMdiChild widgets.
    for (QWidget* window : databaseChildren())
        if (!dynamic_cast<TMdiChild*>(window)->CanClose())
            return false;
    return true;
}

void TfrmDB::CloseChildWindows()
{
    // The frames are collected first and guarded, because closing one frame can destroy others; a
    // frame that is already gone is skipped.
    const QList<QWidget*> children = databaseChildren();
    QList<QPointer<QWidget>> frames;
    for (QWidget* window : children)
        frames << QPointer<QWidget>(window->parentWidget() ? window->parentWidget() : window);
    for (const QPointer<QWidget>& frame : frames)
        if (frame)
            frame->close();
}

bool TfrmDB::CanClose()
{
    // The answer is remembered so that the close which follows does not ask the child windows a
    // second time.
    m_closeAgreed = QueryCloseChildWindows();
    return m_closeAgreed;
}

bool TfrmDB::FormClose()
{
    // After one full close, further close events pass straight through without repeating the
    // teardown.
    if (m_closed)
        return true;
    // The remembered agreement is used once and then cleared, so a later close that CanClose did
    // not precede asks again.
    const bool agreed = m_closeAgreed || QueryCloseChildWindows();
    m_closeAgreed = false;
    if (!agreed)
        return false;
    // The database's windows close first, then the placement is saved, the database is closed and
    // the connection tree is redrawn to show it closed.
    CloseChildWindows();
    savePlacement();
    if (m_database)
        m_database->Close();
    m_main.RefreshConnectionTree();
    m_closed = true;
    return true;
}

void TfrmDB::savePlacement()
{
    // Without a settings section there is nowhere to save, so nothing is written.
    if (m_section.isEmpty())
        return;
    // Inside the MDI area the frame's geometry is saved, not the inner widget's.
    const QWidget* frame = parentWidget() ? parentWidget() : this;
    m_store.writeString(m_section, dbconsole::kPlacement, dbconsole::PlacementText(frame->geometry()));
}

void TfrmDB::closeEvent(QCloseEvent* event)
{
    // An ignored event keeps the window open.
    if (!FormClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// --- Keys ----------------------------------------------------------------------------

bool TfrmDB::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on one of the three lists are handled here; everything else goes on
    // unchanged.
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // std::find yields the end position when the watched object is none of the lists, which gives
    // index 3.
    const int index = int(std::find(m_lists.begin(), m_lists.end(), watched) - m_lists.begin());
    if (index >= 3)
        return QWidget::eventFilter(watched, event);
    // Keys typed while a caption is edited belong to its editor: Enter there ends the
    // rename, it does not open the item as well (which then refused the rename).
    if (QWidget* focus = QApplication::focusWidget(); focus && focus != watched && m_lists[size_t(index)]->isAncestorOf(focus))
        return QWidget::eventFilter(watched, event);
    const Page page = Page(index);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter, F2 and Delete are all consumed, even when there is nothing selected to act on, so the
    // list never sees them itself.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        runOpen(page);
        return true;
    }
    if (key == Qt::Key_F2) {
        startRename(page);
        return true;
    }
    if (key == Qt::Key_Delete) {
        if (selectedItem(page))
            runDelete(page);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Any page other than tables or queries is treated as reports.
void TfrmDB::runOpen(Page page)
{
    if (page == pgTables)
        OpenTable();
    else if (page == pgQueries)
        OpenQuery();
    else
        OpenReport();
}

void TfrmDB::runDelete(Page page)
{
    if (page == pgTables)
        DeleteTable();
    else if (page == pgQueries)
        DeleteQuery();
    else
        DeleteReport();
}

// Nothing happens when the page has no selection.
void TfrmDB::startRename(Page page)
{
    if (QTreeWidgetItem* item = selectedItem(page)) {
        // The lists' items are made read-only; only "Rename" opens an editor on one.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_lists[size_t(page)]->editItem(item, 0);
    }
}

void TfrmDB::actNewExecute()
{
    // The current tab decides what "New" makes; any index other than tables or queries makes a
    // report.
    const int page = m_pages->currentIndex();
    if (page == pgTables)
        NewTable();
    else if (page == pgQueries)
        NewQuery();
    else
        NewReport();
}

// --- Tables --------------------------------------------------------------------------

void TfrmDB::openTableView(TAdmTable* table)
{
    // Opens a table view as a new MDI child; the table is held while the window lives.
    showNewChild<TfrmTblView>(
        m_main, m_ui,
        [this, table] {
            auto window = std::make_unique<TfrmTblView>(m_store, m_settings, m_ui, m_host);
            window->SetTable(table);
            return window;
        },
        [this, table](TfrmTblView& window) {
            // The window keeps its table alive whatever a reload of the list does.
            m_database->HoldTable(table);
            // The token lets the release be skipped when the database object is already gone by
            // the time the window is destroyed.
            connect(&window, &QObject::destroyed, [alive = m_database->AliveToken(), database = m_database, table] {
                if (!alive.expired())
                    database->ReleaseTable(table);
            });
            window.SetupWindow();
        });
}

void TfrmDB::showTableWindow(TAdmTable* table, QWidget* shown, QWidget* otherKind, const QString& otherKindText,
                             void (TfrmDB::*open)(TAdmTable*))
{
    // The other kind is checked first: a table in a designer cannot be viewed and a table being
    // viewed cannot be designed, so OpenTable on a designed table only shows the message.
    if (otherKind) {
        m_ui.messageBox(kProgramCaption, otherKindText, platform::MsgIcon::Information);
        return;
    }
    if (shown) {
        showChild(shown);
        return;
    }
    (this->*open)(table);
}

void TfrmDB::OpenTable()
{
    // The hourglass lasts for the lookups and the opening of the window.
    Hourglass hourglass(m_database->Server().services());
    if (TAdmTable* table = selectedTable())
        showTableWindow(table, FindTableView(table), FindTableDesigner(table), dbconsole::OpenWhileDesigned(table->Name),
                        &TfrmDB::openTableView);
}

void TfrmDB::DesignTable()
{
    Hourglass hourglass(m_database->Server().services());
    if (TAdmTable* table = selectedTable())
        showTableWindow(table, FindTableDesigner(table), FindTableView(table), dbconsole::DesignWhileOpen(table->Name),
                        &TfrmDB::openTableDesigner);
}

void TfrmDB::openTableDesigner(TAdmTable* table)
{
    showNewChild<TfrmTblDesign>(
        m_main, m_ui,
        [this, table] {
            // The designer can report an added table after this window has closed; the guarded
            // pointer then skips the list update.
            QPointer<TfrmDB> self(this);
            auto window = std::make_unique<TfrmTblDesign>(m_settings, m_ui, m_host, [self](TAdmTable* added) {
                if (self)
                    self->AddTableItem(added);
            });
            window->SetTable(table);
            return window;
        },
        [](TfrmTblDesign& window) { window.SetupWindow(); });
}

void TfrmDB::NewTable()
{
    Hourglass hourglass(m_database->Server().services());
    // The new table enters the model's list with an empty name before its designer opens.
    TAdmTable* table = m_database->Tables.AddItem(m_database);
    table->Name.clear();
    openTableDesigner(table);
}

bool TfrmDB::tableBusy(const TAdmTable& table, const QString& action) const
{
    // The view is checked before the designer, so a table held by both is reported as opened, not
    // as designed.
    if (FindTableView(&table)) {
        plainMessage(m_ui, dbconsole::TableBusy(action, table.Name, false));
        return true;
    }
    if (FindTableDesigner(&table)) {
        plainMessage(m_ui, dbconsole::TableBusy(action, table.Name, true));
        return true;
    }
    return false;
}

void TfrmDB::DeleteTable()
{
    QTreeWidgetItem* item = selectedItem(pgTables);
    TAdmTable* table = objectOf<TAdmTable>(item);
    // Order: busy check, confirmation, DROP on the server, then the list item and the model entry;
    // a refused or failed drop leaves both in place.
    if (!table || tableBusy(*table, QStringLiteral("delete")))
        return;
    if (!askYesNo(m_ui, dbconsole::DropTableQuestion(table->Name)))
        return;
    if (!m_database->DropTable(table->Name))
        return;
    // The item is deleted before the model entry, so no item is left pointing at a removed table.
    delete item;
    m_database->Tables.Remove(table);
}

void TfrmDB::lvTablesEdited(QTreeWidgetItem* item, const QString& text)
{
    TAdmTable* table = objectOf<TAdmTable>(item);
    if (!table || tableBusy(*table, QStringLiteral("rename")))
        return;
    // An empty name and an existing name get the same message.
    if (text.isEmpty() || m_database->FindTable(text)) {
        plainMessage(m_ui, dbconsole::TableExists(text, m_database->Name));
        return;
    }
    try {
        TMySQLServer& server = m_database->Server();
        // The server is renamed first; the model and the caption change only after it succeeds.
        server.ExecSQL(dbconsole::RenameStatement(&server, table->Name, text));
        table->Name = text;
        item->setText(0, text);
    } catch (const std::exception& e) {
        // The server's reason says what to change (a name too long, no right to alter).
        plainMessage(m_ui, QStringLiteral("Could not rename table.\r\n") + mysqlaccess::MessageOf(e));
    }
}

void TfrmDB::actTableRefreshExecute()
{
    // On a failed reload the list is left exactly as it was.
    try {
        m_database->LoadTables();
    } catch (const std::exception& e) {
        errorMessage(m_ui, mysqlaccess::MessageOf(e));
        return;
    }
    QTreeWidget* list = lvTables();
    // Walking backwards keeps the indexes of items not yet visited valid while items are deleted.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        // The item's own table may be gone from the model: only its caption is safe to read.
        if (!m_database->FindTable(item->text(0)))
            delete item;
    }
    // Items are matched by caption and reused, others created. With items "a" and "b" and tables
    // "b" and "c" on the server: "a" is deleted, "b" refreshed and "c" added.
    for (int t = 0; t < m_database->Tables.Count(); ++t) {
        TAdmTable* table = m_database->Tables.GetItem(t);
        const int found = FindItemByCaption(list, table->Name);
        QTreeWidgetItem* item = found >= 0 ? list->topLevelItem(found) : new QTreeWidgetItem(list);
        setTableItem(item, table, true);
    }
}

void TfrmDB::DisplayProperties()
{
    TAdmTable* table = selectedTable();
    if (!table)
        return;
    ShowNameValueDialog(m_ui, QStringLiteral("Table ") + table->Name, QStringLiteral("Properties"),
                        dbconsole::TableProperties(*table));
}

void TfrmDB::actClearTableExecute()
{
    Hourglass hourglass(m_database->Server().services());
    TAdmTable* table = selectedTable();
    if (!table)
        return;
    // The table is emptied only on Yes.
    if (askYesNo(m_ui, dbconsole::ClearTableQuestion(table->Name)))
        m_database->EmptyTable(table->Name);
}

void TfrmDB::ImportTable()
{
    if (!m_database)
        return;
    {
        // The dialog is scoped so that it is gone before the list reloads.
        TfrmImport dialog(this);
        dialog.SetServer(&m_database->Server());
        dialog.exec();
    }
    // Tables a plug-in created show at once.
    actTableRefreshExecute();
}

// --- Saved queries -------------------------------------------------------------------

void TfrmDB::openQueryDesigner(TAdmQuery* query, int mode)
{
    // An open designer for the query is raised as it is, whatever mode was asked for.
    if (QWidget* designer = FindQueryDesigner(query)) {
        showChild(designer);
        return;
    }
    showNewChild<TfrmSQLDesign>(
        m_main, m_ui,
        [this, query] {
            QPointer<TfrmDB> self(this);
            auto window = std::make_unique<TfrmSQLDesign>(m_store, m_settings, m_ui, m_host, [self](TAdmQuery* added) {
                if (self)
                    self->AddQueryItem(added);
            });
            window->SetQuery(query);
            return window;
        },
        [mode](TfrmSQLDesign& window) { window.SetupWindow(mode); });
}

void TfrmDB::OpenQuery()
{
    TAdmQuery* query = selectedQuery();
    if (!query)
        return;
    Hourglass hourglass(m_database->Server().services());
    // Select queries open with mode 2 and the other types with 0; DesignQuery uses 1 and NewQuery
    // uses 0.
    openQueryDesigner(query, query->QueryType == qtSelect ? 2 : 0);
}

void TfrmDB::DesignQuery()
{
    TAdmQuery* query = selectedQuery();
    if (!query)
        return;
    Hourglass hourglass(m_database->Server().services());
    openQueryDesigner(query, 1);
}

void TfrmDB::NewQuery()
{
    TAdmQuery* query = m_database->Queries.AddItem(m_database);
    query->Name.clear();
    openQueryDesigner(query, 0);
}

void TfrmDB::DeleteQuery()
{
    QTreeWidgetItem* item = selectedItem(pgQueries);
    TAdmQuery* query = objectOf<TAdmQuery>(item);
    if (!query)
        return;
    // A query that is open in a designer cannot be deleted.
    if (FindQueryDesigner(query)) {
        plainMessage(m_ui, dbconsole::QueryBusy(QStringLiteral("delete"), query->Name));
        return;
    }
    if (!askYesNo(m_ui, dbconsole::DropQueryQuestion(query->Name)))
        return;
    if (!m_database->DeleteQuery(query->Name))
        return;
    // With no server object the key is built from an empty connection name; the query's saved
    // placement is removed along with the query.
    const QString connection = m_database->AdmServer() ? m_database->AdmServer()->ConnectionName : QString();
    m_store.deleteKey(dbconsole::QueryPlacementKey(connection, m_database->Name, query->Name));
    delete item;
    m_database->Queries.Remove(query);
}

void TfrmDB::lvQueriesEdited(QTreeWidgetItem* item, const QString& text)
{
    TAdmQuery* query = objectOf<TAdmQuery>(item);
    if (!query)
        return;
    if (FindQueryDesigner(query)) {
        plainMessage(m_ui, dbconsole::QueryBusy(QStringLiteral("rename"), query->Name));
        return;
    }
    // An invalid name and an existing name get the same message.
    if (!dbconsole::ValidSaveName(text) || m_database->FindQuery(text)) {
        plainMessage(m_ui, dbconsole::QueryExists(text, m_database->Name));
        return;
    }
    if (renameSavedObject(m_ui, *query, text, QStringLiteral(".sql"), QStringLiteral("Could not rename query.")))
        item->setText(0, text);
}

// --- Reports -------------------------------------------------------------------------

void TfrmDB::ConnectReportDesigner()
{
    // Points the shared report objects at this database and window, then copies this server's
    // connection settings onto the shared connection, with the login prompt off.
    TReportObjects& reports = m_main.Reports();
    reports.ReportDatabase = m_database;
    reports.ReportWindow = this;
    TMySQLServer& thisDB = reports.ThisDB();
    TMySQLServer& from = m_database->Server();
    // It is closed before the settings change and left closed afterwards, and the metadata is
    // cleared, so the next use opens with this database's settings and fresh metadata.
    thisDB.Close();
    thisDB.SetHost(from.Host());
    thisDB.SetUserName(from.UserName());
    thisDB.SetPassword(from.Password());
    thisDB.SetCompression(from.Compression());
    thisDB.SetPort(from.Port());
    thisDB.SetLoginPrompt(false);
    thisDB.SetDatabaseName(m_database->Name);
    thisDB.Close();
    reports.Servers().ClearMetaData();
}

void TfrmDB::DisconnectReportDesigner()
{
    // ReportDatabase and ReportWindow keep pointing at this window; only the metadata and the
    // connection are reset.
    TReportObjects& reports = m_main.Reports();
    reports.Servers().ClearMetaData();
    reports.ThisDB().Close();
}

TAdmReport* TfrmDB::selectedReportWithFile()
{
    TAdmReport* report = selectedReport();
    // A report whose file is gone is refused with a message naming the file.
    if (report && !QFile::exists(report->FileName)) {
        errorMessage(m_ui, dbconsole::MissingReportFile(report->FileName));
        return nullptr;
    }
    return report;
}

void TfrmDB::runReportJob(const std::function<void(TReportObjects&)>& job)
{
    TReportObjects& reports = m_main.Reports();
    try {
        // The report is reset before each job, so a template from an earlier job does not carry
        // over.
        ConnectReportDesigner();
        reports.ppReport().Reset();
        job(reports);
    } catch (const std::exception& e) {
        errorMessage(m_ui, mysqlaccess::MessageOf(e));
    }
    // Runs after success and after a caught std::exception alike, so the shared connection is
    // always closed when the job ends.
    DisconnectReportDesigner();
}

void TfrmDB::OpenReport()
{
    TAdmReport* report = selectedReportWithFile();
    if (!report)
        return;
    runReportJob([this, report](TReportObjects& reports) {
        TppReport& ppReport = reports.ppReport();
        ppReport.Template.LoadFromFile(report->FileName);
        ppReport.DeviceType = TppReport::TDeviceType::Screen;
        ppReport.PageLimit = 0;
        ppReport.Print(reports.Servers(), this);
    });
}

void TfrmDB::DesignReport()
{
    TAdmReport* report = selectedReportWithFile();
    if (!report)
        return;
    runReportJob([this, report](TReportObjects& reports) {
        reports.ppReport().Template.LoadFromFile(report->FileName);
        ShowDesigner(reports, reportdocs::kCaptionPrefix + report->Name, this);
    });
}

void TfrmDB::NewReport()
{
    runReportJob([this](TReportObjects& reports) { ShowDesigner(reports, reportdocs::kNewCaption, this); });
}

// Order: confirmation, deletion through the database, then the list item and the model entry; a
// failed deletion leaves both in place.
void TfrmDB::DeleteReport()
{
    QTreeWidgetItem* item = selectedItem(pgReports);
    TAdmReport* report = objectOf<TAdmReport>(item);
    if (!report)
        return;
    if (!askYesNo(m_ui, dbconsole::DropReportQuestion(report->Name)))
        return;
    if (!m_database->DeleteReport(report->Name))
        return;
    delete item;
    m_database->Reports.Remove(report);
}

void TfrmDB::lvReportsEdited(QTreeWidgetItem* item, const QString& text)
{
    TAdmReport* report = objectOf<TAdmReport>(item);
    if (!report)
        return;
    if (!dbconsole::ValidSaveName(text) || m_database->FindReport(text)) {
        plainMessage(m_ui, dbconsole::ReportExists(text));
        return;
    }
    // On success only the caption needs updating; renameSavedObject has already changed the
    // report's name and file.
    if (renameSavedObject(m_ui, *report, text, QStringLiteral(".rtm"), QStringLiteral("Could not rename report.")))
        item->setText(0, text);
}

// --- SQL window and tools ------------------------------------------------------------

void TfrmDB::actSQLViewExecute()
{
    Hourglass hourglass(m_database->Server().services());
    // A SQL window that is not a TMdiChild makes the reference cast throw std::bad_cast;
    // showNewChild catches it, shows it and closes the frame.
    showNewChild<QWidget>(
        m_main, m_ui, [this] { return std::unique_ptr<QWidget>(m_windows.CreateSQLWindow(m_main.Frame(), *m_database)); },
        [](QWidget& window) { dynamic_cast<TMdiChild&>(window).SetupWindow(); });
}

void TfrmDB::Tools1Click()
{
    // Which tools are offered depends on the server's version number; with no database it is
    // computed for version 0.
    const dbconsole::ToolsEnabled enabled = dbconsole::ToolsEnabledFor(m_database ? m_database->Server().IntVer() : 0);
    m_toolItems[QStringLiteral("mnuOptimizeTables")]->setEnabled(enabled.optimize);
    m_toolItems[QStringLiteral("mnuCheckTables")]->setEnabled(enabled.check);
    m_toolItems[QStringLiteral("mnuRepairTables")]->setEnabled(enabled.repair);
    m_toolItems[QStringLiteral("mnuAnalyzeTables")]->setEnabled(enabled.analyze);
    // The four check options share one flag and are enabled or disabled together.
    for (const char* name : {"mnuCheckQuick", "mnuCheckFast", "mnuCheckChanged", "mnuCheckExtended"})
        m_toolItems[QString::fromLatin1(name)]->setEnabled(enabled.checkOptions);
}

QString TfrmDB::BuildTableList() const
{
    // The selected tables are collected in list order.
    std::vector<const TAdmTable*> selected;
    QTreeWidget* list = lvTables();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            selected.push_back(objectOf<TAdmTable>(list->topLevelItem(i)));
    return dbconsole::BuildTableList(&m_database->Server(), selected);
}

void TfrmDB::RunMaintenance(dbconsole::Maintenance command, int tag)
{
    const QString tables = BuildTableList();
    // With nothing selected no statement runs and only an information box shows.
    if (tables.isEmpty()) {
        m_ui.messageBox(kProgramCaption, dbconsole::kNoTables, platform::MsgIcon::Information);
        return;
    }
    // The dataset is local and stays open while the modal result dialog shows it, so it outlives
    // the dialog.
    TMySQLDataset dataSet;
    mysqlaccess::SetUpReadOnlyQuery(dataSet);
    dataSet.SetServer(&m_database->Server());
    dataSet.SetSQL(dbconsole::MaintenanceStatement(command, tag, tables));
    try {
        // The hourglass covers only the running of the statement, not the result dialog.
        Hourglass hourglass(m_database->Server().services());
        dataSet.Open();
    } catch (const std::exception& e) {
        errorMessage(m_ui, mysqlaccess::MessageOf(e));
        return;
    }
    try {
        TfrmTableMaintenance result(this);
        result.setWindowTitle(dbconsole::MaintenanceCaption(command));
        result.SetDataset(&dataSet);
        result.exec();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

// --- The table window's host ---------------------------------------------------------

void DbTableViewHost::ShowDatabaseWindow(TAdmDatabase& database)
{
    m_main.ShowDatabaseWindow(&database);
}

void DbTableViewHost::NewTable(TAdmDatabase& database)
{
    // Nothing happens when no database window is open for that database.
    if (auto* window = qobject_cast<TfrmDB*>(m_main.FindDatabaseWindow(&database)))
        window->NewTable();
}

void DbTableViewHost::NewConnection()
{
    m_main.NewConnection();
}

void DbTableViewHost::ExitProgram()
{
    m_main.ExitProgram();
}

TExTools* DbTableViewHost::ExternalTools()
{
    // Returns a pointer into the settings object, valid as long as the settings are.
    return &m_settings.GetExTools();
}

void DbTableViewHost::SetupExternalTools()
{
    m_main.SetupExternalTools();
}

bool DbTableViewHost::AddChildWindow(QWidget* window)
{
    // Shows the new frame at once and reports success unconditionally.
    m_main.AddChildWindow(window)->show();
    return true;
}

void DbTableViewHost::ArrangeToolbars(QWidget* form)
{
    m_main.ArrangeToolbars(form);
}

} // namespace quarim
