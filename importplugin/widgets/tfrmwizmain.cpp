/*
 * Runs an ODBC-to-MySQL import wizard: a stacked widget holds three step pages and a finish page,
 * and GoStep switches between them using m_step as the index into m_pnlStep. Step 0 lists data
 * sources and connects one when it is clicked. Step 1 moves table names between two lists, and
 * step 2 shows the targets m_engine prepared from that selection. Finish runs m_engine.Execute
 * inside the click handler, and EngineProgress updates the labels and meters. Every connected
 * handler runs through guarded, which turns an exception into an error box; m_running and
 * m_closeAfterTransfer make Cancel, Escape and the close button wait for a running transfer before
 * the dialog ends.
 */
#include "importplugin/widgets/tfrmwizmain.h"

#include "mysqlaccess/databaseerror.h"
#include "mysqlaccess/mysqlserver.h"
#include "mysqlaccess/widgets/onelinedelegate.h"
#include "platform/uiservice.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace ilquent {
namespace {

// Window title, and the caption of every error and information box; confirm uses its own caption.
constexpr const char* kCaption = "ODBC -> MySQL";
// cmdCancelClick compares the Cancel button's text with this caption to decide whether to ask
// first; once a transfer ends the button reads kExitCaption and closes without asking.
constexpr const char* kCancelCaption = "&Cancel";
constexpr const char* kExitCaption = "&Exit";
// Table name, field comments and index comments; kSummaryColumnWidth is also the least width a
// column keeps after fillSummary sizes it to its contents.
constexpr int kSummaryColumns = 3;
constexpr int kSummaryColumnWidth = 140;
constexpr int kSummaryRowHeight = 18;
// The percent scale EngineProgress passes for both meters.
constexpr int kMeterMaximum = 100;

// The hourglass for as long as the object lives, also when a handler fails.
class WaitCursor {
public:
    // Qt stacks override cursors, so each push here is matched by exactly one restore, and nested
    // waits (cmdNextClick calling DSListBoxClick) unwind in order; copying is deleted so no copy
    // restores twice.
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QLabel* titleLabel(const char* text, QWidget* parent)
{
    return new QLabel(QString::fromLatin1(text), parent);
}

// With autoDefault off, Enter does not press a button just because it has focus.
QPushButton* button(const char* text, const char* name, QWidget* parent)
{
    auto* result = new QPushButton(QString::fromLatin1(text), parent);
    result->setObjectName(QLatin1String(name));
    result->setAutoDefault(false);
    return result;
}

// Sorted lists keep moved names in name order, which is also the order itemTexts hands to Prepare;
// extended selection lets several tables move at once.
QListWidget* tableList(const char* name, QWidget* parent)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    mysqlaccess::showOnOneLine(list);
    list->setSortingEnabled(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

QStringList itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

} // namespace

// Server is kept as a pointer; cmdFinishClick runs the transfer only when it is set.
TfrmWizMain::TfrmWizMain(mysqlaccess::TMySQLServer& server, QWidget* parent)
    : QDialog(parent)
    , Server(&server)
    , m_ui(server.services().ui)
{
    // FormCreate
    setObjectName(QStringLiteral("frmWizMain"));
    setWindowTitle(QString::fromLatin1(kCaption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Must run before m_lblHint->clear and GoStep, which use the widgets it creates; GoStep(0)
    // with m_step 0 shows step 0 without moving, and the data-source list is filled later, in
    // showEvent.
    buildWindow();
    m_lblHint->clear();
    m_step = 0;
    m_sourceConnected = false;
    GoStep(0);
}

TfrmWizMain::~TfrmWizMain() = default;

void TfrmWizMain::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_pages = new QStackedWidget(this);
    m_pnlStep[0] = buildStep0();
    m_pnlStep[1] = buildStep1();
    m_pnlStep[2] = buildStep2();
    m_pnlFinish = buildFinish();
    // GoStep and cmdFinishClick pick pages by widget, so the order added here only sets the
    // stack's indexes.
    for (QWidget* page : {m_pnlStep[0], m_pnlStep[1], m_pnlStep[2], m_pnlFinish})
        m_pages->addWidget(page);
    layout->addWidget(m_pages, 1);
    layout->addWidget(buildBottom());
    setFixedSize(kClientWidth, kClientHeight);
}

QWidget* TfrmWizMain::buildStep0()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlStep0"));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(titleLabel("ODBC Data Sources", panel));
    m_dsListBox = new QListWidget(panel);
    m_dsListBox->setObjectName(QStringLiteral("DSListBox"));
    mysqlaccess::showOnOneLine(m_dsListBox);
    // eventFilter swallows key presses on this list while the wizard is past step 0.
    m_dsListBox->installEventFilter(this);
    layout->addWidget(m_dsListBox, 1);
    layout->addWidget(titleLabel("Description", panel));
    m_mmoSourceInfo = new QPlainTextEdit(panel);
    m_mmoSourceInfo->setObjectName(QStringLiteral("mmoSourceInfo"));
    m_mmoSourceInfo->setReadOnly(true);
    m_mmoSourceInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(m_mmoSourceInfo, 1);
    // A click on the highlighted item counts as well as moving to another one.
    connect(m_dsListBox, &QListWidget::currentRowChanged, this, [this] { guarded([this] { DSListBoxClick(); }); });
    // A click on the row that is already current fires no currentRowChanged; DSListBoxClick
    // ignores repeats whose name matches the source already set.
    connect(m_dsListBox, &QListWidget::itemClicked, this, [this] { guarded([this] { DSListBoxClick(); }); });
    return panel;
}

QWidget* TfrmWizMain::buildStep1()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlStep1"));
    auto* layout = new QHBoxLayout(panel);
    auto* left = new QVBoxLayout;
    left->addWidget(titleLabel("Available Tables", panel));
    m_lstTables = tableList("lstTables", panel);
    left->addWidget(m_lstTables);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    m_cmdSelTable = button(">", "cmdSelTable", panel);
    m_cmdSelAllTables = button(">>", "cmdSelAllTables", panel);
    m_cmdRemTable = button("<", "cmdRemTable", panel);
    m_cmdRemAllTables = button("<<", "cmdRemAllTables", panel);
    for (QPushButton* b : {m_cmdSelTable, m_cmdSelAllTables, m_cmdRemTable, m_cmdRemAllTables})
        middle->addWidget(b);
    middle->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(titleLabel("Selected Tables", panel));
    m_lstSelTables = tableList("lstSelTables", panel);
    right->addWidget(m_lstSelTables);
    layout->addLayout(left, 1);
    layout->addLayout(middle);
    layout->addLayout(right, 1);

