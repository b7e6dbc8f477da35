#include "admin/grid/datasheettransfer.h"
#include "admin/grid/tests/transfercolumns.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class TransferTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20), note text)"));
        exec(QStringLiteral("insert into t values (1, 'one', 'a\"b'), (2, 'two', null), (3, 'three', 'x'), "
                            "(4, 'four', 'y'), (5, 'five', 'z')"));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("t"));
        m_ds.SetSQL(QStringLiteral("select * from t order by id"));
        m_ds.Open();
    }
    // The sheet shows the rows as the statement leaves them.
    void execAndReopen(const QString& sql)
    {
        exec(sql);
        m_ds.Close();
        m_ds.Open();
    }
    static std::vector<TransferColumn> columns(const QStringList& selected = {}) { return quarim::test::columnsOfT(selected); }
    QStringList names()
    {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select name from t order by id"));
        check.Open();
        QStringList out;
        for (; !check.Eof(); check.Next())
            out << check.Fields(0)->AsString();
        return out;
    }

    TMySQLDataset m_ds;
    DataSheetTransfer m_transfer;
    const Delimiters m_tab = Delimiters::of(TextFormat::Tab);
};

} // namespace

TEST_F(TransferTest, CopyAllOrTheSelectedRowsAndColumns)
{
    m_ds.SetRecNo(2);
    int shown = 0;
    m_transfer.ProgressStart = [&shown](int) { ++shown; };
    m_transfer.ProgressEnd = [&shown] { --shown; };
    EXPECT_EQ(DataSheetTransfer::JoinLines(m_transfer.BuildDataText(m_ds, columns(), {}, m_tab)),
              QStringLiteral("id\tname\tnote\r\n1\tone\ta\"b\r\n2\ttwo\t\\N\r\n3\tthree\tx\r\n4\tfour\ty\r\n"
                             "5\tfive\tz\r\n"));
    EXPECT_EQ(m_transfer.BuildDataText(m_ds, columns({"note", "id"}), {4, 0, 2}, m_tab),
              QStringList({"id\tnote", "1\ta\"b", "3\tx", "5\tz"}));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_ds.RecNo(), 2);

    m_ds.Close();
    m_ds.SetSQL(QStringLiteral("select * from t where id < 0"));
    m_ds.Open();
    EXPECT_EQ(m_transfer.BuildDataText(m_ds, columns(), {}, Delimiters::of(TextFormat::Csv)),
              QStringList{"\"id\",\"name\",\"note\""});
}

TEST_F(TransferTest, PasteReplacesSelectedRowsSkippingTheHeaderAndReadOnlyColumns)
{
    testsupport::ScriptedUi ui;
    m_ds.FieldByName(QStringLiteral("id"))->SetReadOnly(true);
    m_transfer.PasteDataText(ui, m_ds, columns(), {0, 1, 2, 3, 4},
                             QStringLiteral("NAME\tnote\r\nuno\tn1\r\n\r\ndos\tn2\r\ntres\tn3\r\n"), m_tab);
    // The blank line keeps its place: the row beside it, and the one beyond the text, stay.
    EXPECT_EQ(
        ui.lines,
        QStringList({"information\tConfirm\tReplace data in selected rows/columns.\\n\\nThe text holds lines for 4 of the 5 "
                     "selected rows; the others are left as they are.\\n\\nBlank lines of the text are left out: 1; a "
                     "selected row one stands beside is left as it is.",
                     "information\tInformation\tRows added: 0, replaced: 3, skipped: 0, refused: 0.\\nBlank lines of the text "
                     "left out: 1."}));
    EXPECT_EQ(names(), QStringList({"uno", "two", "dos", "tres", "five"}));

    ui.lines.clear();
    m_transfer.PasteDataText(ui, m_ds, columns(), {0, 1}, QStringLiteral("name\tnote\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"uno", "two", "dos", "tres", "five"}));
    EXPECT_EQ(ui.lines.last(), QStringLiteral("information\tInformation\tRows added: 0, replaced: 0, skipped: 0, refused: 0."));

    m_transfer.PasteDataText(ui, m_ds, columns(), {}, QStringLiteral("x\ty\r\n"), m_tab);
    EXPECT_EQ(ui.lines.last(), QStringLiteral("information\tInformation\tNo columns selected.  Select columns and try again."));
}

// A row the text holds as it is gets no statement, and is counted as unchanged,
// never as replaced.
TEST_F(TransferTest, ARowTheTextLeavesAsItIsIsCountedUnchangedAndGetsNoStatement)
{
    const auto updates = [this] {
        TMySQLDataset status;
        status.SetServer(&m_server);
        status.SetSQL(QStringLiteral("show session status like 'Com_update'"));
        status.Open();
        return status.Fields(1)->AsInteger();
    };
    const qint64 before = updates();
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns({"name"}), {0, 1, 2}, QStringLiteral("one\r\nTWO\r\nthree\r\n"), m_tab);
    EXPECT_EQ(ui.lines.value(1),
              QStringLiteral("information\tInformation\tRows added: 0, replaced: 1, unchanged: 2, skipped: 0, refused: 0."));
    EXPECT_EQ(updates() - before, 1);
    EXPECT_EQ(names(), QStringList({"one", "TWO", "three", "four", "five"}));
}

// An empty text and NULL are two values: pasting either over the other is a change,
// written and counted, though both show as no text.
TEST_F(TransferTest, AnEmptyTextOverNullAndNullOverAnEmptyTextAreWritten)
{
    execAndReopen(QStringLiteral("update t set note = '' where id = 3"));
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns(), {1, 2}, QStringLiteral("id\tnote\r\n2\t\r\n3\t\\N\r\n"), m_tab);
    EXPECT_EQ(ui.lines.value(1), QStringLiteral("information\tInformation\tRows added: 0, replaced: 2, skipped: 0, refused: 0."));
    TMySQLDataset check;
    check.SetServer(&m_server);
    check.SetSQL(QStringLiteral("select concat_ws('|', id, note is null, hex(note)) from t where id in (2, 3) order by id"));
    check.Open();
    QStringList stored;
    for (; !check.Eof(); check.Next())
        stored << check.Fields(0)->AsString();
    EXPECT_EQ(stored, QStringList({"2|0|", "3|1"}));
}

