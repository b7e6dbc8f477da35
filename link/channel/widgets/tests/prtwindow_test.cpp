#include "link/channel/widgets/prtwindow.h"

#include "link/channel/exchangejournal.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QBackingStore>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>

#include <optional>

#include <gtest/gtest.h>

namespace {

using vorlink::TProtocol;
using vorlink::TPrtWindow;

// The region of each paint event a widget gets.
class PaintedRegion : public QObject {
public:
    QRegion region;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// What the window's backing store holds for the widget, as the screen shows it.
QImage storePixels(QWidget& widget)
{
    const auto* store = static_cast<const QImage*>(widget.backingStore()->paintDevice());
    const qreal ratio = store->devicePixelRatio();
    return store->copy(
        QRect(QPointF(widget.mapTo(widget.window(), QPoint()) * ratio).toPoint(), QSizeF(widget.size() * ratio).toSize()));
}

class PrtWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_journal.emplace();
        m_window.emplace(*m_journal);
        m_lineHeight = QFontMetrics(m_window->font()).height();
        m_window->resize(400, m_lineHeight * 10);
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        m_journal.reset();
    }

    void addLines(int count)
    {
        for (int i = 0; i < count; ++i)
            m_journal->AddOem(QByteArray::number(i) + "\n", vorlink::kJournalReceived);
    }
    QColor pixel(int x, int y) { return m_window->grab().toImage().pixelColor(x, y); }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
    std::optional<TProtocol> m_journal;
    std::optional<TPrtWindow> m_window;
    int m_lineHeight = 1;
};

// A line wider than the view is cut at its edge; its tool tip shows it whole, and
// only its.
TEST_F(PrtWindowTest, ALineCutAtTheEdgeShowsWholeAsItsToolTip)
{
    const QByteArray tail = " ПРИНЯТО ОТ ЦКС ПО КАНАЛУ ТЛГ С ПОДТВЕРЖДЕНИЕМ ПРИЕМА И ПЕРЕДАЧЕЙ В АРХИВ";
    m_journal->AddText(QStringLiteral("КОРОТКАЯ"), vorlink::kJournalInfo);
    m_journal->AddText(QStringLiteral("ДЛИННАЯ") + QString::fromUtf8(tail).repeated(3), vorlink::kJournalInfo);
    m_window->ScrollBar()->setValue(0);
    EXPECT_EQ(m_window->CutLineAt(0), QString());
    const QString whole = m_window->CutLineAt(m_lineHeight + 1);
    EXPECT_TRUE(whole.endsWith(QString::fromUtf8(tail).repeated(3))) << whole.toStdString();
    EXPECT_TRUE(whole.contains(QStringLiteral("ДЛИННАЯ")));
    EXPECT_EQ(m_window->CutLineAt(m_lineHeight * 5), QString()) << "no line there";
}

TEST_F(PrtWindowTest, FollowsTheEndUnlessScrolledUp)
{
    addLines(5);
    EXPECT_EQ(m_window->ScrollMaximum(), 0);
    addLines(25); // 30 lines and the running empty one
    EXPECT_EQ(m_window->PageLines(), 10);
    EXPECT_EQ(m_window->ScrollMaximum(), 21);
    EXPECT_EQ(m_window->ScrollPosition(), 21);

    m_window->ScrollBar()->setValue(4);
    addLines(3);
    EXPECT_EQ(m_window->ScrollMaximum(), 24);
    EXPECT_EQ(m_window->ScrollPosition(), 4);

    m_window->ScrollToEnd();
    addLines(1);
    EXPECT_EQ(m_window->ScrollPosition(), 25);
}

// The view once stopped on an old page when it grew shorter (the routing panel
// showing up in manual mode): it must go on following the end until the
// operator scrolls away, and follow again once they scroll back.
TEST_F(PrtWindowTest, KeepsFollowingWhenTheViewShrinks)
{
    addLines(30);
    m_window->resize(400, m_lineHeight * 6);
    addLines(2);
    EXPECT_EQ(m_window->ScrollPosition(), m_window->ScrollMaximum());
    m_window->resize(400, m_lineHeight * 12);
    m_window->resize(400, m_lineHeight * 5);
    EXPECT_EQ(m_window->ScrollPosition(), m_window->ScrollMaximum());

    m_window->ScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub); // Page Up
    const int readingAt = m_window->ScrollPosition();
    ASSERT_LT(readingAt, m_window->ScrollMaximum());
    addLines(3);
    m_window->resize(400, m_lineHeight * 4);
    EXPECT_EQ(m_window->ScrollPosition(), readingAt) << "the operator's page stays";

    m_window->ScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); // End
    addLines(2);
    EXPECT_EQ(m_window->ScrollPosition(), m_window->ScrollMaximum());
}