    // A double-click also selects its item, so the selection-based move takes it along.
    auto selected = [this] { guarded([this] { MoveListItems(m_lstTables, m_lstSelTables, false); }); };
    auto removed = [this] { guarded([this] { MoveListItems(m_lstSelTables, m_lstTables, false); }); };
    connect(m_cmdSelTable, &QPushButton::clicked, this, selected);
    connect(m_lstTables, &QListWidget::itemDoubleClicked, this, selected);
    connect(m_cmdSelAllTables, &QPushButton::clicked, this,
            [this] { guarded([this] { MoveListItems(m_lstTables, m_lstSelTables, true); }); });
    connect(m_cmdRemTable, &QPushButton::clicked, this, removed);
    connect(m_lstSelTables, &QListWidget::itemDoubleClicked, this, removed);
    connect(m_cmdRemAllTables, &QPushButton::clicked, this,
            [this] { guarded([this] { MoveListItems(m_lstSelTables, m_lstTables, true); }); });
    return panel;
}

QWidget* TfrmWizMain::buildStep2()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlStep2"));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(titleLabel("Tables selected for Import", panel));
    m_grdSummary = new QTableWidget(panel);
    m_grdSummary->setObjectName(QStringLiteral("grdSummary"));
    mysqlaccess::showOnOneLine(m_grdSummary);
    m_grdSummary->setColumnCount(kSummaryColumns);
    // Headings come from row 0 that fillSummary writes, not from header sections.
    m_grdSummary->horizontalHeader()->hide();
    m_grdSummary->verticalHeader()->hide();
    m_grdSummary->horizontalHeader()->setDefaultSectionSize(kSummaryColumnWidth);
    m_grdSummary->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grdSummary->verticalHeader()->setDefaultSectionSize(kSummaryRowHeight);
    m_grdSummary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(m_grdSummary);
    return panel;
}

