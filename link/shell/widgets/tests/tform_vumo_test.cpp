#include "link/shell/widgets/tform_vumo.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/widgets/prtwindow.h"
#include "link/shell/engine/officetime.h"
#include "link/shell/widgets/operatorforms.h"
#include "link/shell/widgets/smallforms.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "platform/widgets/programwindows.h"
#include "platform/widgets/windowtitle.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"
#include "testsupport/wait.h"
#include "testsupport/widgetclipcheck.h"

#include <QBackingStore>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

class TFormVumoTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override { qunsetenv("UI_LOG"); }
    void writeSettings(const QByteArray& content) const { ASSERT_TRUE(m_dir.write("vorlink.ini", content)); }
    ProgramValues values() const
    {
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        return v;
    }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
};

TEST_F(TFormVumoTest, FormAndCaption)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    EXPECT_EQ(form.windowTitle(), "Vumo/COM" + captionSuffix());
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_EQ(form.minimumSize(), QSize(740, 400));
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    QStringList titles;
    for (int i = 0; i < pages->count(); ++i)
        titles << pages->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Протокол", "Передача", "Исходящие", "Входящие", "Поиск", "Редактор"}));
    EXPECT_EQ(pages->currentIndex(), 0);
}

QStringList tabTitles(const QTabWidget& pages)
{
    QStringList titles;
    for (int i = 0; i < pages.count(); ++i)
        titles << pages.tabText(i) + (pages.isTabVisible(i) ? "" : " (hidden)");
    return titles;
}

// The pages behind the other tabs are made once the window has first been painted.
// Before, the queue's tab shows that a telegram waits; opened then, each page shows
// what it would have shown made at once: the waiting telegram, the day's received
// telegrams, the editor's settings, the perforator's buttons as the window was
// told before they were there; the tabs stay as they were.
TEST_F(TFormVumoTest, PagesMadeAfterTheFirstPictureShowWhatTheWindowWasTold)
{
    writeSettings("[PATH]\r\ninp=inp\\\r\nout=out\\\r\n[EDITOR]\r\nFromUse=1\r\nFromString=KIEV\r\n[OTHER]\r\nAskOnClose=0\r\n");
    for (const bool perforator : {true, false}) {
        SCOPED_TRACE(perforator ? "perforator buttons shown" : "perforator buttons hidden");
        TProtocol journal;
        TForm_Vumo form(values(), journal, EngineServices(m_ui));
        TelegramLists lists;
        const QString day = formatDateTimeText(form.engine().config().dayFormat, QDateTime(QDate::currentDate(), QTime(0, 0)));
        ASSERT_TRUE(m_dir.write(("inp/" + day + u'/' + day + "141.001").toUtf8(), "a"));
        ASSERT_TRUE(m_dir.write(("out/" + day + "142.brk").toUtf8(), "waits"));
        auto& pages = *form.findChild<QTabWidget*>();
        EXPECT_FALSE(pages.isTabVisible(1));
        form.AttachLists(lists);
        form.showPerforatorButtons(perforator);
        const QStringList titles = tabTitles(pages);
        EXPECT_EQ(titles.first(2), (QStringList{"Протокол", "Передача"}));
        const auto editorMade = [&] { return form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Editor_From")) != nullptr; };
        ASSERT_FALSE(editorMade()) << "made before the window was shown";

        form.show();
        ASSERT_TRUE(testsupport::waitUntil(editorMade));
        EXPECT_EQ(tabTitles(pages), titles);
        EXPECT_EQ(pages.currentIndex(), 0);
        ASSERT_TRUE(testsupport::clickTab(pages, QStringLiteral("Передача")));
        auto* queue = form.findChild<QTreeWidget*>(QStringLiteral("ListView_Queue"));
        ASSERT_TRUE(queue && queue->isVisible());
        ASSERT_EQ(queue->topLevelItemCount(), 1);
        EXPECT_EQ(queue->topLevelItem(0)->text(0), day + "142.brk");
        ASSERT_TRUE(testsupport::clickTab(pages, QStringLiteral("Входящие")));
        auto* received = form.findChild<QTreeWidget*>(QStringLiteral("ListView_In"));
        ASSERT_TRUE(received && received->isVisible());
        ASSERT_EQ(received->topLevelItemCount(), 1);
        EXPECT_EQ(received->topLevelItem(0)->text(2), day + "141.001");
        EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("Button_In_Punch"))->isVisible(), perforator);
        ASSERT_TRUE(testsupport::clickTab(pages, QStringLiteral("Редактор")));
        auto* from = form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Editor_From"));
        ASSERT_TRUE(from && from->isVisible());
        EXPECT_EQ(from->text(), QStringLiteral("KIEV"));
        EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("Button_Editor_ToPerforator"))->isVisible(), perforator);
    }
}

