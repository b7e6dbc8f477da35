// Rows of every column kind go out of one table's sheet and into an empty or a filled
// copy's through CSV, tab text and the clipboard, by the sheet's own keys, and the server
// finds both tables alike (CHECKSUM TABLE): with an auto-increment key and without.
#include "admin/grid/tests/guievents.h"
#include "admin/tools/tests/tablesheet.h"
#include "admin/tools/widgets/tdatasheet.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "platform/textencoding.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QRegularExpression>
#include <QTableView>

using namespace quarim;
using namespace mysqlaccess;

namespace {

const char* const kColumns
    = "ti tinyint, si smallint unsigned, mi mediumint, bi bigint unsigned, dc decimal(30,10), fl float, fd float(7,3), "
      "db double, bt bit(12), dt date, dm datetime(6), ts timestamp(6) null default null, tm time(6), yr year, ch char(5), "
      "vc varchar(40), bn binary(4), vb varbinary(16), tt tinytext, tx text, lt longtext, bl blob, lb longblob, "
      "en enum('a', 'it''s', 'say \"hi\"'), st set('red', 'gr''een', 'blue'), js json, cp varchar(20) character set cp1251, "
      "pt point";

// Every edge a text or a file may trip on: separators, quotes, backslashes, NUL,
// line breaks, "\N", a comment end, backticks; extreme numbers, zero moments, a FLOAT
// beyond six digits, bytes of every kind; a row of NULLs and one of empty values.
const char* const kRows[] = {
    "(-128, 65535, -8388608, 18446744073709551615, -12345678901234567890.0123456789, 16777216, 1234.567, "
    "-2.2250738585072014e-308, b'101010101010', '0000-00-00', '2026-03-07 14:05:09.123456', "
    "'1970-01-01 03:00:01.000001', '-838:59:59.999999', 0, 'a\"b', 'tab\\there\\nnew\\rline \\\\N \\\\ */ `x`', "
    "x'00ff0a0d', x'000102', 'a,b', 'x\\0y', 'Ж' , x'0d0a00ff', x'', 'it''s', 'gr''een,blue', '{\"a\": \"x\\\\ty\"}', "
    "'Привет', point(1.5, -2))",
    "(null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
    "null, null, null, null, null, null, null, null, null)",
    "(0, 0, 0, 0, 0, 0.1, 0, 0, b'0', '1000-01-01', '9999-12-31 23:59:59.999999', null, '00:00:00', 2155, '', '', "
    "x'00000000', x'', '', '', '', x'', x'', 'a', '', '[]', '', null)",
};

// The import dialog offers each type in every encoding, UTF-8 first.
const int kCsvUtf8 = 1;
const int kTabUtf8 = 1 + int(platform::kTextEncodings.size());

class DataSheetTransferTest : public mysqlaccess::test::ServerTest {
protected:
    QString value(const QString& sql) { return quarim::test::QueryRows(m_server, sql).value(0).section(u'|', -1); }
};

} // namespace