QWidget* TfrmWizMain::buildFinish()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlFinish"));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(titleLabel("Transferring data...", panel));
    auto meter = [panel](const char* name) {
        auto* bar = new QProgressBar(panel);
        bar->setObjectName(QLatin1String(name));
        bar->setRange(0, kMeterMaximum);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    };
    m_lblOverAllProgress = titleLabel("Over All Progress", panel);
    m_lblOverAllProgress->setObjectName(QStringLiteral("lblOverAllProgress"));
    // The end names the log's path, or why the log could not be written: wider than the window.
    m_lblOverAllProgress->setWordWrap(true);
    m_mtrOverAll = meter("mtrOverAll");
    m_lblTableProgress = titleLabel("Table Progress", panel);
    m_lblTableProgress->setObjectName(QStringLiteral("lblTableProgress"));
    m_mtrTable = meter("mtrTable");
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblOverAllProgress, m_mtrOverAll, m_lblTableProgress, m_mtrTable})
        layout->addWidget(w);
    layout->addStretch();
    // Enabled only while cmdFinishClick runs a transfer.
    m_cmdStop = button("&Stop", "cmdStop", panel);
    m_cmdStop->setEnabled(false);
    layout->addWidget(m_cmdStop, 0, Qt::AlignRight);
    connect(m_cmdStop, &QPushButton::clicked, this, [this] { guarded([this] { cmdStopClick(); }); });
    return panel;
}

QWidget* TfrmWizMain::buildBottom()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlBottom"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lblHint = new QLabel(panel);
    m_lblHint->setObjectName(QStringLiteral("lblHint"));
    QFont bold = m_lblHint->font();
    bold.setBold(true);
    m_lblHint->setFont(bold);
    m_lblHint->setAlignment(Qt::AlignCenter);
    m_lblHint->setWordWrap(true);
    // Room for the longest hint, which wraps to two lines.
    m_lblHint->setMinimumHeight(2 * QFontMetrics(bold).lineSpacing() + 2);
    layout->addWidget(m_lblHint);
    auto* buttons = new QHBoxLayout;
    m_cmdBack = button("&Back", "cmdBack", panel);
    m_cmdNext = button("&Next", "cmdNext", panel);
    m_cmdFinish = button("&Finish", "cmdFinish", panel);
    // GoStep enables Finish when it leaves step 1 forward, after the engine has prepared the
    // targets.
    m_cmdFinish->setEnabled(false);
    m_cmdCancel = button(kCancelCaption, "cmdCancel", panel);
    buttons->addStretch();
    for (QPushButton* b : {m_cmdBack, m_cmdNext, m_cmdFinish, m_cmdCancel})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    connect(m_cmdBack, &QPushButton::clicked, this, [this] { guarded([this] { cmdBackClick(); }); });
    connect(m_cmdNext, &QPushButton::clicked, this, [this] { guarded([this] { cmdNextClick(); }); });
    connect(m_cmdFinish, &QPushButton::clicked, this, [this] { guarded([this] { cmdFinishClick(); }); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { guarded([this] { cmdCancelClick(); }); });
    return panel;
}

// Rethrows the captured exception to pick its message by type; anything outside these types reads
// "Unexpected error". failure must hold an exception, as it does when taken from
// std::current_exception inside a catch.
QString FailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const mysqlaccess::Exception& e) {
        return e.message();
    } catch (const odbc::OdbcError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected error");
    }
}

// Catches everything a handler throws and shows it as an error box, so no exception leaves a Qt
// slot or event handler.
void TfrmWizMain::guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        m_ui.messageBox(QString::fromLatin1(kCaption), FailureText(std::current_exception()), platform::MsgIcon::Error);
    }
}

void TfrmWizMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows keep the list, the connection and the selection; only the first one centres the
    // window on the primary screen's free area and fills the list.
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    guarded([this] { FormShow(); });
    // The keyboard comes with it: Escape and the arrow keys act on the wizard at once.
    activateWindow();
    m_dsListBox->setFocus();
}

// The blocker keeps clear and setCurrentRow(0) from firing currentRowChanged, so no connection is
// made at show; Next is enabled when a row is highlighted, and cmdNextClick connects it then.
void TfrmWizMain::FormShow()
{
    // Highlighting the first data source must not connect it: only a click does.
    const QSignalBlocker blocker(m_dsListBox);
    m_dsListBox->clear();
    for (const odbc::DataSource& source : odbc::Connection::dataSources())
        m_dsListBox->addItem(source.name);
    if (m_dsListBox->count() > 0)
        m_dsListBox->setCurrentRow(0);
    m_cmdNext->setEnabled(m_dsListBox->currentItem() != nullptr);
}

