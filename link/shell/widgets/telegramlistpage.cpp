/*
 * Shows one day's sent or received telegrams in a sortable list beside a read-only text pane, with
 * buttons that pass the shown text to the engine's editor and printer services. The date picker
 * chooses the folder, and changing it refills the list through Fill. A change of selection loads
 * the chosen file's head into the pane and enables the buttons only when that file could be read.
 * ShowFiles updates single rows without a full refill, and the m_filling flag, set around each
 * bulk change, keeps selectionChanged and itemChanged from reacting to the page's own edits.
 * TelegramLists forwards the engine's refresh calls to the attached pages and queue, skipping any
 * pointer that is null or whose widget has been destroyed.
 */
#include "link/shell/widgets/telegramlistpage.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/telegramfile.h"
#include "link/channel/telegramfiles.h"
#include "link/shell/engine/officetime.h"
#include "link/shell/engine/vumoengine.h"
#include "link/shell/lists/telegramlist.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"
#include "platform/programlocale.h"

#include <QColor>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// Column order of each row; the header names the state column only on the sent page, but addRow
// writes it for any entry that carries a failure.
enum ListColumn { kListCaptionColumn, kListTimeColumn, kListFileColumn, kListStateColumn };
// Holds the mark last written to the file, so itemChanged can tell a new tick from a repeat and
// put the box back when writing fails.
constexpr int kListMarkRole = Qt::UserRole;
// Appended to a received telegram's full path to reach the file whose bytes are kept for the
// editor and punch buttons.
constexpr char kCompanionExtension[] = ".tlg";

// Buttons start disabled; selectionChanged enables them once a readable telegram is selected.
QPushButton* addButton(QHBoxLayout* row, const QString& caption, const QString& name)
{
    auto* button = new QPushButton(caption);
    button->setObjectName(name);
    button->setEnabled(false);
    row->addWidget(button);
    return button;
}

} // namespace

// The sent page gets four columns and two buttons, the received page three columns and four
// buttons; the connections made here drive every refill and reload.
TelegramListPage::TelegramListPage(Kind kind, VumoEngine& engine, ConfirmFormSource confirm, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_engine(engine)
    , m_confirm(std::move(confirm))
    , m_picker(new QDateEdit(QDate::currentDate()))
    , m_list(new QTreeWidget)
    , m_memo(new QPlainTextEdit)
{
    const bool sent = kind == Kind::Sent;
    const QString suffix = sent ? QStringLiteral("Out") : QStringLiteral("In");
    m_picker->setObjectName(QStringLiteral("DateTimePicker_") + suffix);
    const QLocale russian = platform::programLocale();
    m_picker->setLocale(russian);
    m_picker->setDisplayFormat(russian.dateFormat(QLocale::ShortFormat));
    m_picker->setCalendarPopup(true);
    m_list->setObjectName(QStringLiteral("ListView_") + suffix);
    QStringList headers{QStringLiteral("N"), QStringLiteral("Time"), QStringLiteral("Filename")};
    // A sent file the centre did not count says so beside its name.
    if (sent)
        headers << QStringLiteral("Состояние");
    m_list->setHeaderLabels(headers);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(kListCaptionColumn, Qt::AscendingOrder);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_memo->setObjectName(QStringLiteral("TntMemo_") + suffix);
    m_memo->setReadOnly(true);

    auto* tools = new QHBoxLayout;
    tools->addWidget(m_picker);
    m_editor = addButton(tools, QStringLiteral("В редактор"), QStringLiteral("Button_") + suffix + QStringLiteral("_Editor"));
    m_print = addButton(tools, QStringLiteral("Распечатать"), QStringLiteral("Button_") + suffix + QStringLiteral("_Print"));
    if (!sent) {
        m_punch = addButton(tools, QStringLiteral("Вывести на ПЛ"), QStringLiteral("Button_In_Punch"));
        m_forward = addButton(tools, QStringLiteral("Переслать"), QStringLiteral("Button_Receive_Forward"));
    }
    tools->addStretch();
    auto* panes = new QHBoxLayout;
    // The sent list has a fourth column, the reason a file failed.
    panes->addWidget(m_list, 1);
    // The text pane is twice the list's width on the received page and equal to it on the sent
    // page.
    panes->addWidget(m_memo, sent ? 1 : 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(panes, 1);

    // Any date change refills, including one made through SetDate.
    connect(m_picker, &QDateEdit::dateChanged, this, [this] { Fill(); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) { itemChanged(item, column); });
    connect(m_print, &QPushButton::clicked, this, [this] { printClick(); });
    // A received telegram also passes its companion file's raw bytes, which stay empty when the
    // head could not be read.
    connect(m_editor, &QPushButton::clicked, this, [this] {
        if (m_kind == Kind::Received)
            m_engine.services().editor->ReceivedToEditor(m_memo->toPlainText(), m_receivedRawText);
        else
            m_engine.services().editor->LoadToEditor(m_memo->toPlainText());
    });
    // The forward and punch buttons are created together, only for the received page, so this one
    // check covers both.
    if (m_forward) {
        connect(m_forward, &QPushButton::clicked, this,
                [this] { m_engine.services().editor->ForwardTelegram(m_memo->toPlainText(), SelectedPath()); });
        connect(m_punch, &QPushButton::clicked, this, [this] { m_engine.services().editor->PunchTelegram(m_receivedRawText); });
        // "Переслать" needs a whole telegram to take the text from.
        connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_memo->toPlainText();
            // Both markers must appear in the pane; clearing the pane or showing the
            // unreadable-file text disables the button again.
            m_forward->setEnabled(text.contains(QStringLiteral("ЗЦЗЦ ")) && text.contains(QStringLiteral("НННН  ")));
        });
    }
}

