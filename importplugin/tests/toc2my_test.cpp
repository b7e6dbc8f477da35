/*
 * Tests that source column descriptions become MySQL or MariaDB column, index and table
 * definitions, and that source values become SQL literals or a logged reason for NULL. Toc2my is
 * driven as ConvertColumn then BuildColumnDef for single columns, or Convert over Sources then
 * BuildCreateTable or BuildIndexDef over Targets for whole tables. TypeChangeNote and
 * keyCollations are checked on their own. SourceDbms chooses per-database rules, so cases that
 * need it build a fresh engine. The last test checks decodeSqliteValue, which turns SQLite's
 * tagged text into a SourceValue.
 */
#include "importplugin/keycollation.h"
#include "importplugin/toc2my.h"
#include "importplugin/typechange.h"

#include <gtest/gtest.h>

#include <limits>

#include <cfloat>
#include <cmath>

namespace {

using namespace ilquent;

// Builds a source column from ODBC-style metadata, copied field by field. Nullable defaults to
// SQL_NULLABLE and TypeName to empty, so most cases give only the type code, precision, scale and
// radix.
TocColumn sourceColumn(const char* name, qint16 type, qint32 precision, qint16 scale, qint16 radix,
                       qint16 nullable = SQL_NULLABLE, const char* typeName = "")
{
    TocColumn column;
    column.Name = QString::fromUtf8(name);
    column.DataType = type;
    column.Precision = precision;
    column.Scale = scale;
    column.Radix = radix;
    column.Nullable = nullable;
    column.TypeName = QString::fromUtf8(typeName);
    return column;
}

// With no SourceDbms set, the type code alone decides the definition, and precision, scale and
// radix only size it. SQL_CHAR with precision 0 becomes char(255), while 300 becomes varchar(300).
// A decimal with radix 10 keeps (20,0), but with radix 2 it is written bare. Unknown codes 42 and
// -200 leave only the name and a space. SQL_NULLABLE_UNKNOWN on a long binary gives not null. The
// name order is quoted with backticks.
TEST(Toc2my, ConvertsEachTypeCodeToItsColumnDefinition)
{
    // Each case pairs a source column with the whole text BuildColumnDef must return for it.
    const struct {
        TocColumn source;
        const char* definition;
    } cases[] = {
        {sourceColumn("c", SQL_CHAR, 10, 0, 0), "c char(10)"},
        {sourceColumn("c", SQL_CHAR, 0, 0, 0), "c char(255)"},
        {sourceColumn("c", SQL_CHAR, 300, 0, 0), "c varchar(300)"},
        {sourceColumn("c", SQL_VARCHAR, 40, 0, 0, SQL_NO_NULLS), "c varchar(40) not null"},
        {sourceColumn("c", SQL_VARCHAR, 16384, 0, 0), "c longtext"},
        {sourceColumn("c", SQL_WVARCHAR, 20, 0, 0), "c varchar(20)"},
        {sourceColumn("c", SQL_WCHAR, 3, 0, 0), "c char(3)"},
        {sourceColumn("c", SQL_GUID, 36, 0, 0), "c varchar(36)"},
        {sourceColumn("c", SQL_INTERVAL_DAY, 12, 0, 0), "c varchar(12)"},
        {sourceColumn("c", SQL_NUMERIC, 30, 10, 10), "c numeric(30,10)"},
        {sourceColumn("c", SQL_DECIMAL, 20, 0, 10), "c decimal(20,0)"},
        {sourceColumn("c", SQL_DECIMAL, 20, 4, 2), "c decimal"},
        {sourceColumn("c", SQL_INTEGER, 10, 0, 10, SQL_NO_NULLS), "c integer(10) not null"},
        {sourceColumn("c", SQL_INTEGER, 32, 0, 2), "c integer"},
        {sourceColumn("c", SQL_SMALLINT, 5, 0, 10), "c smallint(5)"},
        {sourceColumn("c", SQL_TINYINT, 3, 0, 10), "c tinyint(3)"},
        {sourceColumn("c", SQL_BIGINT, 20, 0, 10), "c bigint(20)"},
        {sourceColumn("c", SQL_BIGINT, 20, 0, 10, SQL_NULLABLE, "BIGINT UNSIGNED"), "c bigint(20) unsigned"},
        {sourceColumn("c", SQL_FLOAT, 15, 0, 10), "c double"},
        // A double(M,D) would round every value to D decimals.
        {sourceColumn("c", SQL_REAL, 7, 2, 10), "c float"},
        {sourceColumn("c", SQL_DOUBLE, 15, 2, 10), "c double"},
        {sourceColumn("c", SQL_DOUBLE, 53, 0, 2), "c double"},
        {sourceColumn("c", SQL_BIT, 1, 0, 0), "c char(1)"},
        {sourceColumn("c", SQL_TYPE_DATE, 10, 0, 0), "c date"},
        {sourceColumn("c", SQL_DATE, 10, 0, 0), "c date"},
        {sourceColumn("c", SQL_TYPE_TIME, 8, 0, 0), "c time"},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 19, 0, 0), "c datetime"},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 26, 6, 0), "c datetime(6)"},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 23, 3, 0), "c datetime(3)"},
        {sourceColumn("c", SQL_TYPE_TIME, 15, 6, 0), "c time(6)"},
        {sourceColumn("c", SQL_TIMESTAMP, 19, 0, 0), "c datetime"},
        {sourceColumn("c", SQL_LONGVARCHAR, 65536, 0, 0), "c longtext"},
        {sourceColumn("c", SQL_WLONGVARCHAR, 65536, 0, 0), "c longtext"},
        {sourceColumn("c", SQL_BINARY, 16, 0, 0), "c longblob"},
        {sourceColumn("c", SQL_VARBINARY, 16, 0, 0), "c longblob"},
        {sourceColumn("c", SQL_LONGVARBINARY, 0, 0, 0, SQL_NULLABLE_UNKNOWN), "c longblob not null"},
        {sourceColumn("c", 42, 0, 0, 0), "c "},
        {sourceColumn("c", -200, 0, 0, 0), "c "},
        {sourceColumn("order", SQL_INTEGER, 0, 0, 0), "`order` integer"},
    };
    // One engine serves every case, so each result must not depend on the columns converted before
    // it.
    Toc2my engine;
    for (const auto& c : cases) {
        TmyColumn target;
        // ConvertColumn fills the target from the source, and BuildColumnDef only renders it, so
        // the order matters.
        engine.ConvertColumn(c.source, target);
        EXPECT_EQ(engine.BuildColumnDef(target), QString::fromUtf8(c.definition)) << c.source.DataType << " " << c.definition;
        // An empty Narrowed means the chosen type holds every source value; none of these types
        // should be narrowed.
        EXPECT_EQ(target.Narrowed, QString()) << c.definition;
    }
}

