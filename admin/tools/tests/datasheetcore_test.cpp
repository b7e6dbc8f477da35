/*
 * Tests DataSheetCore, the widget-free logic of the data sheet, against a 25-row table. It covers
 * paged LIMIT queries, sort and filter clauses, find, column layout memory and the typed condition
 * editor. The core is bound to a LimitNavState for paging and to a scripted UI whose queued inputs
 * and buttons answer its dialogs. The lines that UI records are asserted. An OnExecSQL hook counts
 * each SELECT, so tests can prove when a query re-ran and when it did not.
 */
#include "admin/tools/datasheetcore.h"
#include "mysqlaccess/mysqldataset.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

using namespace quarim;
using namespace mysqlaccess;

namespace {

// 25 rows: names "row 1".."row 25", every third note NULL, row 7 named "it's".
class DataSheetCoreTest : public mysqlaccess::test::ServerTest {
protected:
    void SetUpDatabase() override
    {
        ServerTest::SetUpDatabase();
        exec(QStringLiteral("create table t (id int not null primary key, name varchar(20), note text)"));
        QStringList rows;
        // i % 3 == 0 makes rows 3, 6, ..., 24 NULL in note, 8 rows in all. Row 7's quote is
        // doubled inside the SQL literal.
        for (int i = 1; i <= 25; ++i)
            rows << QStringLiteral("(%1, %2, %3)")
                        .arg(i)
                        .arg(i == 7 ? QStringLiteral("'it''s'") : QStringLiteral("'row %1'").arg(i))
                        .arg(i % 3 == 0 ? QStringLiteral("NULL") : QStringLiteral("'Note %1'").arg(i));
        exec(QStringLiteral("insert into t values ") + rows.join(QLatin1Char(',')));
        m_ds.SetServer(&m_server);
        m_ds.SetTableName(QStringLiteral("t"));
        m_ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
        // Only statements starting with "select" are counted; m_runs is 1 once setup is done.
        m_ds.OnExecSQL = [this](TMySQLDatasetBase&, QString& sql, bool&) {
            if (sql.startsWith(QLatin1String("select")))
                ++m_runs;
        };
        // Page 1 of 10 rows is set before the core is bound, giving the first query LIMIT 0,10.
        m_nav.SetPageNumber(1);
        m_nav.SetPageSize(10);
        m_nav.SetLinkActive(true);
        m_core.SetDataSet(&m_ds);
        m_core.UpdateLimitTail();
        m_core.SetupFields();
    }
    // Walks every row from First to Eof and writes NULL as the text "NULL". It then returns to the
    // first row so later steps start from a known record.
    QStringList column(const char* name)
    {
        QStringList out;
        for (m_ds.First(); !m_ds.Eof(); m_ds.Next())
            out << (m_ds.FieldByName(QLatin1String(name))->IsNull() ? QStringLiteral("NULL")
                                                                    : m_ds.FieldByName(QLatin1String(name))->AsString());
        m_ds.First();
        return out;
    }
    // Leaves the cursor on the matching row. If no row matches, FAIL marks the test failed and
    // returns.
    void moveTo(int id)
    {
        for (m_ds.First(); !m_ds.Eof(); m_ds.Next())
            if (m_ds.FieldByName(QStringLiteral("id"))->AsInteger() == id)
                return;
        FAIL() << "no row " << id;
    }

    TMySQLDataset m_ds;
    testsupport::ScopedScriptedUi m_ui;
    LimitNavState m_nav;
    // Declared after m_nav and m_ui so that both references it takes point to constructed members.
    DataSheetCore m_core{m_nav, *m_ui};
    int m_runs = 0;
};

} // namespace

TEST_F(DataSheetCoreTest, PagesRunAgainOnlyWhenTheLimitChanges)
{
    EXPECT_EQ(m_runs, 1);
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,10"));
    // Two next pages give LIMIT 20,10, which holds the last 5 rows, and two more runs.
    m_nav.Navigate(nbNextPage);
    m_nav.Navigate(nbNextPage);
    EXPECT_EQ(m_runs, 3);
    EXPECT_EQ(column("id"), QStringList({"21", "22", "23", "24", "25"}));

    m_nav.SetPageNumber(1);
    // Moving before page 1 changes no LIMIT. Only the explicit SetupFields re-runs, making 4.
    m_nav.Navigate(nbPriorPage); // page 1 already: nothing changes
    m_core.SetupFields();
    EXPECT_EQ(m_runs, 4);

    // "abc" does not parse, the size stays 10, and an unchanged LIMIT runs nothing.
    m_core.SetPageSize(QStringLiteral("abc")); // 10 again: the same LIMIT
    EXPECT_EQ(m_runs, 4);
    m_core.SetPageSize(QStringLiteral("4"));
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,4"));
    EXPECT_EQ(m_core.RecordsText(), QStringLiteral("Record 1 of 4"));

    // Raw mode re-runs twice (4 to 6) with the same SQL and puts the dataset into RawData.
    m_core.ShowRawData = true;
    m_core.SetupFields();
    EXPECT_EQ(m_runs, 6);
    EXPECT_TRUE(m_ds.RawData());
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,4"));
}

