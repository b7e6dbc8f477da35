// Edits and deletes in tables without a unique key reach exactly the row shown,
// whatever the column's collation or kind, read back as hex() of every row.
#include "datasetfixture.h"
#include "testsupport/qtprinters.h"
#include "testsupport/scriptedui.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace mysqlaccess;
using namespace mysqlaccess::test;

namespace {

struct KeylessCase {
    const char* column; // the declaration of column c
    QStringList rows;   // the values of c, in table order
    int target;         // the row edited or deleted, from 0
};

QStringList hexRows(TMySQLServer& server)
{
    TMySQLDataset ds;
    ds.SetServer(&server);
    ds.SetSQL(QStringLiteral("select concat(ifnull(hex(c), 'NULL'), '|', v) from nokey"));
    ds.Open();
    QStringList out;
    for (; !ds.Eof(); ds.Next())
        out << ds.Fields(0)->AsString();
    out.sort();
    return out;
}

struct Keyless {
    Keyless(const testsupport::PrivateDb& db, const KeylessCase& c)
        : access(ui)
        , temp(db)
    {
        configure(server, db);
        server.SetDatabaseName(temp.name());
        server.Open();
        server.ExecSQL(QStringLiteral("create table nokey (c %1, v int)").arg(QLatin1String(c.column)));
        for (const QString& row : c.rows)
            server.ExecSQL(QStringLiteral("insert into nokey values (%1, 1)").arg(row));
        ds.SetServer(&server);
        ds.SetTableName(QStringLiteral("nokey"));
        ds.Open();
        ds.First();
        for (int i = 0; i < c.target; ++i)
            ds.Next();
    }
    // The rows after the shown one's v became 7 (or it went): the shown one's own
    // hex, read before, tells which line of the table that is.
    QStringList expected(const QStringList& before, const QString& shownHex, bool deleted) const
    {
        QStringList after = before;
        const qsizetype at = after.indexOf(shownHex + QStringLiteral("|1"));
        if (at < 0)
            return {QStringLiteral("<the shown row is not in the table>")};
        if (deleted)
            after.removeAt(at);
        else
            after[at] = shownHex + QStringLiteral("|7");
        after.sort();
        return after;
    }
    // Rows of a table without a key come in the order they were written.
    QString hexOfRow(int index)
    {
        TMySQLDataset q;
        q.SetServer(&server);
        q.SetSQL(QStringLiteral("select ifnull(hex(c), 'NULL') from nokey limit %1, 1").arg(index));
        q.Open();
        return q.Fields(0)->AsString();
    }