// delta is -1, 0 or +1. Leaving step 1 with delta >= 0 prepares the engine from the selected names
// and fills the summary: with tables A and B selected, Prepare gets [A, B], the grid gets three
// rows and Finish turns on. Leaving step 2 backward turns Finish off and restores the Cancel
// caption.
void TfrmWizMain::GoStep(int delta)
{
    if (m_step == 1 && delta >= 0) {
        QStringList names = itemTexts(m_lstSelTables);
        m_engine.Prepare(m_catalog, names);
        fillSummary();
        m_cmdFinish->setEnabled(true);
    } else if (m_step == 1) {
        m_cmdFinish->setEnabled(false);
    }
    if (m_step == 2 && delta < 0) {
        m_cmdFinish->setEnabled(false);
        m_cmdCancel->setText(QString::fromLatin1(kCancelCaption));
    }
    m_step += delta;
    // m_step must stay within m_pnlStep; Back is off at 0 and Next is off at kLastStep, so a
    // single step cannot leave the range.
    m_pages->setCurrentWidget(m_pnlStep[m_step]);
    m_cmdNext->setEnabled(m_step < kLastStep);
    m_cmdBack->setEnabled(m_step > 0);
    switch (m_step) {
    case 0:
        // The highlighted source is the one Next takes, connected or not yet.
        m_cmdNext->setEnabled(m_sourceConnected || (m_dsListBox->currentItem() && m_sourceFailure.isEmpty()));
        m_lblHint->setText(QStringLiteral("Select your ODBC data source from where you would like to import data"));
        break;
    case 1:
        m_lblHint->setText(QStringLiteral("Indicate which tables you want to import"));
        // Names load only while both lists are empty, so coming back to step 1 keeps the user's
        // choice; DSListBoxClick empties both lists when the source changes, which makes the new
        // catalog load here.
        if (m_lstTables->count() == 0 && m_lstSelTables->count() == 0)
            m_lstTables->addItems(m_catalog.tableNames());
        m_cmdNext->setEnabled(m_lstSelTables->count() > 0);
        break;
    default:
        m_lblHint->setText(QStringLiteral("Please review your options, pressing Finish will start the import process"));
        break;
    }
}

// One heading row plus one row per target; value(i) yields an empty cell when a summary list is
// shorter than Count().
void TfrmWizMain::fillSummary()
{
    const TmyTables& targets = m_engine.Targets;
    // clear drops the items but not the column count, which is set again for safety with the fixed
    // three columns.
    m_grdSummary->clear();
    m_grdSummary->setColumnCount(kSummaryColumns);
    m_grdSummary->setRowCount(targets.Count() + 1);
    QStringList names, fields, indexes;
    targets.GetNames(names);
    targets.GetFieldSummaries(fields);
    targets.GetIndexSummaries(indexes);
    auto put
        = [this](int row, int column, const QString& text) { m_grdSummary->setItem(row, column, new QTableWidgetItem(text)); };
    put(0, 0, QStringLiteral("Tables"));
    put(0, 1, QStringLiteral("Field comments"));
    put(0, 2, QStringLiteral("Index comments"));
    for (int i = 0; i < targets.Count(); ++i) {
        put(i + 1, 0, names.value(i));
        put(i + 1, 1, fields.value(i));
        put(i + 1, 2, indexes.value(i));
    }
    // Each text whole ("0 fields (cannot import)" among them); the table scrolls.
    m_grdSummary->resizeColumnsToContents();
    // Fit to content first, then widen any column narrower than kSummaryColumnWidth.
    for (int column = 0; column < kSummaryColumns; ++column)
        m_grdSummary->setColumnWidth(column, std::max(m_grdSummary->columnWidth(column), kSummaryColumnWidth));
}

// Reconnects only when the highlighted name differs from m_source's current name; the old
// connection and both table lists are dropped first. The name is stored before connect, so
// clicking a source that failed again does not retry it. On success the catalog is invalidated so
// step 1 reads the new source's tables. Next follows m_sourceConnected.
void TfrmWizMain::DSListBoxClick()
{
    const QListWidgetItem* item = m_dsListBox->currentItem();
    if (item && item->text() != m_source.dataSourceName()) {
        m_source.disconnect();
        m_lstTables->clear();
        m_lstSelTables->clear();
        m_source.setDataSourceName(item->text());
        m_sourceConnected = false;
        m_sourceFailure.clear();
        try {
            WaitCursor wait;
            m_source.connect(item->text());
            m_sourceConnected = true;
            m_catalog.invalidate();
            // Identifier quote character reported by the driver, which the engine uses when it
            // builds statements.
            m_engine.QuoteChar = m_source.infoText(SQL_IDENTIFIER_QUOTE_CHAR);
            fillSourceInfo();
        } catch (const std::exception&) {
            // Said when Next asks for this source; a click alone only fails quietly.
            m_sourceFailure = FailureText(std::current_exception());
            m_mmoSourceInfo->clear();
        }
    }
    m_cmdNext->setEnabled(m_sourceConnected);
}