TEST_F(DataSheetCoreTest, ThreeTitleClicksSortUpDownAndOff)
{
    const struct {
        const char* sql;
        int marker;
    } steps[] = {
        {"select * from t ORDER BY name LIMIT 0,10", 1},
        {"select * from t ORDER BY name DESC LIMIT 0,10", 2},
        {"select * from t LIMIT 0,10", 0},
    };
    for (const auto& step : steps) {
        // Each click on a title cycles ascending, descending, then no ORDER BY; SortMarker reports
        // 1, 2 and 0.
        m_core.CycleSort(QStringLiteral("name"));
        EXPECT_EQ(m_ds.LastSQL(), QString::fromLatin1(step.sql));
        EXPECT_EQ(m_core.SortMarker(QStringLiteral("name")), step.marker);
    }
    m_core.SortDescending(QStringLiteral("id"));
    EXPECT_EQ(column("id").first(), QStringLiteral("25"));
    m_core.SortRemoveAll();
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,10"));
}

TEST_F(DataSheetCoreTest, FilterOnNullAndOnAQuote)
{
    // A page size of 0 drops the LIMIT clause, so all 25 rows are filtered.
    m_core.SetPageSize(QStringLiteral("0"));
    moveTo(3);
    // Filtering on row 3's NULL note gives IS NULL, not "= NULL", which matches the 8 NULL rows.
    m_core.FilterSelection(QStringLiteral("note"), false);
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t WHERE (note IS NULL)"));
    EXPECT_EQ(column("note"), QStringList(8, QStringLiteral("NULL")));
    m_core.FilterRemoveAll();

    moveTo(7);
    m_core.FilterSelection(QStringLiteral("name"), false);
    // The quote in "it's" is escaped with a backslash in the generated literal.
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t WHERE (name = 'it\\'s')"));
    EXPECT_EQ(column("id"), QStringList{"7"});
    m_core.FilterRemoveOnColumn(QStringLiteral("name"));

    moveTo(7);
    // The true flag excludes the value, giving <> and 24 of 25 rows.
    m_core.FilterSelection(QStringLiteral("id"), true);
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t WHERE (id <> 7)"));
    EXPECT_EQ(m_ds.RecordCount(), 24);
}

TEST_F(DataSheetCoreTest, AFailingExpressionIsReportedAndDropped)
{
    // The queued input answers the expression prompt.
    m_ui->inputs.push_back(QStringLiteral("nosuch = 1"));
    m_core.FilterFor();
    // Two lines are recorded: the input prompt and the server error naming the bad column.
    ASSERT_EQ(m_ui->lines.size(), 2);
    EXPECT_TRUE(m_ui->lines[0].startsWith(QLatin1String("input\tFilter expression\tExpression, examples MyField LIKE "
                                                        "\"abc%\"; MyField IS NULL; =\"\"")));
    EXPECT_TRUE(m_ui->lines[1].startsWith(QLatin1String("error\t"))) << m_ui->lines[1].toStdString();
    EXPECT_TRUE(m_ui->lines[1].contains(QLatin1String("nosuch")));
    // The failing expression is dropped, and the dataset stays open on its previous SQL.
    EXPECT_TRUE(m_core.FilterBox().AdditionalFilter().isEmpty());
    EXPECT_TRUE(m_ds.Active());
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,10"));

    m_ui->inputs.push_back(QStringLiteral("id < 3"));
    m_core.FilterFor();
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t WHERE (id < 3) LIMIT 0,10"));
    m_core.FilterForRemove();
    EXPECT_EQ(m_ds.LastSQL(), QStringLiteral("select * from t LIMIT 0,10"));
}

TEST_F(DataSheetCoreTest, WithoutTheAllowFlagsNothingSortsOrFilters)
{
    // With both flags off, every call below is ignored: no dialog, no sort or filter item, and
    // paging runs no query.
    m_core.AllowSort = false;
    m_core.AllowFilter = false;
    m_core.CycleSort(QStringLiteral("name"));
    m_core.SortAscending(QStringLiteral("name"));
    m_core.FilterSelection(QStringLiteral("name"), false);
    m_core.FilterSelection(QStringLiteral("name"), true);
    m_core.FilterFor();
    EXPECT_TRUE(m_ui->lines.isEmpty());
    EXPECT_TRUE(m_core.FilterBox().SortItems().empty());
    EXPECT_TRUE(m_core.FilterBox().FilterItems().empty());
    m_nav.Navigate(nbNextPage);
    EXPECT_EQ(m_runs, 1);
}

TEST_F(DataSheetCoreTest, ColumnMemoryAcrossARerun)
{
    std::vector<ColumnLayout> grid = {{"id", 40, true}, {"name", 500, false}};
    // GridColumns supplies the current grid layout, which the core records when a page change
    // re-runs the query.
    m_core.GridColumns = [&grid] { return grid; };
    m_nav.Navigate(nbNextPage);
    const std::vector<ColumnLayout> restored
        = m_core.RestoreColumnProps({{"id", 0, true}, {"name", 0, true}, {"added", 0, false}});
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[0].width, 40);
    EXPECT_FALSE(restored[1].visible);
    EXPECT_EQ(restored[1].width, 500);
    EXPECT_EQ(restored[2].width, DataSheetCore::kNewColumnWidth);
    EXPECT_TRUE(restored[2].visible);

    // Shown again from the columns box, a wide column comes back narrow.
    const auto checked = DataSheetCore::ApplyColumnChecks(restored, {true, true, false});
    EXPECT_EQ(checked[1].width, DataSheetCore::kNarrowedColumn);
    EXPECT_TRUE(checked[1].visible);
    EXPECT_FALSE(checked[2].visible);
}

