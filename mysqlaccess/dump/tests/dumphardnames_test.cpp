// Tables and columns whose names the server would misread bare, through the
// script reloaded with the client and through a copy to another database.
#include "dumpfixture.h"

#include "mysqlaccess/names/mysqlnames.h"
#include "testsupport/hardnames.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// The fixture's database holds one table for each hard name.
class DumpHardNames : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        for (const QString& name : testsupport::hardNames()) {
            const QString quoted = BacktickedName(name);
            // Each table's key column has the table's own name, and its index is named after it
            // plus " key"; each table gets the rows (1,'x') and (2,null).
            run({QStringLiteral("create table %1 (%1 int not null primary key, v varchar(10), index %2 (v))")
                     .arg(quoted, BacktickedName(name + QStringLiteral(" key"))),
                 QStringLiteral("insert into %1 values (1, 'x'), (2, null)").arg(quoted)});
        }
    }
    // Every hard-named table's rows, as "name: key=value,...".
    QStringList contents(const QString& database)
    {
        QStringList out;
        for (const QString& name : testsupport::hardNames()) {
            const QString quoted = BacktickedName(name);
            // Rows are concatenated in key order with the database named explicitly, giving for
            // example "name: 1=x,2=NULL".
            out << name + QStringLiteral(": ")
                    + query(QStringLiteral("select group_concat(%1, '=', ifnull(v, 'NULL') order by %1) from %2.%1")
                                .arg(quoted, BacktickedName(database)),
                            database)
                          .join(QLatin1Char(','));
        }
        return out;
    }
};

} // namespace

TEST_F(DumpHardNames, ScriptAndCopyKeepEveryTable)
{
    const QStringList expected = contents(databaseName());
    // Checks that the source data is as expected before anything is dumped.
    ASSERT_TRUE(expected.first().endsWith(QStringLiteral("1=x,2=NULL"))) << expected.first().toStdString();
    const TMySQLDumpTrgOptions tables = optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toCreateRecords);
    // Each row style is tried: plain inserts (0), complete inserts and extended inserts. Each one
    // is both written as a script and copied to another database.
    for (const TMySQLDumpTrgOptions rows : {TMySQLDumpTrgOptions(0), optionBit(toCompleteInsert), optionBit(toExtendedInsert)}) {
        {
            testsupport::TempDatabase fresh(db(), QStringLiteral("dumpnames"));
            auto dump = makeDump(tables | rows | optionBit(toDumpToFile), testsupport::hardNames());
            // The script names the new database; loadWithClient gets no database, so the script's
            // own "use" line selects it.
            dump->TargetDatabase = fresh.name();
            EXPECT_TRUE(dump->Execute(false));
            EXPECT_EQ(loadWithClient(script()), QString());
            EXPECT_EQ(contents(fresh.name()), expected) << "script, options " << rows;
        }
        {
            testsupport::TempDatabase fresh(db(), QStringLiteral("dumpnames"));
            auto dump = makeDump(tables | rows | optionBit(toDumpToServer), testsupport::hardNames());
            // For a server copy, both the target connection's database and TargetDatabase name the
            // new database.
            dump->Target().SetDatabaseName(fresh.name());
            dump->TargetDatabase = fresh.name();
            EXPECT_TRUE(dump->Execute(false));
            EXPECT_EQ(contents(fresh.name()), expected) << "copy, options " << rows;
        }
    }
}
