/*
 * Checks the CRS query builder: pure helpers that pad the channel sector and telegram number
 * fields and assemble the query text, then TlgCRSQuery::Execute against the demo database. Execute
 * is expected to store a tlg row numbered after the day's last outgoing number. It also writes a
 * Cp1251 file named by the stored day and that number. A refused insert must leave no file behind.
 */
#include "workstation/telegrams/crsquery/tlgcrsquery.h"

#include "platform/codepage.h"
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include <QFile>

namespace workstation::test {
namespace {

TEST(CRSQueryFields, ChannelSectorAndNumberAreNormalized)
{
    // One input, whether a value is forced, and the expected normal form.
    struct Case {
        const char* text;
        bool forced;
        const char* expected;
    };
    // "12345/7" pads to six index digits and two sector digits, giving "012345/07". "101000/102"
    // keeps the sector's last two digits, negatives become zeros, and empty or unreadable text
    // stays empty unless forced, which gives all zeros.
    const Case sectors[] = {
        {"12345/7", false, "012345/07"},
        // The seventh digit stops the index, so no sector is read.
        {"123456789/1", false, "123456/00"},
        {"101000/102", false, "101000/02"},
        {"-5/-3", false, "000000/00"},
        {"636000", false, "636000/00"},
        {"", false, ""},
        {"абв", false, ""},
        {"", true, "000000/00"},
        {"абв", true, "000000/00"},
    };
    for (const Case& c : sectors)
        EXPECT_EQ(QString::fromUtf8(c.expected), NormalizeIndexSector(QString::fromUtf8(c.text), c.forced)) << c.text;
    // Numbers keep their last four digits ("12345" gives "2345") and pad short ones ("15" gives
    // "0015"). They follow the same empty and forced rules as sectors.
    const Case numbers[] = {
        {"12345", false, "2345"}, {"15", false, "0015"}, {"-4", false, "0000"}, {"", false, ""},
        {"1a", false, ""},        {"", true, "0000"},    {"1a", true, "0000"},
    };
    for (const Case& c : numbers)
        EXPECT_EQ(QString::fromUtf8(c.expected), NormalizeTlgNumber(QString::fromUtf8(c.text), c.forced)) << c.text;
}

TEST(CRSQueryFields, TextCarriesHeadQueryLineAndEnd)
{
    const CRSQueryText q = BuildCRSQueryText(123456, QStringLiteral("КОП ИСХ"), QStringLiteral("101000/02"),
                                             QStringLiteral("0015"), QDate(2026, 3, 5));
    // "<>" separates the head, the query line and the end.
    EXPECT_EQ(QStringLiteral("С123456<>КОП ИСХ 101000/02 0015 05.03<>НННН  <>"), q.text);
    // Positions are 1-based, as SQL substring reads them. "С123456<>" is 9 characters, so the
    // query line starts at 10, and "КОП ИСХ 101000/02 0015 05.03" is 28 characters long.
    EXPECT_EQ(10, q.textPos);
    EXPECT_EQ(28, q.textLen);
}

class TlgCRSQueryTest : public TlgExchangeTest {
protected:
    void TearDown() override
    {
        // Drops the trigger that AFailedInsertWritesNoFile creates, so no refusing trigger
        // outlives the test.
        if (s_db)
            s_db->exec("DROP TRIGGER IF EXISTS tlg_refuse", "tlgdb");
    }

