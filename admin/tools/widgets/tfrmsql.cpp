/*
 * An SQL window for one database: statements typed in the editor run into the data sheet below,
 * and each run is kept in a history combo box above the editor, from which earlier text can be
 * reloaded. The constructor builds widgets, actions and menus; SetupWindow must follow SetDatabase
 * to restore placement and splitter height, set the caption and bind the result dataset. File
 * commands and history picks pass through askSaveCurrent, so unsaved text is offered for saving
 * first. SaveSQL keeps a file's encoding unless a line cannot be held in it. formClosing writes
 * placement and editor height to the section SetupWindow read.
 */
#include "admin/tools/widgets/tfrmsql.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tmultilinecombobox.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/textencoding.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

namespace quarim {

using namespace mysqlaccess;

namespace {

constexpr int kTopPanelHeight = 22;
constexpr int kSplitterWidth = 4;

} // namespace

TfrmSQL::TfrmSQL(SettingsStore& store, const TAdminSettings& settings, platform::UiService& ui,
                 std::shared_ptr<TableViewHost> host, QWidget* parent)
    : SqlEditorWindow(store, settings, ui, std::move(host), parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("[SQL View]"));
    sqlview::PrepareResultQuery(m_result,
                                QStringLiteral("select [$FIELDS] from [TABLENAME] [JOIN] [WHERE] [GROUPBY] [ORDER] [LIMIT]"));

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(kTopPanelHeight);
    m_historyBox = new TMultiLineComboBox(top);
    m_historyBox->setObjectName(QStringLiteral("cmbHistory"));
    m_historyBox->setToolTip(QStringLiteral("Previous SQL Statements"));
    m_historyBox->SetItemHeight(sqlview::kHistoryLineHeight);
    // Each history row gets the height the history reports for that entry, so a multi-line
    // statement gets a taller row.
    m_historyBox->OnMeasureItem = [this](int index, int& height) { height = m_history.MeasureItem(index); };
    // The number of visible rows is set again each time the list opens.
    m_historyBox->OnDropDown = [this] { m_historyBox->SetDropDownCount(sqlview::kHistoryDropDownCount); };
    m_historyBox->OnDrawItem = [this](QPainter& painter, int index, const QStyleOptionViewItem& option) {
        // Indexes the history does not hold draw nothing, so an empty history leaves the rows
        // blank.
        if (m_history.Count() == 0 || index < 0 || index >= m_history.Count())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        painter.fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter.setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QStringList& lines = m_history.Entry(index);
        for (int line = 0; line < std::min(int(lines.size()), sqlview::kHistoryMaxLines); ++line)
            painter.drawText(option.rect.left() + 1, option.rect.top() + 1 + sqlview::kHistoryLineHeight * line,
                             option.rect.width() - 2, sqlview::kHistoryLineHeight, Qt::AlignLeft | Qt::AlignVCenter, lines[line]);
        // A one-pixel frame just inside the row separates one history entry from the next.
        painter.setPen(Qt::black);
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    };
    // activated fires on every pick by the user, including a pick of the entry already shown.
    connect(m_historyBox, qOverload<int>(&QComboBox::activated), this, &TfrmSQL::cmbHistoryClick);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(m_historyBox);

    m_editor->setMinimumHeight(sqlview::kEditorMinHeight);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splVertical"));
    m_splitter->setHandleWidth(kSplitterWidth);
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(m_sheet);
    // Only the sheet stretches, so extra height goes to the grid and the editor keeps its size.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sqlview::kEditorDefaultHeight, 300});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_splitter, 1);
    buildActions();
    buildMenus();
    watchControls({m_editor, m_sheet->Grid(), m_historyBox}, {"actEditFind", "actEditReplace", "actEditUndo", "actEditRedo"});
}