// SQLite keeps up to 8 bytes in every integer column whatever its declared type;
// what the target cannot hold of a source's type is said.
// A created type that is not the declared one is named; synonyms, an integer's
// display width and a time's unstated digits of a second are no change.
TEST(Toc2my, NamesEveryChangeOfAColumnsType)
{
    // Each case gives a source with its declared TypeName, the type actually created, and the note
    // expected, where an empty note means no change.
    const struct {
        TocColumn source;
        const char* created;
        const char* note;
    } cases[] = {
        {sourceColumn("c", SQL_INTEGER, 10, 0, 10, SQL_NULLABLE, "INTEGER"), "bigint", "integer is created as bigint"},
        {sourceColumn("c", SQL_INTEGER, 10, 0, 10, SQL_NULLABLE, "int unsigned"), "integer(10) unsigned", ""},
        {sourceColumn("c", SQL_INTEGER, 10, 0, 10, SQL_NULLABLE, "int unsigned"), "integer(10)",
         "int unsigned is created as integer(10)"},
        {sourceColumn("c", SQL_DOUBLE, 12, 2, 10, SQL_NULLABLE, "numeric(12,2)"), "double", "numeric(12,2) is created as double"},
        {sourceColumn("c", SQL_NUMERIC, 10, 2, 10, SQL_NULLABLE, "numeric"), "decimal(10,2)", ""},
        {sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "decimal"), "decimal(12,2)",
         "decimal(10,2) is created as decimal(12,2)"},
        {sourceColumn("c", SQL_DOUBLE, 53, 0, 2, SQL_NULLABLE, "REAL"), "double", ""},
        {sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "float"), "float", "float(10,2) is created as float"},
        {sourceColumn("c", SQL_DECIMAL, 12, 3, 10, SQL_NULLABLE, "double"), "double", "double(12,3) is created as double"},
        {sourceColumn("c", SQL_VARCHAR, 20, 0, 0, SQL_NULLABLE, "varchar"), "varchar(20)", ""},
        {sourceColumn("c", SQL_VARCHAR, 20000, 0, 0, SQL_NULLABLE, "varchar"), "longtext",
         "varchar(20000) is created as longtext"},
        {sourceColumn("c", SQL_LONGVARCHAR, 65536, 0, 0, SQL_NULLABLE, "TEXT"), "longtext", "text is created as longtext"},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 26, 0, 0, SQL_NULLABLE, "datetime"), "datetime(6)", ""},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 23, 3, 0, SQL_NULLABLE, "datetime(3)"), "datetime(6)",
         "datetime(3) is created as datetime(6)"},
        {sourceColumn("c", SQL_BINARY, 2, 0, 0, SQL_NULLABLE, "bit"), "longblob", "bit is created as longblob"},
        {sourceColumn("c", SQL_INTEGER, 10, 0, 10), "integer(10)", ""},
    };
    // Synonyms and display width raise no note: "int unsigned" created as "integer(10) unsigned"
    // gives nothing, but as "integer(10)" the lost unsigned is named. A declared "datetime" of
    // precision 26 created as datetime(6) is silent, while "datetime(3)" to datetime(6) is named.
    // With an empty TypeName, as in the last case, no note appears.
    for (const auto& c : cases)
        EXPECT_EQ(TypeChangeNote(c.source, QString::fromUtf8(c.created)), QString::fromUtf8(c.note))
            << c.source.TypeName.toStdString() << " -> " << c.created;
}