void TfrmWizMain::fillSourceInfo()
{
    // Each line's value is asked of the driver through the open connection, so this runs only
    // after connect succeeded.
    auto info = [this](SQLUSMALLINT item) { return m_source.infoText(item); };
    const QStringList lines = {
        QStringLiteral("[DataSouce Information]"),
        QStringLiteral("DataSource:  ") + info(SQL_DATA_SOURCE_NAME),
        QStringLiteral("Server:  ") + info(SQL_SERVER_NAME),
        QStringLiteral("Database:  ") + info(SQL_DATABASE_NAME),
        QStringLiteral("User Name:  ") + info(SQL_USER_NAME),
        QString(),
        QStringLiteral("[Database Management System Information]"),
        QStringLiteral("Database Management System:  ") + info(SQL_DBMS_NAME),
        QStringLiteral("Database Management System Version:  ") + info(SQL_DBMS_VER),
        QString(),
        QStringLiteral("[ODBC Information]"),
        QStringLiteral("ODBC Version:  ") + info(SQL_ODBC_VER),
        QStringLiteral("ODBC Driver Manager Version:  ") + info(SQL_DM_VER),
    };
    m_mmoSourceInfo->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TfrmWizMain::eventFilter(QObject* watched, QEvent* event)
{
    // The data source must not change behind the other pages.
    if (watched == m_dsListBox && event->type() == QEvent::KeyPress && m_step != 0)
        return true;
    return QDialog::eventFilter(watched, event);
}

// With all set, every text is copied and the source is cleared; otherwise selected items are taken
// from the last row back, so removing one never shifts a row not yet visited: with rows 1 and 3
// selected, row 3 goes first, then row 1.
void TfrmWizMain::MoveListItems(QListWidget* source, QListWidget* target, bool all)
{
    // Nothing selected means no move, no focus change and no change to Next.
    if (!all && source->selectedItems().isEmpty())
        return;
    if (all) {
        target->addItems(itemTexts(source));
        source->clear();
    } else {
        // Signals stay blocked while items are taken and added one by one; afterMove then sets
        // Next once from the final count.
        const QSignalBlocker sourceBlocker(source), targetBlocker(target);
        for (int i = source->count() - 1; i >= 0; --i)
            if (source->item(i)->isSelected())
                target->addItem(source->takeItem(i));
    }
    source->setFocus();
    afterMove();
}

void TfrmWizMain::afterMove()
{
    m_cmdNext->setEnabled(m_lstSelTables->count() > 0);
}

void TfrmWizMain::cmdNextClick()
{
    WaitCursor wait;
    // Retries the highlighted source; DSListBoxClick leaves m_sourceFailure set when it fails, and
    // that text is reported here instead of moving on.
    if (m_step == 0 && !m_sourceConnected) {
        DSListBoxClick();
        if (!m_sourceConnected) {
            m_ui.messageBox(QString::fromLatin1(kCaption),
                            QStringLiteral("Cannot connect to %1: %2").arg(m_source.dataSourceName(), m_sourceFailure),
                            platform::MsgIcon::Error);
            return;
        }
    }
    GoStep(+1);
}

void TfrmWizMain::cmdBackClick()
{
    WaitCursor wait;
    GoStep(-1);
}

// m_running is what cmdCancelClick and closeEvent check; Cancel and Stop stay usable while
// everything that changes the source or the selection is off.
void TfrmWizMain::setTransferRunning(bool running)
{
    m_running = running;
    for (QWidget* w : std::initializer_list<QWidget*>{m_cmdBack, m_cmdNext, m_cmdFinish, m_lstTables, m_lstSelTables, m_dsListBox,
                                                      m_cmdSelTable, m_cmdSelAllTables, m_cmdRemTable, m_cmdRemAllTables})
        w->setEnabled(!running);
}

// OnProgress must be set before Execute so progress reaches the labels. Afterwards Next, Finish
// and Stop are off and Cancel reads Exit, so the next Cancel closes without asking; a close asked
// for during the run ends the dialog here. The inner block restores the cursor before done.
void TfrmWizMain::cmdFinishClick()
{
    m_lblHint->setText(QStringLiteral("Please wait..."));
    {
        WaitCursor wait;
        setTransferRunning(true);
        m_cmdStop->setEnabled(true);
        m_pages->setCurrentWidget(m_pnlFinish);
        m_engine.OnProgress = [this](const QString& overall, const QString& table, int overallPercent, int tablePercent) {
            EngineProgress(overall, table, overallPercent, tablePercent);
        };
        try {
            // Without a server nothing runs, yet the wizard still goes to its ended state below.
            if (Server)
                m_engine.Execute(m_source, *Server);
        } catch (...) {
            // The transfer counts and logs the errors of its rows; anything else it
            // raises ended it, and is told here once.
            const QString reason = FailureText(std::current_exception());
            m_lblOverAllProgress->setText(QStringLiteral("Transfer failed: ") + reason);
            m_ui.messageBox(QString::fromLatin1(kCaption), QStringLiteral("The transfer failed: ") + reason,
                            platform::MsgIcon::Error);
        }
        setTransferRunning(false);
        m_cmdNext->setEnabled(false);
        m_cmdFinish->setEnabled(false);
        m_cmdStop->setEnabled(false);
        m_cmdCancel->setText(QString::fromLatin1(kExitCaption));
    }
    m_lblHint->clear();
    if (m_closeAfterTransfer)
        done(QDialog::Rejected);
}

void TfrmWizMain::EngineProgress(const QString& overall, const QString& table, int overallPercent, int tablePercent)
{
    // "*" leaves a label as it is, and a negative percent leaves a meter: ("*", text, -1, 40)
    // changes only the table label and the table meter.
    if (overall != QLatin1String("*")) {
        m_lblOverAllProgress->setText(overall);
        // The tooltip shows the whole text when the label cannot.
        m_lblOverAllProgress->setToolTip(overall);
    }
    if (table != QLatin1String("*"))
        m_lblTableProgress->setText(table);
    if (overallPercent > -1)
        m_mtrOverAll->setValue(overallPercent);
    if (tablePercent > -1)
        m_mtrTable->setValue(tablePercent);
}

bool TfrmWizMain::confirm(const QString& text)
{
    // Yes is the default button; only Yes gives true.
    return m_ui.messageBox(QStringLiteral("Confirm"), text, platform::MsgIcon::Question, platform::MsgYes | platform::MsgNo,
                           platform::MsgYes)
        == platform::MsgYes;
}

void TfrmWizMain::cmdStopClick()
{
    if (confirm(QStringLiteral("Do you want to stop the import?")))
        m_engine.Stop = true;
}

void TfrmWizMain::cmdCancelClick()
{
    // With the Exit caption, after a transfer, this closes at once; with Cancel it asks first. A
    // yes during a transfer only marks the dialog to close when cmdFinishClick returns.
    if (m_cmdCancel->text() != QLatin1String(kCancelCaption)
        || confirm(QStringLiteral("Are you sure you want to cancel the import?"))) {
        if (m_running)
            m_closeAfterTransfer = true;
        else
            done(QDialog::Rejected);
    }
}

// QDialog::reject is never called; cmdCancelClick ends the dialog with done(QDialog::Rejected)
// once the user agrees.
void TfrmWizMain::reject()
{
    // Escape asks like Cancel does.
    guarded([this] { cmdCancelClick(); });
}

void TfrmWizMain::closeEvent(QCloseEvent* event)
{
    // A running transfer ends first; the window closes after it.
    if (m_running) {
        m_closeAfterTransfer = true;
        event->ignore();
        return;
    }
    // Outside a transfer the close button ends the dialog without the Cancel question.
    done(QDialog::Rejected);
    event->accept();
}

void TfrmWizMain::keyPressEvent(QKeyEvent* event)
{
    // F1 opens help on every page; other keys, Escape among them, go to QDialog, which calls
    // reject for Escape.
    if (event->key() == Qt::Key_F1) {
        guarded([this] { ShowHelp(); });
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmWizMain::ShowHelp()
{
    // The help file is looked for next to the executable; a missing file or a failed open both
    // give the same information box naming the path.
    const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelpFileName);
    if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        m_ui.messageBox(QString::fromLatin1(kCaption), QStringLiteral("Help is not installed: %1 was not found.").arg(path),
                        platform::MsgIcon::Information);
}

} // namespace ilquent
