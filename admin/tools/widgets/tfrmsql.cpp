#include "admin/tools/widgets/tfrmsql.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/programcaption.h"
#include "admin/shell/widgets/images.h"
#include "admin/tools/dbconsole.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "admin/tools/widgets/tmultilinecombobox.h"
#include "admin/tools/widgets/tsqlmemo.h"
#include "mysqlaccess/accessservices.h"
#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/model/admmodel.h"
#include "platform/uiservice.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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

TfrmSQL::TfrmSQL(SettingsStore& store, const TAdminSettings& settings, std::shared_ptr<TableViewHost> host, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_host(host ? std::move(host) : std::make_shared<TableViewHost>())
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("[SQL View]"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_qryView.SetMacroDel(QStringLiteral("[,]"));
    m_qryView.SetAllFieldValues(true);
    m_qryView.SetResultType(rtLocal);
    m_qryView.SetSQL(QStringLiteral("select [$FIELDS] from [TABLENAME] [JOIN] [WHERE] [GROUPBY] [ORDER] [LIMIT]"));
    m_qryView.SetSQLUpdate(
        QStringList{QStringLiteral("update [TABLENAME] set [$MODIFIED$FIELDS&VALUES] where [$PRIMARYFIELDS&VALUES]")});
    m_qryView.SetSQLInsert(
        QStringList{QStringLiteral("insert into [TABLENAME] ([$MODIFIED$FIELD$NAMES]) VALUES ([$MODIFIED$FIELD$VALUES])")});
    m_qryView.SetSQLDelete(QStringList{QStringLiteral("delete from [TABLENAME] where [$PRIMARYFIELDS&VALUES]")});

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("pnlTop"));
    top->setFixedHeight(kTopPanelHeight);
    m_historyBox = new TMultiLineComboBox(top);
    m_historyBox->setObjectName(QStringLiteral("cmbHistory"));
    m_historyBox->setToolTip(QStringLiteral("Previous SQL Statements"));
    m_historyBox->SetItemHeight(sqlview::kHistoryLineHeight);
    m_historyBox->OnMeasureItem = [this](int index, int& height) { height = m_history.MeasureItem(index); };
    m_historyBox->OnDropDown = [this] { m_historyBox->SetDropDownCount(sqlview::kHistoryDropDownCount); };
    m_historyBox->OnDrawItem = [this](QPainter& painter, int index, const QStyleOptionViewItem& option) {
        if (m_history.Count() == 0 || index < 0 || index >= m_history.Count())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        painter.fillRect(option.rect, selected ? option.palette.highlight() : option.palette.base());
        painter.setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QStringList& lines = m_history.Entry(index);
        for (int line = 0; line < std::min(int(lines.size()), sqlview::kHistoryMaxLines); ++line)
            painter.drawText(option.rect.left() + 1, option.rect.top() + 1 + sqlview::kHistoryLineHeight * line,
                             option.rect.width() - 2, sqlview::kHistoryLineHeight, Qt::AlignLeft | Qt::AlignVCenter, lines[line]);
        painter.setPen(Qt::black);
        painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    };
    connect(m_historyBox, qOverload<int>(&QComboBox::activated), this, &TfrmSQL::cmbHistoryClick);
    auto* topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(m_historyBox);

    m_editor = new TSQLMemo(this);
    m_editor->ApplySettings(settings);
    m_editor->setMinimumHeight(sqlview::kEditorMinHeight);
    m_sheet = new TDataSheet(this);
    m_sheet->SetHost(m_host);
    m_sheet->setObjectName(QStringLiteral("fraData"));
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("splVertical"));
    m_splitter->setHandleWidth(kSplitterWidth);
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(m_sheet);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sqlview::kEditorDefaultHeight, 300});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(m_splitter, 1);
    buildActions();
    buildMenus();
    // The window sees its keys before its controls.
    for (QWidget* control :
         {static_cast<QWidget*>(m_editor), static_cast<QWidget*>(m_sheet->Grid()), static_cast<QWidget*>(m_historyBox)})
        control->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { updateActions(); });
    updateActions();
}

TfrmSQL::~TfrmSQL()
{
    m_sheet->SetDataSet(nullptr);
    m_qryView.Close();
}