// SourceDbms changes both the type chosen and what is said as narrowed. Under SQLite an integer or
// smallint becomes bigint. A varchar whose precision came from the last number in an unknown
// declared type, such as decimal(10,3) reported as 3, becomes longtext. A real varying
// character(9) keeps varchar(9). Under "X", numeric(100,50) is cut to numeric(65,38), and 7 digits
// of a second are cut to datetime(6); both say what is lost.
TEST(Toc2my, ChoosesTargetsThatHoldTheSourcesValuesOrSaysWhatIsNarrowed)
{
    const struct {
        const char* dbms;
        TocColumn source;
        const char* definition;
        const char* narrowed;
    } cases[] = {
        {"SQLite", sourceColumn("c", SQL_INTEGER, 10, 0, 10), "c bigint", ""},
        {"SQLite", sourceColumn("c", SQL_SMALLINT, 5, 0, 10), "c bigint", ""},
        {"SQLite", sourceColumn("c", SQL_BIT, 1, 0, 10), "c char(1)", ""},
        // Its driver sizes a type it does not know by the last number in its parentheses.
        {"SQLite", sourceColumn("c", SQL_VARCHAR, 3, 10, 0, SQL_NULLABLE, "decimal(10,3)"), "c longtext", ""},
        {"SQLite", sourceColumn("c", SQL_VARCHAR, 0, 10, 0, SQL_NULLABLE, "money"), "c longtext", ""},
        {"SQLite", sourceColumn("c", SQL_VARCHAR, 0, 10, 0, SQL_NULLABLE, "clob"), "c longtext", ""},
        {"SQLite", sourceColumn("c", SQL_VARCHAR, 9, 10, 0, SQL_NULLABLE, "varying character(9)"), "c varchar(9)", ""},
        {"SQLite", sourceColumn("c", SQL_VARCHAR, 7, 10, 0, SQL_NULLABLE, "NVARCHAR(7)"), "c varchar(7)", ""},
        {"MariaDB", sourceColumn("c", SQL_VARCHAR, 3, 0, 0, SQL_NULLABLE, "money(3)"), "c varchar(3)", ""},
        {"MariaDB", sourceColumn("c", SQL_INTEGER, 10, 0, 10, SQL_NULLABLE, "int unsigned"), "c integer(10) unsigned", ""},
        // A float(M,D) or double(M,D) its driver reports as a decimal stays floating.
        {"MariaDB", sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "float"), "c float", ""},
        {"MariaDB", sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "double"), "c double", ""},
        {"MariaDB", sourceColumn("c", SQL_NUMERIC, 10, 2, 10, SQL_NULLABLE, "real"), "c double", ""},
        {"MariaDB", sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "decimal"), "c decimal(10,2)", ""},
        {"SQLite", sourceColumn("c", SQL_DECIMAL, 10, 2, 10, SQL_NULLABLE, "float"), "c double", ""},
        {"X", sourceColumn("c", SQL_NUMERIC, 100, 50, 10), "c numeric(65,38)",
         "numeric(100,50) is created as numeric(65,38); values with more digits are not stored"},
        {"X", sourceColumn("c", SQL_TYPE_TIMESTAMP, 27, 7, 0), "c datetime(6)",
         "7 digits of a second are created as 6; a value's further digits are not stored"},
    };
    for (const auto& c : cases) {
        // A fresh engine for each case, because each case sets its own SourceDbms.
        Toc2my engine;
        // Set before ConvertColumn, since the conversion reads it.
        engine.SourceDbms = QLatin1String(c.dbms);
        TmyColumn target;
        engine.ConvertColumn(c.source, target);
        EXPECT_EQ(engine.BuildColumnDef(target), QString::fromUtf8(c.definition)) << c.definition;
        EXPECT_EQ(target.Narrowed, QString::fromUtf8(c.narrowed)) << c.definition;
    }
}

