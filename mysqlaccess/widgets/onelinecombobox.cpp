/*
 * Draws a combo box whose closed label shows the current item through OneRowShown, while the item
 * texts themselves stay unchanged. The popup list gets OneLineDelegate.
 */
#include "mysqlaccess/widgets/onelinecombobox.h"

#include "mysqlaccess/utils/backslashtext.h"
#include "mysqlaccess/widgets/onelinedelegate.h"

#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace mysqlaccess {

OneLineComboBox::OneLineComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // The delegate is parented to the box, so the box deletes it.
    setItemDelegate(new OneLineDelegate(this));
}

QString OneLineComboBox::shownText() const
{
    // An editable box reports what its line edit displays.
    return isEditable() ? lineEdit()->displayText() : OneRowShown(currentText());
}

// QComboBox's own painting, with the label's text on one line.
void OneLineComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The frame and arrow are drawn first, then the label on top with the text chosen below.
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current item and a placeholder set, the placeholder is drawn in its palette colour.
    // An editable box keeps the text initStyleOption gave.
    if (currentIndex() < 0 && !placeholderText().isEmpty()) {
        option.palette.setBrush(QPalette::ButtonText, option.palette.placeholderText());
        option.currentText = placeholderText();
    } else if (!isEditable()) {
        option.currentText = shownText();
    }
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace mysqlaccess
