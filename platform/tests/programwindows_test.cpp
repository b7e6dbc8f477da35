#include "platform/widgets/programwindows.h"

#include "platform/widgets/qtuiservice.h"
#include "platform/widgets/windowtitle.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace platform;

namespace {

// Distance between the centres of two windows' frames, in pixels.
int centreDistance(const QWidget& a, const QWidget& b)
{
    return (a.frameGeometry().center() - b.frameGeometry().center()).manhattanLength();
}

// The darkest pixel of an area: the ink of a text drawn there.
int darkestLightness(const QImage& image, const QRect& area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, QColor(image.pixel(x, y)).lightness());
    }
    return darkest;
}

} // namespace

TEST(ProgramWindows, CaptionsGetNoApplicationName)
{
    const GuiProgram program(QStringLiteral("Vumo/COM"));
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Vumo/COM"));
    // What the desktop appends to every caption; the default would be the program name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
    // Qt's own buttons speak the program's language too.
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text().remove(u'&');
    texts.sort();
    EXPECT_EQ((QStringList{QStringLiteral("Да"), QStringLiteral("Нет"), QStringLiteral("Отмена")}), texts);
}

// A window manager cuts a caption its frame has no room for ("Загруз…актор"):
// every window opens wide enough for its whole caption, also when its code
// made it narrow, and a wide one keeps its width.
// Outside text that reads as markup (a server's message quoting a name) shows as it
// is, in a label, a box and a tooltip, and never makes Qt read a file the markup names:
// a picture it would show, a link to it, a FIFO without a writer, a device, 1 GiB.
TEST(ProgramWindows, LabelsShowMarkupAsTextAndReadNoFileItNames)
{
    const GuiProgram program(QStringLiteral("Quarim"), ProgramLanguage::English);
    QTemporaryDir dir;
    constexpr int kPictureSide = 200;
    const QString picture = dir.filePath(QStringLiteral("picture.pbm"));
    ASSERT_TRUE(testsupport::writeFile(picture, "P4\n200 200\n" + QByteArray(kPictureSide * kPictureSide / 8, '\xff')));
    QStringList names{picture};
    std::vector<std::unique_ptr<testsupport::HostileEntry>> entries;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        entries.push_back(
            std::make_unique<testsupport::HostileEntry>(dir.filePath(QStringLiteral("kind%1").arg(int(kind))), kind));
        ASSERT_TRUE(entries.back()->made());
        names << entries.back()->path();
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString text = QStringLiteral("Table '<img src=\"%1\">' does not exist").arg(name);
        QLabel label(text);
        label.show();
        EXPECT_EQ(label.textFormat(), Qt::PlainText);
        EXPECT_LT(label.height(), kPictureSide / 2);
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Quarim"), text, QMessageBox::Ok);
        box.show();
        const auto* boxText = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(boxText, nullptr);
        EXPECT_EQ(boxText->text(), text);
        EXPECT_LT(boxText->height(), kPictureSide / 2);
        QToolTip::showText(QPoint(10, 10), text);
        const auto tips = QApplication::topLevelWidgets();
        const auto tip = std::find_if(tips.cbegin(), tips.cend(), [](const QWidget* w) { return w->inherits("QTipLabel"); });
        ASSERT_NE(tip, tips.cend());
        EXPECT_LT((*tip)->height(), kPictureSide / 2);
        QToolTip::hideText();
    }
    for (const auto& entry : entries)
        EXPECT_EQ(entry->changes(), QString());
}

TEST(ProgramWindows, WindowsOpenWideEnoughForTheirCaption)
{
    const GuiProgram program(QStringLiteral("Vumo/COM"));
    QWidget owner;
    owner.show();
    QDialog narrow(&owner);
    narrow.setWindowTitle(QStringLiteral("Загрузка в редактор"));
    narrow.setFixedSize(120, 80);
    QWidget plain;
    plain.setWindowTitle(QStringLiteral("Vumo/COM [Message]"));
    plain.resize(60, 40);
    QDialog wide(&owner);
    wide.setWindowTitle(QStringLiteral("Ок"));
    wide.resize(500, 80);
    // A least width just short of the caption's room is widened all the same.
    QWidget tight;
    tight.setWindowTitle(QStringLiteral("Загрузка телеграмм в редактор"));
    tight.setMinimumWidth(titleRoom(tight) - 1);
    for (QWidget* window : {static_cast<QWidget*>(&narrow), &plain, static_cast<QWidget*>(&wide), &tight}) {
        window->show();
        EXPECT_GE(window->width(), titleRoom(*window)) << window->windowTitle().toStdString();
    }
    EXPECT_EQ(wide.width(), 500);
    EXPECT_EQ(narrow.height(), 80);
}

// A window opened maximised fits its caption once it leaves that state: a normal
// size its code made narrow still shows the whole caption.
TEST(ProgramWindows, AWindowOpenedMaximisedFitsItsCaptionWhenRestored)
{
    const GuiProgram program(QStringLiteral("Vumo/COM"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Загрузка телеграмм в редактор"));
    window.resize(60, 40);
    window.setWindowState(Qt::WindowMaximized); // as a kept placement opens it
    window.show();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isMaximized(); }));
    window.showNormal();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !window.isMaximized() && window.width() >= titleRoom(window); }))
        << window.width() << " for " << titleRoom(window);
    EXPECT_GE(window.minimumWidth(), titleRoom(window));
}