QString TelegramListPage::dayText() const
{
    // The picker's date at midnight, formatted with the configured day format; it names the day's
    // folder and is compared with the working day.
    return formatDateTimeText(m_engine.config().dayFormat, QDateTime(m_picker->date(), QTime(0, 0)));
}

QString TelegramListPage::folder() const
{
    const _tlg_config& config = m_engine.config();
    // The day text is joined directly to the folder path, with no separator added here.
    return TelegramFiles::FolderPath(m_kind == Kind::Sent ? config.pathOut : config.pathInp) + dayText();
}

QString TelegramListPage::SelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // Selection is single, so the first selected item is the only one.
    return selected.isEmpty() ? QString() : folder() + u'/' + selected.first()->text(kListFileColumn);
}

void TelegramListPage::SetDate(const QDate& day)
{
    // QDateEdit signals only a real change, so setting the day already shown does not refill.
    m_picker->setDate(day);
}

void TelegramListPage::SetTextFont(const QFont& font)
{
    m_memo->setFont(font);
}

void TelegramListPage::RefreshIfWorkingDay()
{
    // A plain text comparison, so both sides must use the same day format.
    if (dayText() == m_engine.status().workingDay)
        Fill();
}

void TelegramListPage::Fill()
{
    // Check boxes appear only on the received page, and only when the settings ask for marks.
    const bool withMarks = m_kind == Kind::Received && m_engine.config().markFilesInList;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    // By row, not by file: a refill after a rename may select another telegram.
    const int selectedRow = selected.isEmpty() ? -1 : m_list->indexOfTopLevelItem(selected.first());
    // Clearing and adding rows would otherwise run selectionChanged and itemChanged once per row.
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    // Sorting stays off while rows are added, so they are sorted once at the end instead of on
    // each insert.
    m_list->setSortingEnabled(false);
    m_list->clear();
    QList<platform::PassedOver> passedOver;
    for (const TelegramListItem& entry : ReadTelegramList(folder(), withMarks, &passedOver))
        addRow(entry);
    // Each refused file that fresh returns goes to the journal as an error, with its full path and
    // the refusal's text.
    for (const platform::PassedOver& entry : m_passedOver.fresh(passedOver))
        m_engine.journal().AddText(QStringLiteral("ФАЙЛ ПРОПУЩЕН: ") + QDir(folder()).filePath(entry.name) + QStringLiteral(" - ")
                                       + entry.refusal.russianText(),
                                   kJournalError);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(kListCaptionColumn, Qt::AscendingOrder);
    m_filling = false;
    // Example: row 3 was selected and the refill gives two rows; row 3 is out of range, so
    // selectionChanged sees no selection, clears the pane and disables the buttons.
    if (selectedRow >= 0 && selectedRow < m_list->topLevelItemCount())
        m_list->setCurrentItem(m_list->topLevelItem(selectedRow));
    else
        selectionChanged();
    m_list->setUpdatesEnabled(true);
}

void TelegramListPage::addRow(const TelegramListItem& entry)
{
    // Giving the list as the parent appends the item as a top-level row.
    auto* item = new QTreeWidgetItem(m_list, {entry.caption, entry.time, entry.fileName});
    if (!entry.failure.isEmpty()) {
        item->setText(kListStateColumn, entry.failure);
        // Every column of a failed row is red and carries the same tooltip.
        for (int column = kListCaptionColumn; column <= kListStateColumn; ++column) {
            item->setForeground(column, QColor(Qt::red));
            item->setToolTip(column, entry.failure + QStringLiteral(": повторная передача на странице \"Передача\""));
        }
    }
    // Only a list with marks shows check boxes.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    if (entry.marked) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only marked rows get the mark role; itemChanged ignores rows without it.
        item->setData(kListCaptionColumn, kListMarkRole, *entry.marked);
        item->setCheckState(kListCaptionColumn, *entry.marked ? Qt::Checked : Qt::Unchecked);
    }
}

