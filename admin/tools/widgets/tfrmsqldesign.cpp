/*
 * The design window for one saved query of a database, with three pages on a tab bar: the SQL
 * editor, the Result sheet and an Explain grid. Every page change passes through PagesChange,
 * which closes the datasets and then opens the one the shown page needs. Result runs the editor
 * text, and Explain runs plans built from it. The query's type decides which tabs and actions are
 * offered, and it is worked out again from the text when modified text is run. Saving overwrites
 * the named query or asks for a new name; a newly saved query becomes m_query, SetupWindow runs
 * again and queryAdded is told.
 */
#include "admin/tools/widgets/tfrmsqldesign.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/tools/querydesign.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "mysqlaccess/readonlyquery.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QHeaderView>
#include <QMenu>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextCursor>
#include <QVBoxLayout>

namespace quarim {

using namespace mysqlaccess;
using querydesign::pgExplain;
using querydesign::pgResult;
using querydesign::pgSQL;

namespace {

// Room for the cell's margins beside the characters of a display width.
constexpr int kCellPadding = 8;

} // namespace

TfrmSQLDesign::TfrmSQLDesign(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                             std::shared_ptr<TableViewHost> host, std::function<void(TAdmQuery*)> queryAdded, QWidget* parent)
    : SqlEditorWindow(store, settings, ui, std::move(host), parent)
    , m_queryAdded(std::move(queryAdded))
{
    setObjectName(QStringLiteral("frmSQLDesign"));
    setWindowTitle(querydesign::kInitialCaption);
    sqlview::PrepareResultQuery(m_result,
                                QStringLiteral("select [$FIELDS] from [$TABLENAME] [JOIN] [WHERE] [GROUPBY] [ORDER] [LIMIT]"));
    // The plan of what the Result page runs: the user's text, macros and all.
    mysqlaccess::SetUpReadOnlyQuery(m_qryExplain, {.macros = true});

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("Pages"));
    m_tabs->addTab(QStringLiteral("&SQL"));
    m_tabs->addTab(QStringLiteral("&Result"));
    m_tabs->addTab(QStringLiteral("Ex&plain"));
    m_stack = new QStackedWidget(this);

    m_editor->setObjectName(QStringLiteral("mmoSQL"));
    m_explainGrid = new QTableView(this);
    m_explainGrid->setObjectName(QStringLiteral("grdExplain"));
    mysqlaccess::showOnOneLine(m_explainGrid);
    m_explainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The grid shows m_qryExplain through this model; the destructor detaches the grid before the
    // model is destroyed, then closes the query.
    m_explainModel = std::make_unique<DataSetTableModel>(&m_qryExplain);
    m_explainGrid->setModel(m_explainModel.get());
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_sheet);
    m_stack->addWidget(m_explainGrid);
    // The tab index is passed unchanged to the stack, so the tab order and the order in which
    // pages were added must stay the same.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        m_stack->setCurrentIndex(index);
        PagesChange();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tabs);
    layout->addWidget(m_stack, 1);
    buildActions();
    buildMenus();
    // Copy, cut, paste and delete keep the controls' own keys, so the grids copy too.
    watchControls({m_editor, m_sheet->Grid(), m_explainGrid},
                  {"actEditCopy", "actEditCut", "actEditDelete", "actEditPaste", "actEditSelectAll", "actEditUndo", "actEditRedo",
                   "actEditFind", "actEditReplace"});
}

TfrmSQLDesign::~TfrmSQLDesign()
{
    m_explainGrid->setModel(nullptr);
    m_explainModel.reset();
    m_qryExplain.Close();
}

TAdmDatabase* TfrmSQLDesign::ChildDatabase() const
{
    return m_query ? m_query->Database : nullptr;
}

