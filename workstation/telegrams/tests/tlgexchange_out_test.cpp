/*
 * These tests cover the outgoing side of the exchange. Each test inserts tlg rows through addRow
 * and writes files under out(). ScanOutTlgFiles then reads each file name and sets the status, and
 * sometimes the DAY_NUMBER, of the row whose OUT_NUMBER the name carries, and gives some files an
 * ARC name. WriteTlgFile turns a row into a file in the output folder and queues the row. The
 * fixture's clock and configure decide which day folders a scan reads, and a fresh TlgFileExchange
 * stands for a new run of the program.
 */
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "platform/codepage.h"
#include "platform/files.h"

#include <QDir>

#include <unistd.h>

using namespace workstation;
using workstation::test::TlgExchangeTest;

namespace {

// A quoted SQL literal, ready to splice into addRow, that dates a row on the fixture's current
// day.
const QString kToday = QStringLiteral("'2026-12-13 10:00:00'");

TEST_F(TlgExchangeTest, OutgoingNamesSetTheirRowsStatus)
{
    // One file in the output folder, the row it names through the digits after U or Q, and what
    // the scan must leave behind.
    struct Case {
        const char* file; // below output/
        int outNumber;
        QString status;    // afterwards
        QString dayNumber; // afterwards
        const char* fileAfter;
    };
    // Per these cases, a three-digit extension is a day number that sets status 1, fills
    // DAY_NUMBER and archives the file. "b" plus a number gives 3 plus that number: b05 gives 8
    // and b017 gives 20. Names that do not fit the pattern leave status 0.
    const Case cases[] = {
        {"1213/1213U001.017", 1, "1", "17", "1213/ARC1213U001.017"},
        {"1213/1213U002.b05", 2, "8", "NULL", "1213/1213U002.b05"},
        {"1213/1213U003.b017", 3, "20", "NULL", "1213/1213U003.b017"},
        {"1213U004.brk", 4, "13", "NULL", "1213U004.brk"},
        {"1213U005.brd", 5, "13", "NULL", "1213U005.brd"},
        {"1213/1213U006.SND", 6, "2", "NULL", "1213/1213U006.SND"},
        {"1213/1213u007.eos", 7, "3", "NULL", "1213/1213u007.eos"},
        {"1213/1213U008.SSS", 8, "0", "NULL", "1213/1213U008.SSS"},
        {"1213/1213U0x9.017", 9, "0", "NULL", "1213/1213U0x9.017"},
        {"1213/1213U+10.018", 10, "0", "NULL", "1213/1213U+10.018"},
        {"1213/1213U011.-19", 11, "0", "NULL", "1213/1213U011.-19"},
        {"1213U012", 12, "0", "NULL", "1213U012"},
        {"1213/arc1213U013.020", 13, "0", "NULL", "1213/arc1213U013.020"},
        {"1213/1213Q014.021", 14, "1", "21", "1213/ARC1213Q014.021"},
    };
    for (const Case& c : cases) {
        // Each case has its own OUT_NUMBER, so only one row can match each file.
        addRow(QStringLiteral("os=1,tws=1,direct=0,status=0,DATETIME=%1,OUT_NUMBER=%2").arg(kToday).arg(c.outNumber));
        ASSERT_TRUE(testsupport::writeFile(out(QString::fromLatin1(c.file)), "X"));
    }
    // One archived file per folder and call.
    for (int i = 0; i < 3; ++i)
        m_exchange->ScanOutTlgFiles();
    // Files that only mark a status keep their names; only the day-number cases get an ARC name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.status, value(QStringLiteral("select status from tlg where OUT_NUMBER=%1").arg(c.outNumber)));
        EXPECT_EQ(c.dayNumber, value(QStringLiteral("select DAY_NUMBER from tlg where OUT_NUMBER=%1").arg(c.outNumber)));
        EXPECT_TRUE(QFile::exists(out(QString::fromLatin1(c.fileAfter))));
    }
    // In name order: Q before U.
    EXPECT_EQ(QStringList({"ИСХ ТЛГ сут.N=014 исх.N=021", "ИСХ ТЛГ сут.N=001 исх.N=017"}), m_host.status);
    // A file that brings a day number also stamps the row's send time.
    EXPECT_NE("NULL", value(QStringLiteral("select datetime_send from tlg where OUT_NUMBER=1")));
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

// Only the row of this workstation (tws=1), outgoing (direct=0) and dated today takes the mark.
// Its older twin, another tws and an incoming row with the same number keep 0.
TEST_F(TlgExchangeTest, OnlyTheNewestOwnOutgoingRowChangesAndNonFinalMarksCountOncePerRun)
{
    const int lastYear = addRow("os=1,tws=1,direct=0,status=0,DATETIME='2025-12-13 09:00:00',OUT_NUMBER=5");
    const int own = addRow("os=1,tws=1,direct=0,status=0,DATETIME=" + kToday + ",OUT_NUMBER=5");
    const int otherPlace = addRow("os=1,tws=2,direct=0,status=0,DATETIME=" + kToday + ",OUT_NUMBER=5");
    const int incoming = addRow("os=1,tws=1,direct=1,status=0,DATETIME=" + kToday + ",OUT_NUMBER=5");
    ASSERT_TRUE(testsupport::writeFile(out("1213/1213U005.b02"), "X"));
    m_exchange->ScanOutTlgFiles();
    // b02 gives status 3 + 2 = 5 for the own row only.
    const auto status = [this](int id) { return value(QStringLiteral("select status from tlg where id=%1").arg(id)); };
    EXPECT_EQ(QStringList({"0", "5", "0", "0"}),
              QStringList({status(lastYear), status(own), status(otherPlace), status(incoming)}));

    // Seen in this run: not applied again; a new run applies it once more.
    ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE tlg SET status=0 WHERE id=%1").arg(own).toUtf8(), "tlgdb"));
    // The same file seen again by the same instance is not applied, so the reset status stays 0.
    m_exchange->ScanOutTlgFiles();
    EXPECT_EQ("0", status(own));
    // A new instance has not seen the file yet, so it applies the mark once more. The config is
    // copied so that it reads the same folders.
    TlgFileExchange restarted(m_main, m_tlg, m_journal, m_host, m_clock, m_ui);
    restarted.SetConfig(m_exchange->Config());
    restarted.ScanOutTlgFiles();
    EXPECT_EQ("5", status(own));

    // A row with its day number is never changed again, and its file is still archived.
    ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE tlg SET status=1, DAY_NUMBER=3 WHERE id=%1").arg(own).toUtf8(), "tlgdb"));
    // A row that already has a day number keeps 3, even though this name brings 44.
    ASSERT_TRUE(testsupport::writeFile(out("1213/1213U005.044"), "X"));
    restarted.ScanOutTlgFiles();
    EXPECT_EQ("3", value(QStringLiteral("select DAY_NUMBER from tlg where id=%1").arg(own)));
    EXPECT_TRUE(QFile::exists(out("1213/ARC1213U005.044")));

    // An archive name that is taken stays as it was; the sent file is left beside it.
    ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE tlg SET status=0, DAY_NUMBER=NULL WHERE id=%1").arg(own).toUtf8(), "tlgdb"));
    // The taken archive name must keep its old bytes, and the new file must not be moved over it.
    ASSERT_TRUE(testsupport::writeFile(out("1213/ARC1213U005.045"), "archived before"));
    ASSERT_TRUE(testsupport::writeFile(out("1213/1213U005.045"), "X"));
    TlgFileExchange third(m_main, m_tlg, m_journal, m_host, m_clock, m_ui);
    third.SetConfig(m_exchange->Config());
    third.ScanOutTlgFiles();
    EXPECT_EQ(testsupport::readFile(out("1213/ARC1213U005.045")), QByteArray("archived before"));
    EXPECT_TRUE(QFile::exists(out("1213/1213U005.045")));
}

TEST_F(TlgExchangeTest, WhichFoldersTheOutgoingScanReads)
{
    // Stored 13:00 is 20:00 of the 12th in the office, 7 hours ahead: files of the 12th.
    addRow("os=1,tws=1,direct=0,status=0,DATETIME='2026-12-12 13:00:00',OUT_NUMBER=1");
    addRow("os=1,tws=1,direct=0,status=0,DATETIME='2026-12-12 13:00:00',OUT_NUMBER=2");
    addRow("os=1,tws=1,direct=0,status=0,DATETIME='2026-12-12 13:00:00',OUT_NUMBER=3");
    ASSERT_TRUE(testsupport::writeFile(out("1212/1212U001.b01"), "X"));
    ASSERT_TRUE(testsupport::writeFile(out("1211/1212U002.b02"), "X"));
    ASSERT_TRUE(testsupport::writeFile(out("1212U003.b03"), "X"));
    const auto statuses = [this] { return value("select group_concat(status order by OUT_NUMBER) from tlg"); };

    // The day folder of today's office date only, and the root's files.
    m_clock.set(QDateTime(QDate(2026, 12, 13), QTime(3, 0)));
    // With offset 0, the clock at 03:00 of the 13th selects folder 1213, so only the root file
    // 1212U003.b03 is applied, giving 3 + 3 = 6.
    configure(false, 0);
    m_exchange->ScanOutTlgFiles();
    EXPECT_EQ("0,0,6", statuses());
    // Seven hours behind: 20:00 of the 12th, yesterday's folder by the PC.
    configure(false, 7);
    // With offset 7, folder 1212 is read, and b01 gives row 1 status 4.
    m_exchange->ScanOutTlgFiles();
    EXPECT_EQ("4,0,6", statuses());
    // With the first argument true, the file in folder 1211 is taken too, and b02 gives row 2
    // status 5.
    configure(true, 0);
    m_exchange->ScanOutTlgFiles();
    EXPECT_EQ("4,5,6", statuses());
}

TEST_F(TlgExchangeTest, WriteTlgFileNamesTheFileByTheRowsOfficeDayAndQueuesItAfterwards)
{
    // Stored 23:50 of the 12th is 06:50 of the 13th in the office, 7 hours ahead.
    m_clock.set(QDateTime(QDate(2026, 12, 13), QTime(0, 10)));
    const QString text = QStringLiteral("ТВЕРЬ 5<>СРОЧНАЯ ЛЮКС<>ТЕКСТ");
    struct Case {
        const char* marks; // the marks section's text, empty: no section
        int transType;
        const char* name;
    };
    // When a marks section is given, its text picks the letter: Q with СРОЧНАЯ in it, U without,
    // whatever trans_type says. With no section, trans_type 2 gives Q and 1 gives U.
    const Case cases[] = {
        {"СРОЧНАЯ ЛЮКС", 1, "1213Q005"},
        {"ЛЮКС", 2, "1213U005"},
        {"", 2, "1213Q005"},
        {"", 1, "1213U005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        QDir(out(QString())).removeRecursively();
        const QString marks = QString::fromUtf8(c.marks);
        // SO_POS counts from 1. "ТВЕРЬ 5<>" is nine characters, so "СРОЧНАЯ ЛЮКС" starts at index
        // 9 and SO_POS is 10. With no section, SO_POS is 0.
        const int soPos = marks.isEmpty() ? 0 : text.indexOf(marks) + 1;
        const int id = addRow(QStringLiteral("os=1,tws=1,status=-1,DATETIME='2026-12-12 23:50:00',OUT_NUMBER=5,SO_POS=%1,"
                                             "SO_LEN=%2,trans_type=%3,text='%4'")
                                  .arg(soPos)
                                  .arg(marks.size())
                                  .arg(c.transType)
                                  .arg(text));
        // The row's stored 23:50 of the 12th plus 7 hours falls on the 13th, which gives the 1213
        // prefix.
        m_exchange->WriteTlgFile(id);
        // Each "<>" becomes CRLF, the text is written in cp1251, and no CRLF is added at the end.
        EXPECT_EQ(platform::fromUnicode(QStringLiteral("ТВЕРЬ 5\r\nСРОЧНАЯ ЛЮКС\r\nТЕКСТ"), platform::CodePage::Cp1251),
                  testsupport::readFile(out(QString::fromLatin1(c.name))));
        // Only the named file remains in the folder, with no work file beside it.
        EXPECT_EQ(QStringList{QString::fromLatin1(c.name)}, QDir(out(QString())).entryList(QDir::Files | QDir::Hidden));
        // Status goes from -1 to 0, which queues the row. DATETIME is left as it was.
        EXPECT_EQ("0", value(QStringLiteral("select status from tlg where id=%1").arg(id)));
        EXPECT_EQ("2026-12-12 23:50:00", value(QStringLiteral("select DATETIME from tlg where id=%1").arg(id)));
    }
    EXPECT_TRUE(m_ui.lines.isEmpty()) << m_ui.lines.join('\n').toStdString();
}

TEST_F(TlgExchangeTest, WriteTlgFileFailuresLeaveTheRowUnqueued)
{
    const int id = addRow("os=1,tws=1,status=-1,DATETIME=" + kToday + ",OUT_NUMBER=5,text='ТЕКСТ'");
    // An id one past the inserted row matches no row.
    m_exchange->WriteTlgFile(id + 1);
    // A regular file where the output folder belongs makes the folder impossible to create.
    ASSERT_TRUE(testsupport::writeFile(m_dir.filePath("output"), "a file where the folder should be"));
    m_exchange->WriteTlgFile(id);
    // Both failures leave the row at -1, never queued.
    EXPECT_EQ("-1", value(QStringLiteral("select status from tlg where id=%1").arg(id)));
    const QString missing = QStringLiteral("Ошибка. Не найдена ТЛГ с ID=%1 при сохранении файла ТЛГ").arg(id + 1);
    const QString noFolder = QStringLiteral("Ошибка сохранения файла телеграммы.Не найден и не создан каталог ") + out(QString());
    EXPECT_EQ(QStringList({"4 " + missing, "4 " + noFolder}), m_journal.lines);
    ASSERT_EQ(2, m_ui.lines.size());
    EXPECT_TRUE(m_ui.lines[0].endsWith(missing));
    EXPECT_TRUE(m_ui.lines[1].endsWith(noFolder));
}

} // namespace

namespace {

// A telegram file's write killed before the file had its name leaves its partial
// file, which the first scan of the outgoing folder takes; a user's file of that
// shape stays.
TEST_F(TlgExchangeTest, TheFirstOutgoingScanTakesWhatAKilledWriteLeft)
{
    ASSERT_TRUE(QDir().mkpath(out(QString())));
    // The Xs follow the shape of a work file's name. After the call, the check below reads the
    // created name back from partial.
    QByteArray partial = QFile::encodeName(out(QStringLiteral(".1213U001.XXXXXX")));
    ::close(platform::createHeldFile(partial));
    ASSERT_TRUE(platform::entryExists(QFile::decodeName(partial)));
    // A file with the same dot-name and six-character tail, written by hand, must keep its bytes
    // through the scan.
    ASSERT_TRUE(testsupport::writeFile(out(QStringLiteral(".1213U002.Ab12Cd")), "the user's"));
    m_exchange->ScanOutTlgFiles();
    EXPECT_FALSE(platform::entryExists(QFile::decodeName(partial)));
    EXPECT_EQ(testsupport::readFile(out(QStringLiteral(".1213U002.Ab12Cd"))), QByteArray("the user's"));
}

} // namespace
