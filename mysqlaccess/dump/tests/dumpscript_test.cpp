// The script text, byte for byte, on small tables.
#include "dumpfixture.h"
#include "testsupport/testaccess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <tuple>

using namespace mysqlaccess;
using mysqlaccess::test::DumpTest;

namespace {

// The dash line that frames every section heading in the script, CRLF included.
const QByteArray kComment = "#----------------------------\r\n";

// Three small tables: t on MyISAM with three rows, i on InnoDB with one row, and e on InnoDB with
// none, so the engine and empty-table cases differ per table.
class DumpScript : public DumpTest {
protected:
    void SetUpDatabase() override
    {
        run({QStringLiteral("create table t (id int not null, v varchar(10)) engine=MyISAM"),
             QStringLiteral("insert into t values (1, 'a'), (2, 'b'), (3, 'c')"),
             QStringLiteral("create table i (id int not null, v varchar(10)) engine=InnoDB"),
             QStringLiteral("insert into i values (1, 'a')"), QStringLiteral("create table e (id int) engine=InnoDB")});
    }

    // Always writes to a file. The run must succeed and must not be stopped; the date is cut out
    // of the script so whole texts can be compared byte for byte.
    QByteArray dumpText(TMySQLDumpTrgOptions options, const QStringList& tables)
    {
        auto dump = makeDump(options | optionBit(toDumpToFile), tables);
        EXPECT_TRUE(dump->Execute(false));
        EXPECT_FALSE(dump->Stop);
        return withoutDate(m_folder.read(QStringLiteral("dump.sql")));
    }
};

} // namespace

TEST_F(DumpScript, RowsWithAndWithoutExtendedInsert)
{
    // A section heading is followed by two blank lines before the inserts begin.
    const QByteArray records = kComment + "# Records for table t\r\n" + kComment + "\r\n\r\n";
    // Extended form: one "insert  into t values " with two spaces, each row on its own line, rows
    // joined by ",\r\n", and a plain ";" at the end.
    EXPECT_EQ(dumpText(optionBit(toCreateRecords) | optionBit(toExtendedInsert), {QStringLiteral("t")}),
              expectedHeader(databaseName()) + records + "insert  into t values \r\n(1,'a'),\r\n(2,'b'),\r\n(3,'c');\r\n"
                  + kFooter + "\r\n");
    // Single-row form: each row is its own statement, ending in " ;".
    EXPECT_EQ(dumpText(optionBit(toCreateRecords), {QStringLiteral("t")}),
              expectedHeader(databaseName()) + records
                  + "insert  into t values (1,'a') ;\r\ninsert  into t values (2,'b') ;\r\n"
                    "insert  into t values (3,'c') ;\r\n"
                  + kFooter + "\r\n");
}

// Only MyISAM t gets "insert delayed", while InnoDB i keeps a plain insert; with table locks even
// t loses delayed and is wrapped in lock tables … unlock tables.
TEST_F(DumpScript, DelayedOnlyWhereTheEngineTakesItAndNeverWithLocks)
{
    const TMySQLDumpTrgOptions delayed = optionBit(toCreateRecords) | optionBit(toDelayedInsert);
    const QByteArray text = dumpText(delayed, {QStringLiteral("t"), QStringLiteral("i")});
    EXPECT_TRUE(text.contains("insert delayed into t values (1,'a') ;\r\n"));
    EXPECT_TRUE(text.contains("insert  into i values (1,'a') ;\r\n"));
    const QByteArray locked = dumpText(delayed | optionBit(toLockTables), {QStringLiteral("t")});
    EXPECT_TRUE(locked.contains(kComment + "\r\nlock tables t write ;\r\n\r\ninsert  into t values (1,'a') ;\r\n"));
    EXPECT_TRUE(locked.endsWith(QByteArray("insert  into t values (3,'c') ;\r\nunlock tables ;\r\n") + kFooter + "\r\n"));
}

// The empty table gets a "No records" heading with no lock or insert lines. Complete insert lists
// the columns as "( id,v)", with a space after the parenthesis.
TEST_F(DumpScript, EmptyTableAndCompleteInsert)
{
    const QByteArray text = dumpText(optionBit(toCreateRecords) | optionBit(toLockTables) | optionBit(toCompleteInsert),
                                     {QStringLiteral("e"), QStringLiteral("i")});
    EXPECT_EQ(text,
              expectedHeader(databaseName()) + kComment + "# No records for table e\r\n" + kComment + "\r\n" + kComment
                  + "# Records for table i\r\n" + kComment
                  + "\r\nlock tables i write ;\r\n\r\n"
                    "insert  into i ( id,v) values (1,'a') ;\r\nunlock tables ;\r\n"
                  + kFooter + "\r\n");
}

