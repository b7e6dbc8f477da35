#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tests/centrewindow.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"
#include "testsupport/typing.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

constexpr int kSentFilesScans = 20;
const QString kQueuedTelegram = QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ ЗВОНКА= ИВАНОВ");

// The program's window with its real channel against the fake centre, the
// one-second tick ten times a second, and one telegram queued as the workstation
// queues it.
class SentFilesCentreTest : public ::testing::Test {
protected:
    void SetUp() override { qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log")))); }
    void TearDown() override
    {
        m_form.reset();
        qunsetenv("UI_LOG");
    }
    static testsupport::FakeCentreOptions automatic()
    {
        testsupport::FakeCentreOptions options;
        options.automatic = true;
        return options;
    }
    void open(testsupport::FakeCentre& centre,
              std::shared_ptr<const platform::Clock> clock = std::make_shared<platform::SystemClock>())
    {
        ASSERT_TRUE(centre.isListening());
        const ProgramValues values
            = centrewindow::centreSettings(m_dir, centre.port(), QStringLiteral("[PATH]\r\ntimeout=2\r\n"));
        EngineServices services(m_ui);
        services.clock = std::move(clock);
        services.channel = centrewindow::fastChannel();
        // The lists refreshed by the engine, wired as the program does.
        auto lists = std::make_unique<TelegramLists>();
        TelegramLists* listsPort = lists.get();
        services.lists = std::move(lists);
        m_form = std::make_unique<TForm_Vumo>(values, m_journal, std::move(services));
        listsPort->Attach(m_form->sentPage(), m_form->receivedPage());
        listsPort->AttachQueue(m_form->queuePage());
        ASSERT_TRUE(tickUntil([&] { return m_form->engine().status().ChannelState == 1; })) << "the link opens";
    }
    bool tickUntil(const std::function<bool()>& done) { return centrewindow::tickUntil(*m_form, done); }
    void queue(const QString& name) const
    {
        ASSERT_TRUE(
            m_dir.write(QStringLiteral("out/") + name, platform::fromUnicode(kQueuedTelegram, platform::CodePage::Cp1251)));
    }
    static int timesReceived(const testsupport::FakeCentre& centre)
    {
        return int(centre.received().count(platform::fromUnicode(kQueuedTelegram, platform::CodePage::Cp866)));
    }
    QStringList queueRows() const
    {
        QStringList rows;
        QTreeWidget* list = m_form->queuePage()->List();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows << list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(1);
        return rows;
    }
    void selectQueueRow(int row) const
    {
        QTreeWidget* list = m_form->queuePage()->List();
        list->setCurrentItem(list->topLevelItem(row));
    }
    // The page "Передача" and one of its rows, clicked as the operator does.
    void clickQueueRow(int row) const
    {
        m_form->show();
        ASSERT_TRUE(testsupport::clickTab(*m_form->findChild<QTabWidget*>(), QStringLiteral("Передача")));
        testsupport::clickRow(*m_form->queuePage()->List(), row);
    }
    bool journalHas(const QString& text) const
    {
        const QByteArray storedText = platform::fromUnicode(text, platform::CodePage::Cp866);
        const QList<QByteArray>& lines = m_journal.CurrentLines();
        return std::any_of(lines.begin(), lines.end(), [&](const QByteArray& line) { return line.contains(storedText); });
    }
    QString queueCountShown() const { return m_form->findChild<QLabel*>(QStringLiteral("Label_OutputFiles"))->text(); }

    const QString m_day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
    TProtocol m_journal;
    std::unique_ptr<TForm_Vumo> m_form;
};

// The centre counted the telegram, its day folder could not take it: it must
// not go out a second time when automatic mode comes back, and "Передача"
// offers only to finish the move.
TEST_F(SentFilesCentreTest, CountedTelegramWhoseMoveFailedIsNotSentAgain)
{
    testsupport::FakeCentre centre(0, automatic());
    open(centre);
    // A plain file where the day folder should be: the move into it fails.
    ASSERT_TRUE(QDir(m_dir.filePath(QStringLiteral("out"))).rmdir(m_day));
    ASSERT_TRUE(m_dir.write(QStringLiteral("out/") + m_day, "in the way"));
    const QString name = m_day + QStringLiteral("q070");
    queue(name);
    const QString marker = u'.' + name + QStringLiteral(".001");
    ASSERT_TRUE(tickUntil([&] { return m_dir.exists(QStringLiteral("out/") + marker); }));
    EXPECT_FALSE(m_form->engine().status().AutomaticMode);
    EXPECT_EQ(queueRows(), QStringList{marker + QStringLiteral(" ПЕРЕДАНА, НЕ ПЕРЕНЕСЕНА")});
    selectQueueRow(0);
    EXPECT_EQ(m_form->queuePage()->RetryButton()->text(), QStringLiteral("Перенести в папку дня"));

    // The folder mended, the operator selects automatic mode again.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("out/") + m_day)));
    ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out/") + m_day)));
    m_form->engine().SetAutomaticMode(true);
    const QString filed = QStringLiteral("out/") + m_day + u'/' + name + QStringLiteral(".001");
    EXPECT_TRUE(tickUntil([&] { return m_dir.exists(filed); }));
    // Long enough for several scans (every two ticks) to find it, had it been queued.
    ASSERT_TRUE(centrewindow::passTicks(*m_form, kSentFilesScans));
    EXPECT_EQ(timesReceived(centre), 1);
    EXPECT_TRUE(queueRows().isEmpty());
    EXPECT_EQ(m_form->queuePage()->RetryButton()->text(), QStringLiteral("Повторить передачу"))
        << "the caption of the entry that went";
}

// The link dropped right after the telegram went out and the centre never
// counted it: it is shown as failed on "Исходящие" and offered on "Передача"
// for sending again.
TEST_F(SentFilesCentreTest, UncountedTelegramIsShownFailedAndOfferedForResending)
{
    testsupport::FakeCentreOptions options = automatic();
    options.dropFirstTelegram = true;
    testsupport::FakeCentre centre(0, options);
    open(centre);
    const QString name = m_day + QStringLiteral("q050");
    queue(name);
    const QString failed = QStringLiteral("out/") + m_day + u'/' + name + QStringLiteral(".b001");
    ASSERT_TRUE(tickUntil([&] { return m_dir.exists(failed); })) << "counted 000 against our 001";

    TelegramListPage& sent = *m_form->sentPage();
    ASSERT_EQ(sent.List()->topLevelItemCount(), 1);
    QTreeWidgetItem* row = sent.List()->topLevelItem(0);
    EXPECT_EQ(row->text(2), name + QStringLiteral(".b001"));
    EXPECT_EQ(row->text(3), QStringLiteral("НЕ ПРИНЯТА ЦКС"));
    EXPECT_EQ(row->foreground(0).color(), QColor(Qt::red));

    ASSERT_EQ(queueRows(), QStringList{m_day + u'/' + name + QStringLiteral(".b001 НЕ ПРИНЯТА ЦКС")});
    selectQueueRow(0);
    QPushButton* retry = m_form->queuePage()->RetryButton();
    ASSERT_TRUE(retry->isEnabled());
    EXPECT_EQ(retry->text(), QStringLiteral("Повторить передачу"));
    retry->click();
    EXPECT_TRUE(m_dir.exists(QStringLiteral("out/") + name)) << "queued again";
    EXPECT_FALSE(m_dir.exists(failed));
}

// The centre counts nothing: the first telegram waits for the answer to its
// "ЗЗ", and so does the rest of the queue. The header shows what waits, and once
// the answer is overdue the journal and the header say the centre is silent,
// until it answers and the queue moves on.
TEST_F(SentFilesCentreTest, CentreSilentToZZIsReportedAndTheQueueShown)
{
    testsupport::FakeCentreOptions options = automatic();
    options.silentToZZ = true;
    testsupport::FakeCentre centre(0, options);
    open(centre);
    queue(m_day + QStringLiteral("q001"));
    queue(m_day + QStringLiteral("q002"));
    ASSERT_TRUE(tickUntil([&] { return m_form->engine().status().SignalAge > 0; })) << "the first went, then its ЗЗ";
    EXPECT_EQ(timesReceived(centre), 1);
    QLabel* warning = m_form->centreSilentLabel();
    ASSERT_TRUE(centrewindow::passTicks(*m_form, 55));
    EXPECT_FALSE(warning->isVisibleTo(m_form.get())) << "not before the answer is overdue";
    EXPECT_FALSE(journalHas(QStringLiteral("ЦКС НЕ ОТВЕЧАЕТ")));
    ASSERT_TRUE(tickUntil([&] { return warning->isVisibleTo(m_form.get()); }));
    EXPECT_TRUE(journalHas(QStringLiteral("ЦКС НЕ ОТВЕЧАЕТ")));
    // The first is on the line under its marker name; the second waits.
    EXPECT_EQ(queueCountShown(), QStringLiteral("1"));
    EXPECT_EQ(timesReceived(centre), 1);

    // The centre's counters come at last: the first is filed, the second goes.
    centre.send866(QStringLiteral("\r\nЗЦЗЦ ВАШ 001 НАШ 001 ПОСЛЕДНИЕ СВЯЗЬ РБ\r\nНННН  \r\n"));
    ASSERT_TRUE(tickUntil([&] { return timesReceived(centre) == 2; }));
    EXPECT_FALSE(warning->isVisibleTo(m_form.get()));
    EXPECT_TRUE(journalHas(QStringLiteral("ЦКС ОТВЕТИЛ")));
    EXPECT_TRUE(m_dir.exists(QStringLiteral("out/") + m_day + u'/' + m_day + QStringLiteral("q001.001")));
}

// From 23:56 to 00:07 nothing is taken from the queue, yet the header counts
// what waits in it.
TEST_F(SentFilesCentreTest, NightHoldShowsTheWaitingQueue)
{
    testsupport::ManualClock clock(QDateTime(QDate::currentDate(), QTime(23, 57)));
    testsupport::FakeCentre centre(0, automatic());
    open(centre, clock.borrowed());
    queue(m_day + QStringLiteral("u005"));
    EXPECT_TRUE(tickUntil([&] { return queueCountShown() == QStringLiteral("1"); }));
    EXPECT_EQ(timesReceived(centre), 0);
    EXPECT_TRUE(m_dir.exists(QStringLiteral("out/") + m_day + QStringLiteral("u005")));
}

// A large file left on "Передача" shows its head at once, and the scans that
// refresh the list every few seconds do not read it again until it changes.
TEST_F(SentFilesCentreTest, LargeFailedFileShowsItsHeadAndIsReadOnce)
{
    testsupport::FakeCentre centre(0, automatic());
    open(centre);
    const QString name = m_day + QStringLiteral("q090.brd");
    constexpr qint64 kLarge = 81LL * 1024 * 1024;
    {
        QFile file(m_dir.filePath(QStringLiteral("out/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::fromUnicode(QStringLiteral("НАЧАЛО ФАЙЛА"), platform::CodePage::Cp1251));
        ASSERT_TRUE(file.resize(kLarge)); // sparse: no disk taken
    }
    ASSERT_TRUE(tickUntil([&] { return queueRows() == QStringList{name + QStringLiteral(" ОШИБКА ЧТЕНИЯ")}; }));
    QPlainTextEdit* memo = m_form->queuePage()->Memo();
    int loads = 0;
    const QMetaObject::Connection counting = QObject::connect(memo, &QPlainTextEdit::textChanged, [&loads] { ++loads; });
    clickQueueRow(0);
    const QString shown = memo->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("НАЧАЛО ФАЙЛА"))) << shown.left(40).toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("[ПОКАЗАНЫ ПЕРВЫЕ 6144 ИЗ %1 БАЙТ]").arg(kLarge)));
    EXPECT_LT(shown.size(), 6300);
    EXPECT_EQ(loads, 1);