void TelegramListPage::ShowFiles(const QStringList& paths)
{
    // Both sides are cleaned, so spellings of the same folder that differ only in dots or
    // separators still match.
    const QString shown = QDir::cleanPath(folder());
    const bool withMarks = m_kind == Kind::Received && m_engine.config().markFilesInList;
    QList<TelegramListItem> added;
    for (const QString& path : paths) {
        // A file of another folder, for example another day, is not on this list.
        if (QDir::cleanPath(QFileInfo(path).path()) != shown)
            continue;
        // A file that cannot be read as a list item is skipped.
        if (std::optional<TelegramListItem> entry = ReadTelegramListItem(path, withMarks))
            added << *entry;
    }
    // With nothing to add, the list and its flags are left untouched.
    if (added.isEmpty())
        return;
    m_filling = true;
    m_list->setUpdatesEnabled(false);
    m_list->setSortingEnabled(false);
    for (const TelegramListItem& entry : added) {
        // An appended telegram keeps its row, with its new time.
        const QList<QTreeWidgetItem*> same = m_list->findItems(entry.fileName, Qt::MatchExactly, kListFileColumn);
        if (same.isEmpty())
            addRow(entry);
        else
            same.first()->setText(kListTimeColumn, entry.time);
    }
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(kListCaptionColumn, Qt::AscendingOrder);
    m_filling = false;
    m_list->setUpdatesEnabled(true);
    // The telegram shown may have been the one appended to.
    if (!m_list->selectedItems().isEmpty())
        selectionChanged();
}

void TelegramListPage::selectionChanged()
{
    // Fill and ShowFiles call this themselves once their rows are in place.
    if (m_filling)
        return;
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    bool readable = false;
    if (selected.isEmpty()) {
        m_memo->clear();
        m_receivedRawText.clear();
        m_shown.reset();
    } else {
        const QString path = folder() + u'/' + selected.first()->text(kListFileColumn);
        // No stamp means the file cannot be reached at this path.
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp) {
            // Gone since the refill (or a name no path reaches): its row goes, and
            // the next row's selection lands here again.
            delete selected.first();
            return;
        }
        readable = true;
        // A refill that selects the file shown, unchanged, reads nothing again.
        if (stamp != m_shown) {
            m_receivedRawText.clear();
            // At most kListPaneReadLimit is read; on failure the pane shows kUnreadableFile and
            // the buttons stay disabled.
            const std::optional<QString> text = LoadTelegramHead(path, kListPaneReadLimit);
            m_memo->setPlainText(text.value_or(kUnreadableFile));
            if (text && m_kind == Kind::Received)
                m_receivedRawText = ReadTextFile(path + QString::fromLatin1(kCompanionExtension));
            m_shown = stamp;
            m_shownReadable = text.has_value();
        }
        // An unchanged file keeps the result of its earlier read.
        readable = m_shownReadable;
    }
    m_editor->setEnabled(readable);
    m_print->setEnabled(readable);
    if (m_punch)
        m_punch->setEnabled(readable);
}

void TelegramListPage::itemChanged(QTreeWidgetItem* item, int column)
{
    // Ignores the page's own fills, other columns, and rows that have no mark.
    if (m_filling || column != kListCaptionColumn || !item->data(kListCaptionColumn, kListMarkRole).isValid())
        return;
    const bool ticked = item->checkState(kListCaptionColumn) == Qt::Checked;
    const bool stored = item->data(kListCaptionColumn, kListMarkRole).toBool();
    // Storing the mark below fires itemChanged again; this equality ends that second call.
    if (ticked == stored)
        return;
    if (WriteFileMark(folder() + u'/' + item->text(kListFileColumn), ticked)) {
        item->setData(kListCaptionColumn, kListMarkRole, ticked);
        return;
    }
    // Refused: the box shows the file's mark again.
    m_filling = true;
    item->setCheckState(kListCaptionColumn, stored ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

void TelegramListPage::printClick()
{
    // Prints only when the operator confirms, one line of the pane per printed line.
    if (m_confirm().Confirm(QStringLiteral("Распечатка текста телеграммы"), m_memo->toPlainText()))
        m_engine.services().printer->PrintLines(textLines(m_memo->toPlainText()), true);
}

// Each page that is not null is filled at once, sent page first.
void TelegramLists::Attach(TelegramListPage* sent, TelegramListPage* received)
{
    m_sent = sent;
    m_received = received;
    for (TelegramListPage* page : {sent, received}) {
        if (page)
            page->Fill();
    }
}

void TelegramLists::RefreshLists()
{
    // The received list is refreshed before the sent list.
    RefreshReceivedList();
    RefreshSentList();
}

void TelegramLists::RefreshReceivedList()
{
    if (m_received)
        m_received->RefreshIfWorkingDay();
}

void TelegramLists::ReceivedFilesAdded(const QStringList& paths)
{
    if (m_received)
        m_received->ShowFiles(paths);
}

void TelegramLists::RefreshSentList()
{
    if (m_sent)
        m_sent->RefreshIfWorkingDay();
}

void TelegramLists::AttachQueue(QueuePage* queue)
{
    // The queue list is refreshed as soon as it is attached.
    m_queue = queue;
    if (queue)
        queue->RefreshQueueList();
}

void TelegramLists::RefreshQueueList()
{
    if (m_queue)
        m_queue->RefreshQueueList();
}

} // namespace vorlink
