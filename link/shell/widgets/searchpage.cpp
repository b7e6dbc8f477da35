/*
 * Searches the archive of received and sent telegrams by direction, date, time, index, category
 * and text. Results are shown as numbered rows, and the selected file's head appears in a
 * read-only text pane. When marks are on, a check box in the number column shows each file's mark
 * and writes it back when toggled. The role kSearchMarkRole holds the last mark known to be on
 * disk. From the pane, the text goes to the editor without its first line and end part, or goes
 * whole to the printer. m_filling keeps itemChanged from writing marks while rows are filled or a
 * refused tick is undone.
 */
#include "link/shell/widgets/searchpage.h"

#include "link/channel/telegramfiles.h"
#include "link/shell/engine/vumoengine.h"
#include "link/shell/lists/archivesearch.h"
#include "link/shell/lists/telegramlist.h"
#include "platform/programlocale.h"
#include "platform/uiservice.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// A hit's path is the folder column's text followed by the file column's text.
enum SearchColumn { kNumberColumn, kDateColumn, kTimeColumn, kFileColumn, kFolderColumn };
// Set only on rows that carry a mark, so its presence tells itemChanged which rows may write one.
constexpr int kSearchMarkRole = Qt::UserRole;
constexpr int kSearchIndexLength = 6;
// Everything from the first occurrence of this marker on is cut from the text sent to the editor.
const QString kEndMarker = QStringLiteral("НННН  ");

QCheckBox* checkBox(const QString& caption, const QString& name, bool checked)
{
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

} // namespace

// Drops the first line, joins the rest with CRLF and cuts at the first end marker. For lines
// "HEAD", "BODY" and "НННН  X" the result is "BODY" followed by CRLF. Empty text gives an empty
// result.
QString searchTextForEditor(const QString& text)
{
    QStringList lines = textLines(text);
    if (!lines.isEmpty())
        lines.removeFirst();
    QString result = lines.join(QStringLiteral("\r\n"));
    if (const qsizetype end = result.indexOf(kEndMarker); end >= 0)
        result.truncate(end);
    return result;
}

