#include "importplugin/toc2my.h"

#include <gtest/gtest.h>

#include <limits>

#include <cfloat>

namespace {

using namespace ilquent;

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

TEST(Toc2my, ConvertsEachTypeCodeToItsColumnDefinition)
{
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
        {sourceColumn("c", SQL_REAL, 7, 2, 10), "c float(7,2)"},
        {sourceColumn("c", SQL_DOUBLE, 53, 0, 2), "c double"},
        {sourceColumn("c", SQL_BIT, 1, 0, 0), "c char(1)"},
        {sourceColumn("c", SQL_TYPE_DATE, 10, 0, 0), "c date"},
        {sourceColumn("c", SQL_DATE, 10, 0, 0), "c date"},
        {sourceColumn("c", SQL_TYPE_TIME, 8, 0, 0), "c time"},
        {sourceColumn("c", SQL_TYPE_TIMESTAMP, 19, 0, 0), "c datetime"},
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
    Toc2my engine;
    for (const auto& c : cases) {
        TmyColumn target;
        engine.ConvertColumn(c.source, target);
        EXPECT_EQ(engine.BuildColumnDef(target), QString::fromUtf8(c.definition)) << c.source.DataType << " " << c.definition;
    }
}

TEST(Toc2my, BuildsTheCustomersTableLine)
{
    Toc2my engine;
    TocTable& source = engine.Sources.Add();
    source.Name = QStringLiteral("Customers");
    source.Columns.Add() = sourceColumn("ID", SQL_INTEGER, 10, 0, 10, SQL_NO_NULLS);
    source.Columns.Add() = sourceColumn("Name", SQL_VARCHAR, 40, 0, 0);
    TocIndex& index = source.Indexes.Add();
    index.Name = QStringLiteral("PK_Customers");
    index.Unique = true;
    index.Columns = QStringList{QStringLiteral("ID")};
    engine.Convert();
    ASSERT_EQ(engine.Targets.Count(), 1);
    EXPECT_EQ(engine.BuildCreateTable(engine.Targets[0]).toUtf8(),
              QByteArray("create table Customers (ID integer(10) not null, Name varchar(40) ,unique index "
                         "PK_Customers (ID));"));
}

TEST(Toc2my, WritesIndexesAndCutsLongNames)
{
    Toc2my engine;
    TocTable& source = engine.Sources.Add();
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
    engine.Convert();
    const TmyTable& target = engine.Targets[0];
    EXPECT_EQ(target.Name, QString(64, QLatin1Char('t')));
    EXPECT_EQ(target.SourceName, source.Name);
    EXPECT_EQ(target.Comment.size(), 60);
    EXPECT_EQ(engine.BuildIndexDef(target.Indexes[0]), QStringLiteral("primary key (a)"));
    EXPECT_EQ(engine.BuildIndexDef(target.Indexes[1]), QStringLiteral("index `by key` (a, b)"));
}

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

SourceValue value(ValueKind kind)
{
    SourceValue v;
    v.kind = kind;
    v.isNull = false;
    return v;
}

TEST(Toc2my, FormatsEachValueKindExactly)
{
    Toc2my engine;
    TmyColumn datetimeColumn;
    datetimeColumn.TypeName = QStringLiteral("datetime");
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
    const SourceValue stamp = bytes(ValueKind::Timestamp, "2024-02-29 07:05:09");
    SourceValue broken = value(ValueKind::Text);
    broken.text = QString(QChar(0xD800));

    const struct {
        SourceValue value;
        QByteArray literal;
        QString problem; // why the value is NULL instead
    } cases[] = {
        {SourceValue{}, "null, ", {}},
        {text(QString::fromUtf8("O'Brien\r\nЖ")), "'O\\'Brien\\r\\nЖ', ", {}},
        {text(QString()), "'', ", {}},
        {longText(QString::fromUtf8("Ж")), "_utf8mb4 0xD096, ", {}},
        {longText(QString()), "'', ", {}},
        {bytes(ValueKind::Binary, QByteArray("\x00\xff", 2)), "0x00FF, ", {}},
        {bytes(ValueKind::Binary, QByteArray()), "'', ", {}},
        {bytes(ValueKind::Exact, "18446744073709551615"), "18446744073709551615, ", {}},
        {bytes(ValueKind::Exact, "-12345678901234567890.0123456789"), "-12345678901234567890.0123456789, ", {}},
        {bytes(ValueKind::Exact, "1); drop table x; --"), "'1); drop table x; --', ", {}},
        {bytes(ValueKind::Bit, "1"), "'1', ", {}},
        {bytes(ValueKind::Bit, "0"), "'0', ", {}},
        {number(0.1), "0.1, ", {}},
        {number(DBL_MAX), "1.7976931348623157e+308, ", {}},
        {number(-DBL_MIN), "-2.2250738585072014e-308, ", {}},
        {number(-1.5), "-1.5, ", {}},
        {single(0.1f), "0.1, ", {}},
        {stamp, "'2024-02-29 07:05:09', ", {}},
        {bytes(ValueKind::Timestamp, "2024-02-29T07:05:09.25"), "'2024-02-29 07:05:09.25', ", {}},
        {bytes(ValueKind::Timestamp, "2024-02-29"), "'2024-02-29 00:00:00', ", {}},
        {bytes(ValueKind::Date, "0987-01-02"), "'0987-01-02', ", {}},
        {bytes(ValueKind::Date, "0000-00-00"), "'0000-00-00', ", {}},
        {bytes(ValueKind::Time, "23:59:01"), "'23:59:01', ", {}},
        {bytes(ValueKind::Time, "-838:59:59"), "'-838:59:59', ", {}},
        {bytes(ValueKind::HexText, "D096005A27"), "'Ж\\0Z\\'', ", {}},
        {bytes(ValueKind::HexText, "FF00"), "_utf8mb4 0xFF00, ", {}},
        {bytes(ValueKind::HexText, ""), "'', ", {}},
        // What the target cannot hold.
        {bytes(ValueKind::Date, "2024-13-45"), "null, ", "'2024-13-45'"},
        {bytes(ValueKind::Date, "2023-02-29"), "null, ", "'2023-02-29'"},
        {bytes(ValueKind::Timestamp, "2024-02-29 24:00:00"), "null, ", "'2024-02-29 24:00:00'"},
        {bytes(ValueKind::Time, "12:60:00"), "null, ", "'12:60:00'"},
        {bytes(ValueKind::Date, "not a date\n"), "null, ", "'not a date\\n'"},
        {number(std::numeric_limits<double>::infinity()), "null, ", "inf"},
        {single(-std::numeric_limits<float>::infinity()), "null, ", "-inf"},
        {broken, "null, ", "with a broken character"},
    };
    for (const auto& c : cases) {
        QString problem;
        EXPECT_EQ(engine.FormatValue(c.value, datetimeColumn, &problem), c.literal) << c.literal.constData();
        EXPECT_EQ(problem, c.problem) << c.literal.constData();
    }

    TmyColumn dateColumn;
    dateColumn.TypeName = QStringLiteral("date");
    EXPECT_EQ(engine.FormatValue(stamp, dateColumn), QByteArray("'2024-02-29', "));
    TmyColumn timeColumn;
    timeColumn.TypeName = QStringLiteral("time");
    EXPECT_EQ(engine.FormatValue(stamp, timeColumn), QByteArray("'07:05:09', "));
}

} // namespace
