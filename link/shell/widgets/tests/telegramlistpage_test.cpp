/*
 * Builds TForm_Vumo over a temporary folder with inp and out day folders named 0312. It checks the
 * received and sent telegram list pages: which files become rows, and what the memo and raw-text
 * view show for the current row. It also checks when print and forward are enabled, how refills
 * and named additions keep the current row, and how check boxes write and read a mark on the file.
 * TelegramLists is attached to the pages to test refreshes driven by the working day and by lists
 * of filed names; the last test checks the journal's date picker.
 */
#include "link/shell/widgets/telegramlistpage.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/lists/telegramlist.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"
#include "testsupport/scriptedui.h"

#include <QDateEdit>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

// The day every test shows; its month and day match the 0312 folders made in SetUp.
const QDate kDay(2026, 3, 12);

class RecordingPrinter : public PrinterPort {
public:
    explicit RecordingPrinter(QList<std::pair<QStringList, bool>>& jobs)
        : m_jobs(jobs)
    {
    }
    // Records each job's lines and header flag in the test's list and reports success, so a print
    // is seen without a printer.
    bool PrintLines(const QStringList& lines, bool withHeader) override
    {
        m_jobs.append({lines, withHeader});
        return true;
    }

private:
    QList<std::pair<QStringList, bool>>& m_jobs;
};

class TelegramListPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("UI_LOG", QFile::encodeName(m_dir.filePath(QStringLiteral("ui.log"))));
        // MarkFilesInList=1 gives each row a check box; a test that wants none rewrites the file
        // before building the form.
        ASSERT_TRUE(m_dir.write("vorlink.ini", "[PATH]\r\ninp=inp\\\r\nout=out\\\r\nMarkFilesInList=1\r\n"));
        // Made relative to the current folder, like the inp and out paths in the ini.
        QDir().mkpath(QStringLiteral("inp/0312"));
        QDir().mkpath(QStringLiteral("out/0312"));
    }
    void TearDown() override { qunsetenv("UI_LOG"); }
    ProgramValues values() const
    {
        ProgramValues v;
        v.settingsPath = m_dir.filePath(QStringLiteral("vorlink.ini"));
        return v;
    }
    // One string per row, column 0 then column 2, as in "001 0312141.001".
    QStringList rows(const QTreeWidget* list) const
    {
        QStringList result;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            result << list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(2);
        return result;
    }

    testsupport::TempCurrentFolder m_dir;
    testsupport::ScriptedUi m_ui;
};

