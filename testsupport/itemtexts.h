#pragma once

#include <QStringList>

class QAbstractItemView;
class QModelIndex;

namespace testsupport {

// Every text the view shows for its items, as its delegates give it (each item of a
// tree, every column), in model order.
QStringList shownItemTexts(const QAbstractItemView& view);
// The text the view shows for one item, as its delegate gives it.
QString shownItemText(const QAbstractItemView& view, const QModelIndex& index);

} // namespace testsupport
