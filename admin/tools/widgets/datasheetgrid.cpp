#include "admin/tools/widgets/datasheetgrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>

#include <limits>

namespace quarim {

namespace {

// What a line editor takes before it gets slow: it lays its text out as one line,
// which for a pasted megabyte takes seconds, for 16 MiB minutes.
constexpr int kLineEditorChars = 32767;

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
    if (EditLongText && index.data(Qt::EditRole).toString().size() > kLineEditorChars) {
        EditLongText();
        return nullptr;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // A line editor cuts what is typed or pasted at 32,767 characters without a word;
    // a TEXT column holds far more, and the column, not the editor, sets the limit.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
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
    // The pasted text is being stored and the editor closes: it takes nothing more.
    if (m_pastedText)
        return;
    if (m_refused && m_refused->cell == index) {
        editor->setProperty(valueProperty(editor), m_refused->value);
        m_refused.reset();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

bool DataSheetDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* line = qobject_cast<QLineEdit*>(object);
    if (!line || event->type() != QEvent::KeyPress || !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
        return QStyledItemDelegate::eventFilter(object, event);
    const QString pasted = QGuiApplication::clipboard()->text();
    if (pasted.size() <= kLineEditorChars || line->isReadOnly())
        return QStyledItemDelegate::eventFilter(object, event);
    // A long text goes into the cell whole, as the paste would have made it, without
    // passing through the editor.
    QString text = line->text();
    qsizetype at = line->cursorPosition();
    if (line->hasSelectedText()) {
        at = line->selectionStart();
        text.remove(at, line->selectedText().size());
    }
    text.insert(at, pasted);
    m_pastedText = std::move(text);
    emit commitData(line);
    m_pastedText.reset();
    emit closeEditor(line, QAbstractItemDelegate::NoHint);
    return true;
}

void DataSheetDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant value = m_pastedText ? QVariant(*m_pastedText) : editor->property(valueProperty(editor));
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
