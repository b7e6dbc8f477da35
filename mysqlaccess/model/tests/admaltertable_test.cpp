/*
 * Tests of TAdmAlterTable and of the CREATE TABLE text helpers. Scripted servers of a chosen
 * version check the exact lines that BuildCreate and BuildAlter produce without any database. Live
 * tables on a private test database, in tests guarded by REQUIRE_PRIVATE_DB, check that a
 * statement sent and then read back through LoadFields and LoadIndexes keeps every attribute.
 * Several live tests run once with an empty sql_mode and once with NO_BACKSLASH_ESCAPES, since the
 * server writes texts with backslash escapes in both. The parsing helpers are fed statements whose
 * names, comments and literals hold quotes, parentheses and keywords.
 */
#include "mysqlaccess/model/admaltertable.h"
#include "mysqlaccess/model/admmodel.h"
#include "mysqlaccess/model/createtabletext.h"
#include "mysqlaccess/tests/datasetfixture.h"
#include "testsupport/scriptedmysqlclient.h"
#include "testsupport/scriptedui.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

// A table of a database of its own on the test server, as the designer reaches it.
struct LiveTable {
    // The members are built in declaration order, so access, which wraps ui, exists before server
    // is built on it. Reordering the fields would hand server an unbuilt access.
    LiveTable(const testsupport::PrivateDb& db, const QString& name)
        : temp(db)
        , server(access)
    {
        // Connection settings come first, then the database entry, then activation. database and
        // table point at the first listed database and a new table of that name; the table is not
        // created on the server here.
        configure(server.Server(), db);
        server.AddDbProps(temp.name());
        server.SetActive(true);
        database = server.Databases.GetItem(0);
        database->Server().SetDatabaseName(temp.name());
        database->SetActive(true);
        table = database->Tables.AddItem(database);
        table->Name = name;
    }

    // Declared first, so it is built from db before the server connects to the database it names.
    testsupport::TempDatabase temp;
    testsupport::ScriptedUi ui;
    testsupport::TestAccess access{ui};
    TAdmServer server;
    // Null until the constructor fills it; it points into server's own lists.
    TAdmDatabase* database = nullptr;
    TAdmTable* table = nullptr;
};

// A table "t" of a database on a scripted server of the given version.
struct OldServer {
    // No connection is made. The scripted client reports `version`, which the builder reads to
    // choose version-dependent clauses, such as type= before engine= or whether FIRST/AFTER is
    // written.
    explicit OldServer(const char* version)
    {
        client.serverVersion = version;
        // Only the database added on the next line is listed. That is why GetItem(0) below is "d".
        server.ShowAllDBs = false;
        server.AddDbProps(QStringLiteral("d"));
        server.SetActive(true);
        database = server.Databases.GetItem(0);
        database->SetActive(true);
        table = database->Tables.AddItem(database);
        table->Name = QStringLiteral("t");
    }
    // Declared before access and server because each member is built from the one before it.
    testsupport::ScriptedMySqlClient client;
    testsupport::TestAccess access{client};
    TAdmServer server{access};
    TAdmDatabase* database = nullptr;
    TAdmTable* table = nullptr;
};

// Sets OldName equal to Name, so in ChangeFields the column is neither renamed nor new. For
// example, "c" becomes "change column c c …". Length, defaults and nullability stay at their
// defaults unless the test sets them.
TAdmField* addField(TAdmFields& fields, const char* name, const char* type, quint8 typeClass)
{
    TAdmField* field = fields.AddItem(nullptr);
    field->Name = QString::fromLatin1(name);
    field->OldName = field->Name;
    field->TypeName = QString::fromLatin1(type);
    field->TypeClass = typeClass;
    return field;
}

// Adds one index entry per listed column, in list order. That order is the column order the
// statement writes.
TAdmIndex* addIndex(TAdmIndexes& indexes, const char* name, quint8 kind, const QStringList& columns)
{
    TAdmIndex* index = indexes.AddItem(nullptr);
    index->Name = QString::fromLatin1(name);
    index->Kind = kind;
    for (const QString& column : columns)
        index->Fields.AddItem(nullptr)->ColumnName = column;
    return index;
}

} // namespace

TEST(AdmAlterTable, TheNewTableExampleLineByLine)
{
    // Version 3.23.30 gives the old "type=" table option rather than "engine=".
    OldServer old("3.23.30");
    TAdmAlterTable builder(old.table);
    TAdmField* id = addField(builder.AddFields, "id", "int", tcInteger);
    id->Length = 11;
    id->Unsigned = true;
    id->AutoInc = true;
    TAdmField* name = addField(builder.AddFields, "name", "varchar", tcCharacter);
    name->AllowNulls = true;
    name->Default = QStringLiteral("x");
    addIndex(builder.AddIndexes, "PRIMARY", ikPrimary, {QStringLiteral("id")});
    builder.TableType = QStringLiteral("MyISAM");
    builder.Checksum = QStringLiteral("1");
    // Each column after the first begins with ",  ". int takes the Length 11 as int(11). varchar
    // with no Length gets (50), and AllowNulls writes "null". The primary index lists its columns
    // in parentheses, and the table options follow the closing parenthesis, one per line.
    EXPECT_EQ(builder.BuildCreate(),
              (QStringList{"create table t", "(", "  id int(11) unsigned not null auto_increment",
                           ",  name varchar(50) null default 'x'", ",  primary key (id)", ")", "type=MyISAM", "checksum=1"}));
}