SearchPage::SearchPage(VumoEngine& engine, std::function<void()> toEditor, QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_toEditor(std::move(toEditor))
    , m_received(checkBox(QStringLiteral("Прием"), QStringLiteral("TntCheckBox_Search_Input"), true))
    , m_sent(checkBox(QStringLiteral("Передача"), QStringLiteral("TntCheckBox_Search_Output"), false))
    , m_byDate(checkBox(QStringLiteral("Дата"), QStringLiteral("TntCheckBox_Search_Date"), true))
    , m_from(new QDateEdit(QDate::currentDate()))
    , m_to(new QDateEdit(QDate::currentDate()))
    , m_byTime(checkBox(QStringLiteral("Время"), QStringLiteral("TntCheckBox_Search_Time"), false))
    , m_timeFrom(new QTimeEdit(QTime(0, 0)))
    , m_timeTo(new QTimeEdit(QTime(23, 59)))
    , m_index(new QLineEdit)
    , m_simple(checkBox(QStringLiteral("Простая"), QStringLiteral("TntCheckBox_Search_U"), true))
    , m_urgent(checkBox(QStringLiteral("Срочная"), QStringLiteral("TntCheckBox_Search_Q"), true))
    , m_text(new QLineEdit)
    , m_list(new QTreeWidget)
    , m_memo(new QPlainTextEdit)
    , m_toEditorButton(new QPushButton(QStringLiteral("В редактор")))
    , m_print(new QPushButton(QStringLiteral("Распечатать")))
{
    const QLocale russian = platform::programLocale();
    for (QDateEdit* picker : {m_from, m_to}) {
        picker->setLocale(russian);
        // Both date pickers use the program locale's short date format, with a calendar pop-up.
        picker->setDisplayFormat(russian.dateFormat(QLocale::ShortFormat));
        picker->setCalendarPopup(true);
    }
    m_from->setObjectName(QStringLiteral("DateTimePicker_Search_From"));
    m_to->setObjectName(QStringLiteral("DateTimePicker_Search_To"));
    m_timeFrom->setObjectName(QStringLiteral("DateTimePicker_Search_TimeFrom"));
    m_timeTo->setObjectName(QStringLiteral("DateTimePicker_Search_TimeTo"));
    for (QTimeEdit* picker : {m_timeFrom, m_timeTo}) {
        picker->setDisplayFormat(QStringLiteral("HH:mm"));
        // The time pickers start disabled, to match the unchecked "Время" box; the date pickers
        // start enabled, like "Дата".
        picker->setEnabled(false);
    }
    m_index->setObjectName(QStringLiteral("TntEdit_Search_Index"));
    m_index->setMaxLength(kSearchIndexLength);
    m_text->setObjectName(QStringLiteral("TntEdit_Search_Text"));
    auto* search = new QPushButton(QStringLiteral("Поиск"));
    search->setObjectName(QStringLiteral("TntButton_Search"));
    m_list->setObjectName(QStringLiteral("ListView_Search"));
    m_list->setHeaderLabels({QStringLiteral("N"), QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Filename"),
                             QStringLiteral("FullPath")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows cannot be edited, but a row's check box can still be toggled, which is what itemChanged
    // handles.
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_memo->setObjectName(QStringLiteral("TntMemo_Search_TlgText"));
    m_memo->setReadOnly(true);
    m_toEditorButton->setObjectName(QStringLiteral("TntButton_Search_ToEdit"));
    m_print->setObjectName(QStringLiteral("TntButton_Search_Print"));
    m_toEditorButton->setEnabled(false);
    m_print->setEnabled(false);

    auto* filters = new QGridLayout;
    filters->addWidget(m_received, 0, 0);
    filters->addWidget(m_sent, 0, 1);
    filters->addWidget(m_byDate, 1, 0);
    filters->addWidget(m_from, 1, 1);
    filters->addWidget(m_to, 1, 2);
    filters->addWidget(m_byTime, 2, 0);
    filters->addWidget(m_timeFrom, 2, 1);
    filters->addWidget(m_timeTo, 2, 2);
    filters->addWidget(new QLabel(QStringLiteral("Индекс")), 3, 0);
    filters->addWidget(m_index, 3, 1);
    filters->addWidget(new QLabel(QStringLiteral("Категория")), 4, 0);
    filters->addWidget(m_simple, 4, 1);
    filters->addWidget(m_urgent, 4, 2);
    filters->addWidget(new QLabel(QStringLiteral("Текст содержит")), 5, 0);
    filters->addWidget(m_text, 5, 1, 1, 2);
    filters->addWidget(search, 6, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_toEditorButton);
    buttons->addWidget(m_print);
    buttons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_list, 1);
    right->addLayout(buttons);
    right->addWidget(m_memo, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(right, 1);

    connect(search, &QPushButton::clicked, this, &SearchPage::TntButton_SearchClick);
    connect(m_byDate, &QCheckBox::toggled, this, [this](bool on) {
        m_from->setEnabled(on);
        m_to->setEnabled(on);
    });
    connect(m_byTime, &QCheckBox::toggled, this, [this](bool on) {
        m_timeFrom->setEnabled(on);
        m_timeTo->setEnabled(on);
    });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &SearchPage::selectionChanged);
    connect(m_list, &QTreeWidget::itemChanged, this, &SearchPage::itemChanged);
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // A one-line text is no telegram to print or edit.
        const bool lines = m_memo->blockCount() > 1;
        m_toEditorButton->setEnabled(lines);
        m_print->setEnabled(lines);
    });
    connect(m_toEditorButton, &QPushButton::clicked, this, &SearchPage::toEditorClick);
    connect(m_print, &QPushButton::clicked, this, &SearchPage::printClick);
}