    ASSERT_TRUE(centrewindow::passTicks(*m_form, 3 * 2)); // three scans
    EXPECT_EQ(loads, 1) << "an unchanged selection is not read again";
    EXPECT_TRUE(m_form->queuePage()->DeleteButton()->isEnabled());

    ASSERT_TRUE(QFile::resize(m_dir.filePath(QStringLiteral("out/") + name), kLarge + 1));
    ASSERT_TRUE(centrewindow::passTicks(*m_form, 2 * 2));
    EXPECT_EQ(loads, 2) << "a changed one is";
    QObject::disconnect(counting);
}

// A name no path reaches (bytes that are no text in the file system's
// encoding) never reaches "Передача": the scan passes it over, as it does a link.
TEST_F(SentFilesCentreTest, QueueEntryNoPathReachesIsNeverListed)
{
    testsupport::FakeCentre centre(0, automatic());
    open(centre);
    // Written through the bytes of the name: Qt's own path would not reach it.
    const QByteArray oddPath = QFile::encodeName(m_dir.filePath(QStringLiteral("out/"))) + m_day.toLatin1() + "q091.b0\xff";
    FILE* raw = std::fopen(oddPath.constData(), "w");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
    ASSERT_TRUE(m_dir.write(QStringLiteral("out/") + m_day + QStringLiteral("q092.b01"), "ИСКАЖЕНА"));
    ASSERT_TRUE(tickUntil([&] { return queueRows().size() == 1; }));
    ASSERT_TRUE(centrewindow::passTicks(*m_form, 2 * 2)); // two scans more
    EXPECT_EQ(queueRows(), QStringList{m_day + QStringLiteral("q092.b01 ИСКАЖЕНИЕ")});
}

} // namespace
