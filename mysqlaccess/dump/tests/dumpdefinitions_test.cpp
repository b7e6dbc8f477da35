// Definitions and values that a plain column list and the server's value text
// would lose, carried by every path: the script reloaded with the client, a copy
// into another database and a copy onto a second server. Compared by SHOW CREATE
// TABLE and CHECKSUM TABLE.
#include "dumpfixture.h"

#include "mysqlaccess/mysqlserver.h"
#include "testsupport/secondserver.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// In the order a reload would trip over: the child before its parent, the view first.
const QStringList kCorpus = {QStringLiteral("v"),   QStringLiteral("child"), QStringLiteral("parent"), QStringLiteral("floats"),
                             QStringLiteral("gen"), QStringLiteral("auto0"), QStringLiteral("big")};

TMySQLDumpTrgOptions allOptions()
{
    return optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toDropTables) | optionBit(toCreateRecords)
        | optionBit(toExtendedInsert);
}

class DumpDefinitions : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table parent (id int primary key, name varchar(20)) engine=InnoDB"),
             QStringLiteral("create table child (id int primary key, p int, constraint to_parent foreign key (p) "
                            "references parent (id) on delete cascade on update set null) engine=InnoDB"),
             QStringLiteral("insert into parent values (1, 'one'), (2, 'two')"),
             QStringLiteral("insert into child values (10, 1), (20, 2), (30, null)"),
             QStringLiteral("create view v as select c.id, p.name from child c join parent p on p.id = c.p"),
             QStringLiteral("create table floats (id int primary key, f float, d double, f2 float(7,2) unsigned)"),
             QStringLiteral("insert into floats values (1, 16777216, 0.1, 12.35), (2, 0.1, 1e308, 0), "
                            "(3, 3.40282e38, -2.2250738585072014e-308, 99999.99), (4, -1.4013e-45, 5e-324, null), "
                            "(5, 1.17549435e-38, 1/3, 0.01), (6, 123456.789, -0.0, 1)"),
             QStringLiteral("create table gen (id int primary key, x int comment 'x''s' check (x < 1000), "
                            "v int as (x * 2) virtual, s varchar(20) collate utf8mb4_bin as (concat('n', x)) stored, "
                            "h int invisible, ts timestamp not null default current_timestamp on update current_timestamp, "
                            "constraint positive check (x >= 0)) engine=InnoDB"),
             QStringLiteral("insert into gen (id, x, h, ts) values (1, 5, 7, '2026-01-02 03:04:05'), "
                            "(2, 0, null, '2026-01-02 03:04:06')"),
             QStringLiteral("create table auto0 (id int auto_increment primary key, v varchar(10)) engine=InnoDB"),
             QStringLiteral("insert into auto0 values (2, 'zero'), (1, 'one'), (5, 'five')"),
             QStringLiteral("update auto0 set id = 0 where id = 2"),
             QStringLiteral("create table big (id int primary key, b longblob) engine=InnoDB"),
             QStringLiteral("insert into big select seq, concat(char(seq), repeat(unhex('00FF7F'), 349525)) from seq_1_to_3")});
    }

    QStringList definitions(const QString& database, unsigned port = 0)
    {
        QStringList out;
        for (const QString& table : kCorpus) {
            QStringList rows = port ? queryOn(port, QStringLiteral("show create table `%1`").arg(table), database)
                                    : query(QStringLiteral("show create table `%1`").arg(table), database);
            const QString definition = rows.value(0).section(QLatin1Char('\t'), 1, 1);
            out << table + QLatin1Char(':') + definition;
            if (table == QLatin1String("v"))
                continue;
            rows = port ? queryOn(port, QStringLiteral("checksum table `%1`").arg(table), database)
                        : query(QStringLiteral("checksum table `%1`").arg(table), database);
            out << table + QLatin1Char('=') + rows.value(0).section(QLatin1Char('\t'), 1);
        }
        return out;
    }

    // A query on another server of the same user.
    QStringList queryOn(unsigned port, const QString& sql, const QString& database)
    {
        TMySQLServer server;
        server.SetHost(db().host);
        server.SetPort(quint16(port));
        server.SetUserName(db().user);
        server.SetPassword(db().password);
        server.SetDatabaseName(database);
        server.SetCharacterSet(QStringLiteral("utf8mb4"));
        server.Open();
        QStringList rows;
        MySqlClient& client = server.client();
        if (client.realQuery(server.GetHandle(), sql.toUtf8()) != 0) {
            ADD_FAILURE() << sql.toStdString() << ": " << client.error(server.GetHandle()).toStdString();
            return rows;
        }
        MySqlResult* result = client.useResult(server.GetHandle());
        const unsigned n = result ? client.numFields(result) : 0;
        const char* const* values = nullptr;
        const unsigned long* lengths = nullptr;
        while (result && client.fetchRow(result, &values, &lengths)) {
            QStringList row;
            for (unsigned i = 0; i < n; ++i)
                row << (values[i] ? QString::fromUtf8(values[i], qsizetype(lengths[i])) : QStringLiteral("NULL"));
            rows << row.join(QLatin1Char('\t'));
        }
        if (result)
            client.freeResult(result);
        return rows;
    }
};

} // namespace

