// Script text for servers before the character-set era, played by the scripted client.
#include "mysqlaccess/dump/mysqldump.h"
#include "testsupport/files.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/testaccess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace mysqlaccess;
using Reply = testsupport::ScriptedMySqlClient::Reply;

namespace {

// Builds result-set column metadata. Columns default to the var-string type, so only typed
// columns, as in the row reply, need a second argument.
ColumnInfo column(const char* name, unsigned type = mysqltype::kVarString)
{
    ColumnInfo info;
    info.name = name;
    info.type = type;
    return info;
}

// Every column of the reply gets the default type. Each row must list its values in the order of
// `names`, and `std::nullopt` stands for SQL NULL.
Reply table(std::initializer_list<const char*> names, std::vector<std::vector<std::optional<QByteArray>>> rows)
{
    Reply reply;
    for (const char* name : names)
        reply.columns.push_back(column(name));
    reply.rows = std::move(rows);
    return reply;
}

QByteArray dumpOn(const char* version, const QString& tableName, const QByteArray& shownCreate = {})
{
    testsupport::ScriptedMySqlClient client;
    client.serverVersion = version;
    const QByteArray name = tableName.toUtf8();
    // `shownCreate` is empty unless a test passes one. For 3.23.5 and 3.23.19 the expected output
    // is built from the column, index and status replies instead.
    client.replies.insert("show create table " + name, table({"Table", "Create Table"}, {{name, shownCreate}}));
    // `id` has an empty Null field and default '0', giving `not null default '0' auto_increment`.
    // `a b` has a NULL default, so its line carries no default clause.
    client.replies.insert(
        "show columns from " + name,
        table({"Field", "Type", "Null", "Key", "Default", "Extra"},
              {{QByteArray("id"), QByteArray("int(11)"), QByteArray(""), QByteArray("PRI"), QByteArray("0"),
                QByteArray("auto_increment")},
               {QByteArray("a b"), QByteArray("text"), QByteArray("YES"), QByteArray(""), std::nullopt, QByteArray("")}}));
    // A non-unique key whose Comment is FULLTEXT comes out as `fulltext ft (a b)`. The PRIMARY row
    // becomes `primary key (id)`.
    client.replies.insert(
        "show index from " + name,
        table({"Table", "Non_unique", "Key_name", "Seq_in_index", "Column_name", "Sub_part", "Comment"},
              {{name, QByteArray("0"), QByteArray("PRIMARY"), QByteArray("1"), QByteArray("id"), std::nullopt, QByteArray("")},
               {name, QByteArray("1"), QByteArray("ft"), QByteArray("1"), QByteArray("a b"), std::nullopt,
                QByteArray("FULLTEXT")}}));
    // The underscore is escaped because LIKE treats `_` as a wildcard. This key matches only the
    // table name t_1, which every test uses. The `Type` field becomes `type=MyISAM`, and the
    // create options appear in the output in the order `checksum=1 pack_keys=1`.
    client.replies.insert("show table status like 't\\_1'",
                          table({"Name", "Type", "Create_options", "Comment"},
                                {{name, QByteArray("MyISAM"), QByteArray("pack_keys=1 checksum=1"), QByteArray("say \"hi\"")}}));
    // The rows carry real types. The blob value "ab" is written as 0x6162, the empty blob as ''
    // and the long 1 unquoted.
    Reply rows;
    rows.columns = {column("id", mysqltype::kLong), column("a b", mysqltype::kBlob)};
    rows.rows = {{QByteArray("1"), QByteArray("ab")}, {QByteArray("2"), QByteArray("")}};
    client.replies.insert("select * from " + name + " ;", rows);

    testsupport::TempFolder folder;
    testsupport::TestAccess dumpAccess(client);
    TMySQLDump dump(dumpAccess);
    dump.Source().SetDatabaseName(QStringLiteral("old"));
    dump.TargetDatabase = QStringLiteral("old");
    dump.Tables = QStringList{tableName};
    dump.DumpFile = folder.filePath(QStringLiteral("dump.sql"));
    // With complete inserts, each insert names its columns, so the quoting of `a b` shows in the
    // insert lines too.
    dump.TargetOptions = optionBit(toCreateTables) | optionBit(toTableCreateOptions) | optionBit(toCreateRecords)
        | optionBit(toCompleteInsert) | optionBit(toDumpToFile);
    dump.ShowErrors = false;
    EXPECT_TRUE(dump.Execute(false));
    QString text = QString::fromUtf8(folder.read(QStringLiteral("dump.sql")));
    const qsizetype start = text.indexOf(QStringLiteral("*/\r\n"));
    return text.mid(start).toUtf8();
}

} // namespace