void TfrmSQLDesign::buildActions()
{
    addAction("actSave", QStringLiteral("&Save"), QString(), 20, QStringLiteral("Ctrl+S"), [this] { OnSave(); });
    addAction("actSaveAs", QStringLiteral("S&ave As"), QString(), 43, QString(), [this] { OnSaveAs(); });
    addAction("actClose", QStringLiteral("&Close"), QString(), 44, QString(), [this] { CloseChildWindow(*this); });
    addAction("actImport", QStringLiteral("&Import SQL"), QString(), -1, QString(), [this] { OnImport(); });
    addAction("actRun", QStringLiteral("&Run"), QString(), 46, QStringLiteral("Ctrl+E"), [this] { OnRunQuery(); });
    addAction("actViewResult", QStringLiteral("View &Result"), QString(), 41, QString(), [this] { OnViewResult(); });
    addAction("actExplain", QStringLiteral("Ex&plain Select"), QString(), 50, QString(), [this] { OnExplainSelect(); });
    addAction("actNewConnection", QStringLiteral("N&ew Connection"), QString(), 5, QString(),
              [this] { m_host->NewConnection(); });
    addAction("actExit", QStringLiteral("E&xit"), QString(), -1, QString(), [this] { m_host->ExitProgram(); });
    // The editor's own commands: the window's edit actions work only while it has the focus.
    addEditActions([this](const char* slot) {
        // A null slot means Delete and removes the editor's selection.
        if (slot)
            QMetaObject::invokeMethod(m_editor, slot);
        else
            m_editor->textCursor().removeSelectedText();
    });
}

void TfrmSQLDesign::buildMenus()
{
    m_fileMenu = menu(QStringLiteral("&File"),
                      {"actSave", "actSaveAs", "actImport", "-", "actClose", "-", "actNewConnection", "-", "actExit"});
    m_editMenu = editMenu();
    m_runMenu = menu(QStringLiteral("&Query"), {"actRun", "actViewResult", "actExplain"});
    m_runMenu->setObjectName(QStringLiteral("mnuQ"));
    // The enabled state of the Query actions is worked out again each time the menu opens.
    connect(m_runMenu, &QMenu::aboutToShow, this, &TfrmSQLDesign::OnQueryClick);
}

int TfrmSQLDesign::ActivePage() const
{
    return m_stack->currentIndex();
}

bool TfrmSQLDesign::TabVisible(int page) const
{
    return m_tabs->isTabVisible(page);
}

void TfrmSQLDesign::setPage(int page)
{
    m_stack->setCurrentIndex(page);
    // Blocking the bar's signals keeps currentChanged from running PagesChange a second time;
    // callers run it themselves. A hidden tab leaves the bar's selection as it was while the stack
    // still shows the page.
    const QSignalBlocker block(m_tabs);
    if (m_tabs->isTabVisible(page))
        m_tabs->setCurrentIndex(page);
}

ChildBarState TfrmSQLDesign::BarState() const
{
    // The bar state is set only while the Result page is shown.
    return {ActivePage() == pgResult};
}

void TfrmSQLDesign::replaceText(const QStringList& lines)
{
    // One change of the editor, so Undo brings the earlier text back.
    QTextCursor cursor(m_editor->document());
    cursor.select(QTextCursor::Document);
    cursor.insertText(lines.join(QLatin1Char('\n')));
}

void TfrmSQLDesign::SetupWindow(int mode)
{
    // Without a query that has a database, the window stays unset and m_section stays empty.
    if (!m_query || !m_query->Database)
        return;
    TAdmDatabase& database = *m_query->Database;
    m_section = querydesign::PlacementSection(connectionName(), database.Name, m_query->Name);
    restorePlacement();
    bindResult(database);
    m_qryExplain.SetServer(&database.Server());
    m_qryExplain.SetDatabaseName(database.Name);
    setWindowTitle(querydesign::Caption(connectionName(), database.Name, m_query->Name));
    // A query without a name leaves the editor text as it is; a named one loads its stored SQL as
    // one undoable change.
    if (!m_query->Name.isEmpty()) {
        replaceText(m_query->GetSQL());
        m_editor->SetModified(false);
    }
    UpdateQueryPages();
    setPage(querydesign::StartPage(mode));
    PagesChange();
}

