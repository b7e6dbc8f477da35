#pragma once

#include "link/core/ports/listsport.h"
#include "link/shell/lists/telegramlist.h"
#include "link/shell/widgets/tform_confirmsendtlg.h"

#include <QByteArray>
#include <QPointer>
#include <QWidget>

#include <optional>

class QDateEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlink {

class QueuePage;
class VumoEngine;

// One day list of telegrams with its date picker and text pane: the page
// "Исходящие" (ListView_Out) or "Входящие" (ListView_In, with the handled marks).
class TelegramListPage : public QWidget {
public:
    enum class Kind { Sent, Received };
    TelegramListPage(Kind kind, VumoEngine& engine, ConfirmFormSource confirm, QWidget* parent = nullptr);

    // FillTelegramList for the picker's date.
    void Fill();
    // Refills only while the picker shows the working day.
    void RefreshIfWorkingDay();
    // Adds or updates the rows of these files alone, where the list shows their folder.
    void ShowFiles(const QStringList& paths);
    void SetDate(const QDate& day);
    void SetTextFont(const QFont& font);
    // The selected received telegram's line text; empty while nothing is selected.
    QByteArray ReceivedRawText() const { return m_receivedRawText; }

    // The selected telegram's file; empty while nothing is selected.
    QString SelectedPath() const;

    QTreeWidget* List() const { return m_list; }
    QPlainTextEdit* Memo() const { return m_memo; }
    // "Вывести на ПЛ" of the received list; none on the sent list.
    QPushButton* PunchButton() const { return m_punch; }

private:
    QString dayText() const;
    QString folder() const;
    void selectionChanged();
    void itemChanged(QTreeWidgetItem* item, int column);
    void printClick();
    void addRow(const TelegramListItem& entry);

    Kind m_kind;
    VumoEngine& m_engine;
    const ConfirmFormSource m_confirm;
    QDateEdit* m_picker;
    QTreeWidget* m_list;
    QPlainTextEdit* m_memo;
    QPushButton* m_editor;
    QPushButton* m_print;
    QPushButton* m_punch = nullptr;
    QPushButton* m_forward = nullptr;
    QByteArray m_receivedRawText;
    bool m_filling = false;
    std::optional<FileStamp> m_shown;
    bool m_shownReadable = false;
    platform::PassedOverNotices m_passedOver;
};

// The lists the engine refreshes; the window's pages are attached once they exist.
class TelegramLists : public ListsPort {
public:
    void Attach(TelegramListPage* sent, TelegramListPage* received);
    void AttachQueue(QueuePage* queue);
    void RefreshLists() override;
    void RefreshReceivedList() override;
    void RefreshSentList() override;
    void RefreshQueueList() override;
    void ReceivedFilesAdded(const QStringList& paths) override;

private:
    QPointer<QueuePage> m_queue;
    QPointer<TelegramListPage> m_sent;
    QPointer<TelegramListPage> m_received;
};

} // namespace vorlink
