/*
 * Checks how old day folders, journals and files are removed. IsDayNameOlder is run over a table
 * of clock times, retention days and names in "mmdd" or "yymmdd" form, with or without ".prt".
 * RetentionTest builds input, output and journal folders on the LineTest fixture, with links that
 * lead outside them. It then runs CleanUpOldFiles under several retention settings and checks
 * which files are left and what the journal records.
 */
#include "link/channel/dayarchives.h"
#include "link/channel/tests/linefixture.h"

#include <QFileInfo>

using linetest::LineTest;

namespace {

TEST(DayNameTest, OlderDayNames)
{
    const QDateTime newYear(QDate(2025, 1, 5), QTime(12, 0));
    const QDateTime april(QDate(2025, 4, 8), QTime(12, 0));
    const struct {
        QDateTime now;
        int days;
        const char* name;
        bool older;
    } cases[] = {
        // "mmdd" across the year's turn: the cut-off is 10 May of last year.
        {newYear, 240, "0510", true},
        {newYear, 240, "0509", true},
        {newYear, 240, "0601", false},
        {newYear, 240, "0102", false},
        {newYear, 240, "0105", false},
        // Within the year: before the cut-off, or after today (last year's).
        {april, 4, "0404", true},
        {april, 4, "0403", true},
        {april, 4, "0405", false},
        {april, 4, "0408", false},
        {april, 4, "0409", true},
        {april, 4, "0403.prt", true},
        {april, 4, "0408.prt", false}, // today's journal
        {april, 4, "0409.prt", true},
        // "yymmdd"
        {april, 4, "250403", true},
        {april, 4, "250403.prt", true},
        {april, 4, "250408.prt", false},
        {april, 4, "250404", false},
        {april, 4, "241231", true},
        {april, 4, "250409", false},
        // No day name.
        {april, 4, "041", false},
        {april, 4, "04a8", false},
        {april, 4, "startup.prt", false},
    };
    // A name dated on the cut-off day counts as older: 4 days before 8 April makes 0404 older and
    // keeps 0405, as 0510 is older 240 days before 5 January; an "mmdd" after today is last
    // year's, but a "yymmdd" after today is not.
    for (const auto& c : cases)
        EXPECT_EQ(vorlink::IsDayNameOlder(QString::fromLatin1(c.name), c.days, c.now), c.older) << c.name << " " << c.days;
}

// Builds day folders 1205, 1209 and 1210 and a folder abc1 without a day name under inp, a 1209
// folder under out, and the journals 1205.prt and 1213.prt beside a file that is no journal under
// prt.
class RetentionTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        for (const char* day : {"inp/1205", "inp/1209", "inp/1210", "inp/abc1", "out/1209"})
            QDir().mkpath(path(QString::fromLatin1(day)));
        for (const char* file : {"inp/1205/1205k001", "inp/1209/1209k001", "inp/1209/1209k001.tlg", "inp/1210/1210k001",
                                 "inp/abc1/file", "out/1209/1209q001.001", "prt/1205.prt", "prt/1213.prt", "prt/notes.txt"})
            writeFile(QString::fromLatin1(file), "x");
        // Links to outside the folders are never followed nor removed.
        QDir().mkpath(path(QStringLiteral("elsewhere/keep")));
        writeFile(QStringLiteral("elsewhere/keep/0101k001"), "keep");
        writeFile(QStringLiteral("elsewhere/1201.prt"), "keep");
        // Each link bears a day-shaped name: inp/1201 leads to a folder, inp/1205/0101k001 to a
        // file and prt/1201.prt to a journal.
        QFile::link(path(QStringLiteral("elsewhere/keep")), path(QStringLiteral("inp/1201")));
        QFile::link(path(QStringLiteral("elsewhere/keep/0101k001")), path(QStringLiteral("inp/1205/0101k001")));
        QFile::link(path(QStringLiteral("elsewhere/1201.prt")), path(QStringLiteral("prt/1201.prt")));
    }
    bool exists(const char* relative) const { return QFileInfo(path(QString::fromLatin1(relative))).exists(); }
};

