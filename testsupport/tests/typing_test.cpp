/*
 * Tests the menu, pop-up and key helpers of typing.h on small windows built here. MenuWindow and
 * PopupOwner count how often each of their actions ran. That lets each case check that exactly the
 * chosen item ran once, or nothing ran on a refusal, and that no menu was left open. Refusals are
 * compared word for word, so they fix the path text the helpers build from menu titles and object
 * names.
 */
#include "testsupport/typing.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with «File › Export › CSV», an item on the bar itself and a tool button,
// each counting how often it ran.
struct MenuWindow {
    QMainWindow window;
    QMenu* file = nullptr;
    QMenu* exportMenu = nullptr;
    QAction* csv = nullptr;
    QAction* refresh = nullptr;
    QAction* stop = nullptr;
    // Raised by the triggered connections made in the constructor; each case compares them with
    // the item it asked for.
    int csvRuns = 0;
    int refreshRuns = 0;
    int stopRuns = 0;

    MenuWindow()
    {
        // The titles carry '&' mnemonics; the expected refusals show them with the '&' removed.
        file = window.menuBar()->addMenu(QStringLiteral("&File"));
        exportMenu = file->addMenu(QStringLiteral("E&xport"));
        csv = exportMenu->addAction(QStringLiteral("&CSV"));
        // The object names are what most cases pass as the item; the "CSV" case finds the same
        // action by its visible text.
        csv->setObjectName(QStringLiteral("actCsv"));
        // Refresh sits directly on the bar, not inside a menu, so the helper must click it in the
        // bar itself.
        refresh = window.menuBar()->addAction(QStringLiteral("Refresh"));
        refresh->setObjectName(QStringLiteral("actRefresh"));
        // Stop belongs to no menu; it is reachable only as the tool bar's button.
        stop = new QAction(QStringLiteral("Stop"), &window);
        stop->setObjectName(QStringLiteral("actStop"));
        window.addToolBar(QStringLiteral("Tools"))->addAction(stop);
        QObject::connect(csv, &QAction::triggered, [this] { ++csvRuns; });
        QObject::connect(refresh, &QAction::triggered, [this] { ++refreshRuns; });
        QObject::connect(stop, &QAction::triggered, [this] { ++stopRuns; });
    }
};