// Runs a whole table from Sources through Convert to the CREATE TABLE text. The expected string is
// matched byte for byte, spacing included, so the text is compared as UTF-8.
TEST(Toc2my, BuildsTheCustomersTableLine)
{
    Toc2my engine;
    // Add returns a reference to the new element, which is then filled in place; Columns.Add and
    // Indexes.Add are used the same way.
    TocTable& source = engine.Sources.Add();
    source.Name = QStringLiteral("Customers");
    source.Columns.Add() = sourceColumn("ID", SQL_INTEGER, 10, 0, 10, SQL_NO_NULLS);
    source.Columns.Add() = sourceColumn("Name", SQL_VARCHAR, 40, 0, 0);
    TocIndex& index = source.Indexes.Add();
    index.Name = QStringLiteral("PK_Customers");
    index.Unique = true;
    index.Columns = QStringList{QStringLiteral("ID")};
    // Convert fills Targets from Sources; here one source table gives one target.
    engine.Convert();
    ASSERT_EQ(engine.Targets.Count(), 1);
    EXPECT_EQ(engine.BuildCreateTable(engine.Targets[0]).toUtf8(),
              QByteArray("create table Customers (ID integer(10) not null, Name varchar(40) ,unique index "
                         "PK_Customers (ID));"));
}

// A unique key's text keeps apart what its source keeps apart: the source's own
// collation in utf8mb4 where there is one, bytes without padding otherwise.
TEST(Toc2my, ChoosesAKeyCollationThatKeepsTheSourcesValuesApart)
{
    // The byte-comparing collations, in the order they are tried when the source has no usable
    // utf8 collation of its own.
    const QStringList bytes
        = {QStringLiteral("utf8mb4_nopad_bin"), QStringLiteral("utf8mb4_0900_bin"), QStringLiteral("utf8mb4_bin")};
    const struct {
        const char* source;
        QStringList expected;
    } cases[] = {
        {"", bytes}, // SQLite, PostgreSQL: bytes
        {"utf8mb4_general_ci", QStringList{QStringLiteral("utf8mb4_general_ci")} + bytes},
        {"UTF8MB3_Unicode_CI", QStringList{QStringLiteral("utf8mb4_unicode_ci")} + bytes},
        {"utf8_general_ci", QStringList{QStringLiteral("utf8mb4_general_ci")} + bytes},
        {"utf8mb4_bin", {QStringLiteral("utf8mb4_bin"), QStringLiteral("utf8mb4_nopad_bin"), QStringLiteral("utf8mb4_0900_bin")}},
        {"utf8mb3_bin", {QStringLiteral("utf8mb4_bin"), QStringLiteral("utf8mb4_nopad_bin"), QStringLiteral("utf8mb4_0900_bin")}},
        {"utf8mb4_nopad_bin", bytes},
        {"utf8mb4_0900_bin",
         {QStringLiteral("utf8mb4_0900_bin"), QStringLiteral("utf8mb4_nopad_bin"), QStringLiteral("utf8mb4_bin")}},
        {"latin1_swedish_ci", bytes},
        {"latin1_general_cs", bytes},
        {"binary", bytes},
    };
    // keyCollations lists candidates in order of preference, and joining them with spaces compares
    // the whole order at once. "UTF8MB3_Unicode_CI" gives utf8mb4_unicode_ci first, whatever its
    // case, and utf8_general_ci gives utf8mb4_general_ci. latin1 and binary fall back to bytes. A
    // bin collation the source names, such as utf8mb4_0900_bin, moves to the front of the byte
    // list.
    for (const auto& c : cases)
        EXPECT_EQ(keyCollations(QString::fromLatin1(c.source)).join(u' '), c.expected.join(u' ')) << c.source;
    // The collation is written after the column's type.
    TmyColumn column;
    // Built by hand without Convert, to check only where BuildColumnDef puts a collation.
    column.Name = QStringLiteral("JobStatus");
    column.TypeName = QStringLiteral("char");
    column.Length = 1;
    column.Nullable = false;
    column.Collation = QStringLiteral("utf8mb4_nopad_bin");
    // The collate clause comes after the type and its length and before not null.
    EXPECT_EQ(Toc2my().BuildColumnDef(column), QStringLiteral("JobStatus char(1) collate utf8mb4_nopad_bin not null"));
}