TEST(AdmAlterTable, ColumnPiecesByClassAndVersion)
{
    struct Case {
        const char* version;
        const char* type;
        quint8 typeClass;
        bool isUnsigned, change;
        // The text expected after "  c " in a CREATE, or after "change column c c " in an ALTER.
        const char* expected; // the column's text after its name
    } const cases[] = {
        {"3.23.5", "decimal", tcFloat, false, false, "decimal(10,0) not null"},
        {"3.23.6", "decimal", tcFloat, false, false, "decimal not null"},
        {"3.23.30", "float", tcFloat, true, false, "float unsigned not null"},
        {"3.23.30", "float", tcFloat, true, true, "float unsigned not null"},
        {"3.23.30", "char", tcCharacter, false, false, "char(50) not null"},
        {"3.23.30", "enum", tcEnum, false, false, "enum('') not null"},
        {"3.23.30", "datetime", tcDateTime, false, false, "datetime not null"},
    };
    for (const Case& c : cases) {
        OldServer old(c.version);
        TAdmAlterTable builder(old.table);
        TAdmField* field = addField(c.change ? builder.ChangeFields : builder.AddFields, "c", c.type, c.typeClass);
        field->Unsigned = c.isUnsigned;
        const QStringList lines = c.change ? builder.BuildAlter() : builder.BuildCreate();
        // Guards the index used below, so a shorter statement fails here rather than reading past
        // the end.
        ASSERT_GE(lines.size(), 2) << c.type;
        const QString expected = c.change ? QStringLiteral("change column c c ") + QLatin1String(c.expected)
                                          : QStringLiteral("  c ") + QLatin1String(c.expected);
        EXPECT_EQ(c.change ? lines[1] : lines[2], expected) << c.version << " " << c.type;
    }
}

TEST(AdmAlterTable, DefaultsAreEscapedIntoTheStatementOnly)
{
    // A MariaDB version string gives "engine=" and lengths on temporal types.
    OldServer old("10.11.19-MariaDB");
    TAdmAlterTable builder(old.table);
    TAdmField* quoted = addField(builder.AddFields, "q", "varchar", tcCharacter);
    quoted->Length = 10;
    // The quote is written with a backslash escape, 'it\'s', in the statement only. The field
    // keeps the plain text, as the check after building shows.
    quoted->Default = QStringLiteral("it's");
    TAdmField* empty = addField(builder.AddFields, "e", "varchar", tcCharacter);
    empty->Length = 10;
    // HasDefault with an empty Default still writes default ''. Column n below allows nulls and
    // has neither, so it gets no default clause.
    empty->HasDefault = true;
    TAdmField* none = addField(builder.AddFields, "n", "varchar", tcCharacter);
    none->Length = 10;
    none->AllowNulls = true;
    TAdmField* stamp = addField(builder.AddFields, "s", "timestamp", tcDateTime);
    stamp->Length = 6;
    // An expression default is written unquoted. Length 6 gives timestamp(6).
    stamp->Default = QStringLiteral("current_timestamp(6)");
    stamp->OnUpdate = QStringLiteral("current_timestamp(6)");
    TAdmField* counter = addField(builder.AddFields, "id", "int", tcInteger);
    // With auto_increment the "0" default is left out of the statement.
    counter->AutoInc = true;
    counter->Default = QStringLiteral("0");
    // A name holding a blank is written between backticks. The plain column names are not.
    addIndex(builder.AddIndexes, "by name", ikUnique, {QStringLiteral("q"), QStringLiteral("e")});
    builder.Comment = QStringLiteral("Bob's");
    builder.TableType = QStringLiteral("InnoDB");
    const QStringList first = builder.BuildCreate();
    // BuildCreate is called twice: escaping must not change the builder's own fields.
    EXPECT_EQ(first, builder.BuildCreate()); // building twice gives the same statement
    EXPECT_EQ(quoted->Default, QStringLiteral("it's"));
    EXPECT_EQ(first,
              (QStringList{"create table t", "(", "  q varchar(10) not null default 'it\\'s'",
                           ",  e varchar(10) not null default ''", ",  n varchar(10) null",
                           ",  s timestamp(6) not null default current_timestamp(6) on update current_timestamp(6)",
                           ",  id int not null auto_increment", ",  unique `by name`(q, e)", ")", "engine=InnoDB",
                           "comment='Bob\\'s'"}));

    // A table type that holds a semicolon and a second statement makes CreateTable return false,
    // and the scripted client records no create statement at all.
    builder.TableType = QStringLiteral("InnoDB; drop table x");
    testsupport::ScriptedUi ui;
    EXPECT_FALSE(builder.CreateTable());
    EXPECT_FALSE(old.client.sent.join('\n').contains("create table"));
}

