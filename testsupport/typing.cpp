#include "testsupport/typing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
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
    QTreeWidgetItem* item = tree.topLevelItem(row);
    if (!item)
        return;
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
}

} // namespace testsupport