TEST_F(TransferTest, AppendIntoSelectedColumnsAndStopOnNo)
{
    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes, platform::MsgNo};
    // The second line repeats key 1: its row fails, and No stops the paste.
    m_transfer.PasteDataText(ui, m_ds, columns({"id", "name"}), {}, QStringLiteral("6\tsix\r\n1\tdup\r\n7\tseven\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"one", "two", "three", "four", "five", "six"}));
    ASSERT_EQ(ui.lines.size(), 3);
    // The log writes both line breaks as \n.
    EXPECT_TRUE(
        ui.lines[1].startsWith(QLatin1String("error\tError\tThe following error occured:\\n\\nRecord 2 (line 2, id=1): 1062")))
        << ui.lines[1].toStdString();
    EXPECT_TRUE(ui.lines[1].endsWith(QLatin1String("\\n\\nDo you want to continue?")));
    // The failed row and the one never tried are both told as skipped.
    EXPECT_EQ(ui.lines[2], QStringLiteral("information\tInformation\tRows added: 1, replaced: 0, skipped: 2, refused: 0."));
}

TEST_F(TransferTest, TextThatIsNoNumberAsksToContinueAndTheNextRowsStillGoIn)
{
    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes, platform::MsgYes};
    m_transfer.PasteDataText(ui, m_ds, columns({"id", "name"}), {}, QStringLiteral("six\tsix\r\n7\tseven\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"one", "two", "three", "four", "five", "seven"}));
    ASSERT_EQ(ui.lines.size(), 3);
    EXPECT_EQ(ui.lines[1],
              QStringLiteral("error\tError\tThe following error occured:\\n\\nRecord 1 (line 1, id=six): 'six' is not a valid "
                             "integer value\\n\\nDo you want to continue?"));
    EXPECT_EQ(m_ds.State(), dsBrowse);
    EXPECT_EQ(ui.lines[2], QStringLiteral("information\tInformation\tRows added: 1, replaced: 0, skipped: 1, refused: 0."));
}

// A blank line keeps its place among the lines; the question says a selected row
// stays for it only where one stands beside it (not one before the header, not one
// beyond the selection), and a failed record is named by its number among the
// records, blank lines not counted.
TEST_F(TransferTest, BlankLinesAreToldByWhereTheyStand)
{
    const QString kReplace = QStringLiteral("information\tConfirm\tReplace data in selected rows/columns.");
    const QString kLeftOut = QStringLiteral("\\n\\nBlank lines of the text are left out: 1");
    const QString kRowStays = QStringLiteral("; a selected row one stands beside is left as it is");
    const struct {
        const char* text;
        std::set<int> selected;
        QStringList names;
        QString question;
    } cases[] = {
        {"\r\nname\tnote\r\nA\ta\r\nB\tb\r\n", {0, 1}, {"A", "B", "three", "four", "five"}, kReplace + kLeftOut + u'.'},
        {"name\tnote\r\nA\ta\r\n\r\n", {0}, {"A", "two", "three", "four", "five"}, kReplace + kLeftOut + u'.'},
        {"name\tnote\r\n\r\nB\tb\r\n", {0, 1}, {"one", "B", "three", "four", "five"}, kReplace + kLeftOut + kRowStays + u'.'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        execAndReopen(QStringLiteral("update t set name = elt(id, 'one', 'two', 'three', 'four', 'five')"));
        testsupport::ScriptedUi ui;
        m_transfer.PasteDataText(ui, m_ds, columns(), c.selected, QString::fromUtf8(c.text), m_tab);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(ui.lines.value(0), c.question);
    }

    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes, platform::MsgYes};
    m_transfer.PasteDataText(ui, m_ds, columns({"id", "name"}), {}, QStringLiteral("\r\n6\tsix\r\n\r\n1\tdup\r\n"), m_tab);
    EXPECT_TRUE(ui.lines.value(1).startsWith(
        QLatin1String("error\tError\tThe following error occured:\\n\\nRecord 2 (line 4, id=1): 1062")))
        << ui.lines.value(1).toStdString();
}

// A selected row the sheet no longer holds (a row before it deleted) is no row to
// write: nothing is, and the user is told.
TEST_F(TransferTest, ASelectedRowPastTheSheetWritesNothing)
{
    execAndReopen(QStringLiteral("delete from t where id > 3"));
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns({"name"}), {0, 4}, QStringLiteral("A\r\nB\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"one", "two", "three"}));
    EXPECT_EQ(ui.lines,
              QStringList({"information\tInformation\tSelected rows are no longer in the sheet.  Select rows "
                           "again and try again."}));
}

// No line of a text is dropped: those beyond the selected rows are appended, and the
// question says so before anything changes.
TEST_F(TransferTest, LinesBeyondTheSelectedRowsAreAppended)
{
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns(), {0}, QStringLiteral("id\tname\r\n1\tuno\r\n8\teight\r\n9\tnine\r\n"), m_tab);
    EXPECT_EQ(ui.lines,
              QStringList({"information\tConfirm\tReplace data in selected rows/columns.\\n\\nThe text holds 2 more rows "
                           "than the 1 selected; they are appended as new rows.",
                           "information\tInformation\tRows added: 2, replaced: 1, skipped: 0, refused: 0."}));
    EXPECT_EQ(names(), QStringList({"uno", "two", "three", "four", "five", "eight", "nine"}));

    // Answered No, nothing changes.
    ui.lines.clear();
    ui.buttons = {platform::MsgNo};
    m_transfer.PasteDataText(ui, m_ds, columns(), {0}, QStringLiteral("id\tname\r\n1\tx\r\n10\tten\r\n"), m_tab);
    EXPECT_EQ(ui.lines.size(), 1);
    EXPECT_EQ(names(), QStringList({"uno", "two", "three", "four", "five", "eight", "nine"}));
}

// An empty table has no rows to select: the header's names choose the columns, and
// a name that is no column of the table is told as left out. Without a header the
// columns must still be selected.
TEST_F(TransferTest, AnEmptyTableTakesTheColumnsTheHeaderNames)
{
    execAndReopen(QStringLiteral("delete from t"));
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns(), {}, QStringLiteral("6\tsix\r\n"), m_tab);
    EXPECT_EQ(ui.lines, QStringList{"information\tInformation\tNo columns selected.  Select columns and try again."});

    ui.lines.clear();
    m_transfer.PasteDataText(ui, m_ds, columns(), {}, QStringLiteral("NAME\tid\tother\r\nsix\t6\r\nseven\t7\tx\r\n"), m_tab);
    EXPECT_EQ(ui.lines,
              QStringList({"information\tConfirm\tAppend data into the columns the first line names: name, id.",
                           "information\tInformation\tRows added: 2, replaced: 0, skipped: 0, refused: 0.\\nColumns of the "
                           "text left out: other."}));
    EXPECT_EQ(names(), QStringList({"six", "seven"}));
}

// Export and import (CSV and tab text) and copy and paste carry every kind of value
// of a table into an empty copy unchanged: the two tables' checksums agree.
TEST_F(TransferTest, EveryKindRoundTripsIntoAnEmptyCopy)
{
    exec(QStringLiteral("set session sql_mode = ''"));
    const QString columnsSql
        = QStringLiteral("(id int not null primary key, ti tinyint, si smallint unsigned, mi mediumint, i int, bi bigint, "
                         "bu bigint unsigned, amount decimal(30,10), fl float, db double, flags bit(8), name varchar(60), "
                         "fixed char(5), note text, data blob, raw varbinary(16), born date, seen datetime(6), at time, yr year, "
                         "kind enum('plain','it''s','say \"hi\"'), tags set('red','gr''een','blue'), doc json) "
                         "engine=MyISAM default charset=utf8mb4");
    exec(QStringLiteral("create table kinds ") + columnsSql);
    QString allBytes = QStringLiteral("0x");
    for (int b = 0; b < 256; ++b)
        allBytes += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    exec(QStringLiteral("insert into kinds values "
                        "(1, -128, 65535, -8388608, -2147483648, -9223372036854775808, 18446744073709551615, "
                        "12345678901234567890.0123456789, 3.40282e38, 1.7976931348623157e308, b'10101010', "
                        "'апостроф '' и \"кавычки\", comma, tab\there', 'ab', 'line\\r\\nbreak \\\\ back', %1, x'00FF27', "
                        "'2026-03-07', '2026-03-07 14:05:09.123456', '-838:59:59', 1901, 'it''s', 'gr''een,blue', "
                        "'{\"a\": [1, \"x\"]}'), "
                        "(2, 127, 0, 8388607, 2147483647, 9223372036854775807, 0, -0.0000000001, -1.5, "
                        "-2.2250738585072014e-308, b'0', '', '', '', '', '', '0000-00-00', '0000-00-00 00:00:00', "
                        "'00:00:00', 0, 'plain', '', '[]'), "
                        "(3, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
                        "null, null, null, null, null, null, null), "
                        "(4, 0, 1, 0, 0, 0, 1, 0, 0, 0, b'11111111', '\\\\N', '\"q', '\"', x'30783431', x'', "
                        "'1000-01-01', '9999-12-31 23:59:59.999999', '838:59:59', 2155, 'say \"hi\"', 'red', 'null')")
             .arg(allBytes));
    const auto checksum = [this](const QString& table) {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("checksum table ") + table);
        check.Open();
        return check.Fields(1)->AsString();
    };
    TMySQLDataset source;
    source.SetServer(&m_server);
    source.SetTableName(QStringLiteral("kinds"));
    source.SetSQL(QStringLiteral("select * from kinds order by id"));
    source.Open();
    std::vector<TransferColumn> all;
    for (int i = 0; i < source.FieldCount(); ++i)
        all.push_back({source.Fields(i)->FieldName(), source.Fields(i)->FieldName(), true, true});

    testsupport::ScriptedUi ui;
    int copy = 0;
    for (const TextFormat format : {TextFormat::Csv, TextFormat::Tab}) {
        const Delimiters d = Delimiters::of(format);
        const QString text = DataSheetTransfer::JoinLines(m_transfer.BuildDataText(source, all, {}, d));
        const QString table = QStringLiteral("copy%1").arg(++copy);
        exec(QStringLiteral("create table %1 %2").arg(table, columnsSql));
        TMySQLDataset target;
        target.SetServer(&m_server);
        target.SetTableName(table);
        target.SetSQL(QStringLiteral("select * from %1").arg(table));
        target.Open();
        ui.buttons.push_back(platform::MsgYes);
        m_transfer.PasteDataText(ui, target, all, {}, text, d);
        EXPECT_EQ(checksum(table), checksum(QStringLiteral("kinds"))) << int(format) << "\n" << text.toStdString();
    }
    EXPECT_EQ(ui.lines.filter(QStringLiteral("error")).size(), 0) << ui.lines.join(QLatin1Char('\n')).toStdString();
}

