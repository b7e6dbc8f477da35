/*
 * Checks the SQL literal helpers against a live temporary database: each helper's output is
 * spliced into a statement the server runs, and the rows or values it returns are compared with
 * the expected ones. The fixture points its own connection at the test's database and fills table
 * t with rows on the edges of days, a year and a leap day. The helpers column, ids and value turn
 * a statement's results into text. The tests assert on what the server reads, except where the
 * exact shape of a range matters for the index.
 */
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/dbshell.h"
#include "workstation/core/db/sqlliterals.h"
#include "workstation/core/db/tests/privatedbconnection.h"

#include "testsupport/tempdatabasetest.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// The literals as the server reads them: each names exactly the rows or the
// text it was made for.
class SqlLiteralsTest : public testsupport::TempDatabaseTest {
protected:
    void SetUpDatabase() override
    {
        // The connection is pointed at this test's database before it connects, so the helpers'
        // statements see table t.
        workstation::test::pointAtPrivateDb(m_connection, db(), databaseName());
        m_connection.connect();
        // A row at each edge of a day, of a month, a year and a leap day.
        ASSERT_TRUE(exec("create table t (id int, at datetime(6), on_day date)"));
        // The rows pair off around each boundary: 1/2 and 3/4 straddle the start and end of
        // 2026-01-12, 5/6 the new year, and 7/8 the end of the leap day. The datetime(6) column
        // keeps microseconds, so .999999 stays inside its day.
        ASSERT_TRUE(exec("insert into t values"
                         " (1, '2026-01-11 23:59:59.999999', '2026-01-11'), (2, '2026-01-12 00:00:00', '2026-01-12'),"
                         " (3, '2026-01-12 23:59:59.999999', '2026-01-12'), (4, '2026-01-13 00:00:00', '2026-01-13'),"
                         " (5, '2025-12-31 23:59:59.999999', '2025-12-31'), (6, '2026-01-01 00:00:00', '2026-01-01'),"
                         " (7, '2024-02-29 12:00:00', '2024-02-29'), (8, '2024-03-01 00:00:00', '2024-03-01')"));
    }

    // The first column of every row the statement gives, in its order.
    QStringList column(const QString& sql)
    {
        DbQuery q(&m_connection);
        // A nonzero result fails the test without stopping it; the message carries the
        // connection's last error and the statement.
        EXPECT_EQ(0, DbExecSQL(&q, sql, 1, 1)) << DbLastError(&q).toStdString() << '\n' << sql.toStdString();
        QStringList values;
        // Rows are walked from first to eof, reading the column aliased v, which is why every
        // statement below names its result v.
        for (q.first(); !q.eof(); q.next())
            values << DbGetString(&q, QStringLiteral("v"));
        return values;
    }
    QString ids(const QString& condition)
    {
        // The ids come back in id order, joined by commas, e.g. "2,3"; no matching rows give an
        // empty string.
        return column(QStringLiteral("select id v from t where ") + condition + QStringLiteral(" order by id")).join(u',');
    }
    // Only the first row's v is returned; with no rows, value(0) gives an empty QString.
    QString value(const QString& literal) { return column(QStringLiteral("select ") + literal + QStringLiteral(" v")).value(0); }

    DbConnection m_connection;
};

TEST_F(SqlLiteralsTest, ADayTakesItsRowsToTheLastMicrosecondAndNoneOfTheNextDay)
{
    // Each entry gives the ids expected from SqlDayRange, SqlFromDay and SqlBeforeDay. For
    // 2026-01-12, from gives 2,3,4 (rows on or after that day) and before gives 1,5,6,7,8. An
    // invalid QDate must select nothing in all three.
    const struct {
        QDate day;
        const char* range;
        const char* from;
        const char* before;
    } days[] = {
        {QDate(2026, 1, 12), "2,3", "2,3,4", "1,5,6,7,8"},
        {QDate(2025, 12, 31), "5", "1,2,3,4,5,6", "7,8"},
        {QDate(2024, 2, 29), "7", "1,2,3,4,5,6,7,8", ""},
        {QDate(), "", "", ""},
    };
    for (const auto& d : days) {
        SCOPED_TRACE(d.day.toString(Qt::ISODate).toStdString());
        // The datetime(6) and date columns must give the same ids for the same day.
        for (const char* column : {"at", "on_day"}) {
            SCOPED_TRACE(column);
            const QString name = QString::fromLatin1(column);
            EXPECT_EQ(ids(SqlDayRange(name, d.day)), QLatin1String(d.range));
            EXPECT_EQ(ids(SqlFromDay(name, d.day)), QLatin1String(d.from));
            EXPECT_EQ(ids(SqlBeforeDay(name, d.day)), QLatin1String(d.before));
        }
    }
    // On the column itself, so that its index serves the range.
    EXPECT_EQ(SqlDayRange(QStringLiteral("oper_dt"), QDate(2026, 1, 12)),
              QStringLiteral("(oper_dt >= '2026-01-12' and oper_dt < '2026-01-13')"));
}

