/*
 * Tests an editable model over a temporary table. Edits, appended rows and removed rows stay in
 * the model until ApplyUpdates, and CancelUpdates brings back the rows as read. A failing
 * statement writes nothing, keeps every edit pending and leaves its message in LastError. The
 * fixture creates rows_ with a unique note and opens the model with one lookup column; stored()
 * reads code/note pairs back from the server so the tests can compare them.
 */
#include "workstation/core/db/dbeditablemodel.h"

#include "testsupport/tempdatabasetest.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

class DbEditableModelTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        // The unique key on note lets a duplicate note make ApplyUpdates fail on the server.
        ASSERT_TRUE(exec("create table rows_ (id int auto_increment primary key, code int not null default 0, "
                         "note varchar(20) not null default '', unique key (note)) default charset=cp1251"));
        ASSERT_TRUE(exec("insert into rows_ (code, note) values (1, 'один'), (2, 'два')"));
        test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_connection.connect();
        // The lookup column "word" turns code 1 into "first"; it is set before Open so the opened
        // model already has the column.
        m_model.SetLookup(QStringLiteral("word"), QStringLiteral("code"), {{QStringLiteral("1"), QStringLiteral("first")}});
        ASSERT_TRUE(m_model.Open(kSelect));
    }

    QStringList stored()
    {
        QStringList rows;
        for (const auto& row : m_connection.execute(kSelect).rows)
            rows << row[1].value_or(QStringLiteral("NULL")) + QLatin1Char('/') + row[2].value_or(QStringLiteral("NULL"));
        return rows;
    }

    const QString kSelect = QStringLiteral("select * from rows_ order by id");
    DbConnection m_connection;
    DbEditableModel m_model{m_connection, QStringLiteral("rows_"), QStringLiteral("id")};
};

TEST_F(DbEditableModelTest, EditsWaitUntilAppliedAndCancelBringsTheReadRowsBack)
{
    ASSERT_EQ(m_model.rowCount(), 2);
    // The lookup column follows the select's three columns, so it is field 3.
    EXPECT_EQ(m_model.ValueAt(0, QStringLiteral("word")), QStringLiteral("first")); // looked up, added after the select's columns
    EXPECT_EQ(m_model.FieldName(3), QStringLiteral("word"));

    const int added = m_model.AppendRow();
    m_model.SetValue(added, QStringLiteral("code"), QStringLiteral("3"));
    m_model.SetValue(added, QStringLiteral("note"), QStringLiteral("it's \\ три"));
    m_model.SetValue(0, QStringLiteral("note"), QStringLiteral("первый"));
    // Removing row 1 leaves the appended row at index 1.
    m_model.RemoveRow(1);
    EXPECT_TRUE(m_model.HasPendingUpdates());
    // Nothing reaches the server before ApplyUpdates.
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1/один"), QStringLiteral("2/два")}));

    m_model.CancelUpdates();
    EXPECT_FALSE(m_model.HasPendingUpdates());
    EXPECT_EQ(m_model.rowCount(), 2);
    EXPECT_EQ(m_model.ValueAt(0, QStringLiteral("note")), QStringLiteral("один"));

    // The same edits are made again after Cancel; they must apply cleanly, with nothing left over
    // from the cancelled batch.
    const int again = m_model.AppendRow();
    m_model.SetValue(again, QStringLiteral("code"), QStringLiteral("3"));
    m_model.SetValue(again, QStringLiteral("note"), QStringLiteral("it's \\ три"));
    m_model.SetValue(0, QStringLiteral("note"), QStringLiteral("первый"));
    m_model.RemoveRow(1);
    ASSERT_TRUE(m_model.ApplyUpdates()) << m_model.LastError().toStdString();
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1/первый"), QStringLiteral("3/it's \\ три")}));
    EXPECT_FALSE(m_model.HasPendingUpdates());
    // Row 1 is now the appended row, and it holds the id the server's auto_increment gave it.
    EXPECT_FALSE(m_model.ValueAt(1, QStringLiteral("id"))->isEmpty()); // read back with its key
}

TEST_F(DbEditableModelTest, AFailingStatementWritesNothingAndKeepsTheEdits)
{
    m_model.SetValue(0, QStringLiteral("note"), QStringLiteral("новый"));
    const int added = m_model.AppendRow();
    // The note "два" is already stored, so the insert breaks the unique key.
    m_model.SetValue(added, QStringLiteral("note"), QStringLiteral("два")); // duplicate key
    EXPECT_FALSE(m_model.ApplyUpdates());
    EXPECT_FALSE(m_model.LastError().isEmpty());
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1/один"), QStringLiteral("2/два")}));
    EXPECT_TRUE(m_model.HasPendingUpdates());
    // The appended row stays in the model after the failed apply, so there are three rows.
    EXPECT_EQ(m_model.rowCount(), 3);
}

} // namespace