// A record that cannot be read goes in nowhere, neither as a row nor into its
// neighbour's value: it is named with its line before anything is written and in
// the summary, whose counts add up to the records of the text.
TEST_F(TransferTest, RecordsThatCannotBeReadAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        Delimiters d;
        QStringList selected;
        QStringList namesAfter;
        const char* refusals;
        const char* summary;
    } cases[] = {
        {"\"6\",\"a\r\n\"7\",\"b\"\r\n\"8\",\"c\"",
         Delimiters::of(TextFormat::Csv),
         {"id", "name"},
         {"b", "c"},
         "\\nLine 1 refused: a quoted value goes on after its closing quote.",
         "Rows added: 2, replaced: 0, skipped: 0, refused: 1."},
        {"6\tsix\tx\r\n7\tseven\r\n",
         m_tab,
         {"id", "name"},
         {"seven"},
         "\\nLine 1 refused: it has 3 values for 2 columns.",
         "Rows added: 1, replaced: 0, skipped: 0, refused: 1."},
        {"id\tname\r\n6\tsix\tx\r\n7\r\n8\teight\r\n",
         m_tab,
         {"id", "name"},
         {"", "eight"},
         "\\nLine 2 refused: it has 3 values for 2 columns named by the first line.",
         "Rows added: 2, replaced: 0, skipped: 0, refused: 1."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        execAndReopen(QStringLiteral("delete from t where id > 5"));
        testsupport::ScriptedUi ui;
        m_transfer.PasteDataText(ui, m_ds, columns(c.selected), {}, QString::fromUtf8(c.text), c.d);
        ASSERT_EQ(ui.lines.size(), 2);
        EXPECT_TRUE(ui.lines[0].endsWith(QStringLiteral("cannot be read are left out:") + QString::fromUtf8(c.refusals)))
            << ui.lines[0].toStdString();
        EXPECT_EQ(ui.lines[1],
                  QStringLiteral("information\tInformation\t") + QString::fromUtf8(c.summary) + QString::fromUtf8(c.refusals));
        EXPECT_EQ(names().mid(5), c.namesAfter);
    }
    // A text of nothing but refused records still says so.
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, m_ds, columns({"name"}), {}, QStringLiteral("\"open"), Delimiters::of(TextFormat::Csv));
    EXPECT_EQ(ui.lines.last(),
              QStringLiteral("information\tInformation\tRows added: 0, replaced: 0, skipped: 0, refused: 1."
                             "\\nLine 1 refused: a quoted value is not closed."));
}

