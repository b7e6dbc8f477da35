/*
 * Runs PaytypeList against the demo database with each test's own payment types. The tests check
 * that activation renumbers significance to 1..n in list order, that moves swap neighbours or jump
 * to an end with the cursor following the moved type, and that a delete asks first and removes
 * only the type row.
 */
#include "workstation/config/paytypes/paytypelist.h"

#include "workstation/config/paytypes/tests/paytypefixture.h"

using namespace workstation;

namespace {

class PaytypeListTest : public test::PaytypeDbTest {
protected:
    void SetUp() override
    {
        test::PaytypeDbTest::SetUp();
        if (IsSkipped())
            return;
        // The remembered row is one value for the whole program, so each test starts from 0, which
        // lands on the first row.
        SetPaytypesRememberedRow(0);
    }

    void addTypes(const QString& values)
    {
        run(QStringLiteral("insert into paytypes (code, name, significance) values ") + values);
    }
    // Uses the list query's own order, so the result reads as the grid's rows from top to bottom.
    QStringList order() { return column(QStringLiteral("select code from paytypes order by significance desc, code")); }
    QStringList significances() { return column(QStringLiteral("select significance from paytypes order by code")); }
};

TEST_F(PaytypeListTest, OpeningRenumbersKeepingTheOrderAndPutsNullLast)
{
    addTypes(QStringLiteral("(3, 'a', 10), (7, 'b', 10), (9, 'c', 5), (11, 'd', NULL)"));
    PaytypeList list(m_connection);
    // Trace: ascending significance with code descending numbers 11 (NULL) as 1, 9 as 2, 7 as 3
    // and 3 as 4; taken by code, that is 4, 3, 2, 1.
    EXPECT_TRUE(list.FormActivate().ok());
    // Equal significances: the smaller code stays above.
    EXPECT_EQ(significances(), (QStringList{"4", "3", "2", "1"}));
    ASSERT_EQ(list.Main().recordCount(), 4);
    EXPECT_EQ(list.Main().recNo(), 1);
    EXPECT_EQ(list.Main().value(QStringLiteral("code")), QStringLiteral("3"));
}

TEST_F(PaytypeListTest, MovesSwapNeighboursOrGoToAnEndAndTheCursorFollows)
{
    addTypes(QStringLiteral("(1, 'a', 4), (2, 'b', 3), (3, 'c', 2), (4, 'd', 1)"));
    PaytypeList list(m_connection);
    EXPECT_TRUE(list.FormActivate().ok());

    list.Main().setRecNo(1);
    // At an end the move changes nothing and still succeeds.
    EXPECT_TRUE(list.Move(PaytypeList::kUp).ok()); // already the top row
    EXPECT_EQ(order(), (QStringList{"1", "2", "3", "4"}));
    list.Main().setRecNo(4);
    EXPECT_TRUE(list.Move(PaytypeList::kDown).ok()); // already the bottom row
    EXPECT_EQ(order(), (QStringList{"1", "2", "3", "4"}));

    list.Main().setRecNo(3);
    // Code 3 (significance 2) swaps with code 2 (significance 3) above it; the cursor follows code
    // 3 to row 2.
    EXPECT_TRUE(list.Move(PaytypeList::kUp).ok());
    EXPECT_EQ(order(), (QStringList{"1", "3", "2", "4"}));
    EXPECT_EQ(list.Main().value(QStringLiteral("code")), QStringLiteral("3"));

    list.Main().setRecNo(4);
    // Code 4 gets the top row's significance 4 plus one, so renumbering gives 4, 1, 3, 2 with the
    // cursor on row 1.
    EXPECT_TRUE(list.Move(PaytypeList::kTop).ok());
    EXPECT_EQ(order(), (QStringList{"4", "1", "3", "2"}));
    EXPECT_EQ(list.Main().recNo(), 1);

    list.Main().setRecNo(2);
    // Code 1 on row 2 gets the last row's significance 1 minus one, that is 0, and ends at the
    // bottom; significances by code then read 1..4.
    EXPECT_TRUE(list.Move(PaytypeList::kBottom).ok());
    EXPECT_EQ(order(), (QStringList{"4", "3", "2", "1"}));
    EXPECT_EQ(list.Main().value(QStringLiteral("code")), QStringLiteral("1"));
    EXPECT_EQ(significances(), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(PaytypeListTest, DeleteAsksAndRemovesOnlyTheTypeRow)
{
    addTypes(QStringLiteral("(1, 'a', 2), (2, 'b''s', 1)"));
    run(QStringLiteral("insert into nominals (code, nominal) values (2, 100)"));
    // The sub-type has the highest significance, so the list reads 5, 1, 2 and code 2 is row 3.
    run(QStringLiteral("insert into paytypes (code, name, parent_code, significance) values (5, 'sub', 2, 3)"));
    PaytypeList list(m_connection);
    EXPECT_TRUE(list.FormActivate().ok());
    list.Main().setRecNo(3);
    ASSERT_EQ(list.Main().value(QStringLiteral("code")), QStringLiteral("2"));

    QStringList asked;
    EXPECT_TRUE(list.DeleteCurrent([&](const QString& text, const QString& caption) {
                        asked << caption + QLatin1Char('|') + text;
                        return false;
                    })
                    .ok());
    // The SQL literal 'b''s' stores one quote, and the question shows the name as stored.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Удалить запись ?|Код № 2   Наимен= 'b's'")});
    EXPECT_EQ(value(QStringLiteral("select count(*) from paytypes")), QStringLiteral("3"));

    EXPECT_TRUE(list.DeleteCurrent([](const QString&, const QString&) { return true; }).ok());
    EXPECT_EQ(column(QStringLiteral("select code from paytypes order by code")), (QStringList{"1", "5"}));
    EXPECT_EQ(value(QStringLiteral("select count(*) from nominals where code = 2")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("select parent_code from paytypes where code = 5")), QStringLiteral("2"));
    // The last row went: the cursor is on the new last row.
    EXPECT_EQ(list.Main().recNo(), 2);
}

} // namespace