TEST_F(PrtWindowTest, BackgroundShowsFailingWritesAndSelection)
{
    addLines(2);
    const int x = m_window->width() - TPrtWindow::kScrollBarWidth - 3;
    const int emptyRowY = m_lineHeight * 8;
    EXPECT_EQ(pixel(x, emptyRowY), QColor(0x00, 0x00, 0x80));

    m_window->Logic().MouseDown(0);
    m_window->Logic().MouseMove(1);
    m_window->Logic().MouseUp(1);
    m_window->Refresh();
    EXPECT_EQ(pixel(x, m_lineHeight / 2), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(pixel(x, m_lineHeight * 2 + m_lineHeight / 2), QColor(0x00, 0x00, 0x80));

    // A plain file where the journal folder was: the save fails.
    ASSERT_TRUE(m_journal->SetFolder(m_dir.filePath(QStringLiteral("prt")), m_ui));
    ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("prt"), QStringLiteral("away")));
    ASSERT_TRUE(m_dir.write(QStringLiteral("prt"), {}));
    addLines(1);
    ASSERT_NE(m_journal->WriteErrorCount(), 0);
    EXPECT_EQ(pixel(x, emptyRowY), QColor(0x80, 0x00, 0x00));
}

// A journal line added while the view follows the end repaints its row and the
// one that was last (its cursor), never the whole view: the rows above are
// moved, not laid out again. What shows is exactly what a whole repaint shows.
TEST_F(PrtWindowTest, AnAddedLineRepaintsOnlyItsRow)
{
    // The background is maroon while the journal's file cannot be written.
    enum class Write { Works, FailsNow, WorksAgain };
    const struct {
        const char* name;
        int before; // lines in the journal
        Write write;
        bool wholeRepaint;
    } cases[] = {
        {"the lines still fit", 3, Write::Works, false},
        {"a full view following the end", 30, Write::Works, false},
        {"the first failing write", 30, Write::FailsNow, true},
        {"the write works again", 30, Write::WorksAgain, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&*m_window));
        if (c.write != Write::Works) {
            QFile::remove(m_dir.filePath(QStringLiteral("prt")));
            QDir(m_dir.filePath(QStringLiteral("away"))).removeRecursively();
            ASSERT_TRUE(m_journal->SetFolder(m_dir.filePath(QStringLiteral("prt")), m_ui));
            m_journal->SetFile(QStringLiteral("1215.prt"));
        }
        addLines(c.before);
        if (c.write != Write::Works) {
            // A plain file where the journal folder was: the save fails.
            ASSERT_EQ(m_journal->WriteErrorCount(), 0);
            ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("prt"), QStringLiteral("away")));
            ASSERT_TRUE(m_dir.write(QStringLiteral("prt"), {}));
        }
        if (c.write == Write::WorksAgain) {
            addLines(1);
            ASSERT_NE(m_journal->WriteErrorCount(), 0);
            ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("prt"))));
            ASSERT_TRUE(QDir(m_dir.path()).rename(QStringLiteral("away"), QStringLiteral("prt")));
        }
        QCoreApplication::processEvents();
        QWidget* box = nullptr;
        for (QWidget* child : m_window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != m_window->ScrollBar())
                box = child;
        }
        ASSERT_NE(box, nullptr);
        PaintedRegion painted;
        box->installEventFilter(&painted);
        m_journal->AddText(QStringLiteral("PRF: COM9 ОШИБКА ОТКРЫТИЯ. ОЖИДАНИЕ 30 сек"), vorlink::kJournalError);
        QCoreApplication::processEvents();
        ASSERT_FALSE(painted.region.isEmpty());
        if (c.wholeRepaint)
            EXPECT_EQ(painted.region.boundingRect(), box->rect());
        else
            EXPECT_LE(painted.region.boundingRect().height(), 3 * m_lineHeight);
        EXPECT_EQ(m_journal->WriteErrorCount() != 0, c.write == Write::FailsNow);
        const QImage shown = storePixels(*box);
        box->repaint();
        EXPECT_TRUE(storePixels(*box) == shown);
        box->removeEventFilter(&painted);
    }
}

TEST_F(PrtWindowTest, UnbindsFromTheJournal)
{
    EXPECT_EQ(m_journal->View(), &*m_window);
    m_window.reset();
    EXPECT_EQ(m_journal->View(), nullptr);
    addLines(1); // must not reach the destroyed view
}

} // namespace