    // A fresh query object with a fixed operator, so the stored operator columns are known.
    TlgCRSQuery query()
    {
        return TlgCRSQuery(CRSQueryServices{m_tlg, m_journal, m_ui, *m_exchange, 1, 1, [] {
                                                return TlgOperator{7, QStringLiteral("20261213080000"),
                                                                   QStringLiteral("О'Брайен; \\"), QStringLiteral("20261213")};
                                            }});
    }
};

TEST_F(TlgCRSQueryTest, StoresTheRowAndQueuesAnUrgentFile)
{
    // A row of the day numbered by hand keeps the next request above it.
    addRow(QStringLiteral("DATETIME = now(), direct = 0, os = 1, tws = 1, OUT_NUMBER = 4"));
    TlgCRSQuery q = query();
    const QDate date(2026, 3, 5);
    // The sector "101000/2" and the number "15" come back normalized in the stored text.
    const int first = q.Execute(634000, QStringLiteral("КОП ИСХ"), QStringLiteral("101000/2"), QStringLiteral("15"), date);
    ASSERT_GT(first, 0);
    const QString row = QStringLiteral(" from tlg where id=%1").arg(first);
    EXPECT_EQ(QStringLiteral("С634000<>КОП ИСХ 101000/02 0015 05.03<>НННН  <>"), value(QStringLiteral("select text") + row));
    // TEXT_POS 10 and TEXT_LEN 28 match the text test. OUT_NUMBER 5 follows the hand-numbered 4,
    // and the operator fields come from query().
    EXPECT_EQ(QStringLiteral("10 28 5 2 0 0 0 7 О'Брайен; \\ 2026-12-13 08:00:00"),
              value(QStringLiteral("select concat_ws(' ', TEXT_POS, TEXT_LEN, OUT_NUMBER, trans_type, status, CATEGORY, "
                                   "T_VTLG, OPER_ID, OPERNAME, OPER_DT)")
                    + row));
    // The office's day that named the file, kept with the row (the server's own day
    // differs from it for hours of every day where the office stands apart from it).
    const QString monthDay = value(QStringLiteral("select file_day") + row);
    ASSERT_EQ(4, monthDay.size()) << monthDay.toStdString();
    // The file name is the stored four-character day, then Q and the three-digit outgoing number.
    QFile file(out(monthDay + QStringLiteral("Q005")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // In the file the "<>" separators become CRLF, and the text is encoded in Cp1251.
    EXPECT_EQ(platform::fromUnicode(QStringLiteral("С634000\r\nКОП ИСХ 101000/02 0015 05.03\r\nНННН  \r\n"),
                                    platform::CodePage::Cp1251),
              file.readAll());

    // An empty sector and number are forced to zeros. The outgoing number rises to 6, which names
    // the file Q006.
    const int second = q.Execute(634000, QStringLiteral("ЖРН ВХ"), QString(), QString(), date);
    ASSERT_GT(second, first);
    EXPECT_EQ(QStringLiteral("6 ЖРН ВХ 000000/00 0000 05.03"),
              value(QStringLiteral("select concat_ws(' ', OUT_NUMBER, substring(text, TEXT_POS, TEXT_LEN)) from tlg where "
                                   "id=%1")
                        .arg(second)));
    EXPECT_TRUE(QFile::exists(out(monthDay + QStringLiteral("Q006"))));
}

TEST_F(TlgCRSQueryTest, AFailedInsertWritesNoFile)
{
    // The trigger makes every insert into tlg fail with SQLSTATE 45000.
    ASSERT_TRUE(s_db->exec("CREATE TRIGGER tlg_refuse BEFORE INSERT ON tlg FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'",
                           "tlgdb"));
    TlgCRSQuery q = query();
    // On failure Execute returns 0, journals the error under code 4 and shows the same message.
    EXPECT_EQ(0, q.Execute(634000, QStringLiteral("КОП ВХ"), QStringLiteral("1/1"), QStringLiteral("1"), QDate(2026, 3, 5)));
    EXPECT_EQ(QStringList{QStringLiteral("4 Ошибка записи в БД телеграмм")}, m_journal.lines);
    EXPECT_TRUE(m_ui.lines.join('\n').contains(QStringLiteral("Ошибка записи в БД телеграмм")));
    // Passes when the output directory is missing or holds no files.
    EXPECT_FALSE(QDir(m_dir.filePath(QStringLiteral("output"))).exists()
                 && !QDir(m_dir.filePath(QStringLiteral("output"))).isEmpty(QDir::Files));
}

} // namespace
} // namespace workstation::test