// Out of strict mode the server cuts and clamps what does not fit: the summary counts
// the rows it changed, with the first warning, in place of a box for each.
TEST_F(TransferTest, TheSummaryCountsTheRowsTheServerChanged)
{
    exec(QStringLiteral("set session sql_mode = ''"));
    exec(QStringLiteral("create table narrow (id int not null primary key, v varchar(3), n tinyint)"));
    TMySQLDataset target;
    target.SetServer(&m_server);
    target.SetTableName(QStringLiteral("narrow"));
    target.SetSQL(QStringLiteral("select * from narrow"));
    target.Open();
    std::vector<TransferColumn> all;
    for (const char* name : {"id", "v", "n"})
        all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, true});
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, target, all, {}, QStringLiteral("1\tABCDEFG\t1\r\n2\tok\t300\r\n3\tok\t3\r\n"), m_tab);
    EXPECT_EQ(ui.lines,
              QStringList({"information\tConfirm\tAppend data into selected columns.",
                           "information\tInformation\tRows added: 3, replaced: 0, skipped: 0, refused: 0.\\nRows "
                           "whose values the server changed as they were stored: 2. The first warning: 1265 - "
                           "Data truncated for column 'v' at row 1"}));
}

// Rows a trigger moved off the key they were written with cannot be read back: the
// summary counts them, in place of a box for each, and names the cause, a key that
// holds a versioned table's row end (which the server sets) apart from a trigger.
TEST_F(TransferTest, TheSummaryCountsTheRowsNotReadBack)
{
    exec(QStringLiteral("create table moved (id int not null primary key, v varchar(3))"));
    exec(QStringLiteral("create trigger moved_key before insert on moved for each row set new.id = new.id + 100"));
    TMySQLDataset target;
    target.SetServer(&m_server);
    target.SetTableName(QStringLiteral("moved"));
    target.SetSQL(QStringLiteral("select * from moved"));
    target.Open();
    std::vector<TransferColumn> all;
    for (const char* name : {"id", "v"})
        all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, true});
    testsupport::ScriptedUi ui;
    m_transfer.PasteDataText(ui, target, all, {}, QStringLiteral("1\ta\r\n2\tb\r\n"), m_tab);
    EXPECT_EQ(ui.lines,
              QStringList({"information\tConfirm\tAppend data into selected columns.",
                           "information\tInformation\tRows added: 2, replaced: 0, skipped: 0, refused: 0.\\nRows shown as "
                           "typed, as they cannot be read back: 2. The first: no row of moved holds the key it was "
                           "written with (a trigger or the server may have changed it)."}));

    exec(QStringLiteral("create table versioned (id int not null, v varchar(3), row_start timestamp(6) as row start, "
                        "row_end timestamp(6) as row end, period for system_time (row_start, row_end), "
                        "primary key (id, row_end)) with system versioning"));
    TMySQLDataset copy;
    copy.SetServer(&m_server);
    copy.SetTableName(QStringLiteral("versioned"));
    copy.SetSQL(QStringLiteral("select * from versioned"));
    copy.Open();
    ui.lines.clear();
    m_transfer.PasteDataText(ui, copy, all, {}, QStringLiteral("1\ta\r\n"), m_tab);
    EXPECT_EQ(ui.lines.value(1),
              QStringLiteral("information\tInformation\tRows added: 1, replaced: 0, skipped: 0, refused: 0.\\nRows shown "
                             "as typed, as they cannot be read back: 1. The first: its key holds row_end, whose value the "
                             "server sets itself (a generated column, or the row end of a system-versioned table), so no "
                             "row of versioned holds the key as it was written."));
}

