/*
 * Binds a check box to a field through a TFieldDataLink. The link's data-change callback redraws
 * the box from the field, and its update callback writes the box's state back. Both directions go
 * through SetMemberState and SetMemberWrite, using the checked and unchecked values. A click first
 * asks the link for edit mode, then steps the state and marks the link modified. Leaving the box
 * writes the record, and any error from that write is shown through the UI service.
 */
#include "admin/shell/widgets/tvxdbcheckbox.h"

#include "admin/shell/handleexceptions.h"
#include "mysqlaccess/dataset/field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>

namespace quarim {

TVXDBCheckBox::TVXDBCheckBox(platform::UiService& ui, QWidget* parent)
    : QCheckBox(parent)
    , m_ui(ui)
{
    // The link's callbacks are set here in the constructor. The box starts unchecked until a data
    // source is set.
    m_dataLink.OnDataChange = [this] { dataChange(); };
    m_dataLink.OnUpdateData = [this] { updateData(); };
    showState(TSetBoxState::Unchecked);
}

void TVXDBCheckBox::SetDataSource(mysqlaccess::TDataSource* source)
{
    m_dataLink.SetDataSource(source);
    // This setter and the two value setters below redraw the box at once from the current field.
    dataChange();
}

void TVXDBCheckBox::SetValueChecked(const QString& value)
{
    m_valueChecked = value;
    dataChange();
}

void TVXDBCheckBox::SetValueUnchecked(const QString& value)
{
    m_valueUnchecked = value;
    dataChange();
}

TSetBoxState TVXDBCheckBox::State() const
{
    switch (checkState()) {
    case Qt::Checked:
        return TSetBoxState::Checked;
    case Qt::PartiallyChecked:
        return TSetBoxState::Grayed;
    default:
        return TSetBoxState::Unchecked;
    }
}

TSetBoxState TVXDBCheckBox::FieldState(const mysqlaccess::TField* field, const QString& valueChecked)
{
    // Without a bound field the box reads as unchecked.
    if (!field)
        return TSetBoxState::Unchecked;
    const bool isNull = field->IsNull();
    // A null field's text is never read: an empty string is passed along with the null flag.
    return SetMemberState(isNull, isNull ? QString() : field->AsString(), valueChecked);
}

void TVXDBCheckBox::PaintAsCopy(QPainter* painter, const QStyleOptionViewItem& option, TSetBoxState state)
{
    QStyleOptionButton box;
    box.rect = option.rect;
    // Only the enabled bit of the cell's state is carried over; the on, off or grayed bit comes
    // from the state argument.
    box.state = option.state & QStyle::State_Enabled;
    box.state |= state == TSetBoxState::Checked ? QStyle::State_On
        : state == TSetBoxState::Grayed         ? QStyle::State_NoChange
                                                : QStyle::State_Off;
    // The style of the cell's widget is used when there is one, else the application style.
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_CheckBox, &box, painter, option.widget);
}

void TVXDBCheckBox::ExitControl()
{
    try {
        m_dataLink.UpdateRecord();
    } catch (...) {
        // Focus returns to the box before the error propagates, so the user stays on the value
        // that failed.
        setFocus();
        throw;
    }
}

void TVXDBCheckBox::nextCheckState()
{
    // When the link refuses edit mode, the state stays as it is and nothing is marked modified.
    if (!m_dataLink.Edit())
        return;
    // With AllowGrayed the cycle is unchecked, grayed, checked, then unchecked again. Without it,
    // the box toggles between unchecked and checked.
    switch (State()) {
    case TSetBoxState::Unchecked:
        showState(m_allowGrayed ? TSetBoxState::Grayed : TSetBoxState::Checked);
        break;
    case TSetBoxState::Checked:
        showState(TSetBoxState::Unchecked);
        break;
    case TSetBoxState::Grayed:
        showState(TSetBoxState::Checked);
        break;
    }
    m_dataLink.SetModified();
}

void TVXDBCheckBox::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Space:
        // Space and Backspace first put the link into edit mode, and the key then goes on to the
        // base class.
        m_dataLink.Edit();
        break;
    case Qt::Key_Escape:
        // Escape undoes the pending change through the link and is consumed, so it is not passed
        // to the base class.
        m_dataLink.Reset();
        event->accept();
        return;
    default:
        break;
    }
    QCheckBox::keyPressEvent(event);
}

void TVXDBCheckBox::focusOutEvent(QFocusEvent* event)
{
    // The base handler runs first. A std::exception from the write is then shown rather than
    // thrown out of the event handler.
    QCheckBox::focusOutEvent(event);
    try {
        ExitControl();
    } catch (const std::exception& e) {
        HandleException(m_ui, e);
    }
}

void TVXDBCheckBox::dataChange()
{
    showState(FieldState(m_dataLink.Field(), m_valueChecked));
}

void TVXDBCheckBox::updateData()
{
    mysqlaccess::TField* field = m_dataLink.Field();
    const bool isNull = field->IsNull();
    // The box's state and the field's current text give the new value, and no value means the
    // field is not written.
    const std::optional<QVariant> value
        = SetMemberWrite(State(), isNull ? QString() : field->AsString(), m_valueChecked, m_valueUnchecked);
    if (value)
        field->SetValue(*value);
}

void TVXDBCheckBox::showState(TSetBoxState state)
{
    // Tristate follows AllowGrayed, but is also on whenever a grayed state comes from the field.
    setTristate(m_allowGrayed || state == TSetBoxState::Grayed);
    setCheckState(state == TSetBoxState::Checked      ? Qt::Checked
                      : state == TSetBoxState::Grayed ? Qt::PartiallyChecked
                                                      : Qt::Unchecked);
}

} // namespace quarim
