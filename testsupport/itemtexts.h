#pragma once

#include <QStringList>

class QAbstractItemView;

namespace testsupport {

// Every text the view shows for its items, as its delegates give it (each item of a
// tree, every column), in model order.
QStringList shownItemTexts(const QAbstractItemView& view);

} // namespace testsupport