QAction* TfrmSQL::addAction(const char* name, const QString& caption, const QString& hint, int picture, const QString& keys,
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

QAction* TfrmSQL::action(const QString& name) const
{
    const auto at = m_actions.find(name);
    return at == m_actions.end() ? nullptr : at->second;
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
    const std::pair<const char*, const char*> shows[] = {
        {"actShowDatabases", "show databases;"},     {"actShowTables", "show tables;"},
        {"actShowStatus", "show status;"},           {"actShowVariables", "show variables;"},
        {"actShowProcesslist", "show processlist;"}, {"actShowTableStatus", "show table status;"},
    };
    const char* const showCaptions[]
        = {"Show &Databases", "Show &Tables", "Show &Status", "Show &Variables", "Show &Processlist", "Show T&able Status"};
    for (int i = 0; i < 6; ++i) {
        const QString statement = QString::fromLatin1(shows[i].second);
        addAction(shows[i].first, QString::fromLatin1(showCaptions[i]), QString(), -1, QString(),
                  [this, statement] { RunShowCommand(statement); });
    }
    addAction("actEditFind", QStringLiteral("Find..."), QString(), 70, QStringLiteral("Ctrl+F3"), [this] { m_editor->Find(); });
    addAction("actEditReplace", QStringLiteral("Replace..."), QString(), 71, QStringLiteral("Ctrl+F5"),
              [this] { m_editor->Replace(); });
    addAction("actEditCopy", QStringLiteral("&Copy"), QStringLiteral("Copy"), 72, QString(), [this] { editCommand("copy"); });
    addAction("actEditCut", QStringLiteral("Cu&t"), QStringLiteral("Cut"), 73, QString(), [this] { editCommand("cut"); });
    addAction("actEditDelete", QStringLiteral("&Delete"), QString(), 74, QString(), [this] { editCommand(nullptr); });
    addAction("actEditPaste", QStringLiteral("&Paste"), QStringLiteral("Paste"), 75, QString(), [this] { editCommand("paste"); });
    addAction("actEditSelectAll", QStringLiteral("Select &All"), QString(), -1, QStringLiteral("Ctrl+Alt+A"),
              [this] { m_editor->selectAll(); });
    addAction("actEditUndo", QStringLiteral("&Undo"), QString(), 76, QStringLiteral("Ctrl+Z"), [this] { editCommand("undo"); });
    addAction("actEditRedo", QStringLiteral("Redo"), QString(), 77, QString(), [this] { m_editor->redo(); });
}

void TfrmSQL::buildMenus()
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
                      {"actOpen", "actNew", "actClose", "-", "actSave", "actSaveAs", "-", "actNewConnection", "-", "actExit"});
    m_editMenu = menu(QStringLiteral("&Edit"),
                      {"actEditUndo", "actEditRedo", "-", "actEditCut", "actEditCopy", "actEditPaste", "actEditDelete",
                       "actEditSelectAll", "-", "actEditFind", "actEditReplace"});
    m_sqlMenu = menu(QStringLiteral("&SQL"),
                     {"actExecuteQuery", "-", "actShowDatabases", "actShowProcesslist", "actShowStatus", "actShowTables",
                      "actShowTableStatus", "actShowVariables"});
}

std::vector<std::pair<int, QMenu*>> TfrmSQL::MergedMenus() const
{
    return {{0, m_fileMenu}, {1, m_editMenu}, {5, m_sqlMenu}};
}

QString TfrmSQL::connectionName() const
{
    return m_database && m_database->AdmServer() ? m_database->AdmServer()->ConnectionName : QString();
}

