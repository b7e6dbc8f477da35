/*
 * Drives a database dump from a three-page dialog: profile, source server and target server. All
 * state lives in m_work. Widgets write user changes into m_work.Values or m_work.Boxes, and
 * showState then redraws every widget from m_work; m_showing is true during the redraw so the
 * widgets' signals do not write back. m_edits and m_optionBoxes map each edit and option box to
 * its field, which lets showState refresh them in one loop. m_work reports progress and running
 * state through callbacks, and while a dump runs the pages, Go and Close are disabled and closing
 * is refused. The database box commits its text only on Enter or when focus leaves it, and that
 * commit runs DatabaseChanged.
 */
#include "admin/shell/widgets/tfrmdump.h"

#include "admin/shell/dumpsetup.h"
#include "admin/shell/handleexceptions.h"
#include "admin/shell/programcaption.h"
#include "mysqlaccess/widgets/onelinecombobox.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace quarim {
namespace {

using namespace mysqlaccess;

// ShowProgress scales every position onto the bar's 0 to kBarRange.
constexpr int kBarRange = 100;

// Buttons never take the focus, so pressing one does not count as leaving the
// database box.
QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The pages are built first because showState reaches into their widgets, and showState runs last
// to fill everything from m_work.
TfrmDump::TfrmDump(TAdminSettings& settings, const mysqlaccess::AccessServices& access, QWidget* parent)
    : QDialog(parent)
    , m_ui(access.ui)
    , m_work(settings, access)
{
    setObjectName(QStringLiteral("frmDump"));
    setWindowTitle(QStringLiteral("Dump"));
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->addTab(profilePage(), QStringLiteral("&Dump Profile"));
    m_pages->addTab(sourcePage(), QStringLiteral("&Source Server"));
    m_pages->addTab(targetPage(), QStringLiteral("&Target Server"));

    Status = new QStatusBar(this);
    Status->setSizeGripEnabled(false);
    Prog = new QProgressBar(this);
    Prog->setObjectName(QStringLiteral("Prog"));
    Prog->setRange(0, kBarRange);
    Prog->setValue(0);
    Prog->setTextVisible(false);
    cmdGo = button(this, "cmdGo", QStringLiteral("&Go..."));
    cmdGo->setToolTip(QStringLiteral("&Dump Now"));
    cmdClose = button(this, "cmdClose", QStringLiteral("&Close"));
    cmdStop = button(this, "cmdStop", QStringLiteral("S&top"));
    cmdStop->setEnabled(false);
    connect(cmdGo, &QPushButton::clicked, this, &TfrmDump::actDoDumpExecute);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmDump::reject);
    connect(cmdStop, &QPushButton::clicked, this, &TfrmDump::cmdStopClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Prog, 1);
    buttons->addWidget(cmdGo);
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdStop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);
    layout->addWidget(Status);
    // As large as its pages: a window manager draws no resize handle under the
    // buttons of a window that cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // m_work calls back into the form for progress text and run state; these must be set before
    // any Go.
    m_work.OnProgress = [this](const QString& text, qint64 maximum, qint64 position) { ShowProgress(text, maximum, position); };
    m_work.OnRunState = [this](bool running) { setRunning(running); };
    showState();
}

TfrmDump::~TfrmDump() = default;

QWidget* TfrmDump::profilePage()
{
    auto* page = new QWidget;
    comDumpProfiles = new QComboBox(page);
    comDumpProfiles->setObjectName(QStringLiteral("comDumpProfiles"));
    comDumpProfiles->setEditable(false);
    // activated fires only on a user's choice, not on showState's setCurrentIndex, so a redraw
    // does not select the profile again.
    connect(comDumpProfiles, &QComboBox::activated, this,
            [this](int index) { OnDumpProfileChange(comDumpProfiles->itemText(index)); });
    auto* cmdNew = button(page, "cmdNew", QStringLiteral("&New"));
    auto* cmdDelete = button(page, "cmdDelete", QStringLiteral("D&elete"));
    auto* cmdSave = button(page, "cmdSave", QStringLiteral("S&ave"));
    connect(cmdNew, &QPushButton::clicked, this, &TfrmDump::cmdNewClick);
    connect(cmdDelete, &QPushButton::clicked, this, &TfrmDump::cmdDeleteClick);
    connect(cmdSave, &QPushButton::clicked, this, &TfrmDump::cmdSaveClick);
    // optionBox creates the box under the dialog; it is moved to the page it is shown on.
    auto* chkLogToFile = optionBox("chkLogToFile", QStringLiteral("Log to file"), toLogToFile);
    chkLogToFile->setParent(page);

    auto* row = new QHBoxLayout;
    row->addWidget(comDumpProfiles, 1);
    row->addWidget(cmdNew);
    row->addWidget(cmdDelete);
    row->addWidget(cmdSave);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(row);
    layout->addWidget(chkLogToFile);
    layout->addWidget(fileBox("edtLogFileName", QStringLiteral("Dump Log File"), &TMySQLDumpOptions::LogFileName));
    layout->addStretch();
    return page;
}

