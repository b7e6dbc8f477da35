#include "testsupport/typing.h"

#include "testsupport/wait.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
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

QString plainText(QString text)
{
    return text.remove(u'&');
}

QString plainText(const QAction* action)
{
    return plainText(action->text());
}

// How a reader finds the item: the titles of the menus above it, then its own text
// and object name.
QString itemPath(const QAction* action, const QList<QMenu*>& menus)
{
    QStringList parts;
    for (const QMenu* menu : menus) {
        const QString title = plainText(menu->title());
        parts << (title.isEmpty() ? menu->objectName() : title);
    }
    QString own = plainText(action);
    if (!action->objectName().isEmpty())
        own = own.isEmpty() ? action->objectName() : QStringLiteral("%1 (%2)").arg(own, action->objectName());
    parts << own;
    return QStringLiteral("«%1»").arg(parts.join(QStringLiteral(" › ")));
}

// An action of the window by object name, else by its visible text.
QAction* findItem(QWidget& window, const QString& name)
{
    if (auto* action = window.findChild<QAction*>(name))
        return action;
    for (QAction* action : window.findChildren<QAction*>())
        if (!action->isSeparator() && plainText(action) == name)
            return action;
    return nullptr;
}

// The way down to `item`: where it starts (a menu bar, or nothing for a menu no
// bar holds) and each menu to open, outermost first. Empty `refused` when every
// step is shown and enabled.
struct MenuWay {
    QMenuBar* bar = nullptr;
    QList<QMenu*> menus;
    QString refused;
};

MenuWay wayToMenu(QWidget& window, QMenu* menu)
{
    MenuWay way;
    way.menus = {menu};
    QAction* opener = menu->menuAction();
    for (QObject* holder : opener->associatedObjects()) {
        MenuWay above;
        if (auto* bar = qobject_cast<QMenuBar*>(holder)) {
            above.bar = bar;
            if (!bar->isVisibleTo(&window))
                above.refused = QStringLiteral("its menu bar is hidden");
        } else if (auto* parent = qobject_cast<QMenu*>(holder)) {
            above = wayToMenu(window, parent);
        } else {
            continue;
        }
        above.menus << menu;
        if (above.refused.isEmpty() && !opener->isVisible())
            above.refused = QStringLiteral("the menu «%1» is hidden").arg(plainText(menu->title()));
        if (above.refused.isEmpty() && !opener->isEnabled())
            above.refused = QStringLiteral("the menu «%1» is disabled").arg(plainText(menu->title()));
        way = above;
        if (way.refused.isEmpty())
            return way;
    }
    return way;
}

void closeMenus(const QList<QMenu*>& menus)
{
    for (auto it = menus.rbegin(); it != menus.rend(); ++it)
        (*it)->hide();
}

// A left click in the middle of the item's place in a bar or menu.
template<typename Holder>
void clickOn(Holder* holder, QAction* action)
{
    QTest::mouseClick(holder, Qt::LeftButton, {}, holder->actionGeometry(action).center());
}

} // namespace

::testing::AssertionResult chooseMenuItem(QWidget& window, const QString& name)
{
    QAction* action = findItem(window, name);
    if (!action)
        return ::testing::AssertionFailure() << "no menu item " << name.toStdString();
    if (!action->isVisible())
        return ::testing::AssertionFailure() << itemPath(action, {}).toStdString() << " is hidden";
    // Menus are reached on a shown window (and a menu bar lays out its items only then).
    if (!window.isVisible())
        window.show();
    QString refused = QStringLiteral("%1 is in no menu, menu bar or tool bar").arg(itemPath(action, {}));
    for (QObject* holder : action->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            const MenuWay way = wayToMenu(window, menu);
            const QString path = itemPath(action, way.menus);
            if (!way.refused.isEmpty()) {
                refused = QStringLiteral("%1: %2").arg(path, way.refused);
                continue;
            }
            // Each menu opened as a user opens it: its title clicked in the bar, then
            // each submenu's entry clicked in the menu above it. A menu no bar holds
            // (a pop-up shown on request) opens where it is asked for.
            if (way.bar)
                clickOn(way.bar, way.menus.first()->menuAction());
            else
                way.menus.first()->popup(QPoint(0, 0));
            for (qsizetype i = 0; i < way.menus.size(); ++i) {
                if (i > 0) {
                    // The click makes the entry current; the arrow key opens its
                    // submenu at once, where the pointer would wait for a timer.
                    clickOn(way.menus[i - 1], way.menus[i]->menuAction());
                    QTest::keyClick(way.menus[i - 1], Qt::Key_Right);
                }
                // Opened without handling other events, so that what the test has
                // queued for the item's own dialog still waits for it.
                if (!way.menus[i]->isVisible() && !waitUntil([&] { return way.menus[i]->isVisible(); })) {
                    closeMenus(way.menus);
                    return ::testing::AssertionFailure() << path.toStdString() << ": the menu «"
                                                         << plainText(way.menus[i]->title()).toStdString() << "» did not open";
                }
            }
            // What the menu enables on showing has run.
            if (!action->isVisible() || !action->isEnabled()) {
                closeMenus(way.menus);
                return ::testing::AssertionFailure()
                    << path.toStdString() << (action->isVisible() ? " is disabled" : " is hidden");
            }
            clickOn(way.menus.last(), action);
            return ::testing::AssertionSuccess();
        }
        // A button: a tool bar's own, or a tool button standing for the item.
        QWidget* button = nullptr;
        if (auto* tools = qobject_cast<QToolBar*>(holder)) {
            button = tools->widgetForAction(action);
            if (!tools->isVisibleTo(&window)) {
                refused = QStringLiteral("%1: its tool bar «%2» is hidden").arg(itemPath(action, {}), tools->windowTitle());
                continue;
            }
        } else if (auto* bar = qobject_cast<QMenuBar*>(holder)) {
            if (!bar->isVisibleTo(&window)) {
                refused = QStringLiteral("%1: its menu bar is hidden").arg(itemPath(action, {}));
                continue;
            }
            if (!action->isEnabled())
                return ::testing::AssertionFailure() << itemPath(action, {}).toStdString() << " is disabled";
            // An item of the bar itself: a click on its place in the bar.
            clickOn(bar, action);
            return ::testing::AssertionSuccess();
        } else if (auto* tool = qobject_cast<QToolButton*>(holder); tool && tool->defaultAction() == action) {
            button = tool;
        }
        if (!button)
            continue;
        if (!button->isVisibleTo(&window)) {
            auto* tools = qobject_cast<QToolBar*>(button->parentWidget());
            refused = tools && !tools->isVisibleTo(&window)
                ? QStringLiteral("%1: its tool bar «%2» is hidden").arg(itemPath(action, {}), tools->windowTitle())
                : QStringLiteral("%1: its button is hidden").arg(itemPath(action, {}));
            continue;
        }
        if (!button->isEnabled())
            return ::testing::AssertionFailure() << itemPath(action, {}).toStdString() << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << refused.toStdString();
}

