/*
 * Lists the files in the outgoing queue folder, each with its state, and shows the selected file's
 * head in a read-only text pane beside three buttons. RefreshQueueList rescans the folder and
 * rebuilds the rows only when the set of names has changed. It keeps the selected row by name and
 * tells showPage whether any row is left. ListView_QueueSelectItem sets the pane and buttons from
 * the selection. showSelectedFile skips rereading a file whose FileStamp matches the one shown.
 * m_filling stops selection handling while rows are rebuilt.
 */
#include "link/shell/widgets/queuepage.h"

#include "link/channel/telegramfiles.h"
#include "link/shell/editor/queuelist.h"
#include "link/shell/engine/vumoengine.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vorlink {
namespace {

// The retry button swaps between these two captions, depending on whether the selected entry has
// already been sent.
const QString kRetryCaption = QStringLiteral("Повторить передачу");
const QString kMoveCaption = QStringLiteral("Перенести в папку дня");

} // namespace

QueuePage::QueuePage(VumoEngine& engine, std::function<void(bool)> showPage, std::function<void(const QString&)> toEditor,
                     QWidget* parent)
    : QWidget(parent)
    , m_engine(engine)
    , m_showPage(std::move(showPage))
    , m_toEditor(std::move(toEditor))
    , m_list(new QTreeWidget)
    , m_memo(new QPlainTextEdit)
    , m_delete(new QPushButton(QStringLiteral("Удалить")))
    , m_editor(new QPushButton(QStringLiteral("В редактор")))
    , m_retry(new QPushButton(kRetryCaption))
{
    setObjectName(QStringLiteral("TabSheet_Oueue"));
    m_list->setObjectName(QStringLiteral("ListView_Queue"));
    m_list->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Состояние")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(true);
    // Rows are ordered by file name; the list is rebuilt from a sorted scan, and the tree keeps
    // its own order.
    m_list->sortByColumn(0, Qt::AscendingOrder);
    // A name with its day folder and the reason read whole.
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_memo->setObjectName(QStringLiteral("TntMemo_Queue"));
    m_memo->setReadOnly(true);
    m_delete->setObjectName(QStringLiteral("Button_Queue_Delete"));
    m_editor->setObjectName(QStringLiteral("Button_Queue_ToEditor"));
    m_retry->setObjectName(QStringLiteral("Button_Queue_RetrySend"));
    auto* tools = new QHBoxLayout;
    // All three buttons stay disabled until a readable, actionable row is selected.
    for (QPushButton* b : {m_delete, m_editor, m_retry}) {
        b->setEnabled(false);
        tools->addWidget(b);
    }
    tools->addStretch();
    auto* panes = new QHBoxLayout;
    panes->addWidget(m_list, 1);
    panes->addWidget(m_memo, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addLayout(panes, 1);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &QueuePage::ListView_QueueSelectItem);
    connect(m_delete, &QPushButton::clicked, this, &QueuePage::Button_Queue_DeleteClick);
    connect(m_retry, &QPushButton::clicked, this, &QueuePage::Button_Queue_RetrySendClick);
    // Passes the pane's text, which is the file's head only; the button is enabled only when that
    // head was read.
    connect(m_editor, &QPushButton::clicked, this, [this] {
        if (m_toEditor)
            m_toEditor(m_memo->toPlainText());
    });
}

QString QueuePage::folder() const
{
    return TelegramFiles::FolderPath(m_engine.config().pathOut);
}

QString QueuePage::selectedName() const
{
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

// Sorted so the comparison with the sorted scan ignores the order the tree shows.
QStringList QueuePage::listedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        names << m_list->topLevelItem(i)->text(0);
    names.sort();
    return names;
}

void QueuePage::RefreshQueueList()
{
    QStringList names = QueueFileNames(folder());
    names.sort();
    // Every scan refreshes the list: the same files keep their rows, their
    // selection and the memo as they are, and an empty list stays as it is.
    if (names == listedNames()) {
        // Re-running the selection handler with unchanged names lets a changed file be reread (its
        // stamp differs) and a vanished one drop its row.
        if (!names.isEmpty())
            ListView_QueueSelectItem();
        return;
    }
    // Taken before clear, which drops the selection.
    const QString remembered = selectedName();
    // Clearing and inserting emit selection signals; the flag makes the handler ignore them until
    // the rows are complete.
    m_filling = true;
    m_list->clear();
    QTreeWidgetItem* again = nullptr;
    for (const QString& name : std::as_const(names)) {
        auto* item = new QTreeWidgetItem(m_list, QStringList{name, QueueEntryReason(name)});
        if (name == remembered)
            again = item;
    }
    m_filling = false;
    if (m_showPage)
        m_showPage(m_list->topLevelItemCount() > 0);
    // Restoring the row emits a selection change, which now runs the handler; the explicit call
    // after it then finds the same stamp and changes nothing. When no row is restored, that call
    // clears the pane.
    if (again)
        m_list->setCurrentItem(again);
    ListView_QueueSelectItem();
}

void QueuePage::ListView_QueueSelectItem()
{
    if (m_filling)
        return;
    // Disabled first, so every early return below leaves them off.
    for (QPushButton* b : {m_delete, m_editor, m_retry})
        b->setEnabled(false);
    const QString name = selectedName();
    // A telegram the centre counted is never offered for sending again.
    m_retry->setText(QueueEntryIsSent(name) ? kMoveCaption : kRetryCaption);
    if (name.isEmpty()) {
        m_memo->clear();
        // Forgetting the stamp makes a reselected file be read again.
        m_shown.reset();
        return;
    }
    if (!showSelectedFile(name)) {
        // Gone since the list was filled (or a name no path reaches): its row goes,
        // and the next row's selection lands here again.
        delete m_list->selectedItems().first();
        if (m_showPage)
            m_showPage(m_list->topLevelItemCount() > 0);
        return;
    }
    const bool actionable = QueueEntryActionable(name);
    for (QPushButton* b : {m_delete, m_editor, m_retry})
        b->setEnabled(actionable);
    // The editor button also needs a readable head, because it takes the pane's text.
    m_editor->setEnabled(actionable && m_shownReadable);
}

bool QueuePage::showSelectedFile(const QString& name)
{
    const QString path = folder() + name;
    const std::optional<FileStamp> stamp = StampOf(path);
    // An unchanged file (same stamp as the one shown) keeps the pane as it is, with no read.
    if (stamp && stamp == m_shown)
        return true;
    // Reset before reading, so a failed stat leaves no stale stamp that would match later.
    m_shown.reset();
    if (!stamp)
        return false;
    // The head the scan would read: a file of any size shows at once.
    const std::optional<QString> text = LoadTelegramHead(path, kQueuedReadLimit);
    // An unreadable file shows the placeholder and records that it is unreadable, which keeps the
    // editor button off.
    m_memo->setPlainText(text.value_or(kUnreadableFile));
    m_shownReadable = text.has_value();
    m_shown = stamp;
    return true;
}

void QueuePage::Button_Queue_DeleteClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    DeleteQueueFile(m_engine.journal(), folder(), name);
    // The rescan drops the deleted row and may hide the page when the queue is empty.
    RefreshQueueList();
}

void QueuePage::Button_Queue_RetrySendClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // The entry is handled under the engine's current working day, then the list is rescanned to
    // show its new state.
    RetryQueueFile(m_engine.journal(), folder(), name, m_engine.status().workingDay);
    RefreshQueueList();
}

} // namespace vorlink