// A header naming a column twice: the last value is taken, as before, and the
// value left out is named with its place.
TEST_F(TransferTest, AColumnTheHeaderNamesTwiceKeepsItsLastValueAndNamesTheOther)
{
    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes};
    m_transfer.PasteDataText(ui, m_ds, columns(), {0}, QStringLiteral("id\tname\tname\r\n1\tfirst\tlast\r\n"), m_tab);
    EXPECT_EQ(names().value(0), QStringLiteral("last"));
    EXPECT_EQ(ui.lines.value(1),
              QStringLiteral("information\tInformation\tRows added: 0, replaced: 1, skipped: 0, refused: 0.\\n"
                             "Columns of the text left out: name (value 2; the line names it again, whose "
                             "value is taken)."));
}

// Pasted over the rows they came from, texts of the hour the clocks go back leave
// each row's own moment as it was; over another row such a text is refused.
TEST_F(TransferTest, AReplacedRowKeepsItsMomentWhereTheTextStandsForTwo)
{
    mysqlaccess::test::loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("set time_zone = '+00:00'"));
    exec(QStringLiteral("create table m (id int not null primary key, ts timestamp null, v int)"));
    exec(QStringLiteral("insert into m values (1, '2024-10-27 00:30:00', 1), (2, '2024-10-27 01:30:00', 2), "
                        "(3, '2024-10-27 03:00:00', 3)"));
    exec(QStringLiteral("set time_zone = 'Europe/London'"));
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetTableName(QStringLiteral("m"));
    ds.SetSQL(QStringLiteral("select * from m order by id"));
    ds.Open();
    std::vector<TransferColumn> all;
    for (const char* name : {"id", "ts", "v"})
        all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, false});
    const QString text = DataSheetTransfer::JoinLines(m_transfer.BuildDataText(ds, all, {}, m_tab));
    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes, platform::MsgYes};
    m_transfer.PasteDataText(ui, ds, all, {0, 1, 2}, text, m_tab);
    const auto moments = [this] {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select group_concat(id, ':', unix_timestamp(ts) order by id) from m"));
        check.Open();
        return check.Fields(0)->AsString();
    };
    EXPECT_EQ(moments(), QStringLiteral("1:1729989000,2:1729992600,3:1729998000"));
    EXPECT_EQ(ui.lines.value(1),
              QStringLiteral("information\tInformation\tRows added: 0, replaced: 0, unchanged: 3, skipped: 0, refused: 0."));
    // The second row's text over the third row names no one moment.
    m_transfer.PasteDataText(ui, ds, all, {2}, QStringLiteral("3\t2024-10-27 01:30:00\t3\r\n"), m_tab);
    EXPECT_EQ(moments(), QStringLiteral("1:1729989000,2:1729992600,3:1729998000"));
    EXPECT_TRUE(
        ui.lines.last().contains(QStringLiteral("refused: 1.\\nLine 1 refused: its ts 2024-10-27 01:30:00 stands for two")))
        << ui.lines.last().toStdString();
}