// Names over the limit are cut, comments are shortened, and index kinds are written in their own
// syntax.
TEST(Toc2my, WritesIndexesAndCutsLongNames)
{
    Toc2my engine;
    TocTable& source = engine.Sources.Add();
    // A 70-character table name and an 80-character remark, both past their limits.
    source.Name = QString(70, QLatin1Char('t'));
    source.Remarks = QString(80, QLatin1Char('r'));
    source.Columns.Add() = sourceColumn("a", SQL_INTEGER, 0, 0, 0);
    source.Columns.Add() = sourceColumn("b", SQL_INTEGER, 0, 0, 0);
    TocIndex& primary = source.Indexes.Add();
    primary.Name = QStringLiteral("PRIMARY");
    primary.Columns = QStringList{QStringLiteral("a")};
    TocIndex& both = source.Indexes.Add();
    both.Name = QStringLiteral("by key");
    both.Columns = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    // The PRIMARY index has no Unique flag set and the second index has a space in its name, to
    // show how each is written.
    engine.Convert();
    const TmyTable& target = engine.Targets[0];
    // The target name is cut to 64 characters, while SourceName keeps all 70 for finding the
    // source again.
    EXPECT_EQ(target.Name, QString(64, QLatin1Char('t')));
    EXPECT_EQ(target.SourceName, source.Name);
    // The 80-character remark becomes a 60-character comment.
    EXPECT_EQ(target.Comment.size(), 60);
    // An index named PRIMARY is written as a primary key, not as an index with that name.
    EXPECT_EQ(engine.BuildIndexDef(target.Indexes[0]), QStringLiteral("primary key (a)"));
    // The name with a space is quoted in backticks; the columns are joined by ", ".
    EXPECT_EQ(engine.BuildIndexDef(target.Indexes[1]), QStringLiteral("index `by key` (a, b)"));
}

// Varchars of 10000, 8000 and 100 characters are together too wide for one row. Moving only the
// longest, a, to longtext is enough here, so b keeps varchar(8000) even though it is also long.
TEST(Toc2my, MovesTheLongestVarcharsToLongtextWhenARowWouldOverflow)
{
    Toc2my engine;
    TocTable& source = engine.Sources.Add();
    source.Name = QStringLiteral("wide");
    source.Columns.Add() = sourceColumn("a", SQL_VARCHAR, 10000, 0, 0);
    source.Columns.Add() = sourceColumn("b", SQL_VARCHAR, 8000, 0, 0);
    source.Columns.Add() = sourceColumn("c", SQL_VARCHAR, 100, 0, 0);
    engine.Convert();
    const TmyTable& target = engine.Targets[0];
    EXPECT_EQ(engine.BuildColumnDef(target.Columns[0]), QStringLiteral("a longtext"));
    EXPECT_EQ(engine.BuildColumnDef(target.Columns[1]), QStringLiteral("b varchar(8000)"));
    EXPECT_EQ(engine.BuildColumnDef(target.Columns[2]), QStringLiteral("c varchar(100)"));
}

// A non-null value of the given kind, with every other field left at its default for the case to
// set.
SourceValue value(ValueKind kind)
{
    SourceValue v;
    v.kind = kind;
    v.isNull = false;
    return v;
}

// A target column given only by type name, length, decimals and signedness, which is all
// FormatValue is asked to consult here.
TmyColumn targetColumn(const char* type, qint32 length = 0, qint32 decimals = 0, bool isUnsigned = false)
{
    TmyColumn column;
    column.TypeName = QLatin1String(type);
    column.Length = length;
    column.Decimals = decimals;
    column.Unsigned = isUnsigned;
    return column;
}