TEST(AdmAlterTable, AlterClausesByVersion)
{
    {
        // At 3.22.0 a FIRST position writes no clause. At 3.22.1 it writes "first", and a column
        // name as Position writes "after" that column.
        OldServer old("3.22.0");
        TAdmAlterTable builder(old.table);
        addField(builder.AddFields, "a", "int", tcInteger)->Position = QStringLiteral("FIRST");
        EXPECT_EQ(builder.BuildAlter(), (QStringList{"alter table t", " add column  a int not null"}));
    }
    {
        OldServer old("3.22.1");
        TAdmAlterTable builder(old.table);
        addField(builder.AddFields, "a", "int", tcInteger)->Position = QStringLiteral("FIRST");
        addField(builder.AddFields, "b", "int", tcInteger)->Position = QStringLiteral("a");
        EXPECT_EQ(builder.BuildAlter(),
                  (QStringList{"alter table t", " add column  a int not null first", ",  add column  b int not null after a"}));
    }
    {
        OldServer old("3.23.30");
        TAdmAlterTable builder(old.table);
        // With only a table option to change, the option line has no leading comma.
        builder.TableType = QStringLiteral("MyISAM");
        EXPECT_EQ(builder.BuildAlter(), (QStringList{"alter table t", "type=MyISAM"}));
        addField(builder.AddFields, "a", "int", tcInteger);
        // After a column clause, the option line starts with ", " at 3.23.30. At 3.23.27 in the
        // last block it has no comma.
        EXPECT_EQ(builder.BuildAlter(), (QStringList{"alter table t", " add column  a int not null", ", type=MyISAM"}));
        builder.AddFields.Clear();
        // PRIMARY is written as "drop primary key" and any other name as "drop index". The
        // expected lines show the dropped column first, even though the indexes were listed before
        // it.
        builder.DropIndexes << QStringLiteral("PRIMARY") << QStringLiteral("ix");
        builder.DropFields.AddItem(nullptr)->OldName = QStringLiteral("gone");
        builder.TableType.clear();
        EXPECT_EQ(builder.BuildAlter(),
                  (QStringList{"alter table t", "drop column gone", ",  drop primary key ", ",  drop index ix"}));
    }
    {
        OldServer old("3.23.27");
        TAdmAlterTable builder(old.table);
        addField(builder.AddFields, "a", "int", tcInteger);
        builder.TableType = QStringLiteral("MyISAM");
        EXPECT_EQ(builder.BuildAlter(), (QStringList{"alter table t", " add column  a int not null", "type=MyISAM"}));
    }
}

TEST(AdmAlterTable, PreviewCancelsOrEditsAndNothingToDoSendsNothing)
{
    // A builder with nothing to add, change or drop returns true from both AlterTable and
    // CreateTable and sends nothing.
    OldServer old("10.11.19-MariaDB");
    TAdmAlterTable builder(old.table);
    old.client.sent.clear();
    EXPECT_TRUE(builder.AlterTable());
    EXPECT_TRUE(builder.CreateTable());
    EXPECT_TRUE(old.client.sent.isEmpty());

    addField(builder.AddFields, "a", "int", tcInteger);
    // A preview that clears proceed makes AlterTable return false before anything is sent.
    builder.OnPreview = [](QStringList&, bool& proceed) { proceed = false; };
    EXPECT_FALSE(builder.AlterTable());
    EXPECT_TRUE(old.client.sent.isEmpty());

    // A preview may replace the lines. The replacement is what gets sent; the scripted client
    // records it ending in "\r\n".
    builder.OnPreview = [](QStringList& lines, bool& proceed) {
        lines = QStringList{QStringLiteral("alter table t add column b int")};
        proceed = true;
    };
    EXPECT_TRUE(builder.AlterTable());
    EXPECT_EQ(old.client.sent.last(), QByteArray("alter table t add column b int\r\n"));
}

