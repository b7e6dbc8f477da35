/*
 * Runs the record SQL, headline numbering and stencil saving against the test database of
 * TlgExchangeTest, adding rows with addRow and reading one value back with value. The tests check
 * what the statements store or compute, so the expected strings are the database's own rendering
 * of each column. The server's now is fixed by setting the session timestamp.
 */
#include "workstation/telegrams/tests/tlgexchangefixture.h"

#include "workstation/telegrams/headline/tlgheadline.h"
#include "workstation/telegrams/record/tlgrecord.h"
#include "workstation/telegrams/services/tlgsql.h"
#include "workstation/telegrams/services/tlgworkplace.h"

using namespace workstation;
using workstation::test::TlgExchangeTest;

namespace {

using TlgRecordTest = TlgExchangeTest;

TEST_F(TlgRecordTest, StatusTextOfEachState)
{
    struct Case {
        const char* row;
        const char* text;
    };
    const Case cases[] = {
        {"refund=1,status=1,direct=0,DAY_NUMBER=5", "Аннулир."},
        {"status=5", "Искаж 02"},
        {"status=12", "Искаж 09"},
        {"status=0", "Очередь"},
        {"status=1,direct=0,DAY_NUMBER=5,DATETIME='2026-12-13 10:00:00',datetime_send='2026-12-13 10:05:00'", "005 10:05"},
        {"status=1,direct=0,DAY_NUMBER=120,DATETIME='2026-12-12 23:50:00',datetime_send='2026-12-13 00:10:00'", "120*00:10"},
        {"status=1,direct=1,DAY_NUMBER=7,DATETIME='2026-12-13 09:15:00'", "007 09:15"},
        {"status=2", "Передача"},
        {"status=3", "Ож.Подтв"},
        {"status=13", "Брак"},
        {"status=99", "Отправлена втор."},
        {"status=-1", "NULL"},
        {"status=20", "NULL"},
    };
    // A refund outranks status 1. Sent outgoing rows show the day number in three digits and the
    // send time, with a star when the send date differs from the creation date (23:50 on the 12th,
    // sent 00:10 on the 13th); incoming rows show their DATETIME. Statuses 5 and 12 show as Искаж
    // 02 and 09, three less, while -1 and 20 read back as NULL.
    for (const Case& c : cases) {
        const int id = addRow(QString::fromUtf8(c.row));
        EXPECT_EQ(QString::fromUtf8(c.text),
                  value(QStringLiteral("select ") + TlgStatusNameSql() + QStringLiteral(" from tlg where id=%1").arg(id)))
            << c.row;
    }
}

// The list shows the server's times plus the office's hours, as the payments list
// does, and names the files by the office's day, as the exchange writes them.
TEST_F(TlgRecordTest, TheListsTimesAndTheFilesDayAreTheOffices)
{
    const int id = addRow(
        QStringLiteral("status=1,direct=0,DAY_NUMBER=120,DATETIME='2026-12-12 23:50:00',datetime_send='2026-12-13 00:10:00'"));
    const QString row = QStringLiteral(" from tlg where id=%1").arg(id);
    // With seven office hours, 00:10 becomes 07:10 and 23:50 becomes 06:50 on the 13th, so both
    // dates match and the star is gone.
    EXPECT_EQ(QStringLiteral("120 07:10"), value(QStringLiteral("select ") + TlgStatusNameSql(QStringLiteral("7")) + row));
    // 06:50 is DATETIME plus seven hours, and the file day 1213 is month then day.
    EXPECT_EQ(QStringLiteral("13.12|06:50|1213"),
              value(QStringLiteral("select concat_ws('|', short_date_send, time_send, file_date_send) from (select ")
                    + TlgListComputedColumnsSql(QStringLiteral("7")) + row + QStringLiteral(") as shown")));
}

TEST_F(TlgRecordTest, TheEntryFormsRowStatementsKeepOutsideTextsOutOfTheSql)
{
    TlgRowValues row;
    row.tws = 1;
    row.os = 2;
    row.outNumber = 14;
    row.categoryId = "3";
    row.dIndex = "63'0\\";
    row.toOs = "12x";
    row.words = 7;
    row.summa = 1234;
    row.operId = 9;
    row.operDt = "20261213080000";
    row.operName = "О'Нил \\";
    row.transType = 2;
    row.fileTextHex = ToSqlHexText(QStringLiteral("ТЕКСТ ' ; \\"));
    row.sections[TlgSection::Text] = {3, 4};
    row.sections[TlgSection::Sign] = {8, 2};
    row.costColumns = ",`SLOV`=750";
    DbQuery q(&m_tlg);
    ASSERT_EQ(0, DbExecSQL(&q, TlgRowStatement(row), 0, 0)) << DbLastError(&q).toStdString();
    const QString id = value("select max(id) from tlg");
    const QString columns = QStringLiteral("select concat_ws('|',tws,os,direct,status,OUT_NUMBER,CATEGORY,D_INDEX,TO_OS,WORDS,"
                                           "SUMMA,OPER_ID,OPER_DT,OPERNAME,trans_type,text,TEXT_POS,TEXT_LEN,SIGN_POS,SIGN_LEN,"
                                           "SLOV,payment_id) from tlg where id=")
        + id;
    // A new row comes back outgoing, with status -1 and payment 0. The quote, backslash and
    // semicolon texts return unchanged, the non-numeric TO_OS 12x is stored as 0, and the fourteen
    // digits of OPER_DT are read as a datetime.
    EXPECT_EQ("1|2|0|-1|14|3|63'0\\|0|7|1234|9|2026-12-13 08:00:00|О'Нил \\|2|ТЕКСТ ' ; \\|3|4|8|2|750|0", value(columns));

    // A row written back is updated: its payment link stays, the edited columns change.
    ASSERT_EQ(0, DbExecSQL(&q, TlgPaymentStatement(id.toInt(), 55), 0, 0)) << DbLastError(&q).toStdString();
    EXPECT_EQ("55", value("select payment_id from tlg where id=" + id));
    row.newRow = false;
    row.editedTlgId = id.toInt();
    row.categoryId = "";
    row.operDt = "no_date";
    row.costColumns.clear();
    ASSERT_EQ(0, DbExecSQL(&q, TlgRowStatement(row), 0, 0)) << DbLastError(&q).toStdString();
    EXPECT_EQ("1", value("select count(*) from tlg"));
    // The table still has one row, so the write-back updated it: payment 55 stays, the empty
    // category becomes 0, and the cleared cost columns leave SLOV at 750.
    EXPECT_EQ("55|0|750", value("select concat_ws('|',payment_id,CATEGORY,SLOV) from tlg where id=" + id));

    // The hand changes of state.
    ASSERT_TRUE(s_db->exec(("UPDATE tlg SET status=1 WHERE id=" + id).toUtf8(), "tlgdb"));
    ASSERT_EQ(0, DbExecSQL(&q, TlgRefundStatement(id.toInt()), 0, 0)) << DbLastError(&q).toStdString();
    EXPECT_EQ("0", value("select refund from tlg where id=" + id)); // not sent yet
    ASSERT_EQ(0, DbExecSQL(&q, TlgCancelQueueStatement(id.toInt()), 0, 0)) << DbLastError(&q).toStdString();
    EXPECT_EQ("-1", value("select status from tlg where id=" + id));
    ASSERT_EQ(0, DbExecSQL(&q, TlgMarkSentStatement(id.toInt()), 0, 0)) << DbLastError(&q).toStdString();
    // After mark-sent, a send time is put in by hand; only then does the refund take effect,
    // leaving status 1 and refund 1.
    ASSERT_TRUE(s_db->exec(("UPDATE tlg SET datetime_send=now() WHERE id=" + id).toUtf8(), "tlgdb"));
    ASSERT_EQ(0, DbExecSQL(&q, TlgRefundStatement(id.toInt()), 0, 0)) << DbLastError(&q).toStdString();
    EXPECT_EQ("1|1", value("select concat_ws('|',status,refund) from tlg where id=" + id));
}

TEST_F(TlgRecordTest, OutgoingNumbersNeverRepeatAHandTypedOne)
{
    // Three outgoing rows of workplace 1 are numbered 1, 2 and 9; the 40 of another tws and the
    // incoming 50 must not count.
    for (const char* number : {"1", "2", "9"})
        addRow(QStringLiteral("os=1,tws=1,direct=0,DATETIME='2026-12-13 04:00:00',OUT_NUMBER=%1").arg(number));
    addRow("os=1,tws=2,direct=0,DATETIME='2026-12-13 04:00:00',OUT_NUMBER=40");
    addRow("os=1,tws=1,direct=1,DATETIME='2026-12-13 04:00:00',OUT_NUMBER=50");
    DbQuery q(&m_tlg);
    TlgHeadline headline(q);
    HeadlineContext c;
    c.editable = true;
    c.depart = 1;
    c.number = 1;
    c.fromIndex = "636000";
    c.fromTown = "ОМСК";
    c.words = "3";
    c.headlineStencil = "%from_town %cash_number %words %day/%month %hours%minutes";
    c.mainDatabase = "winzelk";

    // The headline's day and time are the server's now on the office's clock (7 hours
    // ahead), read with the count; the computer's clock is another day.
    m_tlg.execute(QStringLiteral("SET timestamp = unix_timestamp('2026-12-13 05:00:00')"));
    c.now = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    ASSERT_TRUE(headline.RefreshHeadline(true, true, c));
    // 9 + 1: the highest of this workplace's outgoing numbers, plus one.
    EXPECT_EQ(10, headline.OutNumber());
    // 05:00 on the server plus seven hours gives 13/12 1200, while the computer's 1 December is
    // ignored.
    EXPECT_EQ("ОМСК 636000/10 3 13/12 1200", headline.FieldText());
    EXPECT_EQ("ТЕЛЕГРАММА 636000/10", headline.CaptionText());
    // The selection covers the cash number: it starts 5 characters in, after ОМСК and a blank, and
    // is 9 characters long.
    EXPECT_EQ(std::make_pair(5, 9), *headline.Selection(headline.FieldText()));

    // Within the day a refresh keeps the number; the office's next day renumbers.
    addRow("os=1,tws=1,direct=0,DATETIME='2026-12-13 05:00:00',OUT_NUMBER=10");
    // The computer's clock moves the minute shown; a new minute reads the server again,
    // and within the minute the form's ticks send no statement.
    m_tlg.execute(QStringLiteral("SET timestamp = unix_timestamp('2026-12-13 16:59:00')"));
    // The computer's clock has not moved a minute, so nothing is read and 1200 stays despite the
    // server's change.
    ASSERT_TRUE(headline.RefreshHeadline(false, true, c));
    EXPECT_EQ("ОМСК 636000/10 3 13/12 1200", headline.FieldText());
    c.now = c.now.addSecs(11 * 3600 + 59 * 60);
    // Eleven hours 59 minutes later on the computer is a new minute. The server's 16:59 plus seven
    // gives 2359, still the 13th, and the number stays 10 even though a row with 10 now exists.
    ASSERT_TRUE(headline.RefreshHeadline(false, true, c));
    EXPECT_EQ(10, headline.OutNumber());
    EXPECT_EQ("ОМСК 636000/10 3 13/12 2359", headline.FieldText());
    m_tlg.execute(QStringLiteral("SET timestamp = unix_timestamp('2026-12-13 17:00:00')"));
    c.now = c.now.addSecs(60);
    // One more minute crosses midnight on the office's clock, so numbering restarts at 1, shown as
    // 01.
    ASSERT_TRUE(headline.RefreshHeadline(false, true, c));
    EXPECT_EQ(1, headline.OutNumber());
    EXPECT_EQ("ОМСК 636000/01 3 14/12 0000", headline.FieldText());
    m_tlg.execute(QStringLiteral("SET timestamp = default"));

    // Typed by hand: a new telegram starts without a cash number, and typing does not renumber.
    c.inputHeadlineMode = 1;
    ASSERT_TRUE(headline.RefreshHeadline(true, true, c));
    EXPECT_EQ("", headline.CashNumber());
    // In hand mode, a refresh that does not start a new telegram returns false.
    EXPECT_FALSE(headline.RefreshHeadline(false, true, c));
    headline.HeadlineChange("ТОМСК 5/77 1");
    // The number after the slash of the typed cash number becomes the outgoing number.
    EXPECT_EQ(77, headline.OutNumber());
    EXPECT_EQ("МЕЖДУНАРОДНАЯ ТЕЛЕГРАММА 5/77", headline.Caption(false));
}

} // namespace

