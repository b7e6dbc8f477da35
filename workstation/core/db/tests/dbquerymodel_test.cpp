/*
 * Checks that a query model follows its query. After DbExecSQL runs a select on the query, the
 * model resets and shows its rows, column names and values, with NULL as an invalid value. After
 * the query is closed, the model has no rows or columns.
 */
#include "workstation/core/db/dbquerymodel.h"

#include "testsupport/privatedb.h"
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(DbQueryModelTest, FollowsTheQuery)
{
    REQUIRE_PRIVATE_DB(db);
    DbConnection connection;
    workstation::test::pointAtPrivateDb(connection, db);
    DbQuery query(&connection);
    DbQueryModel model(&query);
    int resets = 0;
    // The connection is made with this context object, so it is dropped before the counter it
    // captures goes away.
    const QObject counting; // disconnects before the counter goes
    QObject::connect(&model, &QAbstractItemModel::modelReset, &counting, [&] { ++resets; });

    ASSERT_EQ(0, DbExecSQL(&query, QStringLiteral("select 1 as id, NULL as name union all select 2, 'Иван'"), 1, 1))
        << DbLastError(&query).toStdString();
    // Only at least one reset is required, not an exact count.
    EXPECT_GE(resets, 1);
    EXPECT_EQ(2, model.rowCount());
    EXPECT_EQ(2, model.columnCount());
    EXPECT_EQ(QVariant(QStringLiteral("name")), model.headerData(1, Qt::Horizontal));
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid()); // NULL shows as nothing
    EXPECT_EQ(QVariant(QStringLiteral("Иван")), model.data(model.index(1, 1)));

    query.close();
    EXPECT_EQ(0, model.rowCount());
    EXPECT_EQ(0, model.columnCount());
}

} // namespace
