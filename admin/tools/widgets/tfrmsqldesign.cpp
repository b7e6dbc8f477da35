#include "admin/tools/widgets/tfrmsqldesign.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/widgets/images.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/querydesign.h"
#include "admin/tools/sqlview.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/datasetmodel.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/parser/mysqlparser.h"
#include "platform/uiservice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalBlocker>
#include <QStackedWidget>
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

TfrmSQLDesign::TfrmSQLDesign(SettingsStore& store, const TAdminSettings& settings, std::shared_ptr<TableViewHost> host,
                             std::function<void(TAdmQuery*)> queryAdded, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
    , m_queryAdded(std::move(queryAdded))
{
    setObjectName(QStringLiteral("frmSQLDesign"));
    setWindowTitle(querydesign::kInitialCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    m_qryResult.SetMacroDel(QStringLiteral("[,]"));
    m_qryResult.SetAllFieldValues(true);
    m_qryResult.SetResultType(rtLocal);
    m_qryResult.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME] [JOIN] [WHERE] [GROUPBY] [ORDER] [LIMIT]"));
    // Rows of a result are found again by the named key columns and their values.
    m_qryResult.SetSQLUpdate(
        QStringList{QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$FIELDNAMES&VALUES]")});
    m_qryResult.SetSQLInsert(
        QStringList{QStringLiteral("insert into [TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    m_qryResult.SetSQLDelete(QStringList{QStringLiteral("delete from [TABLENAME] where [$FIELDNAMES&VALUES]")});
    m_qryExplain.SetReadOnly(true);
    m_qryExplain.SetAllFieldValues(false);
    m_qryExplain.SetResultType(rtLocal);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("Pages"));
    m_tabs->addTab(QStringLiteral("&SQL"));
    m_tabs->addTab(QStringLiteral("&Result"));
    m_tabs->addTab(QStringLiteral("Ex&plain"));
    m_stack = new QStackedWidget(this);

    m_editor = new TSQLMemo(this);
    m_editor->setObjectName(QStringLiteral("mmoSQL"));
    m_editor->ApplySettings(settings);
    m_sheet = new TDataSheet(this);
    m_sheet->setObjectName(QStringLiteral("fraData"));
    m_sheet->SetHost(m_host);
    m_explainGrid = new QTableView(this);
    m_explainGrid->setObjectName(QStringLiteral("grdExplain"));
    m_explainGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_explainModel = std::make_unique<DataSetTableModel>(&m_qryExplain);
    m_explainGrid->setModel(m_explainModel.get());
    m_stack->addWidget(m_editor);
    m_stack->addWidget(m_sheet);
    m_stack->addWidget(m_explainGrid);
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
    // The window sees its keys before its controls.
    for (QWidget* control :
         {static_cast<QWidget*>(m_editor), static_cast<QWidget*>(m_sheet->Grid()), static_cast<QWidget*>(m_explainGrid)})
        control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { updateEditActions(); });
    updateEditActions();
}

TfrmSQLDesign::~TfrmSQLDesign()
{
    m_sheet->SetDataSet(nullptr);
    m_explainGrid->setModel(nullptr);
    m_explainModel.reset();
    m_qryResult.Close();
    m_qryExplain.Close();
}

TAdmDatabase* TfrmSQLDesign::ChildDatabase() const
{
    return m_query ? m_query->Database : nullptr;
}

QString TfrmSQLDesign::connectionName() const
{
    const TAdmDatabase* database = ChildDatabase();
    return database && database->AdmServer() ? database->AdmServer()->ConnectionName : QString();
}

QAction* TfrmSQLDesign::addAction(const char* name, const QString& caption, const QString& hint, int picture, const QString& keys,
                                  std::function<void()> run)
{
    auto* act = new QAction(caption, this);
    act->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        act->setToolTip(hint);
    if (picture >= 0)
        act->setIcon(quarim::picture(picture));
    if (!keys.isEmpty()) {
        act->setShortcut(QKeySequence(keys));
        act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(act);
    }
    connect(act, &QAction::triggered, this, std::move(run));
    m_actions[act->objectName()] = act;
    return act;
}

QAction* TfrmSQLDesign::action(const QString& name) const
{
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

void TfrmSQLDesign::buildActions()
{
    addAction("actSave", QStringLiteral("&Save"), QString(), 20, QStringLiteral("Ctrl+S"), [this] { OnSave(); });
    addAction("actSaveAs", QStringLiteral("S&ave As"), QString(), 43, QString(), [this] { OnSaveAs(); });
    addAction("actClose", QStringLiteral("&Close"), QString(), 44, QString(),
              [this] { (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->close(); });
    addAction("actImport", QStringLiteral("&Import SQL"), QString(), -1, QString(), [this] { OnImport(); });
    addAction("actRun", QStringLiteral("&Run"), QString(), 46, QStringLiteral("Ctrl+E"), [this] { OnRunQuery(); });
    addAction("actViewResult", QStringLiteral("View &Result"), QString(), 41, QString(), [this] { OnViewResult(); });
    addAction("actExplain", QStringLiteral("Ex&plain Select"), QString(), 50, QString(), [this] { OnExplainSelect(); });
    addAction("actNewConnection", QStringLiteral("N&ew Connection"), QString(), 5, QString(),
              [this] { m_host->NewConnection(); });
    addAction("actExit", QStringLiteral("E&xit"), QString(), -1, QString(), [this] { m_host->ExitProgram(); });
    // Copy, cut, paste and delete keep the controls' own keys, so the grids copy too.
    addAction("actEditFind", QStringLiteral("Find..."), QString(), 70, QStringLiteral("Ctrl+F3"), [this] { m_editor->Find(); });
    addAction("actEditReplace", QStringLiteral("Replace..."), QString(), 71, QStringLiteral("Ctrl+F5"),
              [this] { m_editor->Replace(); });
    addAction("actEditCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), 72, QString(), [this] { m_editor->copy(); });
    addAction("actEditCut", QStringLiteral("Cu&t"), QStringLiteral("Cut"), 73, QString(), [this] { m_editor->cut(); });
    addAction("actEditDelete", QStringLiteral("&Delete"), QString(), 74, QString(),
              [this] { m_editor->textCursor().removeSelectedText(); });
    addAction("actEditPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), 75, QString(), [this] { m_editor->paste(); });
    addAction("actEditSelectAll", QStringLiteral("Select &All"), QString(), -1, QStringLiteral("Ctrl+Alt+A"),
              [this] { m_editor->selectAll(); });
    addAction("actEditUndo", QStringLiteral("&Undo"), QString(), 76, QStringLiteral("Ctrl+Z"), [this] { m_editor->undo(); });
    addAction("actEditRedo", QStringLiteral("Redo"), QString(), 77, QString(), [this] { m_editor->redo(); });
}

void TfrmSQLDesign::buildMenus()
{
    const auto menu = [this](const QString& title, const std::vector<const char*>& items) {
        auto* result = new QMenu(title, this);
        for (const char* name : items) {
            if (QLatin1String(name) == QLatin1String("-"))
                result->addSeparator();
            else
                result->addAction(action(QString::fromLatin1(name)));
        }
        return result;
    };
    m_fileMenu = menu(QStringLiteral("&File"),
                      {"actSave", "actSaveAs", "actImport", "-", "actClose", "-", "actNewConnection", "-", "actExit"});
    m_editMenu = menu(QStringLiteral("&Edit"),
                      {"actEditUndo", "actEditRedo", "-", "actEditCut", "actEditCopy", "actEditPaste", "actEditDelete",
                       "actEditSelectAll", "-", "actEditFind", "actEditReplace"});
    m_queryMenu = menu(QStringLiteral("&Query"), {"actRun", "actViewResult", "actExplain"});
    m_queryMenu->setObjectName(QStringLiteral("mnuQ"));
    connect(m_queryMenu, &QMenu::aboutToShow, this, &TfrmSQLDesign::OnQueryClick);
}

std::vector<std::pair<int, QMenu*>> TfrmSQLDesign::MergedMenus() const
{
    return {{0, m_fileMenu}, {1, m_editMenu}, {5, m_queryMenu}};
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
    const QSignalBlocker block(m_tabs);
    if (m_tabs->isTabVisible(page))
        m_tabs->setCurrentIndex(page);
}

ChildBarState TfrmSQLDesign::BarState() const
{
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
    if (!m_query || !m_query->Database)
        return;
    TAdmDatabase& database = *m_query->Database;
    m_section = querydesign::PlacementSection(connectionName(), database.Name, m_query->Name);
    if (const auto text = m_store.readString(m_section, dbconsole::kPlacement))
        if (const auto rect = dbconsole::PlacementRect(*text))
            (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->setGeometry(*rect);
    if (m_settings.InterfaceOptions.test(ioIncrementalResult))
        m_qryResult.SetResultType(rtIncremental);
    for (TMySQLDataset* dataset : {&m_qryResult, &m_qryExplain}) {
        dataset->SetServer(&database.Server());
        dataset->SetDatabaseName(database.Name);
    }
    setWindowTitle(querydesign::Caption(connectionName(), database.Name, m_query->Name));
    if (!m_query->Name.isEmpty()) {
        replaceText(m_query->GetSQL());
        m_editor->SetModified(false);
    }
    UpdateQueryPages();
    setPage(querydesign::StartPage(mode));
    m_sheet->Core().AllowSort = false;
    m_sheet->Core().AllowFilter = false;
    PagesChange();
}

void TfrmSQLDesign::UpdateQueryPages()
{
    const quint8 kind = m_query ? m_query->QueryType : quint8(qtNone);
    const querydesign::QueryPages pages = querydesign::PagesFor(kind);
    action(QStringLiteral("actViewResult"))->setEnabled(pages.result);
    action(QStringLiteral("actExplain"))->setEnabled(pages.explain);
    // Hiding the current tab moves the bar's selection, not the page shown.
    const QSignalBlocker block(m_tabs);
    m_tabs->setTabVisible(pgResult, pages.result);
    m_tabs->setTabVisible(pgExplain, pages.explain);
    if (m_tabs->isTabVisible(ActivePage()))
        m_tabs->setCurrentIndex(ActivePage());
}

void TfrmSQLDesign::OnQueryClick()
{
    const bool rows = m_query && querydesign::RunShowsRows(m_query->QueryType);
    action(QStringLiteral("actRun"))->setEnabled(true);
    action(QStringLiteral("actViewResult"))->setEnabled(rows);
    action(QStringLiteral("actExplain"))->setEnabled(rows);
}

void TfrmSQLDesign::errorBox(const QString& text)
{
    platform::ui().messageBox(kProgramCaption, text, platform::MsgIcon::Error);
}

void TfrmSQLDesign::setEditable(bool editable, const QString& table)
{
    if (editable) {
        m_qryResult.SetFieldName(m_qryResult.PrimaryFields());
        m_qryResult.MacroByName(QStringLiteral("TABLENAME")).Value = table;
    }
    m_qryResult.SetReadOnly(!editable);
    m_sheet->Grid()->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                             | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    for (const char* name : {"acDataPaste", "acDataImport"})
        if (QAction* act = m_sheet->Action(QString::fromLatin1(name)))
            act->setEnabled(editable);
}

void TfrmSQLDesign::showResultPage()
{
    m_qryExplain.Close();
    if (m_qryResult.Active()) {
        m_sheet->SaveColumnProps();
        m_qryResult.Close();
    }
    try {
        m_qryResult.SetSQL(m_editor->Lines());
        // Read-only until the result proves to be one keyed table.
        m_qryResult.SetReadOnly(true);
        m_sheet->SetDataSet(&m_qryResult);
        m_qryResult.Open();
        m_sheet->SetupFields();
        const sqlview::Editability result
            = sqlview::ResultEditability(m_qryResult.PrimaryFields(), m_qryResult.TableNames(), m_qryResult.Server());
        setEditable(result.editable, result.table);
    } catch (const std::exception& e) {
        setPage(pgSQL);
        PagesChange();
        errorBox(MessageOf(e));
    }
}

void TfrmSQLDesign::showExplainPage()
{
    m_qryResult.Close();
    m_qryExplain.Close();
    try {
        m_qryExplain.SetSQL(QStringLiteral("EXPLAIN ") + m_editor->toPlainText());
        m_qryExplain.Open();
        if (m_qryExplain.Active() && m_qryExplain.FieldCount() >= 2) {
            const int charWidth = m_explainGrid->fontMetrics().averageCharWidth();
            for (int column = 0; column < m_qryExplain.FieldCount(); ++column)
                if (const auto width = querydesign::ExplainWidth(m_qryExplain.Fields(column)->FieldName()))
                    m_explainGrid->setColumnWidth(column, *width * charWidth + kCellPadding);
        }
    } catch (const std::exception& e) {
        errorBox(MessageOf(e));
    }
}

void TfrmSQLDesign::PagesChange()
{
    m_host->ArrangeToolbars(this);
    DataSheetCore& core = m_sheet->Core();
    const TInterfaceOptions& options = m_settings.InterfaceOptions;
    core.ShowTinyText = options.test(ioShowTinyText);
    core.ShowText = options.test(ioShowText);
    core.ShowMediumText = options.test(ioShowMediumText);
    core.ShowLongText = options.test(ioShowLongText);
    core.IntegerFormat = m_settings.FormatInteger;
    core.FloatFormat = m_settings.FormatFloat;
    switch (ActivePage()) {
    case pgSQL:
        m_qryResult.Close();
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
        m_query->SetQueryType(GetSQLType(lines));
        UpdateQueryPages();
    }
    if (querydesign::RunShowsRows(m_query->QueryType)) {
        setPage(pgResult);
        PagesChange();
        return;
    }
    m_qryResult.Close();
    try {
        m_qryResult.ExecScript(lines, true, false);
        platform::ui().messageBox(kProgramCaption, querydesign::kAffectedRows + m_qryResult.RowsAffected(),
                                  platform::MsgIcon::None);
    } catch (const std::exception& e) {
        errorBox(MessageOf(e));
    }
}

void TfrmSQLDesign::OnViewResult()
{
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
    const std::optional<QString> answer
        = platform::ui().inputBox(querydesign::kNameCaption, querydesign::kNamePrompt, name, false);
    // A cancelled box gives the preset text back.
    name = answer.value_or(name);
    return querydesign::CheckNewName(*m_query->Database, name) != querydesign::NameCheck::Empty;
}

bool TfrmSQLDesign::SaveQuery(bool saveAs)
{
    if (!m_query || !m_query->Database)
        return false;
    const QStringList lines = m_editor->Lines();
    if (!saveAs && !m_query->Name.isEmpty()) {
        try {
            querydesign::SaveQueryLines(*m_query, lines);
        } catch (const std::exception& e) {
            errorBox(MessageOf(e));
            return false;
        }
        UpdateQueryPages();
        return true;
    }
    TAdmDatabase& database = *m_query->Database;
    QString name;
    for (;;) {
        if (!askNewName(name))
            return false;
        if (querydesign::CheckNewName(database, name) == querydesign::NameCheck::Free)
            break;
        const platform::MsgButton answer
            = platform::ui().messageBox(QStringLiteral("Confirm"), querydesign::kNameRefused, platform::MsgIcon::Question,
                                        platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
        // Refusing another name leaves the text as typed, still to be saved.
        if (answer != platform::MsgYes)
            return false;
    }
    TAdmQuery* saved = nullptr;
    try {
        saved = querydesign::SaveNewQuery(database, name, lines);
    } catch (const std::exception& e) {
        errorBox(MessageOf(e));
        return false;
    }
    m_query = saved;
    SetupWindow(0);
    if (m_queryAdded)
        m_queryAdded(saved);
    UpdateQueryPages();
    return true;
}

void TfrmSQLDesign::OnSave()
{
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
    if (!m_editor->Modified())
        return true;
    if (auto* frame = parentWidget()) {
        frame->raise();
        frame->activateWindow();
    }
    const platform::MsgButton answer = platform::ui().messageBox(
        QStringLiteral("Confirm"), querydesign::SaveChangesQuestion(m_query ? m_query->Name : QString()),
        platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        const bool saved = SaveQuery(false);
        if (saved)
            m_editor->SetModified(false);
        return saved;
    }
    m_editor->SetModified(false);
    return true;
}

void TfrmSQLDesign::OnImport()
{
    const QString folder = ChildDatabase() ? ChildDatabase()->SaveFolder() : QString();
    const QString chosen = platform::ui()
                               .openFileName({.caption = querydesign::kImportTitle,
                                              .folder = folder,
                                              .filter = sqlview::kFileFilter,
                                              .filterIndex = sqlview::kFileFilterIndex,
                                              .defaultExt = sqlview::kDefaultExt})
                               .path;
    if (chosen.isEmpty())
        return;
    const std::optional<QStringList> lines = sqlview::ReadLines(chosen);
    if (!lines) {
        errorBox(QStringLiteral("Cannot open file \"%1\".").arg(chosen));
        return;
    }
    // One change at the caret: Undo takes the whole file out again.
    QTextCursor cursor = m_editor->textCursor();
    cursor.insertText(lines->join(QLatin1Char('\n')) + QLatin1Char('\n'));
    m_editor->setTextCursor(cursor);
}

bool TfrmSQLDesign::FormClose()
{
    if (m_closed)
        return true;
    if (!CheckSaveChanges())
        return false;
    m_qryResult.Close();
    m_qryExplain.Close();
    if (!m_section.isEmpty()) {
        const QWidget* frame = parentWidget() ? parentWidget() : this;
        m_store.writeString(m_section, dbconsole::kPlacement, dbconsole::PlacementText(frame->geometry()));
    }
    m_closed = true;
    return true;
}

void TfrmSQLDesign::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmSQLDesign::updateEditActions()
{
    const bool inEditor = QApplication::focusWidget() == m_editor;
    for (const char* name : {"actEditCopy", "actEditCut", "actEditDelete", "actEditPaste", "actEditSelectAll", "actEditUndo",
                             "actEditRedo", "actEditFind", "actEditReplace"})
        action(QString::fromLatin1(name))->setEnabled(inEditor);
}

void TfrmSQLDesign::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11) {
        if (TAdmDatabase* database = ChildDatabase())
            m_host->ShowDatabaseWindow(*database);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmSQLDesign::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F11) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TfrmSQLDesign::RunAction(const QString& name)
{
    if (QAction* act = action(name)) {
        // The main toolbar's editor buttons act on the editor.
        if (name.startsWith(QLatin1String("actEdit")))
            m_editor->setFocus();
        act->setEnabled(true);
        act->trigger();
        return true;
    }
    return m_sheet->RunAction(name);
}

bool TfrmSQLDesign::RawData() const
{
    return m_sheet->Core().ShowRawData;
}

void TfrmSQLDesign::SetShowRawData(bool value)
{
    m_sheet->Core().ShowRawData = value;
    if (!m_qryResult.Active())
        return;
    try {
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        errorBox(MessageOf(e));
    }
}

} // namespace quarim
