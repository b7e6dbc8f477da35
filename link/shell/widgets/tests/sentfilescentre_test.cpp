#include "link/channel/exchangejournal.h"
#include "link/shell/widgets/queuepage.h"
#include "link/shell/widgets/telegramlistpage.h"
#include "link/shell/widgets/tests/centrewindow.h"
#include "link/shell/widgets/tform_vumo.h"
#include "platform/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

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
    void open(testsupport::FakeCentre& centre)
    {
        ASSERT_TRUE(centre.isListening());
        const ProgramValues values
            = centrewindow::centreSettings(m_dir, centre.port(), QStringLiteral("[PATH]\r\ntimeout=2\r\n"));
        EngineServices services;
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

    const QString m_day = QDate::currentDate().toString(QStringLiteral("MMdd"));
    testsupport::TempCurrentFolder m_dir;
    testsupport::ScopedScriptedUi m_ui;
    TProtocol m_journal;
    std::unique_ptr<TForm_Vumo> m_form;
};

// The centre counted the telegram, its day folder could not take it: it must
// not go out a second time when automatic mode comes back, and "Передача"
// offers only to finish the move.
TEST_F(SentFilesCentreTest, CountedTelegramWhoseMoveFailedIsNotSentAgain)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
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
    int ticks = 0;
    tickUntil([&] { return ++ticks > kSentFilesScans; });
    EXPECT_EQ(timesReceived(centre), 1);
    EXPECT_TRUE(queueRows().isEmpty());
}

// The link dropped right after the telegram went out and the centre never
// counted it: it is shown as failed on "Исходящие" and offered on "Передача"
// for sending again.
TEST_F(SentFilesCentreTest, UncountedTelegramIsShownFailedAndOfferedForResending)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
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

} // namespace
