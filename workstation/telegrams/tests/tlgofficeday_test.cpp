// Outgoing telegrams with the server's clock apart from the office's: the day that
// names a telegram's file and the day its number is counted in are the office's, so
// two telegrams of different office days never share a file name, and every kind of
// outgoing telegram counts its number in the same day.
#include "workstation/telegrams/crsquery/tlgcrsquery.h"
#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/record/tlgrecord.h"

#include "platform/codepage.h"
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include <QDir>
#include <QFile>

namespace workstation::test {
namespace {

class TlgOfficeDayTest : public TlgExchangeTest {
protected:
    void TearDown() override
    {
        if (s_db)
            s_db->exec("UPDATE config SET time_offset = 7", "winzelk");
    }

    void setOffset(int hours)
    {
        ASSERT_TRUE(s_db->exec(QStringLiteral("UPDATE config SET time_offset = %1").arg(hours).toUtf8(), "winzelk"));
    }

    // The server's NOW() of the telegram connection's session.
    void setServerNow(const char* stored)
    {
        m_tlg.execute(QStringLiteral("SET timestamp = unix_timestamp('%1')").arg(QLatin1String(stored)));
        ASSERT_EQ(QString::fromLatin1(stored), value(QStringLiteral("select now()")));
    }
};

// The file of an outgoing telegram is named by the office's day of its stored time.
TEST_F(TlgOfficeDayTest, OutgoingFilesAreNamedByTheOfficesDay)
{
    struct Case {
        int offset;
        const char* stored; // the server's NOW() when the telegram was stored
        const char* name;
    };
    const Case cases[] = {
        {7, "2026-12-12 23:50:00", "1213U005"},  // 06:50 of the 13th in the office
        {7, "2026-12-12 16:59:59", "1212U005"},  // 23:59:59 of the 12th
        {7, "2026-12-12 17:00:00", "1213U005"},  // 00:00:00 of the 13th
        {0, "2026-12-12 23:50:00", "1212U005"},  // the server in the office's zone
        {-5, "2026-12-13 04:59:59", "1212U005"}, // 23:59:59 of the 12th, an American office
        {-5, "2026-12-13 05:00:00", "1213U005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("offset %1, stored %2").arg(c.offset).arg(QLatin1String(c.stored)).toStdString());
        setOffset(c.offset);
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        QDir(out(QString())).removeRecursively();
        const int id = addRow(QStringLiteral("os=1,tws=1,direct=0,status=-1,DATETIME='%1',OUT_NUMBER=5,trans_type=1,text='ТЕКСТ'")
                                  .arg(QLatin1String(c.stored)));
        m_exchange->WriteTlgFile(id);
        EXPECT_EQ(QStringList{QString::fromLatin1(c.name)}, QDir(out(QString())).entryList(QDir::Files | QDir::Hidden));
    }
}

// Telegram 1 of the 12th (08:00 in the office) still waits for the link program when
// telegram 1 of the 13th (03:00 in the office) is written: both files stay.
TEST_F(TlgOfficeDayTest, TheFirstTelegramsOfTwoOfficeDaysKeepTheirFiles)
{
    setOffset(7);
    const int first = addRow(
        QStringLiteral("os=1,tws=1,direct=0,status=-1,DATETIME='2026-12-12 01:00:00',OUT_NUMBER=1,trans_type=1,text='ПЕРВАЯ'"));
    const int second = addRow(
        QStringLiteral("os=1,tws=1,direct=0,status=-1,DATETIME='2026-12-12 20:00:00',OUT_NUMBER=1,trans_type=1,text='ВТОРАЯ'"));
    m_exchange->WriteTlgFile(first);
    m_exchange->WriteTlgFile(second);
    QByteArrayList contents;
    for (const QString& name : QDir(out(QString())).entryList(QDir::Files))
        contents << testsupport::readFile(out(name));
    std::sort(contents.begin(), contents.end());
    QByteArrayList expected{platform::fromUnicode(QStringLiteral("ВТОРАЯ"), platform::CodePage::Cp1251),
                            platform::fromUnicode(QStringLiteral("ПЕРВАЯ"), platform::CodePage::Cp1251)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, contents);
}

// The link program answers under the name of a telegram's file, named by the office's
// day it was written on: the answer finds its row after the office's offset changed
// (a row written 00:30 of the 13th at +7 reads 12:30 of the 12th at -5), and the
// list's cancel finds its file; number 5 of the day before, still unanswered, waits.
TEST_F(TlgOfficeDayTest, AnAnswerFindsItsTelegramAfterTheOffsetChanged)
{
    configure(true);
    struct Case {
        int offsetThen;
        int offsetNow;
        const char* stored;
        const char* file;
    };
    const Case cases[] = {
        {7, -5, "2026-12-12 17:30:00", "1213U005"}, {-5, 7, "2026-12-13 04:30:00", "1212U005"},
        {7, 12, "2026-12-12 16:59:00", "1212U005"}, {-12, 12, "2026-12-13 11:00:00", "1212U005"},
        {0, 0, "2026-12-12 23:59:00", "1212U005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 -> %2, %3").arg(c.offsetThen).arg(c.offsetNow).arg(QLatin1String(c.stored)).toStdString());
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        QDir(out(QString())).removeRecursively();
        setOffset(c.offsetThen);
        const int before = addRow(QStringLiteral("os=1,tws=1,direct=0,status=-1,DATETIME='%1' - interval 1 day,OUT_NUMBER=5,"
                                                 "trans_type=1,text='ВЧЕРА'")
                                      .arg(QLatin1String(c.stored)));
        const int id = addRow(QStringLiteral("os=1,tws=1,direct=0,status=-1,DATETIME='%1',OUT_NUMBER=5,trans_type=1,text='ТЕКСТ'")
                                  .arg(QLatin1String(c.stored)));
        m_exchange->WriteTlgFile(before);
        m_exchange->WriteTlgFile(id);
        const QString file = QString::fromLatin1(c.file);
        ASSERT_TRUE(QFile::exists(out(file)));
        EXPECT_EQ(QStringLiteral("1"), value(QStringLiteral("select count(*) from tlg where file_day = '%1'").arg(file.left(4))));
        setOffset(c.offsetNow);
        // The day the list's cancel names the file by.
        EXPECT_EQ(file.left(4),
                  value(QStringLiteral("select file_date_send from (select ") + TlgListComputedColumnsSql()
                        + QStringLiteral(" from tlg where id=%1) as shown").arg(id)));
        ASSERT_TRUE(testsupport::writeFile(out(file.left(4) + u'/' + file + QStringLiteral(".017")), "X"));
        m_exchange->ScanOutTlgFiles();
        EXPECT_EQ(QStringLiteral("17"), value(QStringLiteral("select DAY_NUMBER from tlg where id=%1").arg(id)));
        EXPECT_EQ(QStringLiteral("NULL"), value(QStringLiteral("select DAY_NUMBER from tlg where id=%1").arg(before)));
    }
}

// A switching-centre query takes the next number of the office's day, as a telegram
// typed in the entry form does (the headline's count).
TEST_F(TlgOfficeDayTest, AQueryIsNumberedInTheOfficesDayAsEveryOutgoingTelegram)
{
    struct Case {
        int offset;
        const char* now;     // the server's NOW() when the query is stored
        const char* earlier; // a telegram stored before, numbered 1
        int expectedNumber;
    };
    const Case cases[] = {
        // 03:00 of the 13th in the office; the earlier one is 08:00 of the 12th.
        {7, "2026-12-12 20:00:00", "2026-12-12 01:00:00", 1},
        // 10:00 of the 13th; the earlier one is 02:00 of the 13th.
        {7, "2026-12-13 03:00:00", "2026-12-12 19:00:00", 2},
        // An American office at 21:00 of the 12th; the earlier one is 10:00 of the 12th.
        {-5, "2026-12-13 02:00:00", "2026-12-12 15:00:00", 2},
        {0, "2026-12-12 20:00:00", "2026-12-12 01:00:00", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("offset %1, now %2").arg(c.offset).arg(QLatin1String(c.now)).toStdString());
        setOffset(c.offset);
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        QDir(out(QString())).removeRecursively();
        addRow(QStringLiteral("os=1,tws=1,direct=0,status=0,DATETIME='%1',OUT_NUMBER=1").arg(QLatin1String(c.earlier)));
        setServerNow(c.now);
        // The entry form's count for the same moment.
        EXPECT_EQ(QString::number(c.expectedNumber - 1), value(NextOutNumberSql(QStringLiteral("winzelk"), 1, 1)));
        TlgCRSQuery q(CRSQueryServices{
            m_tlg, m_journal, m_ui, *m_exchange, 1, 1, [] {
                return TlgOperator{7, QStringLiteral("20261213080000"), QStringLiteral("Иванова"), QStringLiteral("20261213")};
            }});
        const int id
            = q.Execute(634000, QStringLiteral("КОП ИСХ"), QStringLiteral("1/1"), QStringLiteral("1"), QDate(2026, 12, 12));
        ASSERT_GT(id, 0);
        EXPECT_EQ(QString::number(c.expectedNumber), value(QStringLiteral("select OUT_NUMBER from tlg where id=%1").arg(id)));
        m_tlg.execute(QStringLiteral("SET timestamp = default"));
    }
}

} // namespace
} // namespace workstation::test

