#include "testsupport/typing.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace testsupport {

void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

bool clickTab(QTabWidget& tabs, const QString& title)
{
    QTabBar* bar = tabs.tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        if (bar->tabText(i) == title && bar->isTabVisible(i)) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            return true;
        }
    }
    return false;
}

void clickRow(QTreeWidget& tree, int row)
{
    if (QTreeWidgetItem* item = tree.topLevelItem(row))
        clickItem(tree, item);
}

void clickItem(QTreeWidget& tree, QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

void doubleClickItem(QTreeWidget& tree, QTreeWidgetItem* item)
{
    for (QTreeWidgetItem* parent = item->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    tree.scrollToItem(item);
    // As the window system gives a double click: a click, then the second press as
    // the double click (QTest's double click alone is only that second press).
    const QPoint middle = tree.visualItemRect(item).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, middle);
}

void clickColumnTitle(QHeaderView& header, int column)
{
    const QPoint middle(header.sectionViewportPosition(column) + header.sectionSize(column) / 2, header.height() / 2);
    QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, middle);
}

void leaveField(QWidget* field)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

::testing::AssertionResult press(QWidget& window, const QString& name)
{
    auto* widget = window.findChild<QWidget*>(name);
    if (!widget)
        return ::testing::AssertionFailure() << "no widget " << name.toStdString();
    if (!widget->isVisibleTo(&window))
        return ::testing::AssertionFailure() << name.toStdString() << " is hidden";
    if (!widget->isEnabled())
        return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
    QTest::mouseClick(widget, Qt::LeftButton);
    return ::testing::AssertionSuccess();
}

namespace {

// Empty when the menu can be opened: each menu and bar above it shown and enabled.
// A menu that no bar or menu holds is a pop-up menu, opened where it is asked for.
QString wayToMenu(QWidget& window, QMenu* menu)
{
    QAction* item = menu->menuAction();
    for (QObject* holder : item->associatedObjects()) {
        QString refused;
        if (auto* bar = qobject_cast<QMenuBar*>(holder))
            refused = bar->isVisibleTo(&window) ? QString() : QStringLiteral("its menu bar is hidden");
        else if (auto* parent = qobject_cast<QMenu*>(holder))
            refused = wayToMenu(window, parent);
        else
            continue;
        if (refused.isEmpty() && !item->isVisible())
            refused = QStringLiteral("the menu «%1» is hidden").arg(menu->title());
        if (refused.isEmpty() && !item->isEnabled())
            refused = QStringLiteral("the menu «%1» is disabled").arg(menu->title());
        if (!refused.isEmpty())
            return refused;
    }
    return {};
}

} // namespace

::testing::AssertionResult chooseMenuItem(QWidget& window, const QString& name)
{
    auto* action = window.findChild<QAction*>(name);
    if (!action)
        return ::testing::AssertionFailure() << "no menu item " << name.toStdString();
    if (!action->isVisible())
        return ::testing::AssertionFailure() << name.toStdString() << " is hidden";
    // Menus are reached on a shown window (and a menu bar lays out its items only then).
    if (!window.isVisible())
        window.show();
    QString refused = QStringLiteral("%1 is in no menu, menu bar or tool bar").arg(name);
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            refused = wayToMenu(window, menu);
            if (!refused.isEmpty())
                continue;
            menu->popup(QPoint(0, 0));
            // What the menu enables on showing has run.
            if (!action->isEnabled()) {
                menu->hide();
                return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
            }
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return ::testing::AssertionSuccess();
        }
        QWidget* button = nullptr;
        if (auto* tools = qobject_cast<QToolBar*>(holder))
            button = tools->isVisibleTo(&window) ? tools->widgetForAction(action) : nullptr;
        else if (auto* bar = qobject_cast<QMenuBar*>(holder); bar && bar->isVisibleTo(&window)) {
            if (!action->isEnabled())
                return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
            // An item of the bar itself: a click on its place in the bar.
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            return ::testing::AssertionSuccess();
        }
        if (button) {
            if (!button->isEnabled())
                return ::testing::AssertionFailure() << name.toStdString() << " is disabled";
            QTest::mouseClick(button, Qt::LeftButton);
            return ::testing::AssertionSuccess();
        }
    }
    return ::testing::AssertionFailure() << refused.toStdString();
}

::testing::AssertionResult chooseListEntry(QComboBox& box, int row)
{
    const std::string name = box.objectName().toStdString();
    if (!box.isVisible())
        return ::testing::AssertionFailure() << name << " is hidden";
    if (!box.isEnabled())
        return ::testing::AssertionFailure() << name << " is disabled";
    if (row < 0 || row >= box.count())
        return ::testing::AssertionFailure() << name << " has no row " << row << " of " << box.count();
    QTest::mouseClick(&box, Qt::LeftButton);
    QAbstractItemView* list = box.view();
    if (!list->isVisible())
        return ::testing::AssertionFailure() << "the list of " << name << " did not open";
    const QModelIndex index = box.model()->index(row, box.modelColumn(), box.rootModelIndex());
    list->scrollTo(index);
    const QPoint at = list->visualRect(index).center();
    // The pointer going over the row makes it current, as the list follows the mouse.
    QTest::mouseMove(list->viewport(), at);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    if (list->isVisible())
        return ::testing::AssertionFailure() << "the list of " << name << " stayed open after the click on row " << row;
    return ::testing::AssertionSuccess();
}

} // namespace testsupport
