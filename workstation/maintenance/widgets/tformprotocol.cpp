/*
 * Dialog for browsing the work journal through a JournalViewer. On the left a tools panel holds
 * the day list, module check boxes, text filter, search, auto-refresh and upload; on the right a
 * JournalGridModel grid sits above read-only detail fields. Clicking a day, pressing "Отобрать" or
 * pressing Enter in the filter rebuilds the viewer's view from the selected days and filter(). The
 * grid and details follow the view through its dataReset and currentRowChanged signals, and a grid
 * click writes the row back into the view's recNo. A failed build or refresh puts the viewer's
 * LastError into the status label.
 */
#include "workstation/maintenance/widgets/tformprotocol.h"

#include "platform/widgets/programwindows.h"

#include "platform/uiservice.h"
#include "workstation/maintenance/widgets/journalgridmodel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace workstation {

namespace {

// The panel's open width; ToggleTools switches between this and 0.
constexpr int kToolsWidth = 250;
constexpr int kModuleColumnWidth = 105;
constexpr int kTypeColumnWidth = 112;

// The narrow bar between the tools panel and the grid: a double click hides or
// shows the panel.
class ToolsBar : public QFrame {
public:
    ToolsBar(std::function<void()> toggle, QWidget* parent)
        : QFrame(parent)
        , m_toggle(std::move(toggle))
    {
        setFrameShape(QFrame::VLine);
        setFixedWidth(6);
        setCursor(Qt::SplitHCursor);
        setObjectName(QStringLiteral("ToolsBar"));
    }

protected:
    // Any double click toggles, whatever its button or position.
    void mouseDoubleClickEvent(QMouseEvent*) override { m_toggle(); }

private:
    std::function<void()> m_toggle;
};

} // namespace

