#include "admin/tools/widgets/datasheetgrid.h"

#include <QMetaProperty>

namespace quarim {

namespace {

QByteArray valueProperty(const QWidget* editor)
{
    return editor->metaObject()->userProperty().name();
}

} // namespace

void DataSheetGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    m_moving = true;
    QTableView::currentChanged(current, previous);
    m_moving = false;
    if (CurrentMoved)
        CurrentMoved(current, previous);
}

void DataSheetGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The view submits its model when the row changes and on Enter: the row changing
    // is CurrentMoved's, Enter is RowEntered's.
    const bool entered = hint == QAbstractItemDelegate::SubmitModelCache && !m_moving;
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache ? QAbstractItemDelegate::NoHint : hint);
    if (entered && RowEntered)
        RowEntered();
}

QWidget* DataSheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    m_editor = editor;
    return editor;
}

void DataSheetDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    if (m_editor == editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void DataSheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (m_refused && m_refused->cell == index) {
        editor->setProperty(valueProperty(editor), m_refused->value);
        m_refused.reset();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void DataSheetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant value = editor->property(valueProperty(editor));
    m_lastRefused = !model->setData(index, value, Qt::EditRole);
    if (!m_lastRefused)
        return;
    m_refused = Typed{index, value};
    emit const_cast<DataSheetDelegate*>(this)->Refused(index);
}

bool DataSheetDelegate::CommitOpenEditor()
{
    QWidget* editor = m_editor;
    if (!editor)
        return true;
    m_lastRefused = false;
    emit commitData(editor);
    const bool stored = !m_lastRefused;
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return stored;
}

} // namespace quarim