// An English program (Quarim) shows Qt's own texts in English, also in a process
// where a Russian one set up before.
TEST(ProgramWindows, AnEnglishProgramLoadsNoRussianTexts)
{
    {
        const GuiProgram russian(QStringLiteral("Dovrant"));
    }
    const GuiProgram program(QStringLiteral("Quarim"), ProgramLanguage::English);
    EXPECT_EQ(QLocale().language(), QLocale::English);
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QStringList texts;
    for (QAbstractButton* button : box.buttons())
        texts << button->text().remove(u'&');
    texts.sort();
    EXPECT_EQ((QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}), texts);
    const GuiProgram russian(QStringLiteral("Dovrant"));
    EXPECT_EQ(QLocale().language(), QLocale::Russian);
}

TEST(ProgramWindows, BoxesOpenOverTheirOwnerEvenWhenNothingIsActive)
{
    const GuiProgram program(QStringLiteral("Dovrant"));
    QMainWindow owner;
    owner.setGeometry(20, 30, 420, 300);
    owner.show();
    ASSERT_EQ(ownerWindow(), &owner);

    const std::unique_ptr<UiService> ui = makeQtUiService();
    int distance = -1;
    QTimer::singleShot(50, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        distance = centreDistance(*box, owner);
        box->close();
    });
    ui->messageBox(QStringLiteral("Внимание"), QStringLiteral("Текст"), MsgIcon::Warning);
    EXPECT_GE(distance, 0);
    EXPECT_LE(distance, 4);

    ui->showMessage(QStringLiteral("Сообщение"), QStringLiteral("Текст"));
    QApplication::processEvents();
    QMessageBox* message = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible())
            message = box;
    }
    ASSERT_NE(message, nullptr);
    EXPECT_LE(centreDistance(*message, owner), 4);
    message->close();
}

// A dialog its code moves right after showing it (a pop-up put beside another) stays
// where it was put: the centring over its window, which comes a moment after the
// show, once put the second pop-up back over the first.
TEST(ProgramWindows, ADialogPlacedByItsCodeOnceShownStaysThere)
{
    const GuiProgram program(QStringLiteral("Vumo/COM"));
    QMainWindow owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    QDialog placed(&owner);
    placed.resize(200, 100);
    placed.show();
    placed.move(20, 30);
    QCoreApplication::processEvents();
    EXPECT_EQ(placed.pos(), QPoint(20, 30));
}

TEST(ProgramWindows, CentringStaysOnTheScreen)
{
    QMainWindow owner;
    const QRect area = owner.screen()->availableGeometry();
    owner.setGeometry(area.right() - 100, area.bottom() - 80, 100, 80);
    QWidget window;
    window.resize(300, 200);
    centreOver(window, &owner);
    EXPECT_TRUE(area.contains(window.frameGeometry())) << window.x() << ',' << window.y();
}

// A placement kept from a larger screen, or one further left or up, opens the window
// whole on this one.
TEST(ProgramWindows, APlacementOutsideTheScreenIsBroughtOntoIt)
{
    QWidget probe;
    const QRect area = probe.screen()->availableGeometry();
    const struct {
        QRect kept;
        QRect shown;
    } cases[] = {
        {QRect(area.right() + 200, 100, 400, 300), QRect(area.right() + 1 - 400, 100, 400, 300)},
        {QRect(area.left() - 500, area.top() - 300, 400, 300), QRect(area.left(), area.top(), 400, 300)},
        {QRect(area.left() + 100, area.bottom() - 100, 400, 300), QRect(area.left() + 100, area.bottom() + 1 - 300, 400, 300)},
        {QRect(0, 0, area.width() + 600, area.height() + 400), area},
        {QRect(area.left() + 10, area.top() + 20, 400, 300), QRect(area.left() + 10, area.top() + 20, 400, 300)},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.setGeometry(c.kept);
        keepOnScreen(window);
        EXPECT_EQ(window.geometry(), c.shown)
            << c.kept.x() << ',' << c.kept.y() << ' ' << c.kept.width() << 'x' << c.kept.height();
    }
}

TEST(ProgramWindows, MaximisedPlacementOpensMaximised)
{
    QMainWindow window;
    window.setGeometry(10, 10, 300, 200);
    showPlaced(window, true);
    // The window system's answer, or the program's own when none comes.
    const QSize area = window.screen()->availableGeometry().size();
    QElapsedTimer waited;
    waited.start();
    while (window.frameGeometry().size() != area && waited.elapsed() < 2000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_EQ(window.frameGeometry().size(), window.screen()->availableGeometry().size());
    EXPECT_EQ(window.normalGeometry(), QRect(10, 10, 300, 200));
    window.close();
}

// A normal placement as large as the screen's free area (kept from a larger screen)
// opens maximised, inside the area, not framed below its title and cut.
TEST(ProgramWindows, ANormalPlacementThatFillsTheScreenOpensMaximised)
{
    QMainWindow window;
    const QRect area = window.screen()->availableGeometry();
    window.setGeometry(area.left(), area.top(), area.width(), area.height() + 20);
    showPlaced(window, false);
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(testsupport::waitUntil([&] { return area.contains(window.frameGeometry()); }))
        << window.frameGeometry().height() << " in " << area.height();
    window.close();
}

TEST(ProgramWindows, DisabledMenuItemsStayGreyUnderAnotherTextColour)
{
    QMenuBar bar;
    QPalette palette = bar.palette();
    setTextColour(palette, Qt::black);
    bar.setPalette(palette);
    QAction* enabled = bar.addMenu(QStringLiteral("Платежи"))->menuAction();
    QAction* disabled = bar.addMenu(QStringLiteral("Инкассации"))->menuAction();
    disabled->setEnabled(false);
    bar.resize(400, bar.sizeHint().height());
    const QImage image = bar.grab().toImage();
    const int enabledInk = darkestLightness(image, bar.actionGeometry(enabled));
    const int disabledInk = darkestLightness(image, bar.actionGeometry(disabled));
    EXPECT_LT(enabledInk, 60);
    EXPECT_GT(disabledInk, enabledInk + 60);
}