// Each kind of value into each kind of column it may meet: the literal, or NULL and
// the value as the log shows it when the column cannot hold it unchanged.
TEST(Toc2my, FormatsEachValueKindExactlyOrSaysWhyNot)
{
    // One engine for every case; FormatValue is checked with no SourceDbms set.
    Toc2my engine;
    auto text = [](const QString& t) {
        SourceValue v = value(ValueKind::Text);
        v.text = t;
        return v;
    };
    auto longText = [](const QString& t) {
        SourceValue v = value(ValueKind::LongText);
        v.text = t;
        return v;
    };
    auto bytes = [](ValueKind kind, const QByteArray& b) {
        SourceValue v = value(kind);
        v.bytes = b;
        return v;
    };
    auto number = [](double d) {
        SourceValue v = value(ValueKind::Double);
        v.number = d;
        return v;
    };
    auto single = [](float f) {
        SourceValue v = value(ValueKind::Float);
        v.single = f;
        return v;
    };
    // The same timestamp goes into datetime, date and time columns: it fits only the datetime.
    const SourceValue stamp = bytes(ValueKind::Timestamp, "2024-02-29 07:05:09");
    SourceValue broken = value(ValueKind::Text);
    // A lone high surrogate cannot be encoded, so its value must become NULL with the reason "with
    // a broken character".
    broken.text = QString(QChar(0xD800));
    const TmyColumn datetime = targetColumn("datetime");
    const TmyColumn varchar = targetColumn("varchar");
    const TmyColumn doubleColumn = targetColumn("double");
    const TmyColumn floatColumn = targetColumn("float");

    // Each literal ends with ", ", ready to be placed in a row's value list. The problem stays
    // empty whenever the literal keeps the value.
    const struct {
        SourceValue value;
        TmyColumn column;
        QByteArray literal;
        QString problem; // why the value is NULL instead
    } cases[] = {
        {SourceValue{}, datetime, "null, ", {}},
        {text(QString::fromUtf8("O'Brien\r\nЖ")), varchar, "'O\\'Brien\\r\\nЖ', ", {}},
        {text(QString()), varchar, "'', ", {}},
        {longText(QString::fromUtf8("Ж")), targetColumn("longtext"), "_utf8mb4 0xD096, ", {}},
        {longText(QString()), targetColumn("longtext"), "'', ", {}},
        {bytes(ValueKind::Binary, QByteArray("\x00\xff", 2)), targetColumn("longblob"), "0x00FF, ", {}},
        {bytes(ValueKind::Binary, QByteArray()), targetColumn("longblob"), "'', ", {}},
        {bytes(ValueKind::Exact, "18446744073709551615"), targetColumn("bigint", 20, 0, true), "18446744073709551615, ", {}},
        {bytes(ValueKind::Exact, "-9223372036854775808"), targetColumn("bigint"), "-9223372036854775808, ", {}},
        {bytes(ValueKind::Exact, "-128"), targetColumn("tinyint", 3), "-128, ", {}},
        {bytes(ValueKind::Exact, "255"), targetColumn("tinyint", 3, 0, true), "255, ", {}},
        {bytes(ValueKind::Exact, "-12345678901234567890.0123456789"),
         targetColumn("decimal", 30, 10),
         "-12345678901234567890.0123456789, ",
         {}},
        {bytes(ValueKind::Exact, "1.50"), targetColumn("decimal", 3, 1), "1.50, ", {}},
        {bytes(ValueKind::Exact, "9007199254740992"), doubleColumn, "9007199254740992, ", {}},
        {bytes(ValueKind::Exact, "1); drop table x; --"), targetColumn(""), "'1); drop table x; --', ", {}},
        {bytes(ValueKind::Exact, "2"), targetColumn("char", 1), "'2', ", {}},
        {bytes(ValueKind::Bit, "1"), targetColumn("char", 1), "'1', ", {}},
        {bytes(ValueKind::Bit, "0"), targetColumn("char", 1), "'0', ", {}},
        {number(0.1), doubleColumn, "0.1, ", {}},
        {number(DBL_MAX), doubleColumn, "1.7976931348623157e+308, ", {}},
        {number(-DBL_MIN), doubleColumn, "-2.2250738585072014e-308, ", {}},
        {number(-1.5), doubleColumn, "-1.5, ", {}},
        {number(3), targetColumn("bigint"), "3, ", {}},
        {number(0.30000000000000004), targetColumn("varchar", 19), "'0.30000000000000004', ", {}},
        // A float goes as the double it is: the server reads the shortest float text
        // as a double first, and FLT_MAX's would then be out of range.
        {single(0.1f), floatColumn, "0.10000000149011612, ", {}},
        {single(FLT_MAX), floatColumn, "3.4028234663852886e+38, ", {}},
        {stamp, datetime, "'2024-02-29 07:05:09', ", {}},
        {bytes(ValueKind::Timestamp, "2024-02-29T07:05:09.25"), targetColumn("datetime", 0, 2), "'2024-02-29 07:05:09.25', ", {}},
        {bytes(ValueKind::Timestamp, "2024-02-29 07:05:09.250000"),
         targetColumn("datetime", 0, 2),
         "'2024-02-29 07:05:09.250000', ",
         {}},
        {bytes(ValueKind::Timestamp, "2024-02-29"), datetime, "'2024-02-29 00:00:00', ", {}},
        {bytes(ValueKind::Date, "0987-01-02"), targetColumn("date"), "'0987-01-02', ", {}},
        {bytes(ValueKind::Date, "0000-00-00"), targetColumn("date"), "'0000-00-00', ", {}},
        {bytes(ValueKind::Time, "23:59:01"), targetColumn("time"), "'23:59:01', ", {}},
        {bytes(ValueKind::Time, "-838:59:59"), targetColumn("time"), "'-838:59:59', ", {}},
        {bytes(ValueKind::Time, "-00:00:00.000001"), targetColumn("time", 0, 6), "'-00:00:00.000001', ", {}},
        {bytes(ValueKind::Time, " 1:02 "), targetColumn("time"), "'1:02', ", {}},
        {bytes(ValueKind::Timestamp, "2024-02-29 07:05"), datetime, "'2024-02-29 07:05:00', ", {}},
        {bytes(ValueKind::Date, "2024-02-29 00:00:00.000"), targetColumn("date"), "'2024-02-29', ", {}},
        {bytes(ValueKind::Timestamp, "0000-00-00 07:05:09"), targetColumn("time"), "'07:05:09', ", {}},
        {bytes(ValueKind::CharsetText, QByteArray("Ж\0Z'", 5)), varchar, "'Ж\\0Z\\'', ", {}},
        {bytes(ValueKind::CharsetText, "FF00"), varchar, "'FF00', ", {}},
        {bytes(ValueKind::CharsetText, ""), varchar, "'', ", {}},
        {bytes(ValueKind::CharsetText, "12.5"), doubleColumn, "12.5, ", {}},
        {bytes(ValueKind::CharsetText, "2024-02-29 07:05:09"), datetime, "'2024-02-29 07:05:09', ", {}},
        // What the target cannot hold.
        {bytes(ValueKind::Date, "2024-13-45"), targetColumn("date"), "null, ", "'2024-13-45'"},
        {bytes(ValueKind::Date, "2023-02-29"), targetColumn("date"), "null, ", "'2023-02-29'"},
        {bytes(ValueKind::Timestamp, "2024-02-29 24:00:00"), datetime, "null, ", "'2024-02-29 24:00:00'"},
        {bytes(ValueKind::Timestamp, "2024-01-02 12:34:56.123456"), targetColumn("datetime", 0, 3), "null, ",
         "'2024-01-02 12:34:56.123456'"},
        {bytes(ValueKind::Time, "12:60:00"), targetColumn("time"), "null, ", "'12:60:00'"},
        {bytes(ValueKind::Time, "839:00:00"), targetColumn("time"), "null, ", "'839:00:00'"},
        {bytes(ValueKind::Time, "1000:00:00"), targetColumn("time"), "null, ", "'1000:00:00'"},
        {bytes(ValueKind::Time, "12:00:00.1234567890"), targetColumn("time", 0, 6), "null, ", "'12:00:00.1234567890'"},
        {bytes(ValueKind::Timestamp, "2024-02-29 07:05:9"), datetime, "null, ", "'2024-02-29 07:05:9'"},
        {bytes(ValueKind::Timestamp, "2024-2-29"), datetime, "null, ", "'2024-2-29'"},
        {bytes(ValueKind::Date, "not a date\n"), targetColumn("date"), "null, ", "'not a date\\n'"},
        // A time of day is no part of a date, a day no part of a time.
        {bytes(ValueKind::Date, "2024-02-29 07:05:09"), targetColumn("date"), "null, ", "'2024-02-29 07:05:09'"},
        {stamp, targetColumn("date"), "null, ", "'2024-02-29 07:05:09'"},
        {stamp, targetColumn("time"), "null, ", "'2024-02-29 07:05:09'"},
        {number(std::numeric_limits<double>::infinity()), doubleColumn, "null, ", "inf"},
        {single(-std::numeric_limits<float>::infinity()), floatColumn, "null, ", "-inf"},
        {broken, varchar, "null, ", "with a broken character"},
        {bytes(ValueKind::Exact, "9223372036854775807"), targetColumn("integer", 10), "null, ", "9223372036854775807"},
        {bytes(ValueKind::Exact, "128"), targetColumn("tinyint", 3), "null, ", "128"},
        {bytes(ValueKind::Exact, "-1"), targetColumn("bigint", 20, 0, true), "null, ", "-1"},
        {bytes(ValueKind::Exact, "1.25"), targetColumn("decimal", 3, 1), "null, ", "1.25"},
        {bytes(ValueKind::Exact, "9007199254740993"), doubleColumn, "null, ", "9007199254740993"},
        {bytes(ValueKind::Exact, "10"), targetColumn("char", 1), "null, ", "'10'"},
        {bytes(ValueKind::Exact, "5"), targetColumn("date"), "null, ", "5"},
        {bytes(ValueKind::CharsetText, "abc"), doubleColumn, "null, ", "'abc'"},
        {bytes(ValueKind::CharsetText, "x1"), targetColumn("bigint"), "null, ", "'x1'"},
        {bytes(ValueKind::CharsetText, "true"), targetColumn("char", 1), "null, ", "'true'"},
        {text(QString::fromUtf8("Жёлтый😀")), targetColumn("varchar", 6), "null, ", QString::fromUtf8("'Жёлтый😀'")},
        {number(1.5), targetColumn("bigint"), "null, ", "1.5"},
        {number(0.1), floatColumn, "null, ", "0.1"},
        {number(0.30000000000000004), targetColumn("varchar", 18), "null, ", "'0.30000000000000004'"},
        {bytes(ValueKind::Binary, QByteArray("\x00\xff", 2)), targetColumn("integer"), "null, ", "0x00FF"},
        {bytes(ValueKind::CharsetText, QByteArray::fromHex("FF00")), varchar, "null, ", "0xFF00"},
    };
    // FormatValue returns the literal and writes into problem how the value looked when it had to
    // write NULL. "-128" fits tinyint(3) but "128" does not. "1.50" fits decimal(3,1) because it
    // has no more value than one decimal, but "1.25" does not. 9007199254740992 (2^53) fits a
    // double exactly, but the next integer would round, so it is refused.
    for (const auto& c : cases) {
        QString problem;
        // Text that could close the quote, such as "1); drop table x; --" into an untyped column,
        // must come back as one quoted literal.
        EXPECT_EQ(engine.FormatValue(c.value, c.column, &problem), c.literal) << c.literal.constData();
        EXPECT_EQ(problem, c.problem) << c.literal.constData();
    }
}