TFormProtocol::TFormProtocol(platform::UiService& ui, JournalViewer& viewer, std::function<void()> saveJournals, QWidget* parent,
                             std::chrono::milliseconds refresh)
    : QDialog(parent)
    , m_ui(ui)
    , m_viewer(viewer)
    , m_saveJournals(std::move(saveJournals))
{
    setWindowTitle(QStringLiteral("Протокол работы"));
    resize(900, 600);
    // Runs before Modules() and Days() are read from the viewer below.
    m_viewer.Create();

    auto* layout = new QHBoxLayout(this);
    m_tools = new QWidget(this);
    m_tools->setFixedWidth(kToolsWidth);
    auto* toolsLayout = new QVBoxLayout(m_tools);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QTabWidget(m_tools);
    pages->setUsesScrollButtons(false); // three short pages share the panel's width

    auto* datePage = new QWidget(pages);
    auto* dateLayout = new QVBoxLayout(datePage);
    auto* source = new QGroupBox(QStringLiteral("Источник"), datePage);
    auto* sourceLayout = new QVBoxLayout(source);
    auto* db = new QRadioButton(QStringLiteral("БД"), source);
    db->setChecked(true);
    sourceLayout->addWidget(db);
    // The source is fixed to the database and cannot be changed.
    source->setEnabled(false);
    dateLayout->addWidget(source);
    m_days = new QListWidget(datePage);
    m_days->setObjectName(QStringLiteral("LB_Dates"));
    // Several days can be selected, and selectedDays passes all of them to the viewer.
    m_days->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dateLayout->addWidget(m_days);
    pages->addTab(datePage, QStringLiteral("Дата, источник"));

    auto* modulePage = new QWidget(pages);
    auto* moduleLayout = new QVBoxLayout(modulePage);
    for (const JournalModule& module : m_viewer.Modules()) {
        auto* box = new QCheckBox(module.name, modulePage);
        // Read back in filter() to collect the ids of the checked modules.
        box->setProperty("moduleId", module.id);
        moduleLayout->addWidget(box);
        m_moduleBoxes.push_back(box);
    }
    moduleLayout->addStretch();
    pages->addTab(modulePage, QStringLiteral("Модули"));

    auto* textPage = new QWidget(pages);
    auto* textLayout = new QVBoxLayout(textPage);
    m_textFilter = new QLineEdit(textPage);
    m_textFilter->setObjectName(QStringLiteral("E_TextToFind"));
    textLayout->addWidget(m_textFilter);
    auto* positionGroup = new QGroupBox(QStringLiteral("Нахождение"), textPage);
    m_positionGroup = positionGroup;
    auto* positionLayout = new QVBoxLayout(positionGroup);
    const QString positionCaptions[] = {QStringLiteral("Где угодно"), QStringLiteral("В начале"), QStringLiteral("В конце")};
    for (int i = 0; i < 3; ++i) {
        m_positions[i] = new QRadioButton(positionCaptions[i], positionGroup);
        positionLayout->addWidget(m_positions[i]);
    }
    m_positions[0]->setChecked(true);
    // Enabled only while the text filter holds text; see the textChanged handler below.
    positionGroup->setEnabled(false);
    textLayout->addWidget(positionGroup);
    m_searchText = new QLineEdit(textPage);
    m_searchText->setObjectName(QStringLiteral("E_Search"));
    textLayout->addWidget(m_searchText);
    // Starts with the find caption; after each search it shows the viewer's SearchCaption.
    m_searchButton = new QPushButton(JournalViewer::kFind, textPage);
    m_searchButton->setObjectName(QStringLiteral("B_Search"));
    m_searchButton->setEnabled(false);
    textLayout->addWidget(m_searchButton);
    textLayout->addStretch();
    pages->addTab(textPage, QStringLiteral("Содержимое"));
    toolsLayout->addWidget(pages);

    m_autoRefresh = new QCheckBox(QStringLiteral("Автообновление"), m_tools);
    m_autoRefresh->setObjectName(QStringLiteral("CB_AutoRefresh"));
    m_autoRefresh->setToolTip(QStringLiteral("Автоматически обновлять данные из БД с интервалом 2 с"));
    toolsLayout->addWidget(m_autoRefresh);
    auto* buttons = new QHBoxLayout;
    auto* upload = new QPushButton(QStringLiteral("В БД"), m_tools);
    upload->setObjectName(QStringLiteral("B_Upload"));
    upload->setToolTip(QStringLiteral("Сохранение протокола в БД"));
    auto* select = new QPushButton(QStringLiteral("Отобрать"), m_tools);
    select->setObjectName(QStringLiteral("B_Select"));
    select->setToolTip(QStringLiteral("Отобрать"));
    buttons->addWidget(upload);
    buttons->addWidget(select);
    toolsLayout->addLayout(buttons);
    m_status = new QLabel(m_tools);
    m_status->setObjectName(QStringLiteral("L_Status"));
    m_status->setWordWrap(true);
    toolsLayout->addWidget(m_status);
    layout->addWidget(m_tools);
    layout->addWidget(new ToolsBar([this] { ToggleTools(); }, this));

    auto* right = new QVBoxLayout;
    m_model = new JournalGridModel(m_viewer, this);
    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(0, kModuleColumnWidth);
    m_grid->setColumnWidth(1, kTypeColumnWidth);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    right->addWidget(m_grid, 1);
    auto* details = new QHBoxLayout;
    m_module = new QLineEdit(this);
    m_type = new QLineEdit(this);
    m_date = new QLineEdit(this);
    m_time = new QLineEdit(this);
    for (QLineEdit* edit : {m_module, m_type, m_date, m_time}) {
        platform::setReadOnlyField(*edit);
        details->addWidget(edit);
    }
    right->addLayout(details);
    m_content = new QPlainTextEdit(this);
    m_content->setReadOnly(true);
    m_content->setMaximumHeight(80);
    right->addWidget(m_content);
    layout->addLayout(right, 1);

    // The interval comes from the constructor, and the tests pass a short one.
    m_refreshTimer.setInterval(refresh);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TFormProtocol::RefreshTimerTimer);
    // Only a mouse click rebuilds, not a keyboard move through the list.
    connect(m_days, &QListWidget::itemClicked, this, [this] { BuildView(); });
    connect(select, &QPushButton::clicked, this, [this] { BuildView(); });
    connect(m_textFilter, &QLineEdit::returnPressed, this, [this] { BuildView(); });
    connect(m_textFilter, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_positionGroup->setEnabled(!text.isEmpty()); });
    // Any edit starts a new search from scratch, so the caption reverts and the button is enabled
    // only when there is text.
    connect(m_searchText, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_viewer.ResetSearch();
        m_searchButton->setText(m_viewer.SearchCaption());
        m_searchButton->setEnabled(!text.isEmpty());
    });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(upload, &QPushButton::clicked, this, [this] { UploadClick(); });
    connect(m_autoRefresh, &QCheckBox::toggled, this, [this](bool on) { SetAutoRefresh(on); });
    connect(&m_viewer.View(), &JournalPages::currentRowChanged, this, [this] { showCurrentRow(); });
    // Grid rows are 0-based and recNo is 1-based: row 0 becomes recNo 1.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (current.isValid())
            m_viewer.View().setRecNo(current.row() + 1);
    });
    connect(&m_viewer.View(), &JournalPages::dataReset, this, [this] { showCurrentRow(); });

    m_refreshTimer.stop();
    // Only the days are listed; no view is built, so the grid stays empty until the operator
    // picks.
    fillDays();
}

TFormProtocol::~TFormProtocol()
{
    m_refreshTimer.stop();
}

void TFormProtocol::fillDays()
{
    m_days->clear();
    // Days are not selected here; only the viewer's CurrentDay becomes current, and a negative
    // value leaves no current row.
    m_days->addItems(m_viewer.Days());
    if (m_viewer.CurrentDay() >= 0)
        m_days->setCurrentRow(m_viewer.CurrentDay());
}

// Days come in list order, not in the order they were clicked.
QStringList TFormProtocol::selectedDays() const
{
    QStringList days;
    for (int i = 0; i < m_days->count(); ++i) {
        if (m_days->item(i)->isSelected())
            days << m_days->item(i)->text();
    }
    return days;
}