QWidget* TfrmDump::sourcePage()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server (IP or hostname)"),
                 lineEdit("edtConnSourceServer", &TMySQLDumpOptions::SourceServer, true));
    form->addRow(QStringLiteral("Port number"), lineEdit("edtConnSourcePort", &TMySQLDumpOptions::SourcePort, true));
    form->addRow(QStringLiteral("User name"), lineEdit("edtConnSourceUserName", &TMySQLDumpOptions::SourceUserName, true));
    QLineEdit* password = lineEdit("edtConnSourcePassword", &TMySQLDumpOptions::SourcePwd, true);
    password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), password);
    chkConnSourceCompression = new QCheckBox(QStringLiteral("Use compression"), page);
    chkConnSourceCompression->setObjectName(QStringLiteral("chkConnSourceCompression"));
    // clicked, unlike toggled, fires only for the user, so showState's setChecked never reaches
    // m_work here. Compression is a source setting, so it also calls SourceChanged.
    connect(chkConnSourceCompression, &QCheckBox::clicked, this, [this](bool checked) {
        m_work.Values.SourceCompression = checked;
        m_work.SourceChanged();
        showState();
    });
    form->addRow(QString(), chkConnSourceCompression);
    auto* cmdConnect = button(page, "cmdConnect", QStringLiteral("&Connect to Source Server"));
    connect(cmdConnect, &QPushButton::clicked, this, &TfrmDump::cmdConnectClick);
    form->addRow(QString(), cmdConnect);

    comDB = new mysqlaccess::OneLineComboBox(page);
    comDB->setObjectName(QStringLiteral("comDB"));
    comDB->setEditable(true);
    // NoInsert keeps typed names out of the drop-down, which lists only m_work.DatabaseNames.
    comDB->setInsertPolicy(QComboBox::NoInsert);
    // Both the combo and its line edit are filtered, since typing sends key and focus events to
    // the line edit.
    comDB->installEventFilter(this);
    comDB->lineEdit()->installEventFilter(this);
    // The typed text is stored at once, but DatabaseChanged waits for comDBChange on Enter or
    // focus loss.
    connect(comDB, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_showing)
            m_work.Values.SourceDatabase = text;
    });
    form->addRow(QStringLiteral("Database"), comDB);

    lstTables = new QListWidget(page);
    lstTables->setObjectName(QStringLiteral("lstTables"));
    mysqlaccess::showOnOneLine(lstTables);
    // Rows match m_work.TableItems because showState builds the list in that order. The m_showing
    // guard keeps the rebuild's own setCheckState from writing back.
    connect(lstTables, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = lstTables->row(item);
        if (!m_showing && row >= 0 && row < static_cast<int>(m_work.TableItems.size()))
            m_work.TableItems[static_cast<size_t>(row)].checked = item->checkState() == Qt::Checked;
    });
    auto* selectAll = button(page, "actTablesSelectAll", QStringLiteral("Select All"));
    auto* deselectAll = button(page, "actTablesDeselectAll", QStringLiteral("Deselect All"));
    connect(selectAll, &QPushButton::clicked, this, [this] {
        m_work.CheckAll(true);
        showState();
    });
    connect(deselectAll, &QPushButton::clicked, this, [this] {
        m_work.CheckAll(false);
        showState();
    });
    auto* tableButtons = new QHBoxLayout;
    tableButtons->addWidget(selectAll);
    tableButtons->addWidget(deselectAll);
    tableButtons->addStretch();

    chkConnSourceFlush = new QCheckBox(QStringLiteral("Flush log files before starting dump"), page);
    chkConnSourceFlush->setObjectName(QStringLiteral("chkConnSourceFlush"));
    chkConnSourceLockTables = new QCheckBox(QStringLiteral("Lock tables before read"), page);
    chkConnSourceLockTables->setObjectName(QStringLiteral("chkConnSourceLockTables"));
    // Each source check box is paired with its option, and the init-capture copies the option into
    // the lambda.
    for (auto [box, option] : {std::pair{chkConnSourceFlush, soFlushLogs}, std::pair{chkConnSourceLockTables, soLockTables}})
        connect(box, &QCheckBox::toggled, this, [this, sourceOption = option](bool checked) {
            if (!m_showing)
                m_work.Values.SourceOptions.set(sourceOption, checked);
        });

    auto* layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Tables"), page));
    layout->addWidget(lstTables, 1);
    layout->addLayout(tableButtons);
    layout->addWidget(chkConnSourceFlush);
    layout->addWidget(chkConnSourceLockTables);
    return page;
}