void TfrmSQLDesign::UpdateQueryPages()
{
    // With no query the pages are those of qtNone.
    const quint8 kind = m_query ? m_query->QueryType : quint8(qtNone);
    const querydesign::QueryPages pages = querydesign::PagesFor(kind);
    action(QStringLiteral("actViewResult"))->setEnabled(pages.result);
    action(QStringLiteral("actExplain"))->setEnabled(pages.explain);
    // Hiding the current tab moves the bar's selection, not the page shown.
    const QSignalBlocker block(m_tabs);
    m_tabs->setTabVisible(pgResult, pages.result);
    m_tabs->setTabVisible(pgExplain, pages.explain);
    // ActivePage reads the stack, which hiding tabs does not change, so the bar follows it only
    // when that tab is still visible.
    if (m_tabs->isTabVisible(ActivePage()))
        m_tabs->setCurrentIndex(ActivePage());
}

void TfrmSQLDesign::OnQueryClick()
{
    // Run is always enabled here; the other two follow RunShowsRows rather than the page set from
    // PagesFor.
    const bool rows = m_query && querydesign::RunShowsRows(m_query->QueryType);
    action(QStringLiteral("actRun"))->setEnabled(true);
    action(QStringLiteral("actViewResult"))->setEnabled(rows);
    action(QStringLiteral("actExplain"))->setEnabled(rows);
}

void TfrmSQLDesign::showResultPage()
{
    // Both datasets are closed before the result opens; on an error the window returns to the SQL
    // page, whose PagesChange closes them again.
    m_qryExplain.Close();
    closeResult();
    try {
        m_result.SetSQL(m_editor->Lines());
        openResult();
    } catch (const std::exception& e) {
        setPage(pgSQL);
        PagesChange();
        showRunError(e);
    }
}

int TfrmSQLDesign::titleWidth(int column) const
{
    const QHeaderView* header = m_explainGrid->horizontalHeader();
    // For example, a 40-pixel title with a 3-pixel header margin needs 40 + 6 + 8 = 54 pixels.
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    return header->fontMetrics().horizontalAdvance(m_explainModel->headerData(column, Qt::Horizontal).toString()) + 2 * margin
        + kCellPadding;
}

