#pragma once

#include <QPoint>
#include <QString>

#include <optional>

#include <gtest/gtest.h>

class QComboBox;
class QHeaderView;
class QKeySequence;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace testsupport {

// Keys as a keyboard gives them: each character a press and a release with its
// text (QTest's own typing carries Latin-1 only).
void typeText(QWidget* widget, const QString& text);
// A left click in the middle of the tab with this title; false when there is none.
bool clickTab(QTabWidget& tabs, const QString& title);
// A left click in the middle of a top-level row's first column.
void clickRow(QTreeWidget& tree, int row);
// A left click in the middle of an item at any depth, its parents opened first.
void clickItem(QTreeWidget& tree, QTreeWidgetItem* item);
// A left double click there, the same way.
void doubleClickItem(QTreeWidget& tree, QTreeWidgetItem* item);
// A left click in the middle of a column's title.
void clickColumnTitle(QHeaderView& header, int column);
// Leaving a field as Tab leaves it: the focus-out its exit handler waits for.
void leaveField(QWidget* field);
// A left click in the middle of the window's widget of this object name; refused,
// with the reason, when there is none or it is hidden or disabled (a click on it
// would reach nothing a user can reach).
[[nodiscard]] ::testing::AssertionResult press(QWidget& window, const QString& name);
// The menu item (action) of this object name, else of this visible text, chosen as
// a user chooses it: the window shown, its menu's title clicked in the menu bar,
// each submenu's entry clicked in the menu above (so that what a menu does on
// showing runs), the item clicked; or its tool bar button or menu bar entry
// clicked. A menu that no bar holds opens where it is asked for. Refused, naming
// the item's path, when the item or the way to it is missing, hidden or disabled.
[[nodiscard]] ::testing::AssertionResult chooseMenuItem(QWidget& window, const QString& name);
// The item (object name or visible text) of the widget's pop-up menu chosen as a
// user chooses it: a right click on the widget (at `at`, else its middle) opens
// the menu, a click on the item. Refused, naming the item, when no menu opened or
// the item is not in it, hidden or disabled.
[[nodiscard]] ::testing::AssertionResult choosePopupItem(QWidget& widget, const QString& item,
                                                         std::optional<QPoint> at = std::nullopt);
// Keys pressed as a user presses them on `focus`: its window made the active one
// and the widget given the focus, so that shortcuts of the window and of the
// widgets around the focus answer as they do for a user. Refused, with the
// reason, when the widget is hidden or disabled, cannot take the focus, or its
// window does not become active.
[[nodiscard]] ::testing::AssertionResult pressKeys(QWidget& focus, const QKeySequence& keys);
// A combo box's entry chosen as a user chooses it: a click opens the list, the
// pointer moves onto the row, a click there. Refused, with the reason, when the box
// is hidden or disabled, the row is not there or the list did not open.
[[nodiscard]] ::testing::AssertionResult chooseListEntry(QComboBox& box, int row);

} // namespace testsupport