void TfrmSQL::buildActions()
{
    addAction("actExecuteQuery", QStringLiteral("&Execute"), QStringLiteral("Run SQL"), 46, QStringLiteral("Ctrl+E"),
              [this] { OnExecuteQuery(); });
    addAction("actNew", QStringLiteral("&New"), QString(), 24, QString(), [this] { actNewExecute(); });
    addAction("actOpen", QStringLiteral("&Open"), QStringLiteral("Open SQL"), 45, QStringLiteral("Ctrl+O"),
              [this] { actOpenExecute(); });
    addAction("actSave", QStringLiteral("&Save"), QStringLiteral("Save SQL"), 20, QStringLiteral("Ctrl+S"),
              [this] { actSaveExecute(); });
    addAction("actSaveAs", QStringLiteral("S&ave As"), QStringLiteral("Save As SQL"), 43, QString(),
              [this] { actSaveAsExecute(); });
    addAction("actClose", QStringLiteral("&Close"), QString(), 44, QString(), [this] { actCloseExecute(); });
    addAction("actNewConnection", QStringLiteral("New Connection"), QString(), 5, QString(), [this] { m_host->NewConnection(); });
    addAction("actExit", QStringLiteral("E&xit"), QString(), 57, QString(), [this] { m_host->ExitProgram(); });
    // The loop below walks shows and showCaptions in step over a fixed count of 6, so both arrays
    // must keep six entries in the same order.
    const std::pair<const char*, const char*> shows[] = {
        {"actShowDatabases", "show databases;"},     {"actShowTables", "show tables;"},
        {"actShowStatus", "show status;"},           {"actShowVariables", "show variables;"},
        {"actShowProcesslist", "show processlist;"}, {"actShowTableStatus", "show table status;"},
    };
    const char* const showCaptions[]
        = {"Show &Databases", "Show &Tables", "Show &Status", "Show &Variables", "Show &Processlist", "Show T&able Status"};
    for (int i = 0; i < 6; ++i) {
        const QString statement = QString::fromLatin1(shows[i].second);
        // The statement is captured by value, so each action runs its own text after the loop has
        // ended.
        addAction(shows[i].first, QString::fromLatin1(showCaptions[i]), QString(), -1, QString(),
                  [this, statement] { RunShowCommand(statement); });
    }
    addEditActions([this](const char* slot) { editCommand(slot); });
}

void TfrmSQL::buildMenus()
{
    m_fileMenu = menu(QStringLiteral("&File"),
                      {"actOpen", "actNew", "actClose", "-", "actSave", "actSaveAs", "-", "actNewConnection", "-", "actExit"});
    m_editMenu = editMenu();
    m_runMenu = menu(QStringLiteral("&SQL"),
                     {"actExecuteQuery", "-", "actShowDatabases", "actShowProcesslist", "actShowStatus", "actShowTables",
                      "actShowTableStatus", "actShowVariables"});
}

void TfrmSQL::SetupWindow()
{
    // Without a database m_section stays empty, and formClosing then saves nothing.
    if (!m_database)
        return;
    m_section = sqlview::PlacementSection(connectionName(), m_database->Name);
    restorePlacement();
    // The stored height is raised to at least kEditorMinHeight, and text that is not a number
    // reads as 0 and is raised too. The sheet gets what remains, at least 1 pixel: with a
    // 500-pixel splitter and a stored 120, the sizes become {120, 380}.
    if (const auto height = m_store.readString(m_section, sqlview::kEditorHeight)) {
        const int value = std::max(sqlview::kEditorMinHeight, height->toInt());
        m_splitter->setSizes({value, std::max(1, m_splitter->height() - value)});
    }
    setWindowTitle(sqlview::Caption(connectionName(), m_database->Name));
    bindResult(*m_database);
    // The save folder changes only when the server has a query save path; otherwise the folder
    // already held is kept.
    if (m_database->AdmServer() && !m_database->AdmServer()->QuerySavePath.isEmpty())
        m_folder = m_database->SaveFolder();
}

void TfrmSQL::OnExecuteQuery()
{
    // The busy indicator lasts for the whole method. m_database is used without a check, so a
    // database must be set before a run.
    Hourglass hourglass(m_database->Server().services());
    const QStringList lines = m_editor->Lines();
    if (lines.isEmpty())
        return;
    // The combo's index goes straight to m_history in cmbHistoryClick and OnDrawItem, so the new
    // entry goes to combo index 0 with only its first line as item text.
    closeResult();
    m_history.Add(lines);
    m_historyBox->insertItem(0, lines.front());
    m_historyBox->setCurrentIndex(0);
    m_result.SetSQL(lines);
    applyDisplayOptions();
    // A failed open is reported through showRunError instead of leaving the method as an
    // exception.
    try {
        openResult();
    } catch (const std::exception& e) {
        showRunError(e);
    }
}