::testing::AssertionResult choosePopupItem(QWidget& widget, const QString& item, std::optional<QPoint> at)
{
    const QString where
        = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className()) : widget.objectName();
    if (!widget.isVisible())
        return ::testing::AssertionFailure() << where.toStdString() << " is hidden: no pop-up menu";
    const QPoint point = at.value_or(widget.rect().center());
    QString outcome;
    bool picked = false;
    const auto pick = [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (picked || !menu || !menu->isVisible())
            return;
        picked = true;
        QAction* action = nullptr;
        for (QAction* each : menu->actions())
            if (!each->isSeparator() && (each->objectName() == item || plainText(each) == item))
                action = each;
        const QString path = QStringLiteral("«%1 › %2»").arg(where, item);
        if (!action)
            outcome = QStringLiteral("%1: no such item in the pop-up menu").arg(path);
        else if (!action->isVisible())
            outcome = QStringLiteral("%1 is hidden").arg(path);
        else if (!action->isEnabled())
            outcome = QStringLiteral("%1 is disabled").arg(path);
        if (outcome.isEmpty())
            clickOn(menu, action);
        else
            menu->hide();
    };
    // A menu that runs its own event loop (exec) until an item is chosen is
    // picked from a timer; one shown beside the caller's loop, right away.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, pick);
    watch.start();
    // A right click as the window system gives it: the press, then the pop-up
    // request at the same place.
    QTest::mousePress(&widget, Qt::RightButton, {}, point);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, widget.mapToGlobal(point));
    QApplication::sendEvent(&widget, &request);
    QTest::mouseRelease(&widget, Qt::RightButton, {}, point);
    pick();
    if (!picked) {
        // A menu the click asks for through the event queue has come once what was
        // posted before it has run.
        waitForPostedEvents();
        pick();
    }
    watch.stop();
    if (!picked)
        return ::testing::AssertionFailure() << "a right click on " << where.toStdString() << " opened no pop-up menu";
    if (!outcome.isEmpty())
        return ::testing::AssertionFailure() << outcome.toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pressKeys(QWidget& focus, const QKeySequence& keys)
{
    const QString where
        = focus.objectName().isEmpty() ? QString::fromLatin1(focus.metaObject()->className()) : focus.objectName();
    const std::string text = keys.toString().toStdString();
    QWidget* window = focus.window();
    if (!window->isVisible())
        window->show();
    if (!focus.isVisible())
        return ::testing::AssertionFailure() << where.toStdString() << " is hidden: " << text << " not pressed";
    if (!focus.isEnabled())
        return ::testing::AssertionFailure() << where.toStdString() << " is disabled: " << text << " not pressed";
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return ::testing::AssertionFailure() << "the window of " << where.toStdString() << " did not become active";
    focus.setFocus(Qt::ShortcutFocusReason);
    if (!waitUntil([&] { return focus.hasFocus(); }))
        return ::testing::AssertionFailure() << where.toStdString() << " takes no focus: " << text << " not pressed";
    QTest::keySequence(&focus, keys);
    return ::testing::AssertionSuccess();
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