TEST(AdmAlterTable, TablesMadeAndChangedOnTheServerReadBackWhole)
{
    // Skips the test when no private database is configured; the rest needs a real server.
    REQUIRE_PRIVATE_DB(db);
    LiveTable live(db, QStringLiteral("every kind"));
    TAdmTable* table = live.table;

    TAdmAlterTable create(table);
    TAdmField* id = addField(create.AddFields, "id", "int", tcInteger);
    id->AutoInc = true;
    addField(create.AddFields, "price", "decimal", tcFloat)->Length = 10;
    create.AddFields.GetItem(1)->Decimals = 2;
    TAdmField* code = addField(create.AddFields, "code", "varchar", tcCharacter);
    code->Length = 300; // no cap: the server judges
    code->Collation = QStringLiteral("latin1_bin");
    code->Comment = QStringLiteral("the code's comment");
    addField(create.AddFields, "note", "text", tcBlobText)->AllowNulls = true;
    TAdmField* seen = addField(create.AddFields, "seen", "datetime", tcDateTime);
    seen->Length = 6;
    seen->Default = QStringLiteral("current_timestamp(6)");
    seen->OnUpdate = QStringLiteral("current_timestamp(6)");
    addField(create.AddFields, "kind", "enum", tcEnum)->Values = QStringLiteral("'a','b'");
    addField(create.AddFields, "tags", "set", tcSet)->Values = QStringLiteral("'x','y'");
    TAdmField* limited = addField(create.AddFields, "limited", "int", tcInteger);
    limited->AllowNulls = true;
    limited->Invisible = true;
    limited->HasDefault = true;
    limited->Default = QStringLiteral("1");
    limited->Check = QStringLiteral("`limited` <> 13");
    addIndex(create.AddIndexes, "PRIMARY", ikPrimary, {QStringLiteral("id")});
    addIndex(create.AddIndexes, "ucode", ikUnique, {QStringLiteral("code")});
    addIndex(create.AddIndexes, "ftnote", ikFulltext, {QStringLiteral("note")});
    addIndex(create.AddIndexes, "two cols", ikIndex, {QStringLiteral("kind"), QStringLiteral("price")});
    create.TableType = QStringLiteral("MyISAM");
    create.Comment = QStringLiteral("it's a test");
    // The generated SQL is printed on failure, so a rejected statement shows its text.
    ASSERT_TRUE(create.CreateTable()) << qPrintable(create.SQL.join('\n'));

    ASSERT_TRUE(table->LoadFields());
    ASSERT_TRUE(table->LoadIndexes());
    // Read back in creation order, so index 2 is code, 4 is seen and 7 is limited. The indexes
    // below are positions in that order.
    ASSERT_EQ(table->Fields.Count(), 8);
    EXPECT_EQ(table->Fields.GetItem(7)->Check, QStringLiteral("`limited` <> 13"));
    EXPECT_TRUE(table->Fields.GetItem(7)->Invisible);
    EXPECT_EQ(table->Fields.GetItem(2)->Length, 300);
    EXPECT_EQ(table->Fields.GetItem(2)->Collation, QStringLiteral("latin1_bin"));
    EXPECT_EQ(table->Fields.GetItem(4)->Length, 6);
    EXPECT_EQ(table->Fields.GetItem(4)->OnUpdate.toLower(), QStringLiteral("current_timestamp(6)"));
    EXPECT_EQ(table->Comment, QStringLiteral("it's a test"));
    ASSERT_EQ(table->Indexes.Count(), 4);
    const TAdmIndex* two = table->Indexes.FindIndex(QStringLiteral("two cols"));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->Fields.Count(), 2);
    EXPECT_EQ(table->Indexes.FindIndex(QStringLiteral("ftnote"))->Kind, ikFulltext);
    EXPECT_EQ(table->Indexes.FindIndex(QStringLiteral("ucode"))->Kind, ikUnique);

    // Renaming keeps what the designer does not show.
    TAdmAlterTable alter(table);
    // Each loaded field is copied whole before only its name changes. Collation, comment, length
    // and ON UPDATE, which are not shown in the designer, must come back unchanged under code2 and
    // seen2.
    for (int i : {2, 4}) {
        const TAdmField* loaded = table->Fields.GetItem(i);
        TAdmField* changed = alter.ChangeFields.AddItem(table);
        *changed = *loaded;
        changed->Name = loaded->Name + QStringLiteral("2");
    }
    // A change of another attribute keeps the column's own CHECK.
    TAdmField* stillLimited = alter.ChangeFields.AddItem(table);
    *stillLimited = *table->Fields.GetItem(7);
    // Only nullability changes here. The checks below expect the CHECK and the invisibility to
    // survive the change statement.
    stillLimited->AllowNulls = false;
    alter.DropIndexes << QStringLiteral("two cols");
    addIndex(alter.AddIndexes, "one col", ikIndex, {QStringLiteral("price")});
    // Drops "two cols" and adds "one col" in the same ALTER as the column changes.
    ASSERT_TRUE(alter.AlterTable()) << qPrintable(alter.SQL.join('\n'));
    ASSERT_TRUE(table->LoadFields());
    ASSERT_TRUE(table->LoadIndexes());
    const TAdmField* code2 = table->Fields.GetItem(2);
    EXPECT_EQ(code2->Name, QStringLiteral("code2"));
    EXPECT_EQ(code2->Collation, QStringLiteral("latin1_bin"));
    EXPECT_EQ(code2->Comment, QStringLiteral("the code's comment"));
    const TAdmField* seen2 = table->Fields.GetItem(4);
    EXPECT_EQ(seen2->Name, QStringLiteral("seen2"));
    EXPECT_EQ(seen2->Length, 6);
    EXPECT_EQ(seen2->OnUpdate.toLower(), QStringLiteral("current_timestamp(6)"));
    // Compared through IsTimestampDefault rather than as exact text.
    EXPECT_TRUE(IsTimestampDefault(seen2->Default)) << qPrintable(seen2->Default);
    const TAdmField* limited2 = table->Fields.GetItem(7);
    EXPECT_FALSE(limited2->AllowNulls);
    EXPECT_TRUE(limited2->Invisible);
    EXPECT_EQ(limited2->Check, QStringLiteral("`limited` <> 13"));
    EXPECT_EQ(table->Indexes.FindIndex(QStringLiteral("two cols")), nullptr);
    EXPECT_NE(table->Indexes.FindIndex(QStringLiteral("one col")), nullptr);
}

