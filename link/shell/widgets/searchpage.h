#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlink {

class VumoEngine;

// The page "Поиск": finds archived telegrams by date, time, category, index and
// text, shows one, prints it or takes it into the editor, and keeps its mark.
class SearchPage : public QWidget {
public:
    // toEditor runs after the text went to the editor (the window shows the editor page).
    SearchPage(VumoEngine& engine, std::function<void()> toEditor, QWidget* parent = nullptr);

    void TntButton_SearchClick();
    void ClearSearchResults();

    QTreeWidget* List() const { return m_list; }
    QPlainTextEdit* Memo() const { return m_memo; }

private:
    void selectionChanged();
    void itemChanged(QTreeWidgetItem* item, int column);
    void toEditorClick();
    void printClick();

    VumoEngine& m_engine;
    std::function<void()> m_toEditor;
    QCheckBox* m_received;
    QCheckBox* m_sent;
    QCheckBox* m_byDate;
    QDateEdit* m_from;
    QDateEdit* m_to;
    QCheckBox* m_byTime;
    QTimeEdit* m_timeFrom;
    QTimeEdit* m_timeTo;
    QLineEdit* m_index;
    QCheckBox* m_simple;
    QCheckBox* m_urgent;
    QLineEdit* m_text;
    QTreeWidget* m_list;
    QPlainTextEdit* m_memo;
    QPushButton* m_toEditorButton;
    QPushButton* m_print;
    bool m_filling = false;
};

// The editor's text for a found telegram: without its first line, and cut at the
// end-of-telegram marker "НННН  ".
QString searchTextForEditor(const QString& text);

} // namespace vorlink