void SearchPage::ClearSearchResults()
{
    m_memo->clear();
    m_list->clear();
}

void SearchPage::TntButton_SearchClick()
{
    // Clearing the list also clears the selection, so a previous result's text does not stay in
    // the pane.
    ClearSearchResults();
    const bool withMarks = m_engine.config().markFilesInList;
    SearchQuery query;
    query.received = m_received->isChecked();
    query.sent = m_sent->isChecked();
    query.byDate = m_byDate->isChecked();
    query.from = m_from->date();
    query.to = m_to->date();
    query.byTime = m_byTime->isChecked();
    query.timeFrom = m_timeFrom->time();
    query.timeTo = m_timeTo->time();
    query.index = m_index->text();
    query.simple = m_simple->isChecked();
    query.urgent = m_urgent->isChecked();
    query.text = m_text->text();
    // Without dates the office's today is searched: its folder is named by office time.
    const SearchResult result = SearchArchive(query, m_engine.config(), m_engine.OfficeNow().date(), withMarks);
    // Setting check states while filling emits itemChanged; the flag keeps those signals from
    // writing marks.
    m_filling = true;
    int number = 0;
    for (const SearchHit& hit : result.hits) {
        auto* item = new QTreeWidgetItem(m_list, {QString::number(++number), hit.date, hit.time, hit.fileName, hit.folder});
        // Check boxes are removed first, so only hits with a known mark get one.
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        if (hit.marked) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // The stored mark is set before the check state, so the comparison in itemChanged
            // already agrees when the box appears.
            item->setData(kNumberColumn, kSearchMarkRole, *hit.marked);
            item->setCheckState(kNumberColumn, *hit.marked ? Qt::Checked : Qt::Unchecked);
        }
    }
    m_filling = false;
    // Hits found before the error stay listed; the error is shown after the list is filled.
    if (!result.error.isEmpty())
        m_engine.services().ui.messageBox(QStringLiteral("Ошибка"), result.error, platform::MsgIcon::Error);
}

void SearchPage::selectionChanged()
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty()) {
        m_memo->clear();
        return;
    }
    // A large file shows its head.
    m_memo->setPlainText(
        LoadTelegramHead(selected.first()->text(kFolderColumn) + selected.first()->text(kFileColumn), kListPaneReadLimit)
            .value_or(kUnreadableFile));
}

void SearchPage::itemChanged(QTreeWidgetItem* item, int column)
{
    // Only the number column of a row that carries a mark counts, and never while rows are being
    // filled or undone.
    if (m_filling || column != kNumberColumn || !item->data(kNumberColumn, kSearchMarkRole).isValid())
        return;
    const bool ticked = item->checkState(kNumberColumn) == Qt::Checked;
    // setData below emits itemChanged again; with the stored mark now equal to the box, that
    // signal returns here without writing.
    if (ticked == item->data(kNumberColumn, kSearchMarkRole).toBool())
        return;
    if (WriteFileMark(item->text(kFolderColumn) + item->text(kFileColumn), ticked)) {
        item->setData(kNumberColumn, kSearchMarkRole, ticked);
        return;
    }
    // Refused: the box shows the file's mark again.
    m_filling = true;
    // The box is set back to the opposite of the refused tick, which is the stored mark, under the
    // flag so no write is tried.
    item->setCheckState(kNumberColumn, ticked ? Qt::Unchecked : Qt::Checked);
    m_filling = false;
}

void SearchPage::toEditorClick()
{
    // The editor service receives the text without its first line and end part; the hook then
    // shows the editor page.
    m_engine.services().editor->LoadToEditor(searchTextForEditor(m_memo->toPlainText()));
    if (m_toEditor)
        m_toEditor();
}

void SearchPage::printClick()
{
    // Prints the pane's lines as shown, which is the file's head when the file was large.
    m_engine.services().printer->PrintLines(textLines(m_memo->toPlainText()), false);
}

} // namespace vorlink
