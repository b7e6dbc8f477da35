/*
 * Tests a cached table model against a throwaway database on a private server. Edits, deletes and
 * appended rows stay in the model until ApplyUpdates writes them by key, and CancelUpdates drops
 * them. A failing write leaves both the table and the pending changes as they were. The fixture
 * builds a cp1251 table of three numbered scripts, points a connection at the temporary database
 * and opens an editable model over an ordered select. Each test works on that model and compares
 * the server's rows, read through stored(), with what it expects.
 */
#include "workstation/core/db/cachedtablemodel.h"

#include "testsupport/hardnames.h"
#include "testsupport/privatedb.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dberror.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

#include <memory>

using namespace workstation;

namespace {

class CachedTableModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With no private server configured, the test is skipped rather than failed; everything
        // after this step needs m_db.
        m_db = testsupport::PrivateDb::fromEnvironment();
        if (!m_db)
            GTEST_SKIP() << "private MariaDB server not configured";
        // The table lives in this temporary database for one test only, so later statements run in
        // its generated name, not a fixed one.
        m_database = std::make_unique<testsupport::TempDatabase>(*m_db, QStringLiteral("cached"));
        const QByteArray name = m_database->name().toUtf8();
        // The comment column's default '' is what an appended row gets when its comment is never
        // set, as the expected rows of later tests show.
        ASSERT_TRUE(m_db->exec("CREATE TABLE scripts (number int NOT NULL PRIMARY KEY, script text, "
                               "comment varchar(20) NOT NULL DEFAULT '') ENGINE=InnoDB DEFAULT CHARSET=cp1251",
                               name));
        // Row 2 has a NULL script and row 3 an empty one, so the tests can tell NULL from ''
        // (stored() shows NULL as <null>).
        ASSERT_TRUE(m_db->exec("INSERT INTO scripts VALUES (1, 'SET(A,1)', 'один'), (2, NULL, 'два'), (3, '', 'три')", name));
        workstation::test::pointAtPrivateDb(m_connection, *m_db, m_database->name());
        // Rows come in key order, so model rows 0, 1 and 2 hold numbers 1, 2 and 3 in every test
        // that starts from here.
        m_model.setSql(QStringLiteral("select * from scripts\norder by number"));
        // Edits are allowed from the start; AReadOnlyModelTakesNoChanges switches this off again
        // on the opened model.
        m_model.SetEditable(true);
        m_model.Open();
    }

    // The table as the server holds it now: "number:script:comment" rows.
    QStringList stored()
    {
        QStringList rows;
        // Concatenated on the server so each row is one string, and a NULL script shows as <null>;
        // row 2, for example, reads "2:<null>:два".
        const DbResult result = m_connection.execute(
            QStringLiteral("select concat(number, ':', ifnull(script, '<null>'), ':', comment) from scripts order by number"));
        for (const auto& row : result.rows)
            rows << row[0].value_or(QString());
        return rows;
    }

    // Empty when SetUp finds no server, in which case the test is skipped before anything else is
    // made.
    std::optional<testsupport::PrivateDb> m_db;
    std::unique_ptr<testsupport::TempDatabase> m_database;
    DbConnection m_connection;
    // The model holds a pointer to m_connection, which is declared before it and so is destroyed
    // after it; "number" is the key the model writes by.
    CachedTableModel m_model{&m_connection, QStringLiteral("scripts"), QStringLiteral("number")};
};

// Row 0's key is edited from 1 to 10; the expected rows show 10 carrying row 1's script, so the
// update found the row by the key it was read with.
TEST_F(CachedTableModelTest, ChangesWaitForApplyAndAreWrittenByKey)
{
    ASSERT_EQ(m_model.rowCount(), 3);
    // The NULL script gives an invalid QVariant, not an empty string.
    EXPECT_FALSE(m_model.data(m_model.index(1, 1)).isValid()); // NULL

    // A single quote and double quotes in the value must reach the server unchanged.
    ASSERT_TRUE(m_model.SetValue(0, QStringLiteral("comment"), QStringLiteral("it's \"one\"")));
    ASSERT_TRUE(m_model.SetValue(0, QStringLiteral("number"), QStringLiteral("10")));
    ASSERT_TRUE(m_model.DeleteRow(1));
    const int added = m_model.AppendRow();
    // The deleted row has already left the model's rows, so two remain and the appended row is
    // index 2.
    ASSERT_EQ(added, 2);
    // Key 2 is the deleted row's; the expected outcome needs the delete to reach the server before
    // this row's insert.
    m_model.SetValue(added, QStringLiteral("number"), QStringLiteral("2"));
    // The C++ literal is one backslash, and one backslash must be stored: "2:a\\b:" below.
    m_model.SetValue(added, QStringLiteral("script"), QStringLiteral("a\\b"));
    EXPECT_TRUE(m_model.HasPendingUpdates());
    EXPECT_EQ(stored().size(), 3); // nothing written yet

    m_model.ApplyUpdates();
    EXPECT_FALSE(m_model.HasPendingUpdates());
    // The deleted row's key is free again for the new row; the new row's comment
    // takes the column's default.
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("2:a\\b:"), QStringLiteral("3::три"), QStringLiteral("10:SET(A,1):it's \"one\"")}));
}