// A column's own CHECK is read from the table's statement whatever its names and
// texts hold; a table's constraint and a CHECK inside a comment or a name are none.
TEST(AdmAlterTable, ColumnChecksAreReadFromTheTablesStatement)
{
    // The table's name holds doubled backticks, parentheses and a comma. The evil column's name
    // holds a line break, a comma and "CHECK (1)". Its default and comment hold parentheses and
    // the word CHECK. The FOREIGN KEY constraint is named "CHECK (x)", and the last constraint's
    // name and literal hold a backtick, CHECK and a closing parenthesis.
    const QString statement = QStringLiteral("CREATE TABLE `odd (``x``, y)` (\n"
                                             "  `c` int(11) DEFAULT NULL CHECK (`c` <> 13),\n"
                                             "  `evil\ncol, CHECK (1)` varchar(5) DEFAULT 'a,b)' COMMENT 'no CHECK (here)' CHECK "
                                             "(`evil\ncol, CHECK (1)` in ('(', ')')),\n"
                                             "  `plain` int(11) DEFAULT NULL COMMENT 'CHECK (x)',\n"
                                             "  `g` int(11) GENERATED ALWAYS AS (`c` + 1) VIRTUAL,\n"
                                             "  PRIMARY KEY (`c`),\n"
                                             "  CONSTRAINT `tc` CHECK (`c` < 100),\n"
                                             "  CONSTRAINT `CHECK (x)` FOREIGN KEY (`c`) REFERENCES `p` (`id`),\n"
                                             "  CONSTRAINT `odd ``CHECK`` (y)` CHECK (`plain` <> ')')\n"
                                             ") ENGINE=InnoDB");
    const QHash<QString, QString> checks = ColumnChecks(statement);
    // Only c and the evil column have a CHECK of their own. plain's is in a comment, g is
    // generated, and the CONSTRAINT lines belong to the table.
    EXPECT_EQ(checks.size(), 2);
    EXPECT_EQ(checks.value(QStringLiteral("c")), QStringLiteral("`c` <> 13"));
    // The key is the name with its backticks removed, line break kept. The expression is kept
    // verbatim, literal parentheses included.
    EXPECT_EQ(checks.value(QStringLiteral("evil\ncol, CHECK (1)")), QStringLiteral("`evil\ncol, CHECK (1)` in ('(', ')')"));
    const QList<TableCheck> tableChecks = TableChecks(statement);
    ASSERT_EQ(tableChecks.size(), 2);
    EXPECT_EQ(tableChecks[0].Name, QStringLiteral("tc"));
    EXPECT_EQ(tableChecks[0].Expression, QStringLiteral("`c` < 100"));
    // The doubled backticks of the quoted name come back as single ones. The FOREIGN KEY
    // constraint between the two checks is skipped although its name reads like a CHECK.
    EXPECT_EQ(tableChecks[1].Name, QStringLiteral("odd `CHECK` (y)"));
    EXPECT_EQ(tableChecks[1].Expression, QStringLiteral("`plain` <> ')'"));
}

// A column's quoted default is found whatever its name, comment and neighbours
// hold; an expression default, a NULL and the word inside a literal are none.
TEST(AdmAlterTable, QuotedDefaultsAreFoundInAColumnList)
{
    // Only a and the odd column have quoted defaults. e has an expression, n has NULL with a
    // quoted comment, d has a function call, and the PRIMARY KEY line has no default.
    const QString columns = QStringLiteral("(\n"
                                           "  `a` varchar(5) DEFAULT 'x?',\n"
                                           "  `odd ``DEFAULT`` 'n'` text DEFAULT 'it''s, \\'b' COMMENT 'DEFAULT \\'c\\'',\n"
                                           "  `e` int(11) DEFAULT (1 + 1),\n"
                                           "  `n` int(11) DEFAULT NULL COMMENT 'DEFAULT ''z''',\n"
                                           "  `d` datetime DEFAULT current_timestamp(),\n"
                                           "  PRIMARY KEY (`a`)\n"
                                           ")");
    const QList<QuotedDefault> found = QuotedColumnDefaults(columns);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].Column, QStringLiteral("a"));
    // From and End bound the literal with its quotes. The substring between them is exactly the
    // text the server wrote.
    EXPECT_EQ(columns.mid(found[0].From, found[0].End - found[0].From), QStringLiteral("'x?'"));
    EXPECT_EQ(found[1].Column, QStringLiteral("odd `DEFAULT` 'n'"));
    // The literal holds both a doubled quote and a backslash-escaped quote, plus a comma. All
    // three stay inside the span, and the following COMMENT's literal is not taken for it.
    EXPECT_EQ(columns.mid(found[1].From, found[1].End - found[1].From), QStringLiteral("'it''s, \\'b'"));
}