namespace workstation::test {
namespace {

// The headline's day and the number it carries belong to one day: a computer
// clock a little slow at the office's midnight, or a computer whose zone was
// changed, never heads a telegram with another day's number.
TEST_F(TlgOfficeDayTest, TheHeadlinesDayIsTheDayItsNumberWasCountedIn)
{
    struct Case {
        const char* name;
        QDateTime computer; // the computer's local clock
        const char* server; // the server's NOW(), UTC: the office is 7 hours ahead
    };
    const Case cases[] = {
        {"computer 40 s slow", QDateTime(QDate(2026, 12, 12), QTime(23, 59, 50)), "2026-12-12 17:00:30"},
        {"computer set to Moscow", QDateTime(QDate(2026, 12, 12), QTime(20, 30)), "2026-12-12 17:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setOffset(7);
        ASSERT_TRUE(s_db->exec("DELETE FROM tlg", "tlgdb"));
        // Three telegrams of the office's 12th, from 09:00 on.
        for (int n = 1; n <= 3; ++n)
            addRow(QStringLiteral("os=1,tws=1,direct=0,DATETIME='2026-12-12 0%1:00:00',OUT_NUMBER=%2").arg(n + 1).arg(n));
        setServerNow(c.server);
        DbQuery q(&m_tlg);
        TlgHeadline headline(q);
        HeadlineContext h;
        h.editable = true;
        h.depart = 1;
        h.number = 1;
        h.words = "3";
        h.headlineStencil = "%cash_number %words %day/%month %hours%minutes";
        h.mainDatabase = "winzelk";
        h.now = c.computer;
        ASSERT_TRUE(headline.RefreshHeadline(true, true, h));
        const int expected = headline.OfficeDate() == QDate(2026, 12, 12) ? 4 : 1;
        EXPECT_EQ(expected, headline.OutNumber()) << headline.FieldText().toStdString();
        m_tlg.execute(QStringLiteral("SET timestamp = default"));
    }
}

} // namespace
} // namespace workstation::test
