/*
 * Shared base of the SQL editor windows. It builds the editor and the data sheet, keeps a
 * name-keyed table of actions that subclasses fill through addAction and arrange into menus, and
 * drives the result dataset: bound to a database, opened read-only, made editable when allowed,
 * and closed with its column layout kept. Toolbar requests come in through RunAction, which tries
 * the window's own actions first and then the sheet's. Closing runs through FormClose: the
 * subclass's CheckSaveChanges, then posting a pending grid edit, closing the result and the
 * subclass's formClosing. watchControls must run after the actions it names exist, because
 * updateEditorActions looks each one up and dereferences it.
 */
#include "admin/tools/widgets/sqleditorwindow.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/settingsstore.h"
#include "admin/shell/widgets/images.h"
#include "admin/tools/datasheetcore.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/uiservice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>

#include <algorithm>
#include <tuple>

namespace quarim {

using namespace mysqlaccess;

// With no host given, a fresh TableViewHost is made, so the sheet and the F11 handler always have
// one to call.
SqlEditorWindow::SqlEditorWindow(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                                 std::shared_ptr<TableViewHost> host, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_ui(ui)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
{
    // An accepted close deletes the widget, so closeEvent's refusal path is the only way a window
    // survives a close request.
    setAttribute(Qt::WA_DeleteOnClose);
    m_editor = new TSQLMemo(m_ui, this);
    m_editor->ApplySettings(settings);
    m_sheet = new TDataSheet(m_ui, this);
    m_sheet->setObjectName(QStringLiteral("fraData"));
    // The sheet shares the window's host, so both reach the same TableViewHost.
    m_sheet->SetHost(m_host);
}

SqlEditorWindow::~SqlEditorWindow()
{
    // A child holding the focus, destroyed after this body, would report the change
    // to a window already half gone.
    disconnect(m_focusWatch);
    // The sheet lets go of the result before the result is closed, so the sheet holds no pointer
    // to the dataset while it closes.
    m_sheet->SetDataSet(nullptr);
    m_result.Close();
}

// Registers the action under its object name; a second action with the same name replaces the map
// entry, and menus and RunAction then reach only the newer one. A picture below zero means no
// icon.
QAction* SqlEditorWindow::addAction(const char* name, const QString& caption, const QString& hint, int picture,
                                    const QString& keys, std::function<void()> run)
{
    auto* act = new QAction(caption, this);
    act->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty())
        act->setToolTip(hint);
    if (picture >= 0)
        act->setIcon(quarim::picture(picture));
    if (!keys.isEmpty()) {
        act->setShortcut(QKeySequence(keys));
        // The shortcut fires only while the focus is inside this window, so several open editor
        // windows with the same keys do not clash. Adding the action to the widget is what makes
        // the shortcut live at all.
        act->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(act);
    }
    // Connecting with this as the context drops the lambda when the window is destroyed.
    connect(act, &QAction::triggered, this, std::move(run));
    m_actions[act->objectName()] = act;
    return act;
}

QAction* SqlEditorWindow::action(const QString& name) const
{
    // Unknown names give nullptr.
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
}

void SqlEditorWindow::addEditActions(const std::function<void(const char* slot)>& command)
{
    // Find, replace, select all and redo go straight to the editor; copy, cut, paste, undo and
    // delete go through command, which picks the control by slot name, with delete passed as
    // nullptr.
    addAction("actEditFind", QStringLiteral("Find..."), QString(), 70, QStringLiteral("Ctrl+F3"), [this] { m_editor->Find(); });
    addAction("actEditReplace", QStringLiteral("Replace..."), QString(), 71, QStringLiteral("Ctrl+F5"),
              [this] { m_editor->Replace(); });
    addAction("actEditCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), 72, QString(), [command] { command("copy"); });
    addAction("actEditCut", QStringLiteral("Cu&t"), QStringLiteral("Cut"), 73, QString(), [command] { command("cut"); });
    addAction("actEditDelete", QStringLiteral("&Delete"), QString(), 74, QString(), [command] { command(nullptr); });
    addAction("actEditPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), 75, QString(), [command] { command("paste"); });
    addAction("actEditSelectAll", QStringLiteral("Select &All"), QString(), -1, QStringLiteral("Ctrl+Alt+A"),
              [this] { m_editor->selectAll(); });
    addAction("actEditUndo", QStringLiteral("&Undo"), QString(), 76, QStringLiteral("Ctrl+Z"), [command] { command("undo"); });
    addAction("actEditRedo", QStringLiteral("Redo"), QString(), 77, QString(), [this] { m_editor->redo(); });
}

QMenu* SqlEditorWindow::menu(const QString& title, const std::vector<const char*>& items)
{
    auto* result = new QMenu(title, this);
    for (const char* name : items) {
        // A "-" entry becomes a separator; every other entry is looked up by action name.
        if (QLatin1String(name) == QLatin1String("-"))
            result->addSeparator();
        else
            result->addAction(action(QString::fromLatin1(name)));
    }
    return result;
}

QMenu* SqlEditorWindow::editMenu()
{
    return menu(QStringLiteral("&Edit"),
                {"actEditUndo", "actEditRedo", "-", "actEditCut", "actEditCopy", "actEditPaste", "actEditDelete",
                 "actEditSelectAll", "-", "actEditFind", "actEditReplace"});
}

std::vector<std::pair<int, QMenu*>> SqlEditorWindow::MergedMenus() const
{
    // The menus stay null until a subclass builds them.
    return {{0, m_fileMenu}, {1, m_editMenu}, {5, m_runMenu}};
}

void SqlEditorWindow::watchControls(std::initializer_list<QWidget*> controls, std::initializer_list<const char*> editorActions)
{
    for (QWidget* control : controls)
        control->installEventFilter(this);
    m_editorActions.assign(editorActions.begin(), editorActions.end());
    // The connection is kept so the destructor can cut it before the children go.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this] { updateEditorActions(); });
    // Sets the enabled state at once rather than waiting for the first focus change.
    updateEditorActions();
}

void SqlEditorWindow::updateEditorActions()
{
    // Only the editor widget itself counts; focus on any other control disables the editor
    // actions.
    const bool inEditor = QApplication::focusWidget() == m_editor;
    for (const char* name : m_editorActions)
        action(QString::fromLatin1(name))->setEnabled(inEditor);
}

bool SqlEditorWindow::RunAction(const QString& name)
{
    if (QAction* act = action(name)) {
        // The main toolbar's buttons act as if the editor were active.
        if (std::any_of(m_editorActions.begin(), m_editorActions.end(),
                        [&name](const char* editorAction) { return name == QLatin1String(editorAction); }))
            m_editor->setFocus();
        // The focus change may not have re-enabled the action yet (for example, when the window is
        // not active), and triggering a disabled action does nothing.
        act->setEnabled(true);
        act->trigger();
        return true;
    }
    // Names this window does not know fall through to the sheet's actions.
    return m_sheet->RunAction(name);
}

QString SqlEditorWindow::connectionName() const
{
    const TAdmDatabase* database = ChildDatabase();
    // Empty when there is no database or it has no server.
    return database && database->AdmServer() ? database->AdmServer()->ConnectionName : QString();
}

void SqlEditorWindow::restorePlacement()
{
    // Nothing stored, or a text that gives no rectangle, leaves the geometry as it is; the
    // rectangle goes to the MDI frame when there is one.
    if (const auto text = m_store.readString(m_section, dbconsole::kPlacement))
        if (const auto rect = dbconsole::PlacementRect(*text))
            frame()->setGeometry(*rect);
}

void SqlEditorWindow::savePlacement()
{
    m_store.writeString(m_section, dbconsole::kPlacement, dbconsole::PlacementText(frame()->geometry()));
}

void SqlEditorWindow::bindResult(TAdmDatabase& database)
{
    // Without the option, the dataset keeps its own result type.
    if (m_settings.InterfaceOptions.test(ioIncrementalResult))
        m_result.SetResultType(rtIncremental);
    m_result.SetServer(&database.Server());
    m_result.SetDatabaseName(database.Name);
    m_sheet->Core().AllowSort = false;
    m_sheet->Core().AllowFilter = false;
}

void SqlEditorWindow::applyDisplayOptions()
{
    ApplyInterfaceOptions(m_sheet->Core(), m_settings);
}

void SqlEditorWindow::closeResult()
{
    if (!m_result.Active())
        return;
    // The column properties are saved while the fields still exist, that is, before the close.
    m_sheet->SaveColumnProps();
    m_result.Close();
}

void SqlEditorWindow::openResult()
{
    // Read-only is set before Open, and the sheet is attached before Open so it follows the
    // dataset from the first row. Fields are set up and editability is judged only after Open,
    // from what the result turned out to be.
    m_result.SetReadOnly(true);
    m_sheet->SetDataSet(&m_result);
    m_result.Open();
    m_sheet->SetupFields();
    setEditable(sqlview::ResultEditability(m_result));
    tellStatementWarnings();
}

void SqlEditorWindow::tellStatementWarnings()
{
    QStringList told;
    if (const QString warnings = m_result.StatementWarningsText(); !warnings.isEmpty())
        told << warnings;
    // The grid shows a statement's first result; a CALL may give more.
    if (const qsizetype more = m_result.ResultsNotShown(); more > 0)
        told << QStringLiteral("The statement gave %1 more %2 than the grid shows: it shows the first one only.")
                    .arg(more)
                    .arg(more == 1 ? QStringLiteral("result") : QStringLiteral("results"));
    // Both notes go into one box, and no box appears when there is nothing to tell.
    if (!told.isEmpty())
        m_ui.messageBox(kProgramCaption, told.join(QLatin1Char('\n')), platform::MsgIcon::Warning);
}

void SqlEditorWindow::setEditable(const sqlview::Editability& result)
{
    sqlview::ApplyEditability(m_result, result);
    m_sheet->SetReadOnlyReason(result.reason);
    // Editable results can be edited by double-click, the edit key or any key; read-only results
    // cannot be edited at all.
    m_sheet->Grid()->setEditTriggers(result.editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                             | QAbstractItemView::AnyKeyPressed
                                                     : QAbstractItemView::NoEditTriggers);
    // Paste and import follow the editability, each only when the sheet has the action.
    for (const char* name : {"acDataPaste", "acDataImport"})
        if (QAction* act = m_sheet->Action(QString::fromLatin1(name)))
            act->setEnabled(result.editable);
}

void SqlEditorWindow::showError(const QString& text)
{
    m_ui.messageBox(kProgramCaption, text, platform::MsgIcon::Error);
}

void SqlEditorWindow::showRunError(const std::exception& error)
{
    // What the statements before the failing one did stays done, values the
    // server changed among it.
    const QString warnings = m_result.StatementWarningsText();
    const QString place = m_result.FailedStatementPlace();
    // With a known place the text is "<place> failed: <message>"; the warnings follow after a
    // blank line.
    const QString failure = place.isEmpty() ? MessageOf(error) : place + QStringLiteral(" failed: ") + MessageOf(error);
    showError(warnings.isEmpty() ? failure : failure + QStringLiteral("\n\n") + warnings);
}

platform::MsgButton SqlEditorWindow::askYesNoCancel(const QString& question)
{
    return m_ui.messageBox(QStringLiteral("Confirm"), question, platform::MsgIcon::Question,
                           platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
}

std::optional<sqlview::SqlFileRead> SqlEditorWindow::readSqlFile(const QString& fileName)
{
    sqlview::SqlFileRead read = sqlview::ReadLines(m_ui, fileName);
    // The box appears only when there is error text. A read that fails with no error text, which
    // is the declined-encoding case, returns nothing silently.
    if (!read.error.isEmpty())
        showError(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, read.error));
    if (!read.ok())
        return std::nullopt;
    return read;
}

bool SqlEditorWindow::askSaveChanges(const QString& question, const std::function<bool()>& save)
{
    // Unmodified text closes without a question.
    if (!m_editor->Modified())
        return true;
    if (auto* mdiFrame = parentWidget()) {
        // The asking window is brought to the front so the user sees which text the question is
        // about.
        mdiFrame->raise();
        mdiFrame->activateWindow();
    }
    const platform::MsgButton answer = askYesNoCancel(question);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        const bool saved = save();
        // A failed save keeps the modified flag, so the next close asks again.
        if (saved)
            m_editor->SetModified(false);
        return saved;
    }
    // No discards the text; clearing the flag keeps later checks from asking again.
    m_editor->SetModified(false);
    return true;
}

bool SqlEditorWindow::RawData() const
{
    return m_sheet->Core().ShowRawData;
}

void SqlEditorWindow::SetShowRawData(bool value)
{
    // The flag is stored even with no open result, and the next SetupFields uses it. With an open
    // result the fields are rebuilt now, and a failure is shown in a box rather than thrown.
    m_sheet->Core().ShowRawData = value;
    if (!m_result.Active())
        return;
    try {
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
}

void SqlEditorWindow::KeepUnsavedWork()
{
    if (m_editor->Modified()) {
        sqlview::KeepRecoveredSql(m_ui, m_store.filePath(), windowTitle(), m_editor->toPlainText());
        // Kept or said: closing asks nothing, the session ends either way.
        m_editor->SetModified(false);
    }
    // A row the server refuses has been shown in the grid's error box.
    if (m_result.Active())
        std::ignore = m_sheet->PostPendingEdit();
}

bool SqlEditorWindow::FormClose()
{
    // A window already closed passes again without questions, for example when a close event
    // follows an earlier FormClose.
    if (m_closed)
        return true;
    // Unsaved text is asked about before the pending edit is posted, so Cancel leaves both
    // untouched.
    if (!CheckSaveChanges())
        return false;
    // Closing the result would drop a row still being edited.
    if (m_result.Active() && !m_sheet->PostPendingEdit())
        return false;
    // The result is closed before formClosing, which the subclass uses for its other datasets and
    // the placement.
    m_result.Close();
    formClosing();
    m_closed = true;
    return true;
}

void SqlEditorWindow::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        // An ignored event keeps the window open.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool SqlEditorWindow::handleKey(QKeyEvent* event)
{
    // Only F11 is handled; it is consumed even when there is no database to show.
    if (event->key() != Qt::Key_F11)
        return false;
    if (TAdmDatabase* database = ChildDatabase())
        m_host->ShowDatabaseWindow(*database);
    return true;
}

void SqlEditorWindow::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool SqlEditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses from the watched controls get the F11 check first; every other event takes the
    // normal path.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

} // namespace quarim
