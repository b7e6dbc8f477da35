#pragma once

#include <QString>

class QTabWidget;
class QTreeWidget;
class QWidget;

namespace testsupport {

// Keys as a keyboard gives them: each character a press and a release with its
// text (QTest's own typing carries Latin-1 only).
void typeText(QWidget* widget, const QString& text);
// A left click in the middle of the tab with this title; false when there is none.
bool clickTab(QTabWidget& tabs, const QString& title);
// A left click in the middle of a top-level row's first column.
void clickRow(QTreeWidget& tree, int row);

} // namespace testsupport