// DEFAULT() needs the SELECT privilege on its column: an account that may read
// some columns only still opens the table in the designer, each default it may
// read exactly and the others as the catalog shows them.
TEST(AdmAlterTable, ATableReadableInPartOpensWithItsDefaults)
{
    REQUIRE_PRIVATE_DB(db);
    LiveTable live(db, QStringLiteral("t"));
    // b's default is a hex literal and c's a quoted text. The limited account may read b but not
    // c.
    live.table->Server->ExecSQL(QStringLiteral("create table t (id int primary key, b varbinary(4) default 0x00FF, "
                                               "c varchar(5) default 'hid')"));
    // Derives the account name from the temporary database's name, so each run uses its own
    // account.
    const QByteArray user = live.temp.name().right(24).toUtf8();
    const QByteArray account = "'" + user + "'@'%'";
    ASSERT_TRUE(db.admin().exec("drop user if exists " + account));
    ASSERT_TRUE(db.admin().exec("create user " + account + " identified by 'pw'"));
    // SELECT only on id and b makes DEFAULT() on c unavailable to the limited account. That
    // account also gets INSERT and ALTER on the table.
    ASSERT_TRUE(db.admin().exec("grant select (id, b), insert, alter on `" + live.temp.name().toUtf8() + "`.t to " + account));
    testsupport::PrivateDb limited = db;
    limited.user = QString::fromUtf8(user);
    limited.password = QStringLiteral("pw");
    testsupport::ScriptedUi ui;
    testsupport::TestAccess access{ui};
    TAdmServer server(access);
    configure(server.Server(), limited);
    server.AddDbProps(live.temp.name());
    server.SetActive(true);
    TAdmDatabase* database = server.Databases.GetItem(0);
    database->Server().SetDatabaseName(live.temp.name());
    database->SetActive(true);
    TAdmTable* table = database->Tables.AddItem(database);
    table->Name = QStringLiteral("t");
    bool loaded = false;
    // The load's error text is captured so the assertion below can print it.
    const QString error = errorOf([&] { loaded = table->LoadFields(); });
    // The account is dropped before any assertion, because a failing ASSERT returns early and
    // would otherwise leave it behind.
    std::ignore = db.admin().exec("drop user if exists " + account);
    ASSERT_TRUE(loaded) << qPrintable(error);
    ASSERT_EQ(table->Fields.Count(), 3);
    // A readable default keeps its literal form, the hex text 0x00FF.
    EXPECT_EQ(table->Fields.GetItem(1)->DefaultLiteral, QStringLiteral("0x00FF"));
    EXPECT_EQ(table->Fields.GetItem(2)->Default, QStringLiteral("hid"));
    // For the unreadable column only the catalog's value "hid" is there, and no literal form.
    EXPECT_TRUE(table->Fields.GetItem(2)->DefaultLiteral.isEmpty());
}

// A kept CHECK is written back under the columns' new names: only the names
// between backticks, never a word or a string literal that spells the same.
TEST(AdmAlterTable, ExpressionsNameColumnsBetweenBackticksOnly)
{
    // c→d and a→c form a chain, so renaming one after another would turn a into d. abs's new name
    // holds a quote and backticks, which must be doubled inside backticks. The old name q`r holds
    // a backtick itself.
    const QHash<QString, QString> renames{{ColumnKey(QStringLiteral("c")), QStringLiteral("d")},
                                          {ColumnKey(QStringLiteral("a")), QStringLiteral("c")},
                                          {ColumnKey(QStringLiteral("abs")), QStringLiteral("it's `x`")},
                                          {ColumnKey(QStringLiteral("q`r")), QStringLiteral("a")}};
    const struct {
        const char* expression;
        const char* renamed;
        const char* columns; // as ExpressionColumns finds them, joined by "|"
    } cases[] = {
        {"`c` > 0", "`d` > 0", "c"},
        {"`a` > `c`", "`c` > `d`", "a|c"}, // all at once, not one after another
        {"`C` <> 'c' and `c` <> '`c`' and `c` <> \"`c`\"", "`d` <> 'c' and `d` <> '`c`' and `d` <> \"`c`\"", "C|c|c"},
        {"`c` <> 'it\\'s `c`' and `c` <> 'x''`c`'", "`d` <> 'it\\'s `c`' and `d` <> 'x''`c`'", "c|c"},
        {"abs(`abs`) < 9 and `abs` <> 'abs'", "abs(`it's ``x```) < 9 and `it's ``x``` <> 'abs'", "abs|abs"},
        {"`q``r` + `other`", "`a` + `other`", "q`r|other"},
        {"`cc` + `c c` + c", "`cc` + `c c` + c", "cc|c c"},
        {"`c` + `c", "`d` + `c", "c"}, // a name cut short is none
    };
    for (const auto& c : cases) {
        const QString expression = QString::fromUtf8(c.expression);
        EXPECT_EQ(RenameExpressionColumns(expression, renames).toStdString(), c.renamed) << c.expression;
        EXPECT_EQ(ExpressionColumns(expression).join(u'|').toStdString(), c.columns) << c.expression;
    }
}

// The server writes a CHECK's texts with backslash escapes whatever the session's
// sql_mode; a session with NO_BACKSLASH_ESCAPES gets them written its own way, so a
// renamed column keeps its CHECK, texts and all.
TEST(AdmAlterTable, ChecksWithTextsFollowARenameInEverySqlMode)
{
    EXPECT_EQ(WithoutBackslashEscapes(QStringLiteral(R"(`a\'` <> 'x\'y\\z\n' and 'p' like 'a\%' and "q\"r" <> 'it''s')")),
              QStringLiteral("`a\\'` <> 'x''y\\z\n' and 'p' like 'a\\%' and \"q\"\"r\" <> 'it''s'"));
    REQUIRE_PRIVATE_DB(db);
    // Each mode gets a fresh LiveTable, so the second run starts from a new table.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        LiveTable live(db, QStringLiteral("t"));
        TAdmTable* table = live.table;
        table->Server->ExecSQL(
            QStringLiteral(R"(create table t (a varchar(20) check (a <> 'x\'y\\z'' */' and a <> 'n\nl'), b int))"));
        // The mode is set after the table is created, so both runs store the same CHECK. Only the
        // reading and the rename happen under the mode.
        table->Server->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        ASSERT_TRUE(table->LoadFields());
        const QString check = table->Fields.GetItem(0)->Check;
        // In both modes the CHECK comes back with backslash escapes. That is the form
        // WithoutBackslashEscapes rewrites when the session does not read backslashes.
        ASSERT_TRUE(check.contains(QLatin1String(R"('x\'y\\z\' */')"))) << qPrintable(check);

        TAdmAlterTable alter(table);
        TAdmField* renamed = alter.ChangeFields.AddItem(table);
        *renamed = *table->Fields.GetItem(0);
        renamed->Name = QStringLiteral("c");
        ASSERT_TRUE(alter.AlterTable()) << mode << ": " << qPrintable(alter.SQL.join('\n'));
        ASSERT_TRUE(table->LoadFields());
        EXPECT_EQ(table->Fields.GetItem(0)->Name, QStringLiteral("c"));
        // After the rename the stored CHECK must differ from the one read only by the column name,
        // texts included.
        EXPECT_EQ(table->Fields.GetItem(0)->Check, QString(check).replace(QStringLiteral("`a`"), QStringLiteral("`c`"))) << mode;
    }
}