void TfrmSQL::SetupWindow()
{
    if (!m_database)
        return;
    m_section = sqlview::PlacementSection(connectionName(), m_database->Name);
    if (const auto text = m_store.readString(m_section, sqlview::kPlacement))
        if (const auto rect = dbconsole::PlacementRect(*text))
            (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->setGeometry(*rect);
    if (const auto height = m_store.readString(m_section, sqlview::kEditorHeight)) {
        const int value = std::max(sqlview::kEditorMinHeight, height->toInt());
        m_splitter->setSizes({value, std::max(1, m_splitter->height() - value)});
    }
    setWindowTitle(sqlview::Caption(connectionName(), m_database->Name));
    if (m_settings.InterfaceOptions.test(ioIncrementalResult))
        m_qryView.SetResultType(rtIncremental);
    m_qryView.SetServer(&m_database->Server());
    m_qryView.SetDatabaseName(m_database->Name);
    m_sheet->Core().AllowSort = false;
    m_sheet->Core().AllowFilter = false;
    if (m_database->AdmServer() && !m_database->AdmServer()->QuerySavePath.isEmpty())
        m_folder = m_database->SaveFolder();
}

void TfrmSQL::setEditable(bool editable, const QString& table)
{
    if (editable) {
        m_qryView.SetFieldName(m_qryView.PrimaryFields());
        m_qryView.MacroByName(QStringLiteral("TABLENAME")).Value = table;
    }
    m_qryView.SetReadOnly(!editable);
    m_sheet->Grid()->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                             | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
    for (const char* name : {"acDataPaste", "acDataImport"})
        if (QAction* act = m_sheet->Action(QString::fromLatin1(name)))
            act->setEnabled(editable);
}

void TfrmSQL::OnExecuteQuery()
{
    Hourglass hourglass;
    const QStringList lines = m_editor->Lines();
    if (lines.isEmpty())
        return;
    if (m_qryView.Active()) {
        m_sheet->SaveColumnProps();
        m_qryView.Close();
    }
    m_history.Add(lines);
    m_historyBox->insertItem(0, lines.front());
    m_historyBox->setCurrentIndex(0);
    m_qryView.SetSQL(lines);
    DataSheetCore& core = m_sheet->Core();
    const TInterfaceOptions& options = m_settings.InterfaceOptions;
    core.ShowTinyText = options.test(ioShowTinyText);
    core.ShowText = options.test(ioShowText);
    core.ShowMediumText = options.test(ioShowMediumText);
    core.ShowLongText = options.test(ioShowLongText);
    core.IntegerFormat = m_settings.FormatInteger;
    core.FloatFormat = m_settings.FormatFloat;
    try {
        // Read-only until the result proves to be one keyed table.
        m_qryView.SetReadOnly(true);
        m_sheet->SetDataSet(&m_qryView);
        m_qryView.Open();
        m_sheet->SetupFields();
        const sqlview::Editability result
            = sqlview::ResultEditability(m_qryView.PrimaryFields(), m_qryView.TableNames(), m_qryView.Server());
        setEditable(result.editable, result.table);
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
}

void TfrmSQL::RunShowCommand(const QString& statement)
{
    m_qryView.Close();
    m_qryView.SetSQL(statement);
    // A listing is never written back through the table of an earlier result.
    setEditable(false, QString());
    m_sheet->SetDataSet(&m_qryView);
    try {
        m_qryView.Open();
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
}

void TfrmSQL::Rerun()
{
    if (!m_qryView.Active() || m_qryView.LastSQL().isEmpty())
        return;
    const QString last = m_qryView.LastSQL();
    m_sheet->SaveColumnProps();
    m_qryView.Close();
    // The expanded text holds no macro any more: it runs as it was sent.
    m_qryView.SetMacrosEnabled(false);
    m_qryView.SetSQL(last);
    setEditable(false, QString());
    try {
        m_qryView.Open();
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
    m_qryView.SetMacrosEnabled(true);
}

bool TfrmSQL::SaveSQL(bool saveAs)
{
    if (saveAs || m_fileName.isEmpty()) {
        const QString chosen = platform::ui()
                                   .saveFileName({.caption = QStringLiteral("Save As"),
                                                  .folder = m_folder,
                                                  .filter = sqlview::kFileFilter,
                                                  .filterIndex = sqlview::kFileFilterIndex,
                                                  .defaultExt = sqlview::kDefaultExt})
                                   .path;
        if (chosen.isEmpty())
            return false;
        m_fileName = chosen;
    }
    if (!sqlview::WriteLines(m_fileName, m_editor->Lines()))
        throw Exception(QStringLiteral("Cannot create file \"%1\".").arg(m_fileName));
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
        if (m_editor->Modified() && SaveSQL(false))
            m_editor->SetModified(false);
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
    setFileCaption();
}

void TfrmSQL::actSaveAsExecute()
{
    bool saved = false;
    try {
        saved = SaveSQL(true);
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
    m_editor->SetModified(!saved);
    setFileCaption();
}

bool TfrmSQL::askSaveCurrent()
{
    if (!m_editor->Modified())
        return true;
    const platform::MsgButton answer
        = platform::ui().messageBox(QStringLiteral("Confirm"), sqlview::kSaveCurrent, platform::MsgIcon::Question,
                                    platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        try {
            return SaveSQL(false);
        } catch (const std::exception& e) {
            platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
            return false;
        }
    }
    return true;
}

void TfrmSQL::actOpenExecute()
{
    if (!askSaveCurrent())
        return;
    const QString chosen = platform::ui()
                               .openFileName({.caption = QStringLiteral("Open"),
                                              .folder = m_folder,
                                              .filter = sqlview::kFileFilter,
                                              .filterIndex = sqlview::kFileFilterIndex,
                                              .defaultExt = sqlview::kDefaultExt})
                               .path;
    if (chosen.isEmpty())
        return;
    const std::optional<QStringList> lines = sqlview::ReadLines(chosen);
    if (!lines) {
        platform::ui().messageBox(kProgramCaption, QStringLiteral("Cannot open file \"%1\".").arg(chosen),
                                  platform::MsgIcon::Error);
        return;
    }
    m_editor->SetLines(*lines);
    m_editor->SetModified(false);
    m_editor->setFocus();
    m_fileName = chosen;
    setFileCaption();
}

void TfrmSQL::actNewExecute()
{
    if (!askSaveCurrent())
        return;
    m_fileName.clear();
    m_editor->clear();
    m_editor->SetModified(false);
}

void TfrmSQL::actCloseExecute()
{
    if (!askSaveCurrent())
        return;
    (parentWidget() ? parentWidget() : static_cast<QWidget*>(this))->close();
}

void TfrmSQL::cmbHistoryClick(int index)
{
    if (!askSaveCurrent())
        return;
    m_editor->clear();
    if (index >= 0 && index < m_history.Count())
        m_editor->SetLines(m_history.Entry(index));
    m_editor->SetModified(false);
}

bool TfrmSQL::CheckSaveChanges()
{
    if (!m_editor->Modified())
        return true;
    if (auto* frame = parentWidget()) {
        frame->raise();
        frame->activateWindow();
    }
    const platform::MsgButton answer
        = platform::ui().messageBox(QStringLiteral("Confirm"), sqlview::kSaveChanges, platform::MsgIcon::Question,
                                    platform::MsgYes | platform::MsgNo | platform::MsgCancel, platform::MsgYes);
    if (answer == platform::MsgCancel)
        return false;
    if (answer == platform::MsgYes) {
        bool saved = false;
        try {
            saved = SaveSQL(false);
        } catch (const std::exception& e) {
            platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
        }
        if (saved)
            m_editor->SetModified(false);
        return saved;
    }
    m_editor->SetModified(false);
    return true;
}

bool TfrmSQL::FormClose()
{
    if (m_closed)
        return true;
    if (!CheckSaveChanges())
        return false;
    m_qryView.Close();
    if (!m_section.isEmpty()) {
        const QWidget* frame = parentWidget() ? parentWidget() : this;
        m_store.writeString(m_section, sqlview::kPlacement, dbconsole::PlacementText(frame->geometry()));
        m_store.writeString(m_section, sqlview::kEditorHeight, QString::number(m_editor->height()));
        m_store.writeString(m_section, sqlview::kSplitterTop, QString::number(m_sheet->y()));
    }
    m_closed = true;
    return true;
}

void TfrmSQL::closeEvent(QCloseEvent* event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfrmSQL::editCommand(const char* editorSlot)
{
    QWidget* focus = QApplication::focusWidget();
    // Another control than the editor: the grid's cell editor when it has one,
    // else the control itself.
    QWidget* target = focus ? focus : nullptr;
    if (focus == m_sheet->Grid())
        if (auto* editor = m_sheet->Grid()->findChild<QLineEdit*>(); editor && editor->isVisible())
            target = editor;
    if (!target)
        return;
    if (auto* text = qobject_cast<QPlainTextEdit*>(target); text && !editorSlot) {
        text->textCursor().removeSelectedText();
        return;
    }
    const char* slot = editorSlot ? editorSlot : "del";
    if (target->metaObject()->indexOfMethod(QByteArray(slot) + "()") >= 0)
        QMetaObject::invokeMethod(target, slot);
    else if (target == m_sheet->Grid() && QByteArray(slot) == "copy")
        m_sheet->RunAction(QStringLiteral("acDataCopy"));
}

void TfrmSQL::updateActions()
{
    const bool inEditor = QApplication::focusWidget() == m_editor;
    for (const char* name : {"actEditFind", "actEditReplace", "actEditUndo", "actEditRedo"})
        action(QString::fromLatin1(name))->setEnabled(inEditor);
}

bool TfrmSQL::handleKey(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F11) {
        if (m_database)
            m_host->ShowDatabaseWindow(*m_database);
        return true;
    }
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        Rerun();
        return true;
    }
    return false;
}

void TfrmSQL::keyPressEvent(QKeyEvent* event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool TfrmSQL::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool TfrmSQL::RunAction(const QString& name)
{
    if (QAction* act = action(name)) {
        // The main toolbar's buttons act as if the editor were active.
        if (name == QLatin1String("actEditUndo") || name == QLatin1String("actEditRedo") || name == QLatin1String("actEditFind")
            || name == QLatin1String("actEditReplace"))
            m_editor->setFocus();
        act->setEnabled(true);
        act->trigger();
        return true;
    }
    return m_sheet->RunAction(name);
}

bool TfrmSQL::RawData() const
{
    return m_sheet->Core().ShowRawData;
}

void TfrmSQL::SetShowRawData(bool value)
{
    m_sheet->Core().ShowRawData = value;
    if (!m_qryView.Active())
        return;
    try {
        m_sheet->SetupFields();
    } catch (const std::exception& e) {
        platform::ui().messageBox(kProgramCaption, mysqlaccess::MessageOf(e), platform::MsgIcon::Error);
    }
}

} // namespace quarim
