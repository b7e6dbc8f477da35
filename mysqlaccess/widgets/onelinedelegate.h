#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace mysqlaccess {

// Shows each item's text on one line, a line break of it as \n: names from a
// database may hold line breaks, and a list must show one name as one row.
// The items keep their text as it is, and an editor edits that text.
class OneLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

// The view shows every item on one line (a column's own delegate, if any, stays).
void showOnOneLine(QAbstractItemView* view);

} // namespace mysqlaccess