TEST_F(CachedTableModelTest, CancelDropsEveryPendingChange)
{
    // After this delete, row 0 is the former "два" row, so the edit lands on it; Cancel must bring
    // back the order and the values as read.
    m_model.DeleteRow(0);
    m_model.SetValue(0, QStringLiteral("comment"), QStringLiteral("другое"));
    m_model.AppendRow();
    m_model.CancelUpdates();

    EXPECT_FALSE(m_model.HasPendingUpdates());
    ASSERT_EQ(m_model.rowCount(), 3);
    EXPECT_EQ(m_model.Value(0, QStringLiteral("comment")), QStringLiteral("один"));
    EXPECT_EQ(m_model.Value(1, QStringLiteral("comment")), QStringLiteral("два"));
    // With nothing pending, ApplyUpdates writes nothing.
    m_model.ApplyUpdates();
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(CachedTableModelTest, AFailingChangeWritesNothingAndStaysPending)
{
    // This edit could succeed on its own, yet the expected rows show it is not on the server after
    // the failure either.
    m_model.SetValue(2, QStringLiteral("comment"), QStringLiteral("изменено"));
    const int added = m_model.AppendRow();
    // Key 1 already exists, so writing the new row fails on the server.
    m_model.SetValue(added, QStringLiteral("number"), QStringLiteral("1")); // the key is taken
    EXPECT_THROW(m_model.ApplyUpdates(), DbError);

    // The failure keeps every change pending, so the same batch can be applied again once it is
    // mended.
    EXPECT_TRUE(m_model.HasPendingUpdates());
    EXPECT_EQ(stored(),
              (QStringList{QStringLiteral("1:SET(A,1):один"), QStringLiteral("2:<null>:два"), QStringLiteral("3::три")}));
    // Mended, the same pending changes go through.
    m_model.SetValue(added, QStringLiteral("number"), QStringLiteral("4"));
    // Both the comment edit and the new row go through now; the new row has a NULL script and the
    // default comment.
    m_model.ApplyUpdates();
    EXPECT_EQ(stored().last(), QStringLiteral("4:<null>:"));
    EXPECT_EQ(stored()[2], QStringLiteral("3::изменено"));
}

TEST_F(CachedTableModelTest, NewRowsTakeKeysAfterTheLargestAndThePendingStateIsSignalled)
{
    std::vector<bool> signalled;
    // The context object drops the connection when the test's locals go, since the fixture's model
    // lives longer than the lambda's captures.
    const QObject recording; // the model outlives this test's locals
    QObject::connect(&m_model, &CachedTableModel::ModifiedChanged, &recording,
                     [&](bool modified) { signalled.push_back(modified); });
    m_model.SetKeyFromMax(true);
    m_model.SetValue(0, QStringLiteral("comment"), QStringLiteral("x"));
    // Writing back the value as read leaves nothing to write, so the pending state turns off and
    // false is signalled.
    m_model.SetValue(0, QStringLiteral("comment"), QStringLiteral("один")); // back as read: nothing to write
    EXPECT_EQ(signalled, (std::vector<bool>{true, false}));

    // Neither new row is given a number; with 3 as the largest stored key they get 4 and 5 in
    // append order.
    for (const char* comment : {"четыре", "пять"})
        m_model.SetValue(m_model.AppendRow(), QStringLiteral("comment"), QString::fromUtf8(comment));
    m_model.ApplyUpdates();
    // Both appends add a single true, because the state was already pending after the first;
    // applying them adds the false.
    EXPECT_EQ(signalled, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(stored().mid(3), (QStringList{QStringLiteral("4:<null>:четыре"), QStringLiteral("5:<null>:пять")}));
    // After the write the model holds the key it gave row 4.
    EXPECT_EQ(m_model.Value(4, QStringLiteral("number")), QStringLiteral("5"));
}

TEST_F(CachedTableModelTest, AColumnListShowsConvertedCellsAndRefusesWhatItCannotTake)
{
    // Numbers kept as whole hundreds, shown and typed divided by 100.
    m_model.SetColumns(
        {{QStringLiteral("Примечание"), QStringLiteral("comment")},
         {QStringLiteral("Номер"), QStringLiteral("number"), [](const QString& n) { return QString::number(n.toInt() / 100.0); },
          [](const QString& t) -> std::optional<QString> {
              bool ok = false;
              const double value = t.toDouble(&ok);
              // qRound keeps float error out of the stored text: 0.07 times 100 is a shade off 7
              // in binary, and rounding gives "7".
              return ok ? std::optional<QString>(QString::number(qRound(value * 100))) : std::nullopt;
          }}});
    // The column list replaces the select's columns, so only the two listed columns are shown.
    ASSERT_EQ(m_model.columnCount(), 2);
    EXPECT_EQ(m_model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Номер"));
    // Row 2 holds number 3, shown as 3 / 100 = 0.03.
    EXPECT_EQ(m_model.data(m_model.index(2, 1)).toString(), QStringLiteral("0.03"));
    // The converter returns nullopt for text that is not a number, so setData refuses it and the
    // cell stays as it was.
    EXPECT_FALSE(m_model.setData(m_model.index(2, 1), QStringLiteral("много")));
    ASSERT_TRUE(m_model.setData(m_model.index(2, 1), QStringLiteral("0.07")));
    EXPECT_EQ(m_model.Value(2, QStringLiteral("number")), QStringLiteral("7"));
    // FindPrefix ignores case here: "ДВ" finds "два" in row 1, and it gives -1 when no row
    // matches.
    EXPECT_EQ(m_model.FindPrefix(QStringLiteral("comment"), QStringLiteral("ДВ")), 1);
    EXPECT_EQ(m_model.FindPrefix(QStringLiteral("comment"), QStringLiteral("семь")), -1);
}

// Tables and keys whose names the server would misread bare take every kind of
// change; a new row's key comes from the largest one.
TEST_F(CachedTableModelTest, HardNamesTakeEveryChange)
{
    for (const QString& name : testsupport::hardNames()) {
        // Only the statements built here are quoted; the model below gets the bare name and must
        // quote it itself.
        const QString table = quoteIdentifier(name);
        m_connection.execute(QStringLiteral("create table ") + table + QStringLiteral(" (") + table
                             + QStringLiteral(" int not null primary key, v varchar(10))"));
        m_connection.execute(QStringLiteral("insert into ") + table + QStringLiteral(" values (1, 'a'), (2, 'b')"));
        CachedTableModel model(&m_connection, name, name);
        model.setSql(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + table);
        model.SetEditable(true);
        model.SetKeyFromMax(true);
        model.Open();
        ASSERT_TRUE(model.SetValue(0, QStringLiteral("v"), QStringLiteral("changed")));
        ASSERT_TRUE(model.DeleteRow(1));
        // The new row gets key 3, one past the largest read key 2, even though key 2 is deleted in
        // the same batch.
        model.SetValue(model.AppendRow(), QStringLiteral("v"), QStringLiteral("added"));
        model.ApplyUpdates();
        QStringList rows;
        for (const auto& row : m_connection
                                   .execute(QStringLiteral("select concat(") + table + QStringLiteral(", ':', v) from ") + table
                                            + QStringLiteral(" order by ") + table)
                                   .rows)
            rows << row[0].value_or(QString());
        // The name is printed with any failure, so a mismatch shows which name broke it.
        EXPECT_EQ(rows, (QStringList{QStringLiteral("1:changed"), QStringLiteral("3:added")})) << qPrintable(name);
    }
}

TEST_F(CachedTableModelTest, AReadOnlyModelTakesNoChanges)
{
    // Switched off on the model that is already open, and it takes effect at once.
    m_model.SetEditable(false);
    EXPECT_FALSE(m_model.SetValue(0, QStringLiteral("comment"), QStringLiteral("x")));
    // AppendRow reports a refusal as -1, not as a row index.
    EXPECT_EQ(m_model.AppendRow(), -1);
    EXPECT_FALSE(m_model.DeleteRow(0));
    EXPECT_FALSE(m_model.flags(m_model.index(0, 0)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m_model.HasPendingUpdates());

    CachedTableModel missing(&m_connection, QStringLiteral("nothing"), QStringLiteral("id"));
    missing.setSql(QStringLiteral("select * from nothing"));
    // A table the server does not have makes Open throw, and the model stays inactive.
    EXPECT_THROW(missing.Open(), DbError);
    EXPECT_FALSE(missing.Active());
}

} // namespace
