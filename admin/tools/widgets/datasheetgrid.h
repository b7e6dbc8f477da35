#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>

namespace quarim {

// The data sheet's grid. Moving its current cell to another row first writes what
// is typed in the open editor into its cell, then tells CurrentMoved (which stores
// the row left); Moving() is true meanwhile, so nothing that follows the dataset's
// record drags the cell back. Enter in an editor writes the cell and tells
// RowEntered.
class DataSheetGrid : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    std::function<void(const QModelIndex& current, const QModelIndex& previous)> CurrentMoved;
    std::function<void()> RowEntered;
    bool Moving() const { return m_moving; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool m_moving = false;
};

// The grid's in-place editor: it knows the one editor open, so a window that closes
// (or a program that ends) can store what is typed in it; and a value the model
// refuses is kept, so the editor opened again on that cell shows it for correcting.
class DataSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A text too long for a line editor is edited in the sheet's own editor of the
    // cell (its memo, or the BLOB window), which this opens; no line editor then.
    std::function<void()> EditLongText;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    bool eventFilter(QObject* object, QEvent* event) override;

    // The editor open now; null when none.
    QWidget* OpenEditor() const { return m_editor; }
    // Writes the open editor's text into its cell and closes it; false when the model
    // refused the text (the editor is closed all the same).
    [[nodiscard]] bool CommitOpenEditor();

signals:
    // The model refused the text typed into this cell.
    void Refused(const QModelIndex& cell);

private:
    struct Typed {
        QPersistentModelIndex cell;
        QVariant value;
    };
    mutable QPointer<QWidget> m_editor;
    mutable std::optional<Typed> m_refused;
    mutable bool m_lastRefused = false;
    // A long pasted text, stored in place of the line editor's.
    std::optional<QString> m_pastedText;
};

} // namespace quarim