void TfrmSQL::RunShowCommand(const QString& statement)
{
    m_result.Close();
    m_result.SetSQL(statement);
    // A listing is never written back through the table of an earlier result.
    setEditable({});
    // The sheet is bound to the dataset before Open, and its fields are set up only after Open
    // succeeds.
    m_sheet->SetDataSet(&m_result);
    try {
        m_result.Open();
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
}

void TfrmSQL::Rerun()
{
    // F5 does nothing unless a result is open and has a statement that was sent.
    if (!m_result.Active() || m_result.LastSQL().isEmpty())
        return;
    // The text is copied before the result is closed.
    const QString last = m_result.LastSQL();
    closeResult();
    // The expanded text holds no macro any more: it runs as it was sent.
    m_result.SetMacrosEnabled(false);
    m_result.SetSQL(last);
    setEditable({});
    try {
        m_result.Open();
        m_sheet->SetupFields();
        tellStatementWarnings();
    } catch (const std::exception& e) {
        showRunError(e);
    }
    // Macros are switched back on after both success and a caught error, so the next normal run
    // expands them again.
    m_result.SetMacrosEnabled(true);
}

bool TfrmSQL::SaveSQL(bool saveAs)
{
    QString target = m_fileName;
    // The file dialog appears for Save As or when no file is named yet; cancelling it returns
    // false without throwing.
    if (saveAs || target.isEmpty()) {
        target = m_ui.saveFileName(sqlview::SqlFileRequest(QStringLiteral("Save As"), m_folder)).path;
        if (target.isEmpty())
            return false;
    }
    const QStringList lines = m_editor->Lines();
    sqlview::TextFileForm form = m_fileForm;
    // A nonzero result is the number of a line the current encoding cannot hold, and 0 means every
    // line fits.
    if (const int line = sqlview::UnfitLine(lines, form)) {
        // Another encoding only when the user says so.
        const platform::MsgButton answer = m_ui.messageBox(
            QStringLiteral("Confirm"),
            QStringLiteral("Line %1 holds a character that %2, the encoding of the file, cannot hold.\n\nSave \"%3\" as UTF-8?")
                .arg(line)
                .arg(platform::encodingName(form.encoding), target),
            platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo, platform::MsgNo);
        if (answer != platform::MsgYes)
            return false;
        // Switching to UTF-8 also drops the byte-order mark.
        form.encoding = platform::TextEncoding::Utf8;
        form.bom = false;
    }
    // A write failure throws, so callers wrap SaveSQL in try and show the message.
    if (const platform::Outcome written = sqlview::WriteLines(target, lines, form); !written)
        throw Exception(written.text(QStringLiteral("Cannot create file"), target));
    // The window names a file only once its text is there.
    m_fileName = target;
    // The remembered form is what was actually written, so the next save uses it.
    m_fileForm = form.writtenAs(lines);
    return true;
}

void TfrmSQL::setFileCaption()
{
    if (m_database)
        setWindowTitle(sqlview::CaptionWithFile(connectionName(), m_database->Name, m_fileName));
}

void TfrmSQL::actSaveExecute()
{
    try {
        // Unmodified text is not written, and the modified flag is cleared only when the save
        // succeeds.
        if (m_editor->Modified() && SaveSQL(false))
            m_editor->SetModified(false);
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
    // The caption is refreshed even when the save failed.
    setFileCaption();
}

void TfrmSQL::actSaveAsExecute()
{
    bool saved = false;
    try {
        saved = SaveSQL(true);
    } catch (const std::exception& e) {
        showError(MessageOf(e));
    }
    // After a cancelled or failed Save As the text counts as modified, whatever its state before.
    m_editor->SetModified(!saved);
    setFileCaption();
}

bool TfrmSQL::askSaveCurrent()
{
    if (!m_editor->Modified())
        return true;
    // Cancel returns false, No returns true and drops the changes, and Yes returns whether the
    // save worked; a save error is shown and counts as false.
    const platform::MsgButton answer = askYesNoCancel(sqlview::kSaveCurrent);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        try {
            return SaveSQL(false);
        } catch (const std::exception& e) {
            showError(MessageOf(e));
            return false;
        }
    }
    return true;
}

void TfrmSQL::actOpenExecute()
{
    if (!askSaveCurrent())
        return;
    const QString chosen = m_ui.openFileName(sqlview::SqlFileRequest(QStringLiteral("Open"), m_folder)).path;
    if (chosen.isEmpty())
        return;
    const std::optional<sqlview::SqlFileRead> read = readSqlFile(chosen);
    // When reading gives no result, editor, file name and form all stay as they were.
    if (!read)
        return;
    m_editor->SetLines(read->lines);
    m_editor->SetModified(false);
    m_editor->setFocus();
    // The file name and form are taken over only after the lines have loaded.
    m_fileName = chosen;
    m_fileForm = read->form;
    setFileCaption();
}

void TfrmSQL::actNewExecute()
{
    if (!askSaveCurrent())
        return;
    m_fileName.clear();
    // Clearing the form means the next save writes the text as a new file.
    m_fileForm = {};
    m_editor->clear();
    m_editor->SetModified(false);
}

void TfrmSQL::actCloseExecute()
{
    if (!askSaveCurrent())
        return;
    CloseChildWindow(*this);
}

void TfrmSQL::cmbHistoryClick(int index)
{
    if (!askSaveCurrent())
        return;
    m_editor->clear();
    // An index outside the history leaves the editor empty.
    if (index >= 0 && index < m_history.Count())
        m_editor->SetLines(m_history.Entry(index));
    m_editor->SetModified(false);
}

bool TfrmSQL::CheckSaveChanges()
{
    // The save callback turns an error into a message and false, which stops the close.
    return askSaveChanges(sqlview::kSaveChanges, [this] {
        try {
            return SaveSQL(false);
        } catch (const std::exception& e) {
            showError(MessageOf(e));
            return false;
        }
    });
}

void TfrmSQL::formClosing()
{
    // An empty section means SetupWindow never ran with a database, so there is nowhere to save
    // to.
    if (m_section.isEmpty())
        return;
    savePlacement();
    // The editor height written here is the value SetupWindow reads back on the next opening.
    m_store.writeString(m_section, sqlview::kEditorHeight, QString::number(m_editor->height()));
    m_store.writeString(m_section, sqlview::kSplitterTop, QString::number(m_sheet->y()));
}

void TfrmSQL::editCommand(const char* editorSlot)
{
    QWidget* focus = QApplication::focusWidget();
    // Another control than the editor: the grid's cell editor when it has one,
    // else the control itself.
    QWidget* target = focus ? focus : nullptr;
    // When the grid has the focus and its cell editor is visible, the command goes to that line
    // edit instead.
    if (focus == m_sheet->Grid())
        if (auto* editor = m_sheet->Grid()->findChild<QLineEdit*>(); editor && editor->isVisible())
            target = editor;
    // With no focused widget there is nothing to act on.
    if (!target)
        return;
    // A null slot means Delete; on a plain text edit it removes the selection directly.
    if (auto* text = qobject_cast<QPlainTextEdit*>(target); text && !editorSlot) {
        text->textCursor().removeSelectedText();
        return;
    }
    // Otherwise a null slot maps to "del", and the slot runs only if the target has a no-argument
    // method of that name. For example, "copy" on a grid without copy() falls back to the sheet's
    // acDataCopy action.
    const char* slot = editorSlot ? editorSlot : "del";
    if (target->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(target, slot);
    else if (target == m_sheet->Grid() && QByteArray(slot) == "copy")
        m_sheet->RunAction(QStringLiteral("acDataCopy"));
}

bool TfrmSQL::handleKey(QKeyEvent* event)
{
    // Only a bare F5 reruns; F5 with a modifier goes to the base class.
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        Rerun();
        return true;
    }
    return SqlEditorWindow::handleKey(event);
}

} // namespace quarim
