/*
 * Shows string items with their text passed through OneRowShown, and installs that delegate on a
 * whole view, which becomes its parent.
 */
#include "mysqlaccess/widgets/onelinedelegate.h"

#include "mysqlaccess/utils/backslashtext.h"

#include <QAbstractItemView>

namespace mysqlaccess {

QString OneLineDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    // Only strings are changed; numbers, dates and other types keep the base delegate's locale
    // formatting.
    if (value.typeId() == QMetaType::QString)
        return OneRowShown(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}

void showOnOneLine(QAbstractItemView* view)
{
    view->setItemDelegate(new OneLineDelegate(view));
}

} // namespace mysqlaccess