TEST_F(DataSheetCoreTest, FindSearchesTheListedColumnsForAPieceInAnyCase)
{
    QStringList found;
    m_ui->inputs.push_back(QStringLiteral("NOTE 5"));
    // Cancel answers the prompt that follows a match, ending the search.
    m_ui->buttons.push_back(platform::MsgCancel);
    // "NOTE 5" matches "Note 5" without case, so the cursor stops on id 5 and the callback gets
    // the matching column's name.
    m_core.Find({QStringLiteral("id"), QStringLiteral("note")}, [&found](const QString& f) { found << f; });
    EXPECT_EQ(found, QStringList{"note"});
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("id"))->AsInteger(), 5);

    m_ui->lines.clear();
    m_ui->inputs.push_back(QStringLiteral("NOTE 5"));
    m_ds.First();
    // Only name is searched, so nothing matches. An information line is shown and the cursor stays
    // on id 1.
    m_core.Find({QStringLiteral("name")}, nullptr);
    EXPECT_EQ(m_ui->lines.last(), QStringLiteral("information\tInformation\tNOTE 5 not found."));
    EXPECT_EQ(m_ds.FieldByName(QStringLiteral("id"))->AsInteger(), 1);
}

TEST_F(DataSheetCoreTest, ConditionEditorAddsTypedConditions)
{
    EXPECT_TRUE(m_core.ConditionTemplates(QStringLiteral("name")).contains(QStringLiteral("equals")));
    ASSERT_TRUE(m_core.AddCondition(QStringLiteral("name"), QStringLiteral("equals"), QStringLiteral("it's")));
    EXPECT_EQ(column("id"), QStringList{QStringLiteral("7")});
    m_core.RemoveCondition(0);
    // "is empty" ignores its value and keeps the 8 rows with a NULL note.
    ASSERT_TRUE(m_core.AddCondition(QStringLiteral("note"), QStringLiteral("is empty"), QStringLiteral("ignored")));
    EXPECT_EQ(m_ds.RecordCount(), 8);
    EXPECT_EQ(m_core.FilterBox().FilterItems().size(), 1u);

    // A number that does not parse is refused before anything runs.
    const int runs = m_runs;
    // "abc" is refused for the int column before any query, and the error line names the value and
    // the field.
    EXPECT_FALSE(m_core.AddCondition(QStringLiteral("id"), QStringLiteral("equals"), QStringLiteral("abc")));
    EXPECT_EQ(m_runs, runs);
    EXPECT_EQ(m_core.FilterBox().FilterItems().size(), 1u);
    EXPECT_TRUE(m_ui->lines.last().endsWith(QStringLiteral("'abc' is not a valid value for id")));
}