namespace {

// A host that keeps the status texts and ignores menu enabling.
struct NoHost : TlgWorkplaceHost {
    void SetTlgMenuEnabled(bool) override {}
    void SetStatusText(const QString& text) override { status << text; }
    QStringList status;
};

TEST_F(TlgRecordTest, StencilsWithQuotesAndBackslashesAreSavedAsTheyAre)
{
    DbQuery q(&m_tlg);
    NoHost host;
    const TlgWorkplaceSource source{QStringLiteral("tlgdb"), 1, 1, &m_tlg, &q, nullptr};
    TlgWorkplaceState state;
    const auto& w = state.settings;
    LoadTlgWorkplace(true, source, host, state);
    // The loaded stencils, saved back at the end so that later tests see the demo settings again.
    const TlgStencilTexts demo{w.headlineStencil, w.mtlgHeadStencil, w.tlgFileStencil, w.mtlgFileStencil};
    const TlgStencilTexts stencils{"%from_town 'X' \\", "", "%headline; drop table tlg", "%so\"%text"};
    ASSERT_TRUE(SaveStencils(m_ui, stencils, q, source, host, "WinZelk", state));
    // Quotes, backslashes, a semicolon and a double quote are stored verbatim, and the empty
    // stencil stays empty between the two bars.
    EXPECT_EQ("%from_town 'X' \\||%headline; drop table tlg|%so\"%text",
              value("select concat_ws('|',headline_stencil,mtlg_head_stencil,tlg_file_stencil,mtlg_file_stencil) from "
                    "tlg_workplace where wp_depart=1 and wp_number=1"));
    EXPECT_EQ(stencils.file, state.settings.tlgFileStencil);
    // No line reached the scripted UI, so the save raised no message.
    EXPECT_TRUE(m_ui.lines.isEmpty());
    ASSERT_TRUE(SaveStencils(m_ui, demo, q, source, host, "WinZelk", state));
}

} // namespace
