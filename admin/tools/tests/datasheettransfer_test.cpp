/*
 * Tests DataSheetTransfer against a live MySQL table: copying a dataset out as delimited text, and
 * pasting delimited text back, either over selected rows or appended as new rows. The fixture
 * creates and opens a five-row table t in id order. It builds the column list the transfer takes
 * and reads the names back through a second dataset, so each test can see what reached the server.
 * The scripted UI logs every message shown and answers questions from a queued list of buttons,
 * which lets the paste tests choose between continuing and stopping after a failed row.
 */
#include "admin/tools/datasheettransfer.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class TransferTest : public mysqlaccess::test::ServerTest {
protected:
    // Runs after the base fixture has prepared the database. Row 1's note holds a quote and row
    // 2's note is NULL, so the copy test can see how each is written.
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
    // Lists id, name and note in table order, each with the same name twice and the third flag
    // true. The fourth flag is true only for names in selected, so columns({"note", "id"}) marks
    // id and note but keeps the table's order.
    std::vector<TransferColumn> columns(const QStringList& selected = {}) const
    {
        std::vector<TransferColumn> out;
        for (const char* name : {"id", "name", "note"})
            out.push_back(
                {QString::fromLatin1(name), QString::fromLatin1(name), true, selected.contains(QString::fromLatin1(name))});
        return out;
    }
    // Opens its own dataset instead of reusing m_ds, so the result reflects the server's rows
    // whatever the position or state of m_ds.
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

    // The dataset under test. It is opened in SetUpDatabase, and a test may close it and reopen it
    // with other SQL.
    TMySQLDataset m_ds;
    DataSheetTransfer m_transfer;
    const Delimiters m_tab = Delimiters::of(TextFormat::Tab);
};

} // namespace

TEST_F(TransferTest, CopyAllOrTheSelectedRowsAndColumns)
{
    // The cursor is moved first so the check further down can show that BuildDataText leaves the
    // record number where it found it.
    m_ds.SetRecNo(2);
    int shown = 0;
    // The progress callbacks count up and down. Ending at zero means every start was matched by an
    // end.
    m_transfer.ProgressStart = [&shown](int) { ++shown; };
    m_transfer.ProgressEnd = [&shown] { --shown; };
    // With no row indexes, every row follows a header line. NULL is written as \N, and the quote
    // in a"b stays bare in tab format.
    EXPECT_EQ(DataSheetTransfer::JoinLines(m_transfer.BuildDataText(m_ds, columns(), {}, m_tab)),
              QStringLiteral("id\tname\tnote\r\n1\tone\ta\"b\r\n2\ttwo\t\\N\r\n3\tthree\tx\r\n4\tfour\ty\r\n"
                             "5\tfive\tz\r\n"));
    // The zero-based indexes {4, 0, 2} come out in dataset order 0, 2, 4, which are ids 1, 3 and
    // 5. Only the two marked columns are copied.
    EXPECT_EQ(m_transfer.BuildDataText(m_ds, columns({"note", "id"}), {4, 0, 2}, m_tab),
              QStringList({"id\tnote", "1\ta\"b", "3\tx", "5\tz"}));
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(m_ds.RecNo(), 2);

    m_ds.Close();
    m_ds.SetSQL(QStringLiteral("select * from t where id < 0"));
    m_ds.Open();
    // An empty result still yields the header line, and CSV quotes each name.
    EXPECT_EQ(m_transfer.BuildDataText(m_ds, columns(), {}, Delimiters::of(TextFormat::Csv)),
              QStringList{"\"id\",\"name\",\"note\""});
}

TEST_F(TransferTest, PasteReplacesSelectedRowsSkippingTheHeaderAndReadOnlyColumns)
{
    testsupport::ScopedScriptedUi ui;
    // With id read-only, only name and note take pasted values. The header NAME still matches the
    // name column.
    m_ds.FieldByName(QStringLiteral("id"))->SetReadOnly(true);
    // The header line is skipped and the empty line drops out. The three data lines replace rows 0
    // to 2 of the five selected, so rows 3 and 4 keep their names.
    m_transfer.PasteDataText(m_ds, columns(), {0, 1, 2, 3, 4},
                             QStringLiteral("NAME\tnote\r\nuno\tn1\r\n\r\ndos\tn2\r\ntres\tn3\r\n"), m_tab);
    EXPECT_EQ(ui->lines, QStringList{"information\tConfirm\tReplace data in selected rows/columns."});
    EXPECT_EQ(names(), QStringList({"uno", "dos", "tres", "four", "five"}));

    ui->lines.clear();
    // Text holding only a header line changes no row.
    m_transfer.PasteDataText(m_ds, columns(), {0, 1}, QStringLiteral("name\tnote\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"uno", "dos", "tres", "four", "five"}));

    // No column in the list is marked selected, so the paste stops with an information message.
    m_transfer.PasteDataText(m_ds, columns(), {}, QStringLiteral("x\ty\r\n"), m_tab);
    EXPECT_EQ(ui->lines.last(), QStringLiteral("information\tInformation\tNo columns selected.  Select columns and try again."));
}

TEST_F(TransferTest, AppendIntoSelectedColumnsAndStopOnNo)
{
    testsupport::ScopedScriptedUi ui;
    // Yes answers the first question the paste asks and No answers the error prompt, so the row
    // for id 7 is never written.
    ui->buttons = {platform::MsgYes, platform::MsgNo};
    // The second line repeats key 1: its row fails, and No stops the paste.
    m_transfer.PasteDataText(m_ds, columns({"id", "name"}), {}, QStringLiteral("6\tsix\r\n1\tdup\r\n7\tseven\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"one", "two", "three", "four", "five", "six"}));
    ASSERT_EQ(ui->lines.size(), 2);
    // The log writes both line breaks as \n.
    EXPECT_TRUE(ui->lines[1].startsWith(QLatin1String("error\tError\tThe following error occured:\\n\\n1062")))
        << ui->lines[1].toStdString();
    EXPECT_TRUE(ui->lines[1].endsWith(QLatin1String("\\n\\nDo you want to continue?")));
}

TEST_F(TransferTest, TextThatIsNoNumberAsksToContinueAndTheNextRowsStillGoIn)
{
    testsupport::ScopedScriptedUi ui;
    ui->buttons = {platform::MsgYes, platform::MsgYes};
    // The text 'six' cannot go into the int id, so that row fails with a conversion error. Yes
    // continues, and row 7 still goes in.
    m_transfer.PasteDataText(m_ds, columns({"id", "name"}), {}, QStringLiteral("six\tsix\r\n7\tseven\r\n"), m_tab);
    EXPECT_EQ(names(), QStringList({"one", "two", "three", "four", "five", "seven"}));
    ASSERT_EQ(ui->lines.size(), 2);
    EXPECT_EQ(
        ui->lines[1],
        QStringLiteral("error\tError\tThe following error occured:\\n\\n'six' is not a valid integer value\\n\\nDo you want "
                       "to continue?"));
    // After the failed row the dataset is back in browse state, not left in insert.
    EXPECT_EQ(m_ds.State(), dsBrowse);
}