QWidget* TfrmDump::targetPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Database name"), lineEdit("edtConnTargetDatabaseName", &TMySQLDumpOptions::TargetDatabase));
    layout->addLayout(form);

    auto* tables = new QGroupBox(QStringLiteral("Table Options"), page);
    auto* tableLayout = new QVBoxLayout(tables);
    tableLayout->addWidget(optionBox("chkTablesCreate", QStringLiteral("Create tables"), toCreateTables));
    tableLayout->addWidget(
        optionBox("chkTableOptions", QStringLiteral("Include all table create options"), toTableCreateOptions));
    tableLayout->addWidget(optionBox("chkTablesDrop", QStringLiteral("Drop tables before create"), toDropTables));
    auto* records = new QGroupBox(QStringLiteral("Record Options"), page);
    auto* recordLayout = new QVBoxLayout(records);
    recordLayout->addWidget(optionBox("chkRecordsCreate", QStringLiteral("Create records"), toCreateRecords));
    recordLayout->addWidget(optionBox("chkRecordsDelayedInsert", QStringLiteral("Use delayed insert"), toDelayedInsert));
    recordLayout->addWidget(
        optionBox("chkRecordsCompleteInsert", QStringLiteral("Use complete insert statements"), toCompleteInsert));
    recordLayout->addWidget(
        optionBox("chkRecordsExtendedInsert", QStringLiteral("Use extended insert statements"), toExtendedInsert));
    recordLayout->addWidget(optionBox("chkRecordsLock", QStringLiteral("Add locks when inserting records"), toLockTables));
    auto* groups = new QHBoxLayout;
    groups->addWidget(tables);
    groups->addWidget(records);
    layout->addLayout(groups);

    layout->addWidget(optionBox("chkDumpFile", QStringLiteral("Dump to file"), toDumpToFile));
    layout->addWidget(fileBox("edtDumpFile", QStringLiteral("Dump File"), &TMySQLDumpOptions::DumpFile));
    layout->addWidget(optionBox("chkDumpServer", QStringLiteral("Dump directly to server"), toDumpToServer));
    layout->addWidget(optionBox("chkConnTargetIgnoreErrors", QStringLiteral("Continue on errors"), toIgnoreErrors));

    auto* target = new QFormLayout;
    target->addRow(QStringLiteral("Server (IP or hostname)"), lineEdit("edtConnTargetServer", &TMySQLDumpOptions::TargetServer));
    target->addRow(QStringLiteral("Port number"), lineEdit("edtConnTargetServerPort", &TMySQLDumpOptions::TargetPort));
    target->addRow(QStringLiteral("User name"), lineEdit("edtConnTargetUserName", &TMySQLDumpOptions::TargetUserName));
    QLineEdit* password = lineEdit("edtConnTargetPassword", &TMySQLDumpOptions::TargetPwd);
    password->setEchoMode(QLineEdit::Password);
    target->addRow(QStringLiteral("Password"), password);
    chkConnTargetCompression = new QCheckBox(QStringLiteral("Use compression"), page);
    chkConnTargetCompression->setObjectName(QStringLiteral("chkConnTargetCompression"));
    // Target compression affects no source state, so it needs only the m_showing guard and no
    // redraw.
    connect(chkConnTargetCompression, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_showing)
            m_work.Values.TargetCompression = checked;
    });
    target->addRow(QString(), chkConnTargetCompression);
    layout->addLayout(target);
    layout->addStretch();
    return page;
}

