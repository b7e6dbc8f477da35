#pragma once

#include <QStyledItemDelegate>

namespace mysqlaccess {

// Shows each item's text on one line, a line break of it as \n: names from a
// database may hold line breaks, and a list must show one name as one row.
// The items keep their text as it is.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

} // namespace mysqlaccess