TEST_F(SqlLiteralsTest, TextsNamesAndBytesReachTheServerAsTheyAre)
{
    // The texts mix single quotes and backslashes, alone and doubled; each must come back
    // unchanged from a quoted literal.
    for (const QString& text :
         {QStringLiteral("it's"), QStringLiteral("back\\slash"), QStringLiteral("\\'"), QStringLiteral("''\\\\")}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(value(QLatin1Char('\'') + escapeSqlText(text) + QLatin1Char('\'')), text);
        // A LIKE pattern matches the text alone: its wildcards are plain characters.
        const QString pattern = QStringLiteral("'") + escapeLikeText(QStringLiteral("50%_") + text) + QLatin1Char('\'');
        // The text after 50%_ must match the pattern (1), while 50ab_ or 50%x before it must not
        // (0): the pattern's % and _ match only themselves.
        EXPECT_EQ(value(QStringLiteral("'50%_") + escapeSqlText(text) + QStringLiteral("' like ") + pattern),
                  QStringLiteral("1"));
        for (const char* other : {"50ab_", "50%x"})
            EXPECT_EQ(value(u'\'' + QLatin1String(other) + escapeSqlText(text) + QStringLiteral("' like ") + pattern),
                      QStringLiteral("0"))
                << other;
    }
    // The name holds a backtick, a comma and spaces; the table created under quoteIdentifier(name)
    // must be listed under exactly that name.
    const QString name = QStringLiteral("odd `name`, ok");
    DbQuery q(&m_connection);
    ASSERT_EQ(0, DbExecSQL(&q, QStringLiteral("create table ") + quoteIdentifier(name) + QStringLiteral(" (v int)"), 0, 1))
        << DbLastError(&q).toStdString();
    EXPECT_EQ(column(QStringLiteral("select table_name v from information_schema.tables where table_schema = database()"
                                    " and table_name like 'odd%'")),
              QStringList{name});
    // For a non-empty name SqlIdentifier equals quoteIdentifier; for an empty one it gives no
    // value.
    EXPECT_EQ(SqlIdentifier(name), quoteIdentifier(name));
    EXPECT_FALSE(SqlIdentifier(QString()).has_value());

    // hex() shows the bytes the server received: the zero byte, the quote, the backslash and 0xFF
    // must all arrive as given.
    EXPECT_EQ(value(QStringLiteral("hex(") + ToSqlHex(QByteArrayView("\0'\\\xff", 4)) + u')'), QStringLiteral("00275CFF"));
    EXPECT_EQ(value(QStringLiteral("hex(") + ToSqlHexText(QStringLiteral("Ая'")) + u')'), QStringLiteral("C0FF27"));
    // An empty array must still give a literal the server reads as zero-length.
    EXPECT_EQ(value(QStringLiteral("length(") + ToSqlHex({}) + u')'), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("hex(") + SqlCp1251Literal(QStringLiteral("Ая")) + u')'), QStringLiteral("C0FF"));
    // charset() shows the literal is marked as cp1251, not just that its bytes match.
    EXPECT_EQ(value(QStringLiteral("charset(") + SqlCp1251Literal(QStringLiteral("Ая")) + u')'), QStringLiteral("cp1251"));
    EXPECT_EQ(value(QStringLiteral("length(") + SqlCp1251Literal(QString()) + u')'), QStringLiteral("0"));
}

} // namespace