TEST_F(DumpScript, HeaderDateUsesTheSeparators)
{
    // A database without tables, whose dump is its header and database lines alone.
    run({QStringLiteral("drop table t, i, e")});
    // No table list is given, so the whole database is dumped, which is now just its header and
    // database lines.
    auto dump = makeDump(optionBit(toDumpToFile) | optionBit(toCreateTables) | optionBit(toCreateDatabase));
    // The Date line must use these separators, as in yyyy.mm.dd hh-mm-ss, which the regex below
    // matches.
    dump->FormatSettings.DateSeparator = QLatin1Char('.');
    dump->FormatSettings.TimeSeparator = QLatin1Char('-');
    // A name that starts with a digit and holds a backquote; the script must write it as `9
    // new``db` both in create database and in use.
    dump->TargetDatabase = QStringLiteral("9 new`db");
    EXPECT_TRUE(dump->Execute(false));
    const QByteArray text = m_folder.read(QStringLiteral("dump.sql"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\nDate:                  \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d-\\d\\d-\\d\\d\r\n"))
                    .match(QString::fromUtf8(text))
                    .hasMatch())
        << text.toStdString();
    // The database lines right after the header, before the lines that set the load's
    // session; the database made with the source's character set and collation.
    EXPECT_TRUE(text.endsWith(QByteArray("*/\r\n\r\nset names utf8mb4 ;\r\n")
                              + "create database `9 new``db` /*!40100 default character set utf8mb4 collate "
                                "utf8mb4_general_ci */ ;\r\nuse `9 new``db` ;\r\n"
                              + kLoadSettings + kFooter + "\r\n"))
        << text.toStdString();
}

// The server's own definition under the script's name for the table; without the
// table's create options only what changes what it holds or hands out stays.
TEST_F(DumpScript, StructureIsTheServersDefinition)
{
    // The table name holds a backquote, and the table has a column collation, a quoted default, a
    // fulltext index, checksum=1 and a comment with both kinds of quote; the row with id 5 makes
    // AUTO_INCREMENT=6.
    run({QStringLiteral("create table `9 a``b` (id int unsigned not null auto_increment, "
                        "b varchar(20) collate utf8mb4_bin default 'it''s', t text, s varchar(5) not null default '', "
                        "primary key (id), index bx (b(10), id), fulltext ft (t)) engine=MyISAM checksum=1 "
                        "default charset=utf8mb4 collate=utf8mb4_general_ci comment='say \"hi\" and it''s'"),
         QStringLiteral("insert into `9 a``b` (id) values (5)")});
    // The column and key lines as the server prints them, with each line's end turned into CRLF;
    // int unsigned comes out as int(10).
    const QByteArray columns = "create table `9 a``b` (\r\n"
                               "  `id` int(10) unsigned NOT NULL AUTO_INCREMENT,\r\n"
                               "  `b` varchar(20) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin DEFAULT 'it''s',\r\n"
                               "  `t` text DEFAULT NULL,\r\n"
                               "  `s` varchar(5) NOT NULL DEFAULT '',\r\n"
                               "  PRIMARY KEY (`id`),\r\n"
                               "  KEY `bx` (`b`(10),`id`),\r\n"
                               "  FULLTEXT KEY `ft` (`t`)\r\n";
    // Without the table create options, ENGINE, CHECKSUM and COMMENT drop out, while
    // AUTO_INCREMENT, the character set and the collation stay.
    for (const bool all : {true, false}) {
        SCOPED_TRACE(all ? "all options" : "no create options");
        const QByteArray text
            = dumpText(optionBit(toCreateTables) | optionBit(toDropTables) | (all ? optionBit(toTableCreateOptions) : 0),
                       {QStringLiteral("9 a`b")});
        EXPECT_EQ(text.toStdString(),
                  (expectedHeader(databaseName()) + kComment + "# Table structure for 9 a`b\r\n" + kComment
                   + "drop table if exists `9 a``b`;\r\n" + columns
                   + (all ? ") ENGINE=MyISAM AUTO_INCREMENT=6 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci CHECKSUM=1 "
                            "COMMENT='say \"hi\" and it''s';\r\n"
                          : ") AUTO_INCREMENT=6 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci;\r\n")
                   + "\r\n" + kFooter + "\r\n")
                      .toStdString());
    }
}

TEST_F(DumpScript, ValueTextOfEveryKind)
{
    // One row of edge text and one of empties and nulls.
    run({QStringLiteral("create table v (n int, tx text, bl blob, vb varbinary(4), bt bit(9), d decimal(6,2), "
                        "f double, dt date, en enum('x','it''s'), ch char(3), u bigint unsigned) "
                        "default charset=utf8mb4"),
         QStringLiteral(
             "insert into v values (-5, 'a''b\\\\c Ж\\n', x'00ff', x'0a00', b'100000001', -12.50, 1e300, '0000-00-00', "
             "'it''s', 'a\\\\b', 18446744073709551615)"),
         QStringLiteral("insert into v values (null, '', '', '', null, null, null, null, null, '', null)")});
    const QByteArray text = dumpText(optionBit(toCreateRecords), {QStringLiteral("v")});
    // A single quote becomes \', a backslash doubles and a newline becomes \n. Binary values come
    // as upper-case hex, so bit(9) b'100000001' (257) is x'0101'. Empty binaries stay '' and NULL
    // is written as lower-case null.
    EXPECT_TRUE(text.contains("insert  into v values (-5,'a\\'b\\\\c Ж\\n',x'00FF',x'0A00',x'0101',-12.50,1e300,"
                              "'0000-00-00','it\\'s','a\\\\b',18446744073709551615) ;\r\n"
                              "insert  into v values (null,'','','',null,null,null,null,null,'',null) ;\r\n"))
        << text.toStdString();
}

// Numbers go without quotes only where the statement's parser reads the text back as
// the same value: a minus before zero alone would be an operator on 0 (a server that
// keeps negative zeros would lose the sign), and what is not a number stays a string.
TEST(DumpValueText, NumbersUnquotedOnlyWhereTheyReadBackTheSame)
{
    // Each case holds a column type, the raw text the server sends and the exact text expected,
    // including the trailing comma the value writer appends.
    const struct {
        unsigned type;
        const char* value;
        const char* text;
    } cases[] = {
        {mysqltype::kNewDecimal, "-12.50", "-12.50,"},
        {mysqltype::kNewDecimal, "0.000000000000000000000000000001", "0.000000000000000000000000000001,"},
        {mysqltype::kNewDecimal, "-0.00", "'-0.00',"},
        {mysqltype::kDouble, "1e300", "1e300,"},
        {mysqltype::kDouble, "-2.2250738585072014e-308", "-2.2250738585072014e-308,"},
        {mysqltype::kDouble, "-0", "'-0',"},
        {mysqltype::kFloat, "-1.5E+7", "-1.5E+7,"},
        {mysqltype::kFloat, "-0e0", "'-0e0',"},
        {mysqltype::kDouble, "inf", "'inf',"},
        {mysqltype::kDouble, "1e", "'1e',"},
        {mysqltype::kDouble, ".", "'.',"},
        {mysqltype::kDouble, "1.5 ", "'1.5 ',"},
        {mysqltype::kDate, "2026", "'2026',"},
    };
    // A TestAccess with no client, enough for FieldValueText, which works on the given bytes
    // alone.
    testsupport::TestAccess dumpAccess;
    TMySQLDump dump(dumpAccess);
    for (const auto& c : cases) {
        ColumnInfo column;
        column.type = c.type;
        QByteArray out;
        // The length comes from qstrlen, so the terminating zero is not passed as part of the
        // value.
        dump.FieldValueText(out, column, c.value, static_cast<unsigned long>(qstrlen(c.value)));
        EXPECT_EQ(out, QByteArray(c.text)) << c.value;
    }
}

// A table that does not exist must make Execute throw EDatabaseError and leave a log line that
// names the step and the table.
TEST_F(DumpScript, MissingTableFailsNamingIt)
{
    auto dump
        = makeDump(optionBit(toCreateTables) | optionBit(toDumpToFile) | optionBit(toLogToFile), {QStringLiteral("missing")});
    EXPECT_THROW(std::ignore = dump->Execute(false), EDatabaseError);
    const QString log = QString::fromUtf8(m_folder.read(QStringLiteral("dump.log")));
    EXPECT_TRUE(log.contains(QLatin1String("-> Get table structure for missing: "))) << log.toStdString();
}

TEST_F(DumpScript, GroupsOfAThousandRows)
{
    // seq_1_to_1000 yields the numbers 1 to 1000, exactly one group's worth.
    run({QStringLiteral("create table g (id int) engine=MyISAM"), QStringLiteral("insert into g select seq from seq_1_to_1000")});
    const TMySQLDumpTrgOptions options = optionBit(toCreateRecords) | optionBit(toExtendedInsert) | optionBit(toLockTables);
    // Table locks are on, so the script ends with unlock tables right after the last group.
    QByteArray text = dumpText(options, {QStringLiteral("g")});
    EXPECT_EQ(text.count("insert  into g values \r\n"), 1);
    // The group passed the spill size: its block ends with one more line break.
    EXPECT_TRUE(text.endsWith(QByteArray("(1000);\r\n\r\nunlock tables ;\r\n") + kFooter + "\r\n"));
    // One more row starts a second group holding only (1001), its own statement right before
    // unlock tables.
    run({QStringLiteral("insert into g values (1001)")});
    text = dumpText(options, {QStringLiteral("g")});
    EXPECT_EQ(text.count("insert  into g values \r\n"), 2);
    EXPECT_TRUE(
        text.endsWith(QByteArray("(1000);\r\n\r\ninsert  into g values \r\n(1001);\r\nunlock tables ;\r\n") + kFooter + "\r\n"));
}