// The server lists ENUM and SET members with backslash escapes whatever the session's
// sql_mode. They are loaded in the form the session reads, the form the user types
// in, so changing the table leaves every text as it was, members, defaults and
// comments alike, and a member typed in that form means what was typed.
TEST(AdmAlterTable, TextsWithBackslashesSurviveAChangeInEverySqlMode)
{
    // The members as the server lists them. After the alter, a reload under an empty sql_mode must
    // give exactly this text in both modes.
    const QString escapedMembers = QStringLiteral(R"('a\\b','it''s','x(y)','n\nl')");
    const struct {
        const char* mode;
        QString members; // as the designer shows them
        QString typed;   // a member u\v as the user types it
    } modes[] = {
        {"", escapedMembers, QStringLiteral(R"('u\\v')")},
        {"NO_BACKSLASH_ESCAPES", QStringLiteral("'a\\b','it''s','x(y)','n\nl'"), QStringLiteral(R"('u\v')")},
    };
    REQUIRE_PRIVATE_DB(db);
    for (const auto& m : modes) {
        LiveTable live(db, QStringLiteral("t"));
        TAdmTable* table = live.table;
        table->Server->ExecSQL(
            QStringLiteral(R"(create table t (e enum('a\\b','it''s','x(y)','n\nl') default 'a\\b' comment 'c\\d',)"
                           R"( s set('p\\q','r') default 'p\\q', d varchar(9) default 'x\\y''z' comment 'e''f\\g'))"
                           R"( comment 't\\c')"));
        // As in the CHECK test, the table is created before the mode is set, and only loading and
        // saving run under it.
        table->Server->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(m.mode)));
        ASSERT_TRUE(table->LoadFields());
        // Under NO_BACKSLASH_ESCAPES the members come back unescaped, with a single backslash and
        // a real line break. The doubled quote stays.
        EXPECT_EQ(table->Fields.GetItem(0)->Values.toStdString(), m.members.toStdString()) << m.mode;

        TAdmAlterTable alter(table);
        for (int i = 0; i < table->Fields.Count(); ++i)
            *alter.ChangeFields.AddItem(table) = *table->Fields.GetItem(i);
        // The new member u\v is typed in the mode's own form. Both forms must store the same
        // member, '\'u\\\\v\'' in the escaped listing checked below.
        TAdmField* typed = addField(alter.AddFields, "u", "enum", tcEnum);
        typed->AllowNulls = true;
        typed->Values = m.typed;
        // The table comment is copied too, so the ALTER rewrites it and its backslash must
        // survive.
        alter.Comment = table->Comment;
        ASSERT_TRUE(alter.AlterTable()) << m.mode << ": " << qPrintable(alter.SQL.join('\n'));

        // Reads back with an empty sql_mode, so both runs are compared against the same escaped
        // listing.
        table->Server->ExecSQL(QStringLiteral("set session sql_mode = ''"));
        ASSERT_TRUE(table->LoadFields());
        ASSERT_EQ(table->Fields.Count(), 4);
        const TAdmField* e = table->Fields.GetItem(0);
        EXPECT_EQ(e->Values.toStdString(), escapedMembers.toStdString()) << m.mode;
        EXPECT_EQ(e->Default, QStringLiteral("a\\b")) << m.mode;
        EXPECT_EQ(e->Comment, QStringLiteral("c\\d")) << m.mode;
        EXPECT_EQ(table->Fields.GetItem(1)->Values, QStringLiteral(R"('p\\q','r')")) << m.mode;
        EXPECT_EQ(table->Fields.GetItem(1)->Default, QStringLiteral("p\\q")) << m.mode;
        EXPECT_EQ(table->Fields.GetItem(2)->Default, QStringLiteral("x\\y'z")) << m.mode;
        EXPECT_EQ(table->Fields.GetItem(2)->Comment, QStringLiteral("e'f\\g")) << m.mode;
        EXPECT_EQ(table->Fields.GetItem(3)->Values, QStringLiteral(R"('u\\v')")) << m.mode;
        EXPECT_EQ(table->Comment, QStringLiteral("t\\c")) << m.mode;
    }
}