// Rows pasted back over themselves send only what the text changes: a TIMESTAMP of
// the hour the clocks go back shows the same text for two moments and a FLOAT
// shown rounded stands for several, so sent as text either would move. A changed
// value of such an hour names no one moment and is refused, the row kept.
TEST_F(TransferTest, APasteOverRowsSendsOnlyWhatTheTextChanges)
{
    mysqlaccess::test::loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("set time_zone = '+00:00'"));
    exec(QStringLiteral("create table w (id int not null primary key, ts timestamp null, f float, name varchar(9))"));
    exec(QStringLiteral("insert into w values (1, '2024-10-27 00:30:00', 0.1000001, 'a'), "
                        "(2, '2024-10-27 01:30:00', 0.1, 'b'), (3, '2024-10-27 03:00:00', 0.5, 'c')"));
    exec(QStringLiteral("set time_zone = 'Europe/London'"));
    const auto stored = [&] {
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select concat_ws('|', id, unix_timestamp(ts), hex(cast(f as binary)), f * 1e0, name) "
                                    "from w order by id"));
        check.Open();
        QStringList out;
        for (; !check.Eof(); check.Next())
            out << check.Fields(0)->AsString();
        return out;
    };
    const QStringList before = stored();
    TMySQLDataset target;
    target.SetServer(&m_server);
    target.SetTableName(QStringLiteral("w"));
    target.SetSQL(QStringLiteral("select * from w order by id"));
    target.Open();
    std::vector<TransferColumn> all;
    for (const char* name : {"id", "ts", "f", "name"})
        all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, true});
    QStringList copied = m_transfer.BuildDataText(target, all, {0, 1, 2}, m_tab);
    ASSERT_EQ(copied.size(), 4);
    ASSERT_TRUE(copied[1].contains(QLatin1String("01:30:00")) && copied[2].contains(QLatin1String("01:30:00")))
        << qPrintable(copied.join(QLatin1Char('\n')));
    copied[2].replace(QStringLiteral("\tb"), QStringLiteral("\tB"));

    testsupport::ScriptedUi ui;
    ui.buttons = {platform::MsgYes};
    m_transfer.PasteDataText(ui, target, all, {0, 1, 2}, DataSheetTransfer::JoinLines(copied), m_tab);
    QStringList expected = before;
    expected[1].replace(QStringLiteral("|b"), QStringLiteral("|B"));
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(ui.lines.value(1),
              QStringLiteral("information\tInformation\tRows added: 0, replaced: 1, unchanged: 2, skipped: 0, refused: 0."));

    // The third row given the repeated hour: which of its two moments is not known.
    QStringList repeated = {copied[0], copied[3]};
    repeated[1].replace(QStringLiteral("03:00:00"), QStringLiteral("01:30:00"));
    ui.lines.clear();
    ui.buttons = {platform::MsgYes, platform::MsgYes};
    m_transfer.PasteDataText(ui, target, all, {2}, DataSheetTransfer::JoinLines(repeated), m_tab);
    EXPECT_EQ(stored(), expected);
    // Refused by its line before anything is written, in the question and the summary.
    EXPECT_TRUE(ui.lines.value(0).contains(QLatin1String("stands for two moments"))) << qPrintable(ui.lines.join('\n'));
    EXPECT_TRUE(ui.lines.value(1).startsWith(
        QStringLiteral("information\tInformation\tRows added: 0, replaced: 0, skipped: 0, refused: 1.\\nLine 2 refused: its ts")))
        << qPrintable(ui.lines.join('\n'));
}