// Before 3.23.19 nothing is backquoted. `a b` stands bare in the definition and in double quotes
// in the insert's column list.
TEST(DumpOldServer, NoCharacterSetsTypeOptionAndCommaTextColumns)
{
    EXPECT_EQ(dumpOn("3.23.5", QStringLiteral("t_1")),
              QByteArray("*/\r\n\r\n"
                         "use old ;\r\n"
                         "/*!40014 set @old_foreign_key_checks = @@foreign_key_checks, foreign_key_checks = 0 */ ;\r\n"
                         "/*!40101 set @old_sql_mode = @@sql_mode, sql_mode = 'NO_AUTO_VALUE_ON_ZERO' */ ;\r\n"
                         "#----------------------------\r\n# Table structure for t_1\r\n#----------------------------\r\n"
                         "create table t_1 (\r\n"
                         "   id int(11) not null default '0' auto_increment,\r\n"
                         "   a b text,\r\n"
                         "   primary key (id),\r\n"
                         "   fulltext ft (a b))\r\n"
                         "   type=MyISAM checksum=1 pack_keys=1 comment='say \"hi\"';\r\n\r\n"
                         "#----------------------------\r\n# Records for table t_1\r\n#----------------------------\r\n\r\n\r\n"
                         "insert  into t_1 (id,\"a b\") values (1,0x6162) ;\r\n"
                         "insert  into t_1 (id,\"a b\") values (2,'') ;\r\n"
                         "/*!40101 set sql_mode = @old_sql_mode */ ;\r\n"
                         "/*!40014 set foreign_key_checks = @old_foreign_key_checks */ ;\r\n\r\n"));
}

// At 3.23.19 the built definition and the insert quote the spaced name with backticks. No `set
// names` is written, since the server predates character sets.
TEST(DumpOldServer, BackticksBeforeTheServersOwnDefinition)
{
    const QByteArray text = dumpOn("3.23.19", QStringLiteral("t_1"));
    EXPECT_TRUE(text.contains("   `a b` text,\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("   type=MyISAM checksum=1 pack_keys=1 comment='say \"hi\"';\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("insert  into t_1 ( id,`a b`) values (1,0x6162) ;\r\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("set names"));
}

// From 3.23.20 on the server says how the table is made, in words of its version.
TEST(DumpOldServer, TheServersOwnDefinitionUnderTheScriptsName)
{
    // The server's text is used as given, with `\n` turned into `\r\n`. Only the leading `CREATE
    // TABLE `t_1`` is rewritten to the dump's own `create table t_1`.
    const QByteArray text = dumpOn("4.0.18", QStringLiteral("t_1"),
                                   "CREATE TABLE `t_1` (\n  `id` int(11) NOT NULL auto_increment,\n  `a b` text,\n"
                                   "  PRIMARY KEY  (`id`),\n  FULLTEXT KEY `ft` (`a b`)\n) TYPE=MyISAM CHECKSUM=1 PACK_KEYS=1 "
                                   "COMMENT='say \"hi\"'");
    EXPECT_TRUE(text.contains("create table t_1 (\r\n  `id` int(11) NOT NULL auto_increment,\r\n  `a b` text,\r\n"
                              "  PRIMARY KEY  (`id`),\r\n  FULLTEXT KEY `ft` (`a b`)\r\n"
                              ") TYPE=MyISAM CHECKSUM=1 PACK_KEYS=1 COMMENT='say \"hi\"';\r\n"))
        << text.toStdString();
}