TEST_F(TelegramListPageTest, ReceivedDayListTextCompanionAndButtons)
{
    // Of these five files, the .tlg companion and the .rcv file get no rows. The ARC file is
    // listed with "abc" in column 0, giving the three rows expected below.
    ASSERT_TRUE(m_dir.write("inp/0312/0312142.002", "\xFF\xFE\x22\x04\x1B\x04\x13\x04"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312142.002.tlg", "raw line text"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312141.001", "\xD2\xCB\xC3 1"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312143.rcv", "being received"));
    ASSERT_TRUE(m_dir.write("inp/0312/ARC0312140.abc", "taken over"));
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    TelegramListPage& page = *form.receivedPage();
    page.SetDate(kDay);
    EXPECT_EQ(rows(page.List()), (QStringList{"001 0312141.001", "002 0312142.002", "abc ARC0312140.abc"}));
    EXPECT_EQ(page.List()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    auto* print = page.findChild<QPushButton*>(QStringLiteral("Button_In_Print"));
    auto* forward = page.findChild<QPushButton*>(QStringLiteral("Button_Receive_Forward"));
    EXPECT_FALSE(print->isEnabled());

    page.List()->setCurrentItem(page.List()->topLevelItem(1));
    EXPECT_EQ(page.Memo()->toPlainText(), QStringLiteral("ТЛГ"));
    // The .tlg file beside the selected telegram is read as its raw line text; the row without one
    // gives an empty array.
    EXPECT_EQ(page.ReceivedRawText(), QByteArray("raw line text"));
    EXPECT_TRUE(print->isEnabled());
    EXPECT_FALSE(forward->isEnabled()) << "no whole telegram (\"ЗЦЗЦ \" ... \"НННН  \") to forward";
    page.List()->setCurrentItem(page.List()->topLevelItem(0));
    EXPECT_EQ(page.Memo()->toPlainText(), QStringLiteral("ТЛГ 1"));
    EXPECT_EQ(page.ReceivedRawText(), QByteArray()); // no companion

    // A refill keeps the row, not the file.
    ASSERT_TRUE(m_dir.write("inp/0312/0312140.000", "new"));
    // The new file takes row 0 and the current row stays at index 0, so the selection moves to
    // "000" instead of following 0312141.001.
    page.Fill();
    EXPECT_EQ(page.List()->currentItem()->text(0), QStringLiteral("000"));
    EXPECT_EQ(page.List()->indexOfTopLevelItem(page.List()->currentItem()), 0);

    // With no row current the memo empties and both buttons turn off.
    page.List()->clearSelection();
    EXPECT_TRUE(page.Memo()->toPlainText().isEmpty());
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
}

TEST_F(TelegramListPageTest, TicksGoToTheFileAndARefusalShowsTheFileAgain)
{
    ASSERT_TRUE(m_dir.write("inp/0312/0312141.001", "a"));
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    TelegramListPage& page = *form.receivedPage();
    page.SetDate(kDay);
    QTreeWidgetItem* item = page.List()->topLevelItem(0);
    const QString path = m_dir.filePath(QStringLiteral("inp/0312/0312141.001"));
    // Writes the mark off, on and off again. If any write fails, the folder cannot hold extended
    // attributes and the test is skipped. The sequence ends with the mark off, so the box and the
    // file agree before ticking.
    if (!WriteFileMark(path, false) || !WriteFileMark(path, true) || !WriteFileMark(path, false))
        GTEST_SKIP() << "the temporary folder takes no user extended attributes";
    // Ticking the box writes the mark to the file, and a refill reads it back as a ticked box.
    item->setCheckState(0, Qt::Checked);
    EXPECT_EQ(ReadFileMark(path), true);
    page.Fill();
    EXPECT_EQ(page.List()->topLevelItem(0)->checkState(0), Qt::Checked);

    // With the file gone the mark cannot be written, so the page restores the tick.
    QFile::remove(path);
    page.List()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(page.List()->topLevelItem(0)->checkState(0), Qt::Checked);
}

TEST_F(TelegramListPageTest, WithoutMarksNoCheckBoxes)
{
    // Rewritten before the form is built, so the form reads MarkFilesInList=0.
    ASSERT_TRUE(m_dir.write("vorlink.ini", "[PATH]\r\ninp=inp\\\r\nMarkFilesInList=0\r\n"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312141.001", "a"));
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    form.receivedPage()->SetDate(kDay);
    ASSERT_EQ(form.receivedPage()->List()->topLevelItemCount(), 1);
    // Without marks the rows are not user-checkable at all, which is more than being merely
    // unticked.
    EXPECT_FALSE(form.receivedPage()->List()->topLevelItem(0)->flags() & Qt::ItemIsUserCheckable);
}

TEST_F(TelegramListPageTest, PrintAsksFirstAndPrintsWithHeader)
{
    ASSERT_TRUE(m_dir.write("out/0312/0312142.brk", "line one\r\nline 4"));
    QList<std::pair<QStringList, bool>> jobs;
    EngineServices services(m_ui);
    services.printer = std::make_unique<RecordingPrinter>(jobs);
    TProtocol journal;
    TForm_Vumo form(values(), journal, std::move(services));
    TelegramListPage& page = *form.sentPage();
    page.SetDate(kDay);
    // The sent page lists the .brk file with 142 in column 0.
    ASSERT_EQ(rows(page.List()), QStringList{"142 0312142.brk"});
    page.List()->setCurrentItem(page.List()->topLevelItem(0));
    auto* print = page.findChild<QPushButton*>(QStringLiteral("Button_Out_Print"));
    // Scripted answers in order: the first question is cancelled and the second accepted, so only
    // the second click prints.
    m_ui.buttons = {platform::MsgCancel, platform::MsgOk};
    print->click();
    EXPECT_TRUE(jobs.isEmpty());
    print->click();
    ASSERT_EQ(jobs.size(), 1);
    // The file's CRLF lines become separate print lines and the job asks for a header. The
    // confirmation carries the first line and is logged once per click, hence two entries.
    EXPECT_EQ(jobs[0].first, (QStringList{"line one", "line 4"}));
    EXPECT_TRUE(jobs[0].second);
    EXPECT_EQ(m_ui.lines.filter(QStringLiteral("question\tРаспечатка текста телеграммы\tline one")).size(), 2);
}

TEST_F(TelegramListPageTest, EngineRefreshesOnlyAListShowingTheWorkingDay)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    TelegramLists lists;
    lists.Attach(form.sentPage(), form.receivedPage());
    // The engine's working day is 0312 while the sent page shows the day before. RefreshLists
    // therefore leaves the page empty even though out/0312 now holds a file.
    form.engine().status().workingDay = QStringLiteral("0312");
    form.sentPage()->SetDate(kDay.addDays(-1));
    ASSERT_TRUE(m_dir.write("out/0312/0312142.brk", "x"));
    lists.RefreshLists();
    EXPECT_EQ(form.sentPage()->List()->topLevelItemCount(), 0);
    // SetDate fills the page with 0312142.brk. RefreshSentList then adds 0312143.brk because the
    // page now shows the working day, giving two rows.
    form.sentPage()->SetDate(kDay);
    ASSERT_TRUE(m_dir.write("out/0312/0312143.brk", "x"));
    lists.RefreshSentList();
    EXPECT_EQ(form.sentPage()->List()->topLevelItemCount(), 2);
}

// What the line files reaches the received list by name, once per batch: the
// rows of those files alone are added (or take their new time), the folder is
// not read again, and files of another day or that no list shows are passed over.
TEST_F(TelegramListPageTest, FiledTelegramsReachTheReceivedListByName)
{
    ASSERT_TRUE(m_dir.write("inp/0312/0312141.001", "a"));
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    TelegramLists lists;
    lists.Attach(form.sentPage(), form.receivedPage());
    TelegramListPage& page = *form.receivedPage();
    page.SetDate(kDay);
    page.List()->setCurrentItem(page.List()->topLevelItem(0));
    ASSERT_EQ(page.Memo()->toPlainText(), QStringLiteral("a"));

    ASSERT_TRUE(m_dir.write("inp/0312/0312142.002", "b"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312143.003", "not named: not read"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312142.002.tlg", "raw"));
    ASSERT_TRUE(m_dir.write("inp/0311/0311144.004", "another day"));
    ASSERT_TRUE(m_dir.write("inp/0312/0312141.001", "a appended"));
    const auto filed = [&](const char* name) { return m_dir.filePath(QString::fromLatin1(name)); };
    // Of the five names, 0312142.002 becomes a new row and its .tlg companion gets none. The 0311
    // file belongs to another day, 0312141.001 is refreshed in place, and 0312145.005 does not
    // exist. 0312143.003 is on disk but unnamed, so it stays out.
    lists.ReceivedFilesAdded({filed("inp/0312/0312142.002"), filed("inp/0312/0312142.002.tlg"), filed("inp/0311/0311144.004"),
                              filed("inp/0312/0312141.001"), filed("inp/0312/0312145.005")});
    EXPECT_EQ(rows(page.List()), (QStringList{"001 0312141.001", "002 0312142.002"}));
    // A newly added row starts unticked, and the current row keeps 0312141.001, whose memo is
    // reread with the appended text.
    EXPECT_EQ(page.List()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(page.List()->currentItem()->text(2), QStringLiteral("0312141.001"));
    EXPECT_EQ(page.Memo()->toPlainText(), QStringLiteral("a appended"));
}

TEST_F(TelegramListPageTest, JournalPickerShowsAnotherDayAndTodayAgain)
{
    TProtocol journal;
    TForm_Vumo form(values(), journal, EngineServices(m_ui));
    // The journal file is named for the day. Picking the day before shows another day, and picking
    // that day again shows the current one.
    journal.SetFile(QStringLiteral("0312.prt"));
    auto* picker = form.findChild<QDateEdit*>(QStringLiteral("DateTimePicker_Prt"));
    picker->setDate(kDay.addDays(-1));
    EXPECT_FALSE(journal.ShowsCurrentDay());
    picker->setDate(kDay);
    EXPECT_TRUE(journal.ShowsCurrentDay());
}

} // namespace