// A record refused before anything is written is left out, and its row with it:
// the records after it still go to the rows they stand beside, never one row up.
TEST_F(TransferTest, ARefusedRecordOverSelectedRowsLeavesItsOwnRowAlone)
{
    const struct {
        const char* text;
        Delimiters d;
    } cases[] = {
        {"uno\r\ndos\textra\r\ntres\r\n", m_tab},                                 // too many values
        {"\"uno\"\r\n\"dos\"x\r\n\"tres\"\r\n", Delimiters::of(TextFormat::Csv)}, // text after a closing quote
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        execAndReopen(QStringLiteral("update t set name = elt(id, 'one', 'two', 'three', 'four', 'five')"));
        testsupport::ScriptedUi ui;
        ui.buttons = {platform::MsgYes};
        m_transfer.PasteDataText(ui, m_ds, columns({"name"}), {0, 1, 2}, QString::fromUtf8(c.text), c.d);
        EXPECT_EQ(names(), QStringList({"uno", "two", "tres", "four", "five"})) << ui.lines.join('\n').toStdString();
    }
}

// Text pasted through a connection of another set than the table's: stored as the
// characters pasted, or refused with a reason, never as other bytes or as '?'. Over
// a binary connection texts go as UTF-8 bytes, so a latin1 column refuses the row.
TEST_F(TransferTest, PastedTextKeepsItsCharactersWhateverTheConnectionsSet)
{
    exec(QStringLiteral("create table cs (id int not null primary key, l varchar(9) character set latin1, "
                        "u varchar(9) character set utf8mb4)"));
    const struct {
        const char* set;
        const char* text; // UTF-8
        const char* storedHex;
    } cases[] = {
        {"binary", "7\t\xC3\xA9\t\xC3\xA9", ""}, // a latin1 column over bytes: refused
        {"latin1", "7\t\xC3\xA9\t\xD0\xB6", ""},   {"cp1251", "7\tx\t\xD0\xB6", "7|78|D0B6"},
        {"utf8mb3", "7\tx\t\xF0\x9F\x98\x80", ""}, {"cp1251", "7\t\xD0\xB6\tx", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.set), QString::fromUtf8(c.text)).toStdString());
        exec(QStringLiteral("delete from cs"));
        TMySQLServer other{m_access};
        mysqlaccess::test::configure(other, db());
        other.SetDatabaseName(databaseName());
        other.SetCharacterSet(QString::fromLatin1(c.set));
        other.Open();
        TMySQLDataset target;
        target.SetServer(&other);
        target.SetTableName(QStringLiteral("cs"));
        target.SetSQL(QStringLiteral("select * from cs"));
        target.Open();
        std::vector<TransferColumn> all;
        for (const char* name : {"id", "l", "u"})
            all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, true});
        testsupport::ScriptedUi ui;
        ui.buttons = {platform::MsgYes, platform::MsgNo};
        m_transfer.PasteDataText(ui, target, all, {}, QString::fromUtf8(c.text), m_tab);
        TMySQLDataset check;
        check.SetServer(&m_server);
        check.SetSQL(QStringLiteral("select concat_ws('|', id, hex(l), hex(u)) from cs"));
        check.Open();
        const QString stored = check.Eof() ? QString() : check.Fields(0)->AsString();
        EXPECT_EQ(stored, QString::fromLatin1(c.storedHex)) << ui.lines.join('\n').toStdString();
    }
}