// Binds an edit to a string field of m_work.Values and records it in m_edits for showState.
// textEdited fires only on typing, not on setText, so redraws never write back; source edits also
// call SourceChanged and redraw.
QLineEdit* TfrmDump::lineEdit(const char* name, QString TMySQLDumpOptions::*field, bool sourceBox)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(name));
    m_edits[edit] = field;
    connect(edit, &QLineEdit::textEdited, this, [this, field, sourceBox](const QString& text) {
        m_work.Values.*field = text;
        if (sourceBox) {
            m_work.SourceChanged();
            showState();
        }
    });
    return edit;
}

// m_work.Boxes gives each option box its checked and enabled state. After a click the whole form
// is redrawn so every box shows Boxes' current answer.
QCheckBox* TfrmDump::optionBox(const char* name, const QString& caption, TMySQLDumpTrgOption option)
{
    auto* box = new QCheckBox(caption, this);
    box->setObjectName(QLatin1String(name));
    m_optionBoxes[box] = option;
    connect(box, &QCheckBox::clicked, this, [this, option](bool checked) {
        m_work.Boxes.Set(option, checked);
        showState();
    });
    return box;
}

// Pairs the field's edit with a picker button. A chosen file goes into the field and reaches the
// edit through showState.
QWidget* TfrmDump::fileBox(const char* name, const QString& title, QString TMySQLDumpOptions::*field)
{
    // A typed name is taken as a picked one.
    QLineEdit* box = lineEdit(name, field, false);
    // The failure text given to ChooseDumpFile depends on which field the box edits.
    const QString what = field == &TMySQLDumpOptions::DumpFile ? QStringLiteral("Cannot create the dump file")
                                                               : QStringLiteral("Cannot create the log file");
    // The button's object name is the edit's name with "Pick" appended.
    auto* pick = button(this, (QByteArray(name) + "Pick").constData(), QStringLiteral("..."));
    connect(pick, &QPushButton::clicked, this, [this, title, what, field] {
        const std::optional<QString> chosen = ChooseDumpFile(m_ui, title, what);
        if (!chosen)
            return;
        m_work.Values.*field = *chosen;
        showState();
    });
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(box, 1);
    row->addWidget(pick);
    return holder;
}

// An edit is set only when its text differs, because setText would move the cursor of the edit
// being typed in; its text already matches the field.
void TfrmDump::showState()
{
    m_showing = true;
    const TMySQLDumpOptions& v = m_work.Values;
    for (auto [edit, field] : m_edits)
        if (edit->text() != v.*field)
            edit->setText(v.*field);
    for (auto [box, option] : m_optionBoxes) {
        box->setChecked(m_work.Boxes.Checked(option));
        box->setEnabled(m_work.Boxes.Enabled(option));
    }
    chkConnSourceCompression->setChecked(v.SourceCompression);
    chkConnTargetCompression->setChecked(v.TargetCompression);
    chkConnSourceFlush->setChecked(v.SourceOptions.test(soFlushLogs));
    chkConnSourceLockTables->setChecked(v.SourceOptions.test(soLockTables));

    const QStringList profiles = m_work.ProfileNames();
    QStringList shown;
    for (int i = 0; i < comDumpProfiles->count(); ++i)
        shown << comDumpProfiles->itemText(i);
    // The profile list is rebuilt only when the names changed. indexOf gives -1 when the selected
    // profile is not listed, which leaves the combo with no current item.
    if (shown != profiles) {
        comDumpProfiles->clear();
        comDumpProfiles->addItems(profiles);
    }
    comDumpProfiles->setCurrentIndex(profiles.indexOf(m_work.SelectedProfile));

    QStringList databases;
    for (int i = 0; i < comDB->count(); ++i)
        databases << comDB->itemText(i);
    // Clearing the box also clears its text, so the edit text is compared and restored from
    // SourceDatabase after any rebuild.
    if (databases != m_work.DatabaseNames) {
        comDB->clear();
        comDB->addItems(m_work.DatabaseNames);
    }
    if (comDB->currentText() != v.SourceDatabase)
        comDB->setEditText(v.SourceDatabase);

    // The table list is always rebuilt so checks follow m_work.TableItems; m_showing keeps its
    // itemChanged signals out of m_work.
    lstTables->clear();
    for (const DumpTableItem& table : m_work.TableItems) {
        auto* item = new QListWidgetItem(table.name, lstTables);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(table.checked ? Qt::Checked : Qt::Unchecked);
    }
    m_showing = false;
}

