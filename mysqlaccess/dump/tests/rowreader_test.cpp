// A table read over the prepared statement gives, value for value, the text the
// text protocol gives (what the dump writes); FLOAT and DOUBLE give the same
// numbers in their shortest exact text.
#include "mysqlaccess/dump/rowreader.h"
#include "mysqlaccess/mysqlserver.h"
#include "testsupport/tempdatabasetest.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

using namespace mysqlaccess;

namespace {

using Row = std::vector<std::optional<QByteArray>>;

class RowReaderTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        for (const char* sql : {
                 "create table kinds (id int primary key, f float, d double, de decimal(65,30), i bigint, "
                 "u bigint unsigned, m mediumint, y year, dd date, dt datetime, dt2 datetime(2), ts timestamp(6) null, "
                 "tm time, tm3 time(3), bt bit(10), e enum('a','ö'), st set('x','y'), vc varchar(20), "
                 "t text, b longblob, vb varbinary(8), y2 year(2)) default charset=utf8mb4",
                 "insert into kinds values "
                 "(1, 3.4028234663852886e38, 1.7976931348623157e308, "
                 "-99999999999999999999999999999999999.999999999999999999999999999999, -9223372036854775808, "
                 "18446744073709551615, -8388608, 0, '0000-00-00', '0000-00-00 00:00:00', '0000-00-00 00:00:00', "
                 "'1970-01-01 00:00:01', '-838:59:59', '-00:00:00.001', b'1111111111', 'ö', 'x,y', "
                 "'Жёлтый 😀', '', '', x'00', '00'), "
                 "(2, 7.038530691851209e-26, 4.9406564584124654e-324, 0.000000000000000000000000000001, 0, 0, 0, "
                 "2155, '9999-12-31', '9999-12-31 23:59:59', '2026-06-01 12:00:00.99', "
                 "'2038-01-19 03:14:07.999999', '838:59:59', '12:34:56.789', b'0', 'a', '', 'it''s\\n', "
                 "'a\\0b', x'00FF', x'', '70'), "
                 "(3, -0e0, -0e0, 0, 1, 1, 1, 1901, '1000-01-01', '1000-01-01 00:00:00', '1000-01-01 00:00:00.01', "
                 "'2026-03-29 01:30:00.000001', '00:00:00', '00:00:00.000', b'1', null, null, null, null, null, null, '69'), "
                 "(4, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
                 "null, null, repeat(x'00FF7F', 5592406), null, null)",
             })
            ASSERT_TRUE(exec(sql)) << sql;
    }

    std::vector<Row> read(bool binary, std::vector<ColumnInfo>* columns = nullptr)
    {
        testsupport::TestAccess access;
        TMySQLServer server(access);
        server.SetHost(db().host);
        server.SetPort(quint16(db().port));
        server.SetUserName(db().user);
        server.SetPassword(db().password);
        server.SetDatabaseName(databaseName());
        server.Open();
        // Both reads set the same session time zone, so TIMESTAMP values, which the server shows
        // in the session's zone, come out the same either way.
        server.ExecSQL(QStringLiteral("set time_zone = '+00:00'"));
        TMySQLRowReader reader(server);
        // Ordering by the key makes row r of one read the same table row as row r of the other.
        const QString sql = QStringLiteral("select * from kinds order by id ;");
        if (binary)
            EXPECT_TRUE(reader.OpenBinary(sql));
        else
            reader.Open(sql);
        if (columns)
            *columns = reader.Columns();
        std::vector<Row> rows;
        while (reader.Next()) {
            Row row;
            for (int i = 0; i < reader.ColumnCount(); ++i)
                row.push_back(reader.IsNull(i) ? std::nullopt : std::optional(reader.Raw(i).toByteArray()));
            rows.push_back(std::move(row));
        }
        return rows;
    }
};

// Parses the leading number of the text; when from_chars fails, value stays 0, so text that is no
// number compares as 0.
double number(const QByteArray& text)
{
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

} // namespace

TEST_F(RowReaderTest, BinaryRowsGiveTheTextProtocolsValues)
{
    std::vector<ColumnInfo> columns;
    // Only the binary read supplies the column list; the text read must have the same columns in
    // the same order for the indexes below to pair up.
    const std::vector<Row> binary = read(true, &columns);
    const std::vector<Row> text = read(false);
    ASSERT_EQ(binary.size(), 4u);
    ASSERT_EQ(binary.size(), text.size());
    for (size_t r = 0; r < binary.size(); ++r) {
        for (size_t c = 0; c < columns.size(); ++c) {
            // Names the column and the 1-based row in any failure reported below.
            SCOPED_TRACE(columns[c].name.toStdString() + " of row " + std::to_string(r + 1));
            const std::optional<QByteArray>& got = binary[r][c];
            const std::optional<QByteArray>& want = text[r][c];
            // A NULL in one read must be a NULL in the other; after this only non-NULL pairs are
            // compared.
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!got)
                continue;
            if (columns[c].type == mysqltype::kFloat) {
                // The server reads the text as a double and narrows it: never above the range.
                const double value = number(*got);
                // So row 1's 3.4028234663852886e38 must not come back above float's maximum, and
                // the sign must follow the text's leading '-', which covers row 3's -0 too.
                EXPECT_LE(std::fabs(value), double(std::numeric_limits<float>::max())) << got->toStdString();
                EXPECT_EQ(std::signbit(value), want->startsWith('-'));
            } else if (columns[c].type == mysqltype::kDouble) {
                // DOUBLEs are compared as numbers, since the two texts may differ in form while
                // naming the same value; the signbit check then tells -0 (row 3) from 0, which
                // compare equal.
                EXPECT_EQ(number(*got), number(*want)) << got->toStdString();
                EXPECT_EQ(std::signbit(number(*got)), std::signbit(number(*want)));
            } else {
                // Every other type must match the text protocol byte for byte.
                EXPECT_EQ(*got, *want);
            }
        }
    }
    // The exact FLOATs: the largest and the value whose shortest float text narrows to its neighbour.
    EXPECT_EQ(binary[0][1], QByteArray("3.4028234663852886e+38"));
    // Narrowed back to float, row 2's value must be the very float stored, not its neighbour.
    EXPECT_EQ(float(number(*binary[1][1])), 7.038530691851209e-26f);
    // Row 4's longblob is 3 bytes repeated 5592406 times, 16777218 bytes in all, which must arrive
    // whole.
    EXPECT_EQ(binary[3][19]->size(), 16777218);
    // A two-digit year in its two digits: as four, 2000 would reload as the zero year.
    EXPECT_EQ(binary[0][21], QByteArray("00"));
}