// The exact form SQLite gives of each storage class, decoded for the column it is in.
TEST(SqliteValue, DecodesEveryStorageClassExactly)
{
    // Each case gives the tagged text, the kind declared for its column, and the kind and the
    // bytes or number expected.
    const struct {
        const char* tagged;
        ValueKind declared;
        ValueKind kind;
        QByteArray bytes;
        double number;
    } cases[] = {
        {"9223372036854775807", ValueKind::Exact, ValueKind::Exact, "9223372036854775807", 0},
        {"2", ValueKind::Bit, ValueKind::Exact, "2", 0},
        {"-9223372036854775808", ValueKind::Exact, ValueKind::Exact, "-9223372036854775808", 0},
        {"r1383505805528216576p-2", ValueKind::Double, ValueKind::Double, {}, 0.30000000000000004},
        {"r2305843009213693696p1023", ValueKind::Double, ValueKind::Double, {}, DBL_MAX},
        {"r1p-1014", ValueKind::Double, ValueKind::Double, {}, std::numeric_limits<double>::denorm_min()},
        {"r-4611686018427387904p-1014", ValueKind::Double, ValueKind::Double, {}, -std::ldexp(1.0, -1012)},
        {"r-inf", ValueKind::Double, ValueKind::Double, {}, -std::numeric_limits<double>::infinity()},
        {"r0", ValueKind::Exact, ValueKind::Double, {}, 0},
        {"t610062", ValueKind::Double, ValueKind::CharsetText, QByteArray("a\0b", 3), 0},
        {"t323032342D30312D3032", ValueKind::Date, ValueKind::CharsetText, "2024-01-02", 0},
        {"s2024-01-02", ValueKind::Date, ValueKind::CharsetText, "2024-01-02", 0},
        {"s", ValueKind::Text, ValueKind::CharsetText, "", 0},
        {"b00FF", ValueKind::Binary, ValueKind::Binary, QByteArray("\x00\xff", 2), 0},
        {"b00FF", ValueKind::Text, ValueKind::CharsetText, QByteArray("\x00\xff", 2), 0},
    };
    // The leading letter picks the storage class. Bare digits are integers kept as exact text. r
    // is a real given as an integer mantissa and a power-of-two exponent after p, so each double
    // round-trips bit for bit, DBL_MAX and the smallest denormal included. t is text given as hex,
    // so "t610062" keeps its zero byte. s is plain text, and b is a blob in hex.
    for (const auto& c : cases) {
        SourceValue v;
        // The declared kind only adjusts the result. A blob in a Text column comes back as
        // CharsetText, and "2" in a Bit column stays Exact. "r0" in an Exact column is still a
        // Double.
        ASSERT_TRUE(decodeSqliteValue(c.tagged, c.declared, v)) << c.tagged;
        EXPECT_FALSE(v.isNull);
        EXPECT_EQ(v.kind, c.kind) << c.tagged;
        // Doubles are compared by number and every other kind by bytes, since each kind fills only
        // one of them.
        if (c.kind == ValueKind::Double)
            EXPECT_EQ(v.number, c.number) << c.tagged;
        else
            EXPECT_EQ(v.bytes, c.bytes) << c.tagged;
    }
    SourceValue v;
    // An unknown tag letter is refused.
    EXPECT_FALSE(decodeSqliteValue("x12", ValueKind::Text, v));
    // A p with no exponent after it is refused rather than read as zero.
    EXPECT_FALSE(decodeSqliteValue("r12p", ValueKind::Double, v));
}

} // namespace