void TfrmSQLDesign::showExplainPage()
{
    m_result.Close();
    m_qryExplain.Close();
    const querydesign::ExplainPlan plan = querydesign::PlanExplain(m_editor->Lines());
    // A refusal is shown and the grid stays closed.
    if (!plan.refusal.isEmpty()) {
        showError(plan.refusal);
        return;
    }
    try {
        // Each SELECT is explained; the grid shows the last one's plan.
        m_qryExplain.SetSQL(plan.statements);
        m_qryExplain.Open();
        // Columns are sized only with at least two fields, and only those ExplainWidth knows by
        // name; the others keep their width. A width of 3 at 7 pixels per character gives 29,
        // which loses to a 54-pixel title.
        if (m_qryExplain.Active() && m_qryExplain.FieldCount() >= 2) {
            const int charWidth = m_explainGrid->fontMetrics().averageCharWidth();
            // Never narrower than the column's title ("key_len" in a three-character column).
            for (int column = 0; column < m_qryExplain.FieldCount(); ++column)
                if (const auto width = querydesign::ExplainWidth(m_qryExplain.Fields(column)->FieldName()))
                    m_explainGrid->setColumnWidth(column, std::max(*width * charWidth + kCellPadding, titleWidth(column)));
        }
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
}

void TfrmSQLDesign::PagesChange()
{
    // The toolbars are arranged again on every page change, before the datasets are touched.
    m_host->ArrangeToolbars(this);
    applyDisplayOptions();
    switch (ActivePage()) {
    case pgSQL:
        m_result.Close();
        m_qryExplain.Close();
        break;
    case pgResult:
        showResultPage();
        break;
    case pgExplain:
        showExplainPage();
        break;
    default:
        break;
    }
}

void TfrmSQLDesign::OnRunQuery()
{
    if (!m_query)
        return;
    const QStringList lines = m_editor->Lines();
    if (m_editor->Modified()) {
        // The type is worked out again only for modified text; unmodified text keeps the stored
        // type.
        m_query->SetQueryType(GetSQLType(lines));
        UpdateQueryPages();
    }
    // Row-returning queries are not executed here but shown on the Result page; the others run as
    // a script, and a true result reports the affected rows.
    if (querydesign::RunShowsRows(m_query->QueryType)) {
        setPage(pgResult);
        PagesChange();
        return;
    }
    m_result.Close();
    try {
        if (m_result.ExecScript(lines, true, false))
            m_ui.messageBox(kProgramCaption, querydesign::kAffectedRows + m_result.RowsAffected(), platform::MsgIcon::None);
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
}

void TfrmSQLDesign::OnViewResult()
{
    // View Result needs a SELECT, while Explain accepts any type for which RunShowsRows holds.
    if (!m_query || m_query->QueryType != qtSelect)
        return;
    setPage(pgResult);
    PagesChange();
}

void TfrmSQLDesign::OnExplainSelect()
{
    if (!m_query || !querydesign::RunShowsRows(m_query->QueryType))
        return;
    setPage(pgExplain);
    PagesChange();
}

bool TfrmSQLDesign::askNewName(QString& name)
{
    const std::optional<QString> answer = m_ui.inputBox(querydesign::kNameCaption, querydesign::kNamePrompt, name, false);
    // A cancelled box gives the preset text back.
    name = answer.value_or(name);
    // A name that checks as Empty stops SaveQuery.
    return querydesign::CheckNewName(*m_query->Database, name) != querydesign::NameCheck::Empty;
}

bool TfrmSQLDesign::SaveQuery(bool saveAs)
{
    if (!m_query || !m_query->Database)
        return false;
    const QStringList lines = m_editor->Lines();
    // A named query under plain Save is overwritten in place.
    if (!saveAs && !m_query->Name.isEmpty()) {
        try {
            querydesign::SaveQueryLines(*m_query, lines);
        } catch (const std::exception& e) {
            showError(MessageOf(e));
            return false;
        }
        UpdateQueryPages();
        return true;
    }
    TAdmDatabase& database = *m_query->Database;
    QString name;
    // The loop asks until the name is free; after a refused name, only Yes asks again.
    for (;;) {
        if (!askNewName(name))
            return false;
        if (querydesign::CheckNewName(database, name) == querydesign::NameCheck::Free)
            break;
        // Refusing another name leaves the text as typed, still to be saved.
        if (askYesNoCancel(querydesign::kNameRefused) != platform::MsgYes)
            return false;
    }
    TAdmQuery* saved = nullptr;
    try {
        saved = querydesign::SaveNewQuery(database, name, lines);
    } catch (const std::exception& e) {
        showError(MessageOf(e));
        return false;
    }
    // SetupWindow reloads the now-named query, so the editor gets the saved text and its modified
    // flag is cleared before queryAdded is called.
    m_query = saved;
    SetupWindow(0);
    if (m_queryAdded)
        m_queryAdded(saved);
    UpdateQueryPages();
    return true;
}

void TfrmSQLDesign::OnSave()
{
    // The modified flag is cleared only when the save succeeded.
    if (SaveQuery(false))
        m_editor->SetModified(false);
}

void TfrmSQLDesign::OnSaveAs()
{
    if (SaveQuery(true))
        m_editor->SetModified(false);
}

bool TfrmSQLDesign::CheckSaveChanges()
{
    // An unsaved query gives the question an empty name.
    return askSaveChanges(querydesign::SaveChangesQuestion(m_query ? m_query->Name : QString()),
                          [this] { return SaveQuery(false); });
}

void TfrmSQLDesign::OnImport()
{
    // Without a database the dialog starts with no folder.
    const QString folder = ChildDatabase() ? ChildDatabase()->SaveFolder() : QString();
    const QString chosen = m_ui.openFileName(sqlview::SqlFileRequest(querydesign::kImportTitle, folder)).path;
    if (chosen.isEmpty())
        return;
    const std::optional<sqlview::SqlFileRead> read = readSqlFile(chosen);
    if (!read)
        return;
    // One change at the caret: Undo takes the whole file out again.
    QTextCursor cursor = m_editor->textCursor();
    // The trailing newline starts any text after the caret on its own line.
    cursor.insertText(read->lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    m_editor->setTextCursor(cursor);
}

void TfrmSQLDesign::formClosing()
{
    // The Explain dataset is closed on every close; placement is saved only when SetupWindow set a
    // section.
    m_qryExplain.Close();
    if (!m_section.isEmpty())
        savePlacement();
}

} // namespace quarim