    testsupport::ScriptedUi ui;
    testsupport::TestAccess access;
    testsupport::TempDatabase temp;
    TMySQLServer server{access};
    TMySQLDataset ds;
};

const KeylessCase kCases[] = {
    {"varchar(20) collate utf8mb4_general_ci", {"'ABC'", "'abc'", "'abc '"}, 2},
    {"varchar(20) collate utf8mb4_general_ci", {"'abc '", "'ABC'", "'abc'"}, 2},
    {"varchar(20) collate utf8mb4_bin", {"'abc'", "'abc '"}, 1},
    {"varchar(20) collate utf8mb4_nopad_bin", {"'abc '", "'abc'"}, 1},
    {"varchar(20) collate utf8mb4_general_nopad_ci", {"'ABC'", "'abc'"}, 1},
    {"varchar(20) collate utf8mb4_general_ci", {"'e'", "'É'", "'é'"}, 2},
    {"text collate utf8mb4_unicode_ci", {"'ss'", "'ß'"}, 1},
    {"char(5) collate latin1_swedish_ci", {"'A'", "'a'", "'å'", "'Å'"}, 2},
    {"enum('a','A','b') collate utf8mb4_bin", {"'a'", "'A'"}, 1},
    {"set('x','y')", {"'x,y'", "'y'"}, 1},
    {"json", {"'{\"a\": 1}'", "'{\"a\":1}'"}, 1},
    {"varbinary(8)", {"'ab'", "'AB'", "'ab '"}, 1},
    {"binary(4)", {"'ab'", "'ab '"}, 1},
    {"blob", {"'x'", "'X'"}, 1},
    {"bit(10)", {"b'1010101010'", "b'101'"}, 1},
    {"geometry", {"point(1, 2)", "point(1, 3)"}, 1},
    {"bigint unsigned", {"18446744073709551614", "18446744073709551615"}, 1},
    {"decimal(30, 10)", {"1.0000000001", "1.0000000002"}, 0},
    {"double", {"1e0", "1.0000000000000002e0", "0.1e0 + 0.2e0"}, 2},
    {"float", {"0.1", "0.1000001", "16777217"}, 1},
    {"datetime(3)", {"'2026-01-01 10:00:00.125'", "'2026-01-01 10:00:00.126'"}, 0},
    {"time(2)", {"'-01:02:03.50'", "'01:02:03.50'"}, 0},
    {"varchar(5)", {"NULL", "''", "'NULL'"}, 0},
    {"varchar(5)", {"NULL", "''", "'NULL'"}, 1},
};

TEST(KeylessRow, AnEditOrDeleteReachesExactlyTheRowShown)
{
    REQUIRE_PRIVATE_DB(db);
    for (const KeylessCase& c : kCases) {
        for (const bool deleting : {false, true}) {
            SCOPED_TRACE(std::string(c.column) + (deleting ? " delete" : " edit") + " row " + std::to_string(c.target));
            Keyless k(db, c);
            const QStringList before = hexRows(k.server);
            const QString shown = k.hexOfRow(c.target);
            if (deleting) {
                k.ds.Delete();
            } else {
                k.ds.Edit();
                k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
                k.ds.Post();
            }
            EXPECT_EQ(hexRows(k.server), k.expected(before, shown, deleting)) << qPrintable(k.ds.LastSQL());
            EXPECT_TRUE(k.ui.lines.isEmpty()) << qPrintable(k.ui.lines.join(QLatin1Char('\n')));
        }
    }
}

// Rows alike in every byte are one value many times: one of them changes or goes,
// and the user is told so.
TEST(KeylessRow, OneOfRowsAlikeInEveryByteIsWrittenAndTheUserTold)
{
    REQUIRE_PRIVATE_DB(db);
    const KeylessCase c{"varchar(5) collate utf8mb4_general_ci", {"'abc'", "'abc'", "'abc'", "'ABC'"}, 1};
    Keyless k(db, c);
    k.ds.Edit();
    k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
    k.ds.Post();
    EXPECT_EQ(hexRows(k.server), QStringList({"414243|1", "616263|1", "616263|1", "616263|7"}));
    k.ds.First();
    k.ds.Delete();
    EXPECT_EQ(hexRows(k.server), QStringList({"414243|1", "616263|1", "616263|7"}));
    EXPECT_EQ(k.ui.lines,
              QStringList({"information\tInformation\t3 rows of nokey are alike in every column; one of them was changed.",
                           "information\tInformation\t2 rows of nokey are alike in every column; one of them was deleted."}));
}

// A DOUBLE the server writes in full is its value, with an exponent too: rows
// alike are alike in every bit, and one of them changes.
TEST(KeylessRow, DoublesWithAnExponentAreComparedAsDoubles)
{
    REQUIRE_PRIVATE_DB(db);
    const KeylessCase cases[] = {
        {"double", {"1e300", "1e300", "1.0000000000000002e300"}, 0},
        {"double", {"-2.5e-10", "-2.5e-10", "-2.5000000000000007e-10"}, 1},
    };
    for (const KeylessCase& c : cases) {
        SCOPED_TRACE(c.rows.join(QLatin1Char(' ')).toStdString());
        Keyless k(db, c);
        const QString shown = k.hexOfRow(c.target);
        const QStringList before = hexRows(k.server);
        k.ds.Edit();
        k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
        k.ds.Post();
        EXPECT_EQ(hexRows(k.server), k.expected(before, shown, false)) << qPrintable(k.ds.LastSQL());
        EXPECT_EQ(k.ui.lines,
                  QStringList({"information\tInformation\t2 rows of nokey are alike in every column; one of "
                               "them was changed."}));
    }
}

// A value of 64 KiB and more goes bound in the count of the rows as in the write.
TEST(KeylessRow, LargeBytesAreCountedBound)
{
    REQUIRE_PRIVATE_DB(db);
    const KeylessCase c{"longblob", {"repeat('a', 70000)", "concat(repeat('a', 69999), 'b')"}, 1};
    for (const bool deleting : {false, true}) {
        Keyless k(db, c);
        const QString shown = k.hexOfRow(c.target);
        const QStringList before = hexRows(k.server);
        if (deleting) {
            k.ds.Delete();
        } else {
            k.ds.Edit();
            k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
            k.ds.Post();
        }
        EXPECT_EQ(hexRows(k.server), k.expected(before, shown, deleting));
    }
}

// A DOUBLE declared with its decimals is shown rounded: rows it shows alike may
// hold other values, so none of them is written, and the user is told why.
TEST(KeylessRow, RowsAColumnCannotTellApartAreNotWritten)
{
    REQUIRE_PRIVATE_DB(db);
    const KeylessCase c{"double(10, 2)", {"1.5", "1.5"}, 1};
    Keyless k(db, c);
    const QStringList before = hexRows(k.server);
    k.ds.Edit();
    k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
    const QString error = errorOf([&] { k.ds.Post(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("2 rows of nokey match the row shown, and they cannot be told apart exactly: "
                                                "c is a floating-point number shown rounded.")))
        << qPrintable(error);
    k.ds.Cancel();
    EXPECT_TRUE(errorOf([&] { k.ds.Delete(); }).startsWith(QStringLiteral("2 rows of nokey match")));
    EXPECT_EQ(hexRows(k.server), before);
}

// A row another user changed meanwhile is not found, and nothing is written.
TEST(KeylessRow, ARowChangedMeanwhileIsNotFound)
{
    REQUIRE_PRIVATE_DB(db);
    const KeylessCase c{"varchar(5)", {"'abc'", "'abd'"}, 0};
    Keyless k(db, c);
    k.server.ExecSQL(QStringLiteral("update nokey set c='ABC' where c='abc'"));
    const QStringList before = hexRows(k.server);
    k.ds.Edit();
    k.ds.FieldByName(QStringLiteral("v"))->SetAsString(QStringLiteral("7"));
    EXPECT_EQ(errorOf([&] { k.ds.Post(); }), TMySQLDataset::RowNotFoundText());
    EXPECT_EQ(hexRows(k.server), before);
}

} // namespace