TEST_F(RetentionTest, RetentionOfThreeDaysOrLessKeepsEverything)
{
    m_config.pathInpDays = 3;
    m_config.pathOutDays = 3;
    m_config.pathPrtDays = 3;
    // The argument is the count of extra days; ExtraDaysWidenTheRetention shows that a larger one
    // keeps more.
    m_line->CleanUpOldFiles(0);
    for (const char* kept : {"inp/1205/1205k001", "inp/1209", "out/1209", "prt/1205.prt"})
        EXPECT_TRUE(exists(kept)) << kept;
}

TEST_F(RetentionTest, FourDaysRemovesOlderDayFoldersAndJournals)
{
    m_config.pathInpDays = 4;
    m_config.pathOutDays = 4;
    m_config.pathPrtDays = 4;
    m_line->CleanUpOldFiles(0);

    // Folder 1209 goes as a whole, but in 1205 only the file goes, because the link inside keeps
    // that folder.
    for (const char* removed : {"inp/1209", "out/1209", "prt/1205.prt", "inp/1205/1205k001"})
        EXPECT_FALSE(exists(removed)) << removed;
    for (const char* kept : {"inp/1210/1210k001", "inp/abc1/file", "prt/1213.prt", "prt/notes.txt", "inp/1201",
                             "elsewhere/keep/0101k001", "elsewhere/1201.prt", "prt/1201.prt"})
        EXPECT_TRUE(exists(kept)) << kept;
    // The folder holding a link stays, with the link in it.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("inp/1205/0101k001"))).isSymLink());

    const QString inp = path(QStringLiteral("inp/"));
    // A folder removed whole is logged with its file count, 2 for 1209, while 1205, which stays,
    // gets no such line; the three files removed under inp are summed in one line.
    EXPECT_TRUE(journalHas(QStringLiteral("УДАЛЕНО:  КАТАЛОГ ") + inp + QStringLiteral("1209, ФАЙЛОВ 2")));
    EXPECT_FALSE(journalHas(QStringLiteral("КАТАЛОГ ") + inp + QStringLiteral("1205")));
    EXPECT_TRUE(journalHas(QStringLiteral("УДАЛЕНО 3 ФАЙЛ(ОВ) СТАРШЕ 4 ДНЕЙ В КАТАЛОГЕ ") + inp));
    EXPECT_TRUE(
        journalHas(QStringLiteral("УДАЛЕНО:  КАТАЛОГ ") + path(QStringLiteral("out/")) + QStringLiteral("1209, ФАЙЛОВ 1")));
    EXPECT_TRUE(journalHas(QStringLiteral("УДАЛЕНО 1 ФАЙЛ(ОВ) СТАРШЕ 4 ДНЕЙ В КАТАЛОГЕ ") + path(QStringLiteral("prt/"))));
    // Every removal succeeded, so no line reports a file left behind.
    EXPECT_FALSE(journalHas(QStringLiteral("НЕ УДАЛЕНО")));
}

// The office clock runs a day ahead of the computer's: the office day's folders
// are today's, not last year's.
TEST_F(RetentionTest, FolderDaysAreOfficeDays)
{
    m_host.correctTimeTZ = -24;
    for (const char* day : {"inp/1214", "out/1214"})
        QDir().mkpath(path(QString::fromLatin1(day)));
    for (const char* file : {"inp/1214/1214u205.001", "out/1214/1214q001.001", "prt/1214.prt"})
        writeFile(QString::fromLatin1(file), "x");
    m_config.pathInpDays = 4;
    m_config.pathOutDays = 4;
    m_config.pathPrtDays = 4;
    m_line->CleanUpOldFiles(0);
    for (const char* kept : {"inp/1214/1214u205.001", "out/1214/1214q001.001", "prt/1214.prt"})
        EXPECT_TRUE(exists(kept)) << kept;
    // Under the shifted clock 1214 is kept, while 1209, more than four days back, still goes.
    EXPECT_FALSE(exists("inp/1209"));
}

TEST_F(RetentionTest, ExtraDaysWidenTheRetention)
{
    m_config.pathInpDays = 4;
    // Four extra days keep the 1209 folder that four days alone would remove, yet the file in 1205
    // is still removed.
    m_line->CleanUpOldFiles(4);
    EXPECT_TRUE(exists("inp/1209"));
    EXPECT_FALSE(exists("inp/1205/1205k001"));
}

} // namespace
