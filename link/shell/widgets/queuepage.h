#pragma once

#include <QWidget>

#include "link/shell/lists/telegramlist.h"

#include <functional>
#include <optional>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace vorlink {

class VumoEngine;

// The page "Передача": telegram files the line protocol gave up on, to delete,
// send again or take into the editor. The page is shown only while it has any.
class QueuePage : public QWidget {
public:
    // showPage sets whether the page's tab is shown; toEditor takes the shown text.
    QueuePage(VumoEngine& engine, std::function<void(bool)> showPage, std::function<void(const QString&)> toEditor,
              QWidget* parent = nullptr);

    void RefreshQueueList();
    void ListView_QueueSelectItem();
    void Button_Queue_DeleteClick();
    void Button_Queue_RetrySendClick();

    QTreeWidget* List() const { return m_list; }
    QPlainTextEdit* Memo() const { return m_memo; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* EditorButton() const { return m_editor; }
    QPushButton* RetryButton() const { return m_retry; }

private:
    QString folder() const;
    QString selectedName() const;
    QStringList listedNames() const;
    // The selected file's head into the memo, unless it is the one shown,
    // unchanged; false when the file is gone.
    bool showSelectedFile(const QString& name);

    VumoEngine& m_engine;
    std::function<void(bool)> m_showPage;
    std::function<void(const QString&)> m_toEditor;
    QTreeWidget* m_list;
    QPlainTextEdit* m_memo;
    QPushButton* m_delete;
    QPushButton* m_editor;
    QPushButton* m_retry;
    bool m_filling = false;
    std::optional<FileStamp> m_shown;
    bool m_shownReadable = false;
};

} // namespace vorlink