void TfrmDump::SetupWindow(const DumpSource& source)
{
    m_work.SetupWindow(source);
    showState();
}

// The message and bar are touched only when they change.
void TfrmDump::ShowProgress(const QString& text, qint64 maximum, qint64 position)
{
    // A table's name with line breaks stays on the status bar's one row.
    if (const QString shown = OneRowName(text); Status->currentMessage() != shown)
        Status->showMessage(shown);
    // 64-bit counts are scaled onto the bar's fixed range.
    if (maximum != m_progressMaximum || position != m_progressPosition) {
        m_progressMaximum = maximum;
        m_progressPosition = position;
        // Example: a maximum of 3,000,000,000 and a position of 1,500,000,000 give 1,500,000,000 ×
        // 100 / 3,000,000,000 = 50. The position is clamped into 0..maximum, and a maximum of zero
        // or below shows 0.
        const int value = maximum > 0 ? static_cast<int>(std::clamp<qint64>(position, 0, maximum) * kBarRange / maximum) : 0;
        if (Prog->value() != value)
            Prog->setValue(value);
    }
}

void TfrmDump::cmdConnectClick()
{
    m_work.Connect();
    showState();
}

// Runs when the database box commits, but not during a dump. An error from DatabaseChanged is
// shown, and the form is redrawn either way.
void TfrmDump::comDBChange()
{
    if (m_running)
        return;
    m_work.Values.SourceDatabase = comDB->currentText();
    try {
        m_work.DatabaseChanged();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
    showState();
}

void TfrmDump::OnDumpProfileChange(const QString& name)
{
    m_work.SelectProfile(name);
    showState();
}

void TfrmDump::cmdNewClick()
{
    m_work.NewProfile();
    showState();
}

void TfrmDump::cmdDeleteClick()
{
    m_work.DeleteProfile();
    showState();
}

void TfrmDump::cmdSaveClick()
{
    m_work.SaveProfile();
    showState();
}

void TfrmDump::actDoDumpExecute()
{
    // Go uses the box's text even if it was never committed by Enter or focus loss;
    // DatabaseChanged does not run for it.
    m_work.Values.SourceDatabase = comDB->currentText();
    // Go has shown every failure in its box; the form shows the state either way.
    std::ignore = m_work.Go();
    showState();
}

void TfrmDump::cmdStopClick()
{
    // Only requests the stop; the controls come back when m_work reports the run as ended through
    // OnRunState.
    m_work.RequestStop();
}

// m_running also makes reject, closeEvent and comDBChange do nothing until the run ends.
void TfrmDump::setRunning(bool running)
{
    m_running = running;
    m_pages->setEnabled(!running);
    cmdGo->setEnabled(!running);
    cmdClose->setEnabled(!running);
    cmdStop->setEnabled(running);
    if (running)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

// Close and Escape both come here, and both are ignored while a dump runs.
void TfrmDump::reject()
{
    if (!m_running)
        QDialog::reject();
}

// The window's close box is refused while a dump runs.
void TfrmDump::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

bool TfrmDump::eventFilter(QObject* watched, QEvent* event)
{
    const bool dbBox = watched == comDB || watched == comDB->lineEdit();
    if (dbBox && event->type() == QEvent::FocusOut && !m_showing && !m_running) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Focus leaving for the drop-down popup or another window does not commit the name.
        // Leaving for another widget does.
        if (focus->reason() != Qt::PopupFocusReason && focus->reason() != Qt::ActiveWindowFocusReason)
            comDBChange();
    }
    if (dbBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            comDBChange();
            // Enter commits the name and is consumed, so the dialog does not act on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace quarim