// Into an empty table nothing needs selecting: the header names the columns. Into a
// filled one, the selected row is replaced and the file's further rows are appended.
TEST_F(DataSheetTransferTest, EveryKindOfValueGoesOutAndBackUnchanged)
{
    enum class Way { Csv, Tab, Clipboard };
    const struct {
        const char* key;
        Way way;
    } cases[] = {
        {"id int not null primary key", Way::Csv},
        {"id int not null primary key", Way::Tab},
        {"id int not null primary key", Way::Clipboard},
        {"id int not null auto_increment primary key", Way::Csv},
        {"id int not null auto_increment primary key", Way::Tab},
        {"id int not null auto_increment primary key", Way::Clipboard},
    };
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    for (const auto& c : cases) {
        for (const bool filled : {false, true}) {
            const QString name = QStringLiteral("%1 %2 %3").arg(QLatin1String(c.key)).arg(int(c.way)).arg(filled);
            exec(QStringLiteral("drop table if exists src, dst"));
            exec(QStringLiteral("create table src (%1, %2) engine=InnoDB default charset=utf8mb4")
                     .arg(QLatin1String(c.key), QLatin1String(kColumns)));
            int id = 5;
            for (const char* row : kRows)
                exec(QStringLiteral("insert into src values (%1, %2").arg(id++ * 7).arg(QString::fromUtf8(row).mid(1)));
            exec(QStringLiteral("create table dst like src"));
            if (filled)
                exec(QStringLiteral("insert into dst (id, vc, bl) values (35, 'old', x'0102')"));

            const QString file = folder.filePath(QStringLiteral("rows.%1").arg(int(c.way)));
            {
                quarim::test::TableSheet from(ui, m_server, QStringLiteral("src"));
                if (c.way == Way::Clipboard) {
                    from.keys(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
                } else {
                    ui.files.push_back({file, c.way == Way::Csv ? 1 : 2});
                    from.keys(Qt::Key_O, Qt::ControlModifier);
                }
            }
            ui.lines.clear();
            quarim::test::TableSheet into(ui, m_server, QStringLiteral("dst"));
            if (filled)
                into.keys(Qt::Key_R, Qt::ControlModifier);
            ui.buttons.push_back(platform::MsgYes);
            if (c.way == Way::Clipboard) {
                into.keys(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
            } else {
                ui.files.push_back({file, c.way == Way::Csv ? kCsvUtf8 : kTabUtf8});
                into.keys(Qt::Key_I, Qt::ControlModifier);
            }
            EXPECT_EQ(value(QStringLiteral("select count(*) from dst")), QStringLiteral("3")) << qPrintable(name);
            EXPECT_EQ(value(QStringLiteral("checksum table dst")), value(QStringLiteral("checksum table src")))
                << qPrintable(name) << "\n"
                << qPrintable(ui.lines.join(u'\n'));
            const QString origin = c.way == Way::Clipboard ? QString() : QStringLiteral("\\nThe file was read as UTF-8.");
            EXPECT_EQ(ui.lines.value(ui.lines.size() - 1),
                      (filled ? QStringLiteral("information\tInformation\tRows added: 2, replaced: 1, skipped: 0, refused: 0.")
                              : QStringLiteral("information\tInformation\tRows added: 3, replaced: 0, skipped: 0, refused: 0."))
                          + origin)
                << qPrintable(name) << "\n"
                << qPrintable(ui.lines.join(u'\n'));
        }
    }
}

// An import whose every row fails leaves the empty table as it was, and says so.
TEST_F(DataSheetTransferTest, AnImportThatFailsEveryRowLeavesTheCounterAtNone)
{
    exec(QStringLiteral("create table d (id int not null primary key, born date) engine=InnoDB"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("bad.csv"), "\"id\",\"born\"\r\n\"1\",\"0x00\"\r\n\"2\",\"never\"\r\n"));
    quarim::test::TableSheet into(ui, m_server, QStringLiteral("d"));
    into.keys(Qt::Key_Y, Qt::ControlModifier);
    ui.buttons.push_back(platform::MsgYes); // append
    ui.buttons.push_back(platform::MsgYes); // go on after the first row's error
    ui.files.push_back({folder.filePath(QStringLiteral("bad.csv")), 1});
    into.keys(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(value(QStringLiteral("select count(*) from d")), QStringLiteral("0"));
    EXPECT_EQ(ui.lines.filter(QStringLiteral("The following error occured")).size(), 2) << qPrintable(ui.lines.join(u'\n'));
    EXPECT_EQ(into.sheet.RecordsLabel()->text(), QStringLiteral("Record 0 of 0"));
    EXPECT_EQ(into.sheet.Grid()->model()->rowCount(), 0);
}

// Import and Export on a name that holds no file of its own: refused in a box that
// says why, before a row is touched, and the name, with what it leads to, stays as
// it was. An empty file imports nothing; a text too large for a grid is refused.
TEST_F(DataSheetTransferTest, ImportAndExportTakeOnlyRegularFiles)
{
    exec(QStringLiteral("create table d (id int not null primary key, name varchar(20)) engine=InnoDB"));
    exec(QStringLiteral("insert into d values (1, 'one')"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    const QString name = folder.filePath(QStringLiteral("rows.csv"));
    quarim::test::TableSheet sheet(ui, m_server, QStringLiteral("d"));
    sheet.keys(Qt::Key_Y, Qt::ControlModifier);
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry file(name, kind);
        ASSERT_TRUE(file.made());
        ui.lines.clear();
        ui.buttons.push_back(platform::MsgYes); // append, were anything pasted
        ui.files.push_back({name, 1});
        sheet.keys(Qt::Key_I, Qt::ControlModifier);
        const QString reason
            = kind == testsupport::HostileFile::Huge ? testsupport::hostileSizeRefusal(qint64(256) << 20) : refused;
        const QStringList boxes = ui.lines.filter(QRegularExpression(QStringLiteral("^error\t")));
        if (reason.isEmpty())
            EXPECT_EQ(boxes, QStringList());
        else
            EXPECT_EQ(boxes, QStringList{QStringLiteral("error\tError\tCannot open file \"%1\": %2").arg(name, reason)});
        EXPECT_EQ(value(QStringLiteral("select count(*) from d")), QStringLiteral("1"));
        if (!refused.isEmpty()) { // a file the user chose to replace is replaced
            ui.lines.clear();
            ui.files.push_back({name, 1});
            sheet.keys(Qt::Key_O, Qt::ControlModifier);
            EXPECT_EQ(ui.lines.filter(QRegularExpression(QStringLiteral("^error\t"))),
                      QStringList{QStringLiteral("error\tError\tCannot write file \"%1\": %2").arg(name, refused)});
        }
        EXPECT_EQ(file.changes(), QString());
    }
}

// A file another program wrote (UTF-8 with a byte order mark, CR LF) carries plain
// text for bytes columns and numbers for a BIT: each goes in as that text's UTF-8
// bytes and as that number, and a value no BIT can hold is refused with its record.
TEST_F(DataSheetTransferTest, TextAndNumbersFromAnotherProgramGoIntoBytesAndBitColumnsAsWritten)
{
    exec(QStringLiteral("create table b (id int not null primary key, bl blob, vb varbinary(16), bt bit(8)) engine=InnoDB"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("other.csv"),
                             "\xEF\xBB\xBF"
                             "id,bl,vb,bt\r\n"
                             "1,Привет,café,5\r\n"
                             "2,x€,0x00ff,0x81\r\n"
                             "3,a,b,256\r\n"
                             "4,a,b,five\r\n"));
    quarim::test::TableSheet into(ui, m_server, QStringLiteral("b"));
    ui.buttons = {platform::MsgYes, platform::MsgYes, platform::MsgYes};
    ui.files.push_back({folder.filePath(QStringLiteral("other.csv")), kCsvUtf8});
    into.keys(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(quarim::test::QueryRows(m_server, QStringLiteral("select id, hex(bl), hex(vb), hex(bt) from b order by id")),
              QStringList({QStringLiteral("1|D09FD180D0B8D0B2D0B5D182|636166C3A9|5"), QStringLiteral("2|78E282AC|00FF|81")}));
    const QStringList errors = ui.lines.filter(QRegularExpression(QStringLiteral("^error\t")));
    ASSERT_EQ(errors.size(), 2) << qPrintable(ui.lines.join(u'\n'));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Record 3 (line 4, id=3): '256' is no value of the BIT(8) column bt")))
        << qPrintable(errors[0]);
    EXPECT_TRUE(errors[1].contains(QStringLiteral("Record 4 (line 5, id=4): 'five' is no value of the BIT(8) column bt")))
        << qPrintable(errors[1]);
    EXPECT_TRUE(ui.lines.last().contains(QStringLiteral("Rows added: 2, replaced: 0, skipped: 2, refused: 0.")))
        << qPrintable(ui.lines.last());
}

// The program's own export of a table with generated columns imports back into a
// copy: the server works those columns out, and the summary names them as left out.
TEST_F(DataSheetTransferTest, GeneratedColumnsAreLeftToTheServerAndNamed)
{
    exec(QStringLiteral("create table src (id int not null primary key, a int, v int as (a * 2) virtual, "
                        "p varchar(12) as (concat('p', a)) persistent, z int) engine=InnoDB"));
    exec(QStringLiteral("insert into src (id, a, z) values (1, 1, 10), (2, null, 20), (3, -7, null)"));
    exec(QStringLiteral("create table dst like src"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    const QString file = folder.filePath(QStringLiteral("gen.csv"));
    {
        quarim::test::TableSheet from(ui, m_server, QStringLiteral("src"));
        ui.files.push_back({file, 1});
        from.keys(Qt::Key_O, Qt::ControlModifier);
    }
    ui.lines.clear();
    quarim::test::TableSheet into(ui, m_server, QStringLiteral("dst"));
    ui.buttons.push_back(platform::MsgYes);
    ui.files.push_back({file, kCsvUtf8});
    into.keys(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(value(QStringLiteral("checksum table dst")), value(QStringLiteral("checksum table src")))
        << qPrintable(ui.lines.join(u'\n'));
    EXPECT_EQ(ui.lines.last(),
              QStringLiteral("information\tInformation\tRows added: 3, replaced: 0, skipped: 0, refused: 0."
                             "\\nThe file was read as UTF-8.\\nColumns of the text left out: v, p."));
}

// Two moments the session's zone shows alike (Europe/Berlin, the night the clocks go
// back) are exported as one text: the import refuses that text by its line, never
// storing one moment for the other, and takes every other row.
TEST_F(DataSheetTransferTest, ATimestampTextOfTwoMomentsIsRefusedByItsLine)
{
    mysqlaccess::test::loadZone(db(), m_server, QStringLiteral("Europe/Berlin"));
    exec(QStringLiteral("set time_zone = '+00:00'"));
    exec(QStringLiteral("create table src (id int not null primary key, ts timestamp(6) null) engine=InnoDB"));
    exec(QStringLiteral("insert into src values (1, '2024-10-27 00:30:00'), (2, '2024-10-27 01:30:00.5'), "
                        "(3, '2024-10-27 01:30:00'), (4, '2024-10-27 02:30:00'), (5, null)"));
    exec(QStringLiteral("create table dst like src"));
    exec(QStringLiteral("set time_zone = 'Europe/Berlin'"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    for (const int type : {1, 2}) {
        SCOPED_TRACE(type);
        exec(QStringLiteral("truncate table dst"));
        const QString file = folder.filePath(QStringLiteral("moments.%1").arg(type));
        {
            quarim::test::TableSheet from(ui, m_server, QStringLiteral("src"));
            ui.files.push_back({file, type});
            from.keys(Qt::Key_O, Qt::ControlModifier);
        }
        ui.lines.clear();
        quarim::test::TableSheet into(ui, m_server, QStringLiteral("dst"));
        ui.buttons.push_back(platform::MsgYes);
        ui.files.push_back({file, type == 1 ? kCsvUtf8 : kTabUtf8});
        into.keys(Qt::Key_I, Qt::ControlModifier);
        EXPECT_EQ(quarim::test::QueryRows(m_server, QStringLiteral("select id, unix_timestamp(ts) from dst order by id")),
                  QStringList({QStringLiteral("4|1729996200.000000"), QStringLiteral("5|NULL")}));
        const QString summary = ui.lines.value(ui.lines.size() - 1);
        EXPECT_TRUE(summary.startsWith(QStringLiteral("information\tInformation\tRows added: 2, replaced: 0, skipped: 0, "
                                                      "refused: 3.")))
            << qPrintable(summary);
        EXPECT_TRUE(summary.contains(QStringLiteral("Line 2 refused: its ts 2024-10-27 02:30:00.000000 stands for two "
                                                    "moments in the session's time zone")))
            << qPrintable(summary);
    }
}

// Clipboard text pasted (Shift+Ctrl+V) or a file imported (Ctrl+I) over rows selected
// with Ctrl+R: each line goes to the selected row it stands beside. A blank line among
// records of several values is no row of a copy: it writes nothing, the row beside it
// stays as it is and the lines after it still reach their own rows; a spreadsheet's
// empty row (its tabs only) empties its row. Lines beyond the selection are appended,
// selected rows beyond the text stay, and the question says both before anything is written.
TEST_F(DataSheetTransferTest, EachPastedLineReachesTheSelectedRowItStandsBeside)
{
    enum class Way { Clipboard, CsvFile };
    const struct {
        const char* name;
        Way way;
        const char* text;
        std::vector<int> selected; // grid rows, counted from 0
        QStringList changed;       // the rows that change or are added (id|name|note); the others stay
        int blankLines;
        const char* lineUp; // what the question says of the lines against the selected rows
        const char* counts;
    } cases[] = {
        {"a blank line between records",
         Way::Clipboard,
         "name\tnote\r\nA\ta\r\n\r\nC\tc\r\n",
         {1, 2, 3},
         {"2|A|a", "4|C|c"},
         1,
         "",
         "added: 0, replaced: 2"},
        {"a blank first line, no header, LF line ends",
         Way::Clipboard,
         "\n3\tB\tb\n",
         {1, 2},
         {"3|B|b"},
         1,
         "",
         "added: 0, replaced: 1"},
        {"a spreadsheet's empty row, rows apart",
         Way::Clipboard,
         "name\tnote\r\nA\ta\r\n\t\r\nE\te\r\n",
         {0, 2, 4},
         {"1|A|a", "3||", "5|E|e"},
         0,
         "",
         "added: 0, replaced: 3"},
        {"fewer lines than selected rows, lone CR line ends",
         Way::Clipboard,
         "name\tnote\rA\ta\r\r",
         {1, 2, 3},
         {"2|A|a"},
         1,
         "The text holds lines for 2 of the 3 selected rows; the others are left as they are.",
         "added: 0, replaced: 1"},
        {"more lines than selected rows",
         Way::Clipboard,
         "id\tname\tnote\r\n2\tA\ta\r\n\r\n6\tF\tf\r\n\r\n7\tG\tg\r\n",
         {1, 2},
         {"2|A|a", "6|F|f", "7|G|g"},
         2,
         "The text holds 2 more rows than the 2 selected; they are appended as new rows.",
         "added: 2, replaced: 1"},
        {"a CSV file with a quoted line break",
         Way::CsvFile,
         "\"name\",\"note\"\r\n\"A\",\"a\r\nb\"\r\n\r\n\"C\",\"c\"\r\n",
         {1, 2, 3},
         {"2|A|a\r\nb", "4|C|c"},
         1,
         "",
         "added: 0, replaced: 2"},
    };
    exec(QStringLiteral("create table p (id int not null primary key, name varchar(20), note varchar(20)) engine=InnoDB"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    const QString file = folder.filePath(QStringLiteral("rows.csv"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("truncate table p"));
        exec(QStringLiteral("insert into p values (1, 'n1', 'o1'), (2, 'n2', 'o2'), (3, 'n3', 'o3'), (4, 'n4', 'o4'), "
                            "(5, 'n5', 'o5')"));
        quarim::test::TableSheet table(ui, m_server, QStringLiteral("p"));
        QTableView* grid = table.sheet.Grid();
        for (const int row : c.selected) {
            quarim::test::click(grid->viewport(), grid->visualRect(grid->model()->index(row, 1)).center());
            table.keys(Qt::Key_R, Qt::ControlModifier);
        }
        ui.lines.clear();
        ui.buttons.push_back(platform::MsgYes);
        if (c.way == Way::CsvFile) {
            ASSERT_TRUE(folder.write(QStringLiteral("rows.csv"), c.text));
            ui.files.push_back({file, kCsvUtf8});
            table.keys(Qt::Key_I, Qt::ControlModifier);
        } else {
            QApplication::clipboard()->setText(QString::fromUtf8(c.text));
            table.keys(Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier);
        }

        QStringList rows = {"1|n1|o1", "2|n2|o2", "3|n3|o3", "4|n4|o4", "5|n5|o5"};
        for (const QString& row : c.changed)
            if (const int id = row.section(u'|', 0, 0).toInt(); id <= rows.size())
                rows[id - 1] = row;
            else
                rows << row;
        EXPECT_EQ(quarim::test::QueryRows(m_server, QStringLiteral("select id, name, note from p order by id")), rows)
            << qPrintable(ui.lines.join(u'\n'));
        QString question = QStringLiteral("information\tConfirm\tReplace data in selected rows/columns.");
        QString summary = QStringLiteral("information\tInformation\tRows %1, skipped: 0, refused: 0.").arg(c.counts);
        if (*c.lineUp)
            question += QStringLiteral("\\n\\n") + QString::fromUtf8(c.lineUp);
        if (c.way == Way::CsvFile)
            summary += QStringLiteral("\\nThe file was read as UTF-8.");
        if (c.blankLines > 0) {
            question += QStringLiteral("\\n\\nBlank lines of the text are left out: %1; a selected row one stands beside is "
                                       "left as it is.")
                            .arg(c.blankLines);
            summary += QStringLiteral("\\nBlank lines of the text left out: %1.").arg(c.blankLines);
        }
        QStringList told = {question, summary};
        if (c.way == Way::CsvFile)
            told.prepend(QStringLiteral("open-file\tImport data from File\t"));
        EXPECT_EQ(ui.lines, told);
    }
}

// A latin1 connection shows 'a😀b' and 'Привет' as 'a?b' and '??????': an export
// and a copy read such values again as the table holds them, a real '?' stays one,
// and the file comes back into a table alike. Values whose rows cannot be named
// again (a column the statement computes) are not exported: they are named, and
// the file is left as it was.
TEST_F(DataSheetTransferTest, AConnectionLackingACharacterExportsEveryValueWhole)
{
    exec(QStringLiteral("create table u (id int not null primary key, v varchar(20), w text) default charset = utf8mb4"));
    exec(QStringLiteral("insert into u values (1, 'a😀b', 'Привет'), (2, 'what?', 'plain')"));
    exec(QStringLiteral("create table v like u"));
    testsupport::ScriptedUi ui;
    testsupport::TempFolder folder;
    testsupport::TestAccess access{ui};
    TMySQLServer latin1{access};
    mysqlaccess::test::configure(latin1, db());
    latin1.SetDatabaseName(databaseName());
    latin1.SetCharacterSet(QStringLiteral("latin1"));
    latin1.Open();
    const QString file = folder.filePath(QStringLiteral("u.csv"));
    {
        quarim::test::TableSheet from(ui, latin1, QStringLiteral("u"));
        ASSERT_EQ(from.sheet.Grid()->model()->index(0, 1).data().toString(), QStringLiteral("a?b"));
        ui.files.push_back({file, 1});
        from.keys(Qt::Key_O, Qt::ControlModifier);
        from.keys(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
    }
    EXPECT_EQ(QString::fromUtf8(folder.read(QStringLiteral("u.csv"))),
              QStringLiteral("\"id\",\"v\",\"w\"\r\n\"1\",\"a😀b\",\"Привет\"\r\n\"2\",\"what?\",\"plain\"\r\n"))
        << qPrintable(ui.lines.join(u'\n'));
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("1\ta😀b\tПривет\r\n")));
    {
        quarim::test::TableSheet into(ui, m_server, QStringLiteral("v"));
        ui.buttons.push_back(platform::MsgYes);
        ui.files.push_back({file, kCsvUtf8});
        into.keys(Qt::Key_I, Qt::ControlModifier);
    }
    EXPECT_EQ(value(QStringLiteral("checksum table v")), value(QStringLiteral("checksum table u")));

    ui.lines.clear();
    {
        quarim::test::TableSheet computed(ui, latin1, QStringLiteral("u"), [](TMySQLDataset& ds) {
            ds.SetSQL(QStringLiteral("select id, concat(v, '') as c from [$TABLENAME] order by id"));
        });
        ui.files.push_back({file, 1});
        computed.keys(Qt::Key_O, Qt::ControlModifier);
    }
    EXPECT_TRUE(ui.lines.join(u'\n').contains(QStringLiteral("row 1, c 'a?b'"))) << qPrintable(ui.lines.join(u'\n'));
    EXPECT_TRUE(ui.lines.join(u'\n').contains(QStringLiteral("row 2, c 'what?'")));
    EXPECT_TRUE(QString::fromUtf8(folder.read(QStringLiteral("u.csv"))).contains(QStringLiteral("a😀b")));
}