// No checked box gives empty moduleIds. Positions 0..2 match the three captions, in order.
JournalFilter TFormProtocol::filter() const
{
    JournalFilter result;
    for (const QCheckBox* box : m_moduleBoxes) {
        if (box->isChecked())
            result.moduleIds << box->property("moduleId").toInt();
    }
    result.text = m_textFilter->text();
    for (int i = 0; i < 3; ++i) {
        if (m_positions[i]->isChecked())
            result.position = TextPosition(i);
    }
    return result;
}

void TFormProtocol::BuildView()
{
    // Success clears any earlier error; failure sets the status and also shows a warning box.
    if (m_viewer.BuildView(selectedDays(), filter())) {
        m_status->clear();
        return;
    }
    showFailure();
    m_ui.messageBox(QCoreApplication::applicationName(), QStringLiteral("Протокол не отобран:\n") + m_viewer.LastError(),
                    platform::MsgIcon::Warning);
}

void TFormProtocol::showFailure()
{
    m_status->setText(QStringLiteral("Ошибка чтения протокола: ") + m_viewer.LastError());
}

void TFormProtocol::relistDays()
{
    const QStringList selected = selectedDays();
    // Blocks the list's signals during the rebuild, so no click or selection handler runs on a
    // half-built list.
    const QSignalBlocker quiet(m_days);
    m_days->clear();
    m_days->addItems(m_viewer.Days());
    for (int i = 0; i < m_days->count(); ++i)
        m_days->item(i)->setSelected(selected.contains(m_days->item(i)->text()));
}

void TFormProtocol::showCurrentRow()
{
    const JournalPages& view = m_viewer.View();
    m_module->setText(view.value(QStringLiteral("module_name")));
    m_type->setText(view.value(QStringLiteral("record_name")));
    m_date->setText(view.value(QStringLiteral("date_in_time")));
    m_time->setText(view.value(QStringLiteral("time_in_time")));
    m_content->setPlainText(view.value(QStringLiteral("content")));
    // recNo 0 means no record, which gives row -1 and leaves the grid alone.
    const int row = view.recNo() - 1;
    // Setting an equal index is skipped, so the grid-to-view and view-to-grid handlers do not
    // bounce the row back and forth.
    if (row >= 0 && m_grid->currentIndex().row() != row)
        m_grid->setCurrentIndex(m_model->index(row, 0));
}

void TFormProtocol::SearchClick()
{
    // Three callbacks: whether to start again from the top, the notice that the whole journal was
    // seen, and whether to go on after a stretch without a find (reached row, total). OK answers
    // true.
    m_viewer.Search(
        m_searchText->text(),
        [this] {
            return m_ui.messageBox(QString(), QStringLiteral("Начать сначала?"), platform::MsgIcon::Question,
                                   platform::MsgOk | platform::MsgCancel, platform::MsgOk)
                == platform::MsgOk;
        },
        [this] {
            m_ui.messageBox(QCoreApplication::applicationName(), QStringLiteral("Весь протокол просмотрен"),
                            platform::MsgIcon::None);
        },
        [this](int reached, int count) {
            return m_ui.messageBox(QString(),
                                   QStringLiteral("Текст не найден до строки %1 из %2. Искать дальше?").arg(reached).arg(count),
                                   platform::MsgIcon::Question, platform::MsgOk | platform::MsgCancel, platform::MsgOk)
                == platform::MsgOk;
        });
    // The caption follows the viewer's search state, for example find before a match and "go on"
    // after one.
    m_searchButton->setText(m_viewer.SearchCaption());
}

void TFormProtocol::UploadClick()
{
    // The hook may be empty; the view is rebuilt either way.
    if (m_saveJournals)
        m_saveJournals();
    // The rows change on rebuild, so any running search is dropped.
    m_viewer.ResetSearch();
    m_searchButton->setText(m_viewer.SearchCaption());
    BuildView();
}

void TFormProtocol::SetAutoRefresh(bool on)
{
    // Keeps the box in step when called directly. The toggled signal comes back here with the same
    // value and passes this check.
    if (m_autoRefresh->isChecked() != on)
        m_autoRefresh->setChecked(on);
    // Turning off does not stop the timer; the next tick sees the box unchecked and stops it.
    if (on)
        m_refreshTimer.start();
}

void TFormProtocol::RefreshTimerTimer()
{
    // Stopped first, so the next interval counts from the end of this read.
    m_refreshTimer.stop();
    if (!m_autoRefresh->isChecked())
        return;
    if (m_viewer.Refresh(selectedDays(), filter())) {
        m_status->clear();
    } else {
        // A failed refresh lists the days again, so a day whose table was dropped leaves the list.
        relistDays();
        showFailure();
    }
    if (m_autoRefresh->isChecked())
        m_refreshTimer.start();
}

void TFormProtocol::ToggleTools()
{
    // Width 0 hides the panel; any other width opens it to kToolsWidth.
    m_tools->setFixedWidth(m_tools->width() == 0 ? kToolsWidth : 0);
}

} // namespace workstation