// A TIMESTAMP text of the repeated hour, however another program wrote it, is
// refused with its line before anything is written: the records before it are not
// half done. Over the row holding that very moment the row keeps it and its other
// values still go in.
TEST_F(TransferTest, ATimestampOfTheRepeatedHourIsRefusedBeforeAnyWriteInEveryForm)
{
    mysqlaccess::test::loadZone(db(), m_server, QStringLiteral("Europe/London"));
    exec(QStringLiteral("set time_zone = '+00:00'"));
    exec(QStringLiteral("create table tz (id int not null primary key, ts timestamp null, v int)"));
    exec(QStringLiteral("set time_zone = 'Europe/London'"));
    std::vector<TransferColumn> all;
    for (const char* name : {"id", "ts", "v"})
        all.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, true});
    for (const char* form : {"2024-10-27 01:30:00", " 2024-10-27 01:30:00", "2024-10-27 01:30", "2024-10-27T01:30:00",
                             "2024-10-27 01:30:00.000000"}) {
        SCOPED_TRACE(form);
        exec(QStringLiteral("delete from tz"));
        TMySQLDataset target;
        target.SetServer(&m_server);
        target.SetTableName(QStringLiteral("tz"));
        target.SetSQL(QStringLiteral("select * from tz order by id"));
        target.Open();
        testsupport::ScriptedUi ui;
        ui.buttons = {platform::MsgYes, platform::MsgNo};
        m_transfer.PasteDataText(ui, target, all, {},
                                 QStringLiteral("1\t2024-10-27 00:10:00\t1\r\n2\t%1\t2\r\n").arg(QString::fromLatin1(form)),
                                 m_tab);
        EXPECT_TRUE(ui.lines.value(0).contains(QStringLiteral("Line 2 refused"))) << ui.lines.join('\n').toStdString();
        EXPECT_FALSE(ui.lines.join('\n').contains(QStringLiteral("Do you want to continue")))
            << ui.lines.join('\n').toStdString();
    }
}