// A tab chosen before its page is made opens on that page, not on a neighbour.
TEST_F(TFormVumoTest, TabChosenBeforeThePagesAreMadeOpensItsPage)
{
    for (const auto& [title, field] : {std::pair{"Исходящие", "ListView_Out"}, std::pair{"Редактор", "TntEdit_Editor_From"}}) {
        SCOPED_TRACE(title);
        TProtocol journal;
        TForm_Vumo form(values(), journal, EngineServices(m_ui));
        auto& pages = *form.findChild<QTabWidget*>();
        ASSERT_EQ(form.findChild<QLineEdit*>(QStringLiteral("TntEdit_Editor_From")), nullptr);
        for (int i = 0; i < pages.count(); ++i) {
            if (pages.tabText(i) == QString::fromUtf8(title))
                pages.setCurrentIndex(i);
        }
        EXPECT_EQ(pages.tabText(pages.currentIndex()), QString::fromUtf8(title));
        EXPECT_NE(pages.currentWidget()->findChild<QWidget*>(QString::fromLatin1(field)), nullptr);
    }
}

// What an operator sees first: the caption as set, a whole Russian date in the
// journal's day picker whatever the system's locale, no caption cut anywhere.
TEST_F(TFormVumoTest, WindowsReadRight)
{
    const QString testName = QCoreApplication::applicationName(); // names the tests' temporary folders
    const platform::GuiProgram program(QStringLiteral("Vumo/COM"));
    const QLocale programs;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // the system's, say
    ProgramValues named = values();
    named.title = QStringLiteral("Телеграф-2");
    TProtocol journal;
    TForm_Vumo form(named, journal, EngineServices(m_ui));
    EXPECT_EQ(form.windowTitle(), "Телеграф-2" + captionSuffix());
    // The desktop would append a display name to every caption, the about box's too.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString());

    auto* picker = form.findChild<QDateEdit*>(QStringLiteral("DateTimePicker_Prt"));
    ASSERT_NE(picker, nullptr);
    picker->setDate(QDate(2026, 12, 13));
    EXPECT_EQ(picker->text(), QStringLiteral("13.12.2026"));

    const QStringList cut = testsupport::checkWindow(form, QStringLiteral("vorlink-main"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    form.resize(form.minimumSize()); // the least the operator can make of it
    const QStringList cutSmall = testsupport::checkWindow(form, QStringLiteral("vorlink-main-smallest"));
    EXPECT_TRUE(cutSmall.isEmpty()) << cutSmall.join(u'\n').toStdString();
    TForm_About about(QStringLiteral("Vumo/COM [demo]"));
    TForm_Exit exit(QStringLiteral("Vumo/COM [demo]"));
    TForm_Access access;
    TForm_PrtWindowMessage error;
    error.AddMessage(QStringLiteral("Ошибка записи файла журнала"));
    for (const auto& [window, name] : {std::pair<QWidget*, const char*>{&about, "vorlink-about"},
                                       {&exit, "vorlink-exit"},
                                       {&access, "vorlink-access"},
                                       {&error, "vorlink-error"}}) {
        const QStringList found = testsupport::checkWindow(*window, QString::fromLatin1(name));
        EXPECT_TRUE(found.isEmpty()) << name << '\n' << found.join(u'\n').toStdString();
    }
    error.close();
    // The centre's message window, as the line opens it: its caption whole in the frame.
    form.ShowCentreMessage(QStringLiteral("ОК"));
    EXPECT_GE(form.messageForm().width(), platform::titleRoom(form.messageForm()));
    form.messageForm().close();
    QLocale::setDefault(programs);
    QCoreApplication::setApplicationName(testName);
}

// A line and a perforator that name themselves and never connect.
class UnreachableLine final : public ChannelThread {
public:
    QString LinkName() const override { return QStringLiteral("TCP/IP 127.0.0.1:14099"); }
};
class MissingPerforator final : public PerforatorThread {
public:
    QString LinkName() const override { return QStringLiteral("PRF: COM9"); }
};

// Started without its centre and with a perforator that is not there, the
// header holds the link's texts; at the least size the operator can make of the
// window, no caption of it is cut.
TEST_F(TFormVumoTest, HeaderReadsWholeWithoutLinkAtTheSmallestSize)
{
    writeSettings("[STATUS]\r\nAutomatic=1\r\n[PERFORATOR]\r\nEnable=1\r\nCOM=COM9\r\n[OTHER]\r\nAskOnClose=0\r\n");
    EngineServices services(m_ui);
    services.channel = std::make_unique<UnreachableLine>();
    services.perforator = std::make_unique<MissingPerforator>();
    TProtocol journal;
    ProgramValues fast = values();
    fast.second = std::chrono::milliseconds(10);
    TForm_Vumo form(fast, journal, std::move(services));
    form.show();
    // The start, then a second with the link's texts.
    ASSERT_TRUE(testsupport::waitForTimeouts(*form.findChild<QTimer*>(QStringLiteral("Timer_1sec")), 2));
    form.resize(1, 1);
    QCoreApplication::processEvents();
    const QStringList cut = testsupport::checkWindow(form, QStringLiteral("vorlink-main-nolink"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    EXPECT_GE(form.width(), 740);
}

// A line that is up and says nothing.
class QuietLine final : public ChannelThread {
public:
    bool IsConnected() const override { return true; }
    QString LinkName() const override { return QStringLiteral("TCP/IP 127.0.0.1:14099"); }
};

class EventCount final : public QObject {
public:
    explicit EventCount(QEvent::Type type)
        : m_type(type)
    {
    }
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++count;
        return false;
    }

private:
    QEvent::Type m_type;
};

// What the window shows of a widget, as the screen gets it.
QImage shownPixels(QWidget& widget)
{
    const auto* store = static_cast<const QImage*>(widget.backingStore()->paintDevice());
    const qreal ratio = store->devicePixelRatio();
    return store->copy(
        QRect(QPointF(widget.mapTo(widget.window(), QPoint()) * ratio).toPoint(), QSizeF(widget.size() * ratio).toSize()));
}

// Every second the tick writes the clock, the scan countdown and the counters,
// and every few seconds the scan refreshes an empty queue: each new text
// repaints its label alone, never the group box behind it, and never lays the
// window out again; every text still reads whole, and the label looks exactly as
// it does painted over its group box.
TEST_F(TFormVumoTest, TheTickNeverLaysTheWindowOut)
{
    writeSettings("[STATUS]\r\nAutomatic=0\r\n[PATH]\r\ntimeout=3\r\n[OTHER]\r\nAskOnClose=0\r\n");
    testsupport::ManualClock clock(QDateTime(QDate(2026, 12, 14), QTime(10, 59, 50)));
    EngineServices services(m_ui);
    services.clock = clock.borrowed();
    services.channel = std::make_unique<QuietLine>();
    auto lists = std::make_unique<TelegramLists>();
    TelegramLists& listsPort = *lists;
    services.lists = std::move(lists);
    TProtocol journal;
    ProgramValues fast = values();
    fast.second = std::chrono::milliseconds(10);
    TForm_Vumo form(fast, journal, std::move(services));
    listsPort.Attach(form.sentPage(), form.receivedPage());
    listsPort.AttachQueue(form.queuePage());
    QTimer& second = *form.findChild<QTimer*>(QStringLiteral("Timer_1sec"));
    // After each tick a second passes, and the centre answers every "ЗЗ" at once, so the scans run.
    QObject::connect(&second, &QTimer::timeout, [&] {
        clock.advance(1000);
        form.engine().status().SignalAge = 0;
    });
    form.show();
    // The start, and the labels' first texts: each grows to the widest it shows.
    ASSERT_TRUE(testsupport::waitForTimeouts(second, 8));
    EventCount layouts(QEvent::LayoutRequest);
    form.installEventFilter(&layouts);
    auto* time = form.findChild<TickLabel*>(QStringLiteral("Label_Time"));
    ASSERT_NE(time, nullptr);
    EventCount groupBoxPaints(QEvent::Paint);
    time->parentWidget()->installEventFilter(&groupBoxPaints);
    // Nor is the empty queue's page filled again.
    int queueMemoChanges = 0;
    QObject::connect(form.findChild<QPlainTextEdit*>(QStringLiteral("TntMemo_Queue")), &QPlainTextEdit::textChanged,
                     [&] { ++queueMemoChanges; });
    const QString before = time->text();
    ASSERT_TRUE(testsupport::waitForTimeouts(second, 12));
    form.stopTimer();
    QCoreApplication::processEvents();
    EXPECT_EQ(layouts.count, 0);
    EXPECT_EQ(groupBoxPaints.count, 0);
    EXPECT_EQ(time->drawing(), TickLabel::Drawing::FromCells);
    ASSERT_TRUE(time->keepsBackground());
    time->repaint();
    const QImage kept = shownPixels(*time);
    time->dropBackground();
    time->repaint();
    EXPECT_GT(groupBoxPaints.count, 0);
    EXPECT_EQ(shownPixels(*time), kept);
    EXPECT_EQ(queueMemoChanges, 0);
    EXPECT_NE(time->text(), before);
    const QStringList cut = testsupport::checkWindow(form, QStringLiteral("vorlink-main-ticking"));
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// The close box never closes the window: it puts it away, or starts the exit
// protocol. Without a notification area to bring it back from, put away is
// minimised, never hidden.
// A window position the program keeps ([WINDOW] RestorePosition), written on a larger
// screen, opens the window whole on this one.
TEST_F(TFormVumoTest, APositionKeptOnALargerScreenOpensOnThisOne)
{
    writeSettings("[WINDOW]\r\nRestorePosition=1\r\nTop=500\r\nLeft=1700\r\nHeight=600\r\nWidth=800\r\n");
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    EXPECT_EQ(form.size(), QSize(800, 600));
    EXPECT_TRUE(form.screen()->availableGeometry().contains(form.geometry())) << form.x() << ',' << form.y();
}

TEST_F(TFormVumoTest, CloseBox)
{
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    for (const bool minimise : {true, false}) {
        SCOPED_TRACE(minimise);
        writeSettings(minimise ? "[OTHER]\r\nMinimizeOnCloseWindow=1\r\n"
                               : "[OTHER]\r\nMinimizeOnCloseWindow=0\r\nAskOnClose=0\r\n");
        TProtocol journal;
        TForm_Vumo form(values(), journal, EngineServices(m_ui));
        form.show();
        EXPECT_FALSE(form.close());
        QCoreApplication::processEvents();
        EXPECT_EQ(form.engine().status().exitCountdown, minimise ? 0 : 1);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.isMinimized(), minimise);
    }
}

// The scan countdown's caption starts where the captions above it start, and a
// click on it brings the scan forward.
TEST_F(TFormVumoTest, ScanCaptionLinesUpAndBringsTheScanForward)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    form.show();
    form.stopTimer();
    QCoreApplication::processEvents();
    QLabel* scan = form.scanCaptionLabel();
    QLabel* queue = nullptr;
    for (QLabel* label : form.findChildren<QLabel*>()) {
        if (label->text() == QStringLiteral("Очередь"))
            queue = label;
    }
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(scan->mapTo(&form, QPoint()).x(), queue->mapTo(&form, QPoint()).x());
    EXPECT_EQ(scan->contentsMargins(), queue->contentsMargins());
    EXPECT_EQ(scan->alignment(), queue->alignment());
    form.engine().SetScanCountdown(25);
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_EQ(form.engine().ScanCountdown(), 2);
}

// The journal on its page follows the entries as they come, also after the
// routing panel of manual mode took some of its height, until the operator
// scrolls up; scrolled back to the end, it follows again.
TEST_F(TFormVumoTest, JournalFollowsTheNewestEntries)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    form.resize(800, 600);
    form.show();
    // A tick (on a slow machine one comes) would switch the journal to the day's file.
    form.stopTimer();
    form.engine().SetAutomaticMode(true);
    TPrtWindow& view = *form.journalView();
    auto add = [&](int count) {
        for (int i = 0; i < count; ++i)
            journal.AddText(QStringLiteral("ЗАПИСЬ ") + QString::number(i), kJournalInfo);
        QCoreApplication::processEvents();
    };
    add(80);
    ASSERT_GT(view.ScrollMaximum(), 0);
    EXPECT_EQ(view.ScrollPosition(), view.ScrollMaximum());
    form.engine().SetAutomaticMode(false); // the routing panel shows
    QCoreApplication::processEvents();
    add(3);
    EXPECT_EQ(view.ScrollPosition(), view.ScrollMaximum()) << "the newest entry in view";

    view.ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int reading = view.ScrollPosition();
    add(3);
    EXPECT_EQ(view.ScrollPosition(), reading);
    view.ScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    add(3);
    EXPECT_EQ(view.ScrollPosition(), view.ScrollMaximum());
}

} // namespace
