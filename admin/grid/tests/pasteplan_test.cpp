// What a paste will do, worked out before anything is written: no window and no
// write, only the sheet's dataset to name the columns and rows.
#include "admin/grid/pasteplan.h"
#include "admin/grid/tests/transfercolumns.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/qtprinters.h"

#include <gtest/gtest.h>

using namespace quarim;
using namespace mysqlaccess;

namespace {

class PastePlanTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20), note text)"));
        exec(QStringLiteral("insert into t values (1, 'one', null), (2, 'two', null), (3, 'three', null)"));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("t"));
        m_ds.SetSQL(QStringLiteral("select * from t order by id"));
        m_ds.Open();
    }
    static std::vector<TransferColumn> columns(const QStringList& selected = {}) { return quarim::test::columnsOfT(selected); }
    // The targets' names, "-" for a value left out.
    static QStringList targetNames(const PastePlan& plan)
    {
        QStringList names;
        for (const TField* target : plan.Targets())
            names << (target ? target->FieldName() : QStringLiteral("-"));
        return names;
    }

    TMySQLDataset m_ds;
    const Delimiters m_tab = Delimiters::of(TextFormat::Tab);
};

} // namespace

// The first line is the header when it names a field; the values then go to the
// columns it names, a name it gives twice taking the later value.
TEST_F(PastePlanTest, TheHeaderNamesWhereEachValueGoes)
{
    const struct {
        const char* text;
        QStringList selected;
        std::set<int> rows;
        size_t headerLines;
        QStringList targets;
    } cases[] = {
        {"NAME\tid\r\nsix\t6\r\n", {"id", "name"}, {}, 1, {"name", "id"}},
        {"name\tother\tname\r\nx\ty\tz\r\n", {}, {0}, 1, {"-", "-", "name"}},
        {"six\t6\r\n", {"name", "note"}, {}, 0, {"name", "note"}},
        {"7\tseven\r\n", {}, {1}, 0, {"id", "name", "note"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const PastePlan plan(m_ds, columns(c.selected), c.rows, QString::fromUtf8(c.text), m_tab);
        EXPECT_TRUE(plan.Refusal().isEmpty()) << plan.Refusal().toStdString();
        EXPECT_EQ(plan.HeaderLines(), c.headerLines);
        EXPECT_EQ(targetNames(plan), c.targets);
    }
}

// A paste that cannot go is refused before any question; a text without a
// record is nothing to do.
TEST_F(PastePlanTest, APasteWithoutColumnsOrWithRowsGoneIsRefused)
{
    const PastePlan noColumns(m_ds, columns(), {}, QStringLiteral("x\ty\r\n"), m_tab);
    EXPECT_EQ(noColumns.Refusal(), QStringLiteral("No columns selected.  Select columns and try again."));
    const PastePlan rowsGone(m_ds, columns(), {1, 3}, QStringLiteral("x\r\n"), m_tab);
    EXPECT_EQ(rowsGone.Refusal(), QStringLiteral("Selected rows are no longer in the sheet.  Select rows again and try again."));
    const PastePlan nothing(m_ds, columns({"name"}), {}, QString(), m_tab);
    EXPECT_TRUE(nothing.Empty());
    EXPECT_TRUE(nothing.Question().isEmpty());
}

// A record with more values than the header names is refused by its line and kept
// in its place, so the records after it still go to the rows they stand beside;
// the question says so before anything is written.
TEST_F(PastePlanTest, ARecordOfTooManyValuesIsRefusedInItsPlace)
{
    const PastePlan plan(m_ds, columns(), {0, 1, 2}, QStringLiteral("id\tname\r\n1\tuno\textra\r\n2\tdos\r\n"), m_tab);
    ASSERT_EQ(plan.Refused().size(), 1u);
    EXPECT_EQ(plan.Refused().front().line, 2);
    ASSERT_EQ(plan.Records().size(), 2u);
    EXPECT_FALSE(plan.Records()[0].written());
    EXPECT_TRUE(plan.Records()[1].written());
    EXPECT_EQ(plan.Records()[1].values->value(1), QStringLiteral("dos"));
    EXPECT_EQ(plan.Question(),
              QStringLiteral("Replace data in selected rows/columns.\n\nThe text holds lines for 2 of the 3 selected rows; the "
                             "others are left as they are.\n\nRecords of the text that cannot be read are left out:\nLine 2 "
                             "refused: it has 3 values for 2 columns named by the first line."));
}