TEST_F(DataSheetCoreTest, ConditionValuesByFieldType)
{
    exec(QStringLiteral("create table kinds (d date, t time, dt datetime, f double, n bigint, s varchar(5))"));
    exec(QStringLiteral("insert into kinds values ('2024-01-02', '10:11:12', '2024-01-02 10:11:12', 1.5, 3, 'x')"));
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetSQL(QStringLiteral("select * from kinds"));
    LimitNavState nav;
    DataSheetCore core(nav, *m_ui);
    core.SetDataSet(&ds);
    ds.Open();
    const struct {
        const char* field;
        const char* text;
        QVariant value; // invalid: does not parse
    } cases[] = {
        {"d", "20240305", QDate(2024, 3, 5)},
        {"d", "2024-03-05", QDate(2024, 3, 5)},
        {"d", "05.03.2024", QVariant()},
        {"t", "10:11:12", QTime(10, 11, 12)},
        {"t", "101112", QTime(10, 11, 12)},
        {"dt", "20240305 10:11:12", QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12))},
        {"dt", "2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"f", "2.5", QVariant::fromValue(FilterNumber{"2.5"})},
        {"f", "2,5", QVariant::fromValue(FilterNumber{"2.5"})},
        {"f", "12345678901234567890.0123456789", QVariant::fromValue(FilterNumber{"12345678901234567890.0123456789"})},
        {"f", "1.5; drop", QVariant()},
        {"n", "-7", QVariant::fromValue(FilterNumber{"-7"})},
        {"n", "18446744073709551615", QVariant::fromValue(FilterNumber{"18446744073709551615"})},
        {"s", " a'b ", QStringLiteral(" a'b ")},
    };
    for (const auto& c : cases) {
        const std::optional<QVariant> value = core.ConditionValue(QString::fromLatin1(c.field), QString::fromLatin1(c.text));
        ASSERT_EQ(value.has_value(), c.value.isValid()) << c.field << " " << c.text;
        if (value) {
            EXPECT_EQ(*value, c.value) << c.field << " " << c.text;
        }
    }
    const QStringList comparisons
        = {"is empty", "is not empty", "less than", "less than or equal to", "greater than", "greater than or equal to",
           "between",  "not between",  "is one of", "is not one of"};
    // Date fields get the comparisons plus "not equal to" and "equals"; strings also get the text
    // templates.
    EXPECT_EQ(core.ConditionTemplates(QStringLiteral("d")), comparisons + QStringList({"not equal to", "equals"}));
    const QStringList textOnly
        = {"contains", "does not contain", "begins with", "ends with", "like", "not like", "not equal to", "equals"};
    EXPECT_EQ(core.ConditionTemplates(QStringLiteral("s")), comparisons + textOnly);
}

TEST_F(DataSheetCoreTest, DefaultTemplatesFilterTheRows)
{
    exec(QStringLiteral("create table picks (id int primary key, amount decimal(30,10), name varchar(20))"));
    // The two large amounts differ only in their last decimal digit. The names hold '%' and '_',
    // and row 4's amount is NULL.
    exec(QStringLiteral("insert into picks values (1, 12345678901234567890.0123456789, '50% off'), "
                        "(2, 12345678901234567890.0123456788, '50 cents'), (3, 2.5, 'half_price'), (4, null, 'x')"));
    TMySQLDataset ds;
    ds.SetServer(&m_server);
    ds.SetTableName(QStringLiteral("picks"));
    ds.SetSQL(QStringLiteral("select [$FIELDS] from [$TABLENAME]"));
    LimitNavState nav;
    nav.SetPageNumber(1);
    nav.SetPageSize(10);
    nav.SetLinkActive(true);
    DataSheetCore core(nav, *m_ui);
    core.SetDataSet(&ds);
    core.UpdateLimitTail();
    core.SetupFields();
    const struct {
        const char* field;
        const char* templ;
        const char* value;
        QList<int> ids;
    } cases[] = {
        {"amount", "equals", "12345678901234567890.0123456789", {1}},
        {"amount", "greater than", "2,5", {1, 2}},
        {"amount", "less than or equal to", "2.5", {3}},
        {"amount", "between", "2;12345678901234567890.0123456788", {2, 3}},
        {"id", "is one of", "1;3;4", {1, 3, 4}},
        {"id", "is not one of", "1;3", {2, 4}},
        {"name", "contains", "%", {1}},
        {"name", "begins with", "50", {1, 2}},
        {"name", "ends with", "_price", {3}},
        {"name", "like", "50%", {1, 2}},
        {"name", "not between", "a;z", {1, 2}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(core.AddCondition(QString::fromLatin1(c.field), QString::fromLatin1(c.templ), QString::fromLatin1(c.value)))
            << c.templ << " " << c.value;
        QList<int> ids;
        for (ds.First(); !ds.Eof(); ds.Next())
            ids << ds.FieldByName(QStringLiteral("id"))->AsInteger();
        // Ids are sorted because the filtered query has no ORDER BY.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.templ << " " << c.value << " " << ds.LastSQL().toStdString();
        // Each condition is removed before the next case, so only one filter applies at a time.
        core.RemoveCondition(0);
    }
    // A range needs its two values.
    EXPECT_FALSE(core.AddCondition(QStringLiteral("id"), QStringLiteral("between"), QStringLiteral("1")));
}
