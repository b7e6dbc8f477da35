// The read ahead of large rows: which tables get it, how far it reads, and that its
// connections end with it.
#include "dumpfixture.h"

#include "mysqlaccess/dump/readahead.h"
#include "testsupport/wait.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

ColumnInfo resultColumn(unsigned type, unsigned flags = 0)
{
    ColumnInfo c;
    c.type = type;
    c.flags = flags;
    return c;
}

TEST(TableReadAhead, TakesATableByItsOneIntegerKeyAndReadsItsLargeColumns)
{
    using namespace mysqltype;
    const unsigned key = mysqlflag::kPriKey;
    const struct {
        const char* name;
        std::vector<ColumnInfo> columns;
        int key;
        std::vector<int> values;
    } cases[] = {
        {"int key, blob", {resultColumn(kLong, key), resultColumn(kLongBlob)}, 0, {1}},
        {"bigint key after the values",
         {resultColumn(kBlob), resultColumn(kMediumBlob), resultColumn(kLongLong, key)},
         2,
         {0, 1}},
        {"no large column", {resultColumn(kLong, key), resultColumn(kVarString)}, -1, {}},
        {"two-column key", {resultColumn(kLong, key), resultColumn(kLong, key), resultColumn(kBlob)}, -1, {2}},
        {"text key", {resultColumn(kVarString, key), resultColumn(kBlob)}, -1, {1}},
        {"no key", {resultColumn(kLong), resultColumn(kBlob)}, -1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReadAhead::Columns chosen = TableReadAhead::Choose(c.columns);
        EXPECT_EQ(chosen.key, c.key);
        if (c.key >= 0) {
            EXPECT_EQ(chosen.values, c.values);
        }
    }
    // Nothing but an integer's text goes into its statements.
    for (const char* text : {"0", "-12", "18446744073709551615"})
        EXPECT_TRUE(TableReadAhead::IsIntegerText(text)) << text;
    for (const char* text : {"", "-", "1 or 1=1", "1e3", "0x10", "'1'", "123456789012345678901234"})
        EXPECT_FALSE(TableReadAhead::IsIntegerText(text)) << text;
}

class ReadAhead : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        // 24 rows of 1 MiB, keys 10, 20, ... 240: the read ahead counts rows, not keys.
        run({QStringLiteral("create table large (id int primary key, b longblob, t longtext) engine=InnoDB"),
             QStringLiteral("insert into large select seq * 10, repeat(unhex(md5(seq)), 65536), 'x' from seq_1_to_24")});
    }

    // A user of the test's own, so that its connections are told from the other tests' beside it.
    void TearDown() override { runAsAdmin({QStringLiteral("drop user if exists '%1'@'%'").arg(user())}); }

    QString user() const { return QStringLiteral("ra") + databaseName(); }

    int connections()
    {
        return query(QStringLiteral("select count(*) from information_schema.processlist where user = '%1'").arg(user()))
            .value(0)
            .toInt();
    }

    std::unique_ptr<TMySQLDump> ownUserDump()
    {
        runAsAdmin({QStringLiteral("create user '%1'@'%' identified by 'Read-ahead1'").arg(user()),
                    QStringLiteral("grant select on `%1`.* to '%2'@'%'").arg(databaseName(), user())});
        auto dump = makeDump(optionBit(toDumpToFile));
        dump->Source().SetUserName(user());
        dump->Source().SetPassword(QStringLiteral("Read-ahead1"));
        return dump;
    }

    std::unique_ptr<TableReadAhead> start(TMySQLServer& server)
    {
        const QByteArray table = "`" + databaseName().toUtf8() + "`.`large`";
        return std::make_unique<TableReadAhead>(server, table, "`id`", QByteArrayList{"`b`", "`t`"}, 1, "10");
    }

    static constexpr qint64 kRow = qint64(1) << 20;
    static constexpr qint64 kWindow = TableReadAhead::kAheadBytes / kRow;
};

// The dump has read the first row: the readers read the next window's rows and no
// more until it goes on; rows it has come to meanwhile are left out.
TEST_F(ReadAhead, ReadsTheRowsBeforeTheDumpWithinItsWindowAndNoFurther)
{
    auto dump = ownUserDump();
    TMySQLServer& server = dump->Source();
    server.Open();
    const int before = connections();
    ASSERT_EQ(before, 1);
    {
        auto ahead = start(server);
        ahead->Passed(1, kRow);
        EXPECT_TRUE(testsupport::waitUntil([&] { return ahead->RowsRead() == kWindow; }));
        QThread::msleep(200);
        EXPECT_EQ(ahead->RowsRead(), kWindow);
        EXPECT_EQ(connections(), before + TableReadAhead::kReaders);
        // Rows 18 to 20 the dump read itself; 21 to 24 remain.
        ahead->Passed(20, kRow);
        EXPECT_TRUE(testsupport::waitUntil([&] { return ahead->RowsRead() == kWindow + 4; }));
        QThread::msleep(100);
        EXPECT_EQ(ahead->RowsRead(), kWindow + 4);
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return connections() == before; }));
    // Rows below the size worth it are not read ahead; one stopped waiting ends at once.
    {
        auto ahead = start(server);
        ahead->Passed(1, TableReadAhead::kLargeRowBytes - 1);
        QThread::msleep(200);
        EXPECT_EQ(ahead->RowsRead(), 0);
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return connections() == before; }));
}

} // namespace