TEST_F(DumpDefinitions, ScriptReloadedWithTheClientKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefs"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToFile), kCorpus);
    dump->TargetDatabase = fresh.name();
    dump->Execute(false);
    const QString text = QString::fromUtf8(m_folder.read(QStringLiteral("dump.sql")));
    // The view after the tables it reads, with no rows of its own; no value for a generated column.
    EXPECT_GT(text.indexOf(QLatin1String("VIEW `v` AS")), text.indexOf(QLatin1String("# Records for table big")));
    EXPECT_FALSE(text.contains(QLatin1String("insert  into v ")));
    EXPECT_TRUE(text.contains(QLatin1String("insert  into gen ( id,x,h,ts) values ")));
    EXPECT_TRUE(text.contains(QLatin1String("(1, '16777216', '0.1', '12.35')"))) << "shortest exact FLOAT text";
    EXPECT_EQ(loadWithClient(script()), QString());
    EXPECT_EQ(definitions(fresh.name()), source);
    EXPECT_EQ(query(QStringLiteral("select id, v from auto0 order by id"), fresh.name()),
              (QStringList{"0\tzero", "1\tone", "5\tfive"}));
    // The foreign key still acts, and the session's settings came back.
    run({QStringLiteral("delete from `%1`.parent where id = 1").arg(fresh.name())});
    EXPECT_EQ(query(QStringLiteral("select id from child order by id"), fresh.name()), (QStringList{"20", "30"}));
}

TEST_F(DumpDefinitions, CopyToAnotherDatabaseKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    testsupport::TempDatabase fresh(db(), QStringLiteral("dumpdefcopy"));
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toLogToFile), kCorpus);
    dump->Target().SetDatabaseName(fresh.name());
    dump->TargetDatabase = fresh.name();
    dump->Execute(false);
    EXPECT_FALSE(QString::fromUtf8(m_folder.read(QStringLiteral("dump.log"))).contains(QLatin1String("ER ")));
    EXPECT_EQ(definitions(fresh.name()), source);
    // Single-row inserts too, into tables that exist already.
    auto again = makeDump((allOptions() & ~optionBit(toExtendedInsert)) | optionBit(toDumpToServer), kCorpus);
    again->Target().SetDatabaseName(fresh.name());
    again->TargetDatabase = fresh.name();
    again->Execute(false);
    EXPECT_EQ(definitions(fresh.name()), source);
}

TEST_F(DumpDefinitions, CopyToASecondServerKeepsEveryDefinitionAndValue)
{
    const QStringList source = definitions(databaseName());
    testsupport::SecondServer second(db());
    ASSERT_TRUE(second.started()) << "second server on port " << second.db().port;
    auto dump = makeDump(allOptions() | optionBit(toDumpToServer) | optionBit(toCreateDatabase), kCorpus);
    dump->Target().SetPort(quint16(second.db().port));
    dump->TargetDatabase = databaseName();
    dump->Execute(false);
    EXPECT_EQ(definitions(databaseName(), second.db().port), source);
}