// A default is written back as the kind it was read: an expression as that
// expression (its texts and the columns it names included), a text as that text,
// whatever the session's sql_mode. Every column is changed twice, Allow Null and
// name there and back, and the server's statement for the table is the one it was.
TEST(AdmAlterTable, DefaultsKeepTheirKindThroughAChangeInEverySqlMode)
{
    // Covers every kind of default: expressions with texts, a column reference, a function,
    // current_timestamp with ON UPDATE, texts that look like expressions or NULL, an empty text,
    // and bit, negative and decimal literals. Each column name is one letter, which the renaming
    // below relies on.
    const char* columns[] = {
        R"(a varchar(20) default (concat('a\\b','it''s')))", // an expression with texts
        "b int default (1 + 1)",
        "c int default (`b` * 2)", // names a column renamed in the same statement
        "d date default (curdate())",
        "e datetime(3) not null default current_timestamp(3) on update current_timestamp(3)",
        "f varchar(20) default 'concat(1)'", // a text that reads as an expression
        R"(g varchar(20) default 'it''s a\\b')",
        "h blob default 'x'", // listed quoted by SHOW COLUMNS
        "i varchar(9) default NULL",
        "j varchar(9) default 'NULL'",
        "k varchar(9) default ''",
        "l bit(3) default b'101'",
        "m int default -1",
        "n decimal(5,2) default 1.50",
    };
    REQUIRE_PRIVATE_DB(db);
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        LiveTable live(db, QStringLiteral("t"));
        TAdmTable* table = live.table;
        QStringList definitions;
        for (const char* column : columns)
            definitions << QString::fromUtf8(column);
        table->Server->ExecSQL(QStringLiteral("create table t (") + definitions.join(u',') + u')');
        // Column 1 of SHOW CREATE TABLE is the statement text. The whole statement is compared,
        // not the designer's fields.
        const auto showCreate = [&] {
            TMySQLDataset ds;
            ds.SetServer(table->Server);
            ds.SetMacrosEnabled(false);
            ds.SetSQL(QStringLiteral("show create table t"));
            ds.Open();
            return ds.Fields(1)->AsString();
        };
        // Taken before the mode is set, as the reference the two ALTERs must give back.
        const QString before = showCreate();
        table->Server->ExecSQL(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        // The first pass renames each column to its letter plus "_" and flips nullability. The
        // second renames it back to the bare letter and flips nullability again. Each default thus
        // travels through two statements and should end where it started.
        for (const char* suffix : {"_", ""}) {
            ASSERT_TRUE(table->LoadFields());
            TAdmAlterTable alter(table);
            for (int i = 0; i < table->Fields.Count(); ++i) {
                TAdmField* field = alter.ChangeFields.AddItem(table);
                *field = *table->Fields.GetItem(i);
                field->AllowNulls = !field->AllowNulls;
                // left(1) gives back the one-letter name, whether the pass starts from "a" or
                // "a_".
                field->Name = field->Name.left(1) + QLatin1String(suffix);
            }
            ASSERT_TRUE(alter.AlterTable()) << mode << ": " << qPrintable(alter.SQL.join('\n'));
        }
        EXPECT_EQ(showCreate().toStdString(), before.toStdString()) << mode;
        ASSERT_TRUE(table->LoadFields());
        const TAdmField* a = table->Fields.GetItem(0);
        EXPECT_TRUE(a->DefaultIsExpression);
        // An expression default is shown with the server's own escapes, so 'it''s' comes back as
        // 'it\'s'.
        EXPECT_EQ(a->Default, QStringLiteral(R"(concat('a\\b','it\'s'))")) << "shown as the server writes it";
        EXPECT_FALSE(table->Fields.GetItem(6)->DefaultIsExpression);
        // A text default is shown as its value, with the quote and the backslash unescaped.
        EXPECT_EQ(table->Fields.GetItem(6)->Default, QStringLiteral(R"(it's a\b)"));
    }
}

// A column made shorter out of strict mode cuts the values that do not fit: the save
// says how many, and the first warning.
TEST(AdmAlterTable, ASaveTellsTheValuesTheServerCut)
{
    REQUIRE_PRIVATE_DB(db);
    LiveTable live(db, QStringLiteral("t"));
    TAdmTable* table = live.table;
    // Two of the three values are longer than 3 characters; 'ab' fits.
    table->Server->ExecSQL(QStringLiteral("create table t (v varchar(10))"));
    table->Server->ExecSQL(QStringLiteral("insert into t values ('ABCDEFG'), ('ab'), ('WXYZ')"));
    // An empty sql_mode is not strict, so the server cuts the too-long values and keeps going
    // instead of refusing the ALTER.
    table->Server->ExecSQL(QStringLiteral("set session sql_mode = ''"));
    ASSERT_TRUE(table->LoadFields());
    TAdmAlterTable alter(table);
    TAdmField* shorter = alter.ChangeFields.AddItem(table);
    *shorter = *table->Fields.GetItem(0);
    shorter->Length = 3;
    ASSERT_TRUE(alter.AlterTable()) << qPrintable(alter.SQL.join('\n'));
    // One information line with the count of changed values, 2, and the server's first warning,
    // which names column v at row 1, where 'ABCDEFG' stands.
    EXPECT_EQ(live.ui.lines,
              QStringList{QStringLiteral("warning\tInformation\tThe server changed 2 values as it stored them. "
                                         "The first warning: 1265 - Data truncated for column 'v' at row 1")});
}