TEST(ChooseMenuItemTest, ReachesTheItemThroughEachMenuOrRefusesNamingItsPath)
{
    struct Case {
        const char* name;
        // Runs on a fresh window before the choice, typically disabling or hiding one step on the
        // way to the item.
        void (*setUp)(MenuWindow&);
        const char* item;
        const char* refusal; // empty: chosen once
    };
    // A hidden item is refused before any menu path is worked out, so its message names only «CSV
    // (actCsv)». Removing CSV from Export leaves no menu, bar or tool bar holding it.
    const Case cases[] = {
        {"through the bar and a submenu", [](MenuWindow&) {}, "actCsv", ""},
        {"by its visible text", [](MenuWindow&) {}, "CSV", ""},
        {"enabled by its menu on showing",
         [](MenuWindow& w) {
             w.csv->setEnabled(false);
             // The context object ties the connection to the action. Because CSV is enabled only
             // as Export is about to show, the case passes only if the helper opens every menu
             // before it checks whether the item is enabled.
             QObject::connect(w.exportMenu, &QMenu::aboutToShow, w.csv, [a = w.csv] { a->setEnabled(true); });
         },
         "actCsv", ""},
        {"an item of the bar", [](MenuWindow&) {}, "actRefresh", ""},
        {"a tool button", [](MenuWindow&) {}, "actStop", ""},
        {"disabled item", [](MenuWindow& w) { w.csv->setEnabled(false); }, "actCsv",
         "«File › Export › CSV (actCsv)» is disabled"},
        {"hidden submenu", [](MenuWindow& w) { w.exportMenu->menuAction()->setVisible(false); }, "actCsv",
         "«File › Export › CSV (actCsv)»: the menu «Export» is hidden"},
        {"disabled menu", [](MenuWindow& w) { w.file->setEnabled(false); }, "actCsv",
         "«File › Export › CSV (actCsv)»: the menu «File» is disabled"},
        {"hidden item", [](MenuWindow& w) { w.csv->setVisible(false); }, "actCsv", "«CSV (actCsv)» is hidden"},
        {"in no menu", [](MenuWindow& w) { w.exportMenu->removeAction(w.csv); }, "actCsv",
         "«CSV (actCsv)» is in no menu, menu bar or tool bar"},
        {"missing", [](MenuWindow&) {}, "actPdf", "no menu item actPdf"},
        {"disabled tool button", [](MenuWindow& w) { w.stop->setEnabled(false); }, "actStop", "«Stop (actStop)» is disabled"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that one case's disabled or hidden step cannot carry over
        // to the next.
        MenuWindow w;
        c.setUp(w);
        const ::testing::AssertionResult chosen = testsupport::chooseMenuItem(w.window, QString::fromUtf8(c.item));
        if (*c.refusal) {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(c.refusal, std::string(chosen.message()));
        } else {
            EXPECT_TRUE(chosen);
        }
        // Exactly the chosen item ran, once.
        const std::string item = *c.refusal ? "" : c.item;
        // "CSV" and "actCsv" both name the same action, so either raises csvRuns.
        EXPECT_EQ(item == "actCsv" || item == "CSV" ? 1 : 0, w.csvRuns);
        EXPECT_EQ(item == "actRefresh" ? 1 : 0, w.refreshRuns);
        EXPECT_EQ(item == "actStop" ? 1 : 0, w.stopRuns);
        // The File menu must be closed again whether the item was chosen or refused.
        EXPECT_FALSE(w.file->isVisible()) << "a menu left open";
    }
}

// A widget whose pop-up menu runs either in its own event loop or beside the caller's.
struct PopupOwner : QWidget {
    // True shows the menu with exec, which runs its own event loop; false shows it with popup
    // beside the caller's loop.
    bool modal = true;
    std::unique_ptr<QMenu> menu = std::make_unique<QMenu>();
    QAction* copy = menu->addAction(QStringLiteral("&Copy"));
    QAction* paste = menu->addAction(QStringLiteral("Paste"));
    int copyRuns = 0;
    QPoint requestedAt;

    PopupOwner()
    {
        setObjectName(QStringLiteral("grid"));
        copy->setObjectName(QStringLiteral("acCopy"));
        // Paste starts disabled so that choosing it gives the disabled refusal.
        paste->setEnabled(false);
        QObject::connect(copy, &QAction::triggered, [this] { ++copyRuns; });
        resize(200, 100);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // Kept so the test can check that the pop-up was asked for at the point choosePopupItem
        // was given.
        requestedAt = event->pos();
        if (modal)
            menu->exec(event->globalPos());
        else
            menu->popup(event->globalPos());
    }
};

TEST(ChoosePopupItemTest, ARightClickOpensTheMenuAndTheItemIsClickedOrRefused)
{
    struct Case {
        bool modal;
        const char* item;
        const char* refusal;
    };
    // The modal and non-modal ways are each tried once for a choice and once for a refusal; "Copy"
    // finds acCopy by its text with the '&' removed.
    const Case cases[] = {
        {true, "acCopy", ""},
        {false, "Copy", ""},
        {true, "Paste", "«grid › Paste» is disabled"},
        {false, "Cut", "«grid › Cut»: no such item in the pop-up menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        PopupOwner owner;
        owner.modal = c.modal;
        owner.show();
        const ::testing::AssertionResult chosen = testsupport::choosePopupItem(owner, QString::fromUtf8(c.item), QPoint(30, 40));
        // Checked in every case, refused or chosen, since the right click comes first.
        EXPECT_EQ(QPoint(30, 40), owner.requestedAt);
        if (*c.refusal) {
            EXPECT_FALSE(chosen);
            EXPECT_EQ(c.refusal, std::string(chosen.message()));
        }
        EXPECT_EQ(*c.refusal ? 0 : 1, owner.copyRuns);
        // The menu must be closed after a click and after a refusal alike.
        EXPECT_FALSE(owner.menu->isVisible());
    }
    QWidget plain;
    plain.setObjectName(QStringLiteral("plain"));
    plain.show();
    // A plain QWidget does nothing with the pop-up request, and with no point given the click
    // lands at its centre.
    EXPECT_EQ(std::string("a right click on plain opened no pop-up menu"),
              testsupport::choosePopupItem(plain, QStringLiteral("Copy")).message());
}

} // namespace

namespace {

TEST(PressKeysTest, TheShortcutOfTheFramesAroundTheFocusAnswersUnlessTheFieldIsOff)
{
    QWidget frame;
    auto* field = new QLineEdit(&frame);
    field->setObjectName(QStringLiteral("field"));
    auto* copy = new QAction(&frame);
    copy->setShortcut(QKeySequence(QStringLiteral("Shift+Ctrl+C")));
    // With this context the shortcut answers only while focus is on the frame or a widget inside
    // it.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    frame.addAction(copy);
    int runs = 0;
    QObject::connect(copy, &QAction::triggered, [&] { ++runs; });
    // pressKeys shows and activates the frame's window and focuses the field before the keys are
    // sent.
    ASSERT_TRUE(testsupport::pressKeys(*field, QKeySequence(QStringLiteral("Shift+Ctrl+C"))));
    EXPECT_EQ(1, runs);
    field->setEnabled(false);
    // The refusal spells the keys as QKeySequence::toString writes them, Ctrl before Shift, not in
    // the order given.
    EXPECT_EQ(std::string("field is disabled: Ctrl+Shift+C not pressed"),
              testsupport::pressKeys(*field, QKeySequence(QStringLiteral("Shift+Ctrl+C"))).message());
    // Unchanged, because the disabled field is refused before any key is sent.
    EXPECT_EQ(1, runs);
}

} // namespace
