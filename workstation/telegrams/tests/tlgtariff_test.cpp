/*
 * Checks the telegram tariff reckoning. Rows built by row() and inputs built by domestic() go
 * through TlgTariff::GetToPayment, and each test reads back its sums, grid rows, cost-column text
 * and panels. The tariff object keeps the last per-word cost between calls, so SetUp resets it
 * before every test, and the first test reads it after two reckonings in turn. Cost-column names
 * the tariff refuses reach m_badColumns through the callback given at construction. Amounts are
 * whole kopecks and the grid shows them as roubles, so 1200 reads 12.00.
 */
#include "workstation/telegrams/tariff/tlgtariff.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

using Grid = QList<QPair<QString, QString>>;

// Grade and id default to 0; WhichRowsApply shows that such a row applies with no mark or service
// checked.
TariffRow row(int formula, qint64 value, const QString& menu = {}, const QString& twsName = {}, int grade = 0, int id = 0)
{
    TariffRow r;
    r.id = id;
    r.grade = grade;
    r.formulaType = formula;
    r.value = value;
    r.menu = menu;
    r.twsName = twsName;
    return r;
}

// A chargeable domestic telegram. These client type, region and kind give the column name v132.
// The two pay type codes differ (11 and 12), so a test can tell which one the result picked.
TariffInputs domestic(int words)
{
    TariffInputs in;
    in.clientType = 1;
    in.region = 3;
    in.transKind = 2;
    in.chargeWords = words;
    in.tariffable = true;
    in.payTypeCode = 11;
    in.payTypeCodeM = 12;
    return in;
}

// The rows after the six fixed ones and the word count.
Grid priced(const TariffResult& r)
{
    return r.gridRows.mid(7);
}

class TlgTariffTest : public ::testing::Test {
protected:
    // The last per-word cost outlives a reckoning, so each test starts from a fresh value.
    void SetUp() override { m_tariff.ResetLastPerWordCost(); }
    // Collects every cost-column name the tariff rejects, for UnchargedIncompleteAndInternational
    // to check.
    TlgTariff m_tariff{[this](const QString& name) { m_badColumns << name; }};
    QStringList m_badColumns;
};

TEST_F(TlgTariffTest, MinimumChargeAgainstThePerWordCost)
{
    const std::vector<TariffRow> rows{row(1, 150, "Слово", "SLOV"), row(2, 1200, "Минимум", "TLGP")};
    // 5 words at 150 make 750, which is below the 1200 minimum. So 1200 is charged and shown under
    // the minimum's menu name, while the cost columns carry both figures.
    TariffResult r = m_tariff.GetToPayment(domestic(5), rows);
    EXPECT_EQ(1200, r.baseSum);
    EXPECT_EQ(Grid({{"Минимум", "12.00"}}), priced(r));
    EXPECT_EQ(",`SLOV`=750,`TLGP`=1200", r.costColumns);
    EXPECT_EQ("Сумма 12.00", r.sumPanel);
    EXPECT_EQ(750, m_tariff.LastPerWordCost()); // kept beyond one reckoning

    // 10 words make 1500, which is above the minimum. The per-word sum is charged, TLGP drops to
    // 0, and the kept per-word cost returns to 0.
    r = m_tariff.GetToPayment(domestic(10), rows);
    EXPECT_EQ(1500, r.baseSum);
    EXPECT_EQ(Grid({{"Такса", "15.00"}}), priced(r));
    EXPECT_EQ(",`SLOV`=1500,`TLGP`=0", r.costColumns);
    EXPECT_EQ(0, m_tariff.LastPerWordCost());
    // A domestic telegram pays with payTypeCode, not payTypeCodeM.
    EXPECT_EQ(11, r.tlgPayCode);
    // Index 6 follows the six fixed grid rows and holds the word count.
    EXPECT_EQ(r.gridRows[6], (QPair<QString, QString>("Количество слов", "10")));
}

TEST_F(TlgTariffTest, PercentRowsTakeTheBaseReachedAtTheirPlace)
{
    struct Case {
        const char* name;
        std::vector<TariffRow> rows;
        qint64 extra;
    };
    // Each extra is the base reached so far times the rate, over 10000, cut toward zero. For
    // example, 1505 × 1800 = 2,709,000, and divided by 10000 that gives 270. With the percent row
    // first, the base is still 0. 300,000,000 × 1800 overflows 32 bits yet yields 54,000,000.
    const Case cases[] = {
        {"after the base", {row(3, 1505, "Такса"), row(4, 1800)}, 270},
        {"before the base", {row(4, 1800), row(3, 1505, "Такса")}, 0},
        {"product beyond 2^31", {row(3, 3'000'000'00LL, "Такса"), row(4, 1800)}, 54'000'000},
        {"negative rate toward zero", {row(3, 1505, "Такса"), row(4, -1800)}, -270},
    };
    for (const Case& c : cases) {
        const TariffResult r = m_tariff.GetToPayment(domestic(3), c.rows);
        EXPECT_EQ(c.extra, r.extraSum) << c.name;
        // The total is always base plus extra, in every case.
        EXPECT_EQ(r.baseSum + r.extraSum, r.totalSum) << c.name;
    }
}

TEST_F(TlgTariffTest, WhichRowsApply)
{
    // A grade 0 row always applies. A grade 5 row applies only when mark 5 is checked. The row
    // with id 7 applies only when service 7 is checked.
    std::vector<TariffRow> rows{row(3, 100, "Всегда"), row(3, 200, "Отметка 5", {}, 5), row(3, 300, "Услуга", {}, 99, 7)};
    // Action 1 on the mark row is what turns on copyPrintWanted when that row applies.
    rows[1].action = 1;
    TariffInputs in = domestic(1);
    EXPECT_EQ(100, m_tariff.GetToPayment(in, rows).baseSum);
    in.checkedMarks = {5};
    TariffResult r = m_tariff.GetToPayment(in, rows);
    // Mark 5 adds 200 to the 100, and its action asks for a copy print.
    EXPECT_EQ(300, r.baseSum);
    EXPECT_TRUE(r.copyPrintWanted);
    in.checkedMarks.clear();
    in.checkedServices = {7};
    r = m_tariff.GetToPayment(in, rows);
    // Service 7 adds 300 to the 100; the mark row is out, so no copy print.
    EXPECT_EQ(400, r.baseSum);
    EXPECT_FALSE(r.copyPrintWanted);
    EXPECT_EQ(Grid({{"Всегда", "1.00"}, {"Услуга", "3.00"}}), priced(r));
}

TEST_F(TlgTariffTest, UnchargedIncompleteAndInternational)
{
    // A twsName with a space cannot be used as a cost column.
    const std::vector<TariffRow> rows{row(3, 500, "Такса", "A B")};
    TariffInputs in = domestic(4);
    const TariffResult priced = m_tariff.GetToPayment(in, rows);
    // A bad column name empties the whole cost-column text and is reported once through the
    // callback.
    EXPECT_EQ("", priced.costColumns);
    EXPECT_EQ(QStringList{"A B"}, m_badColumns);

    in.tariffable = false;
    TariffResult r = m_tariff.GetToPayment(in, rows);
    EXPECT_EQ(0, r.totalSum);
    EXPECT_EQ("Нетарифицируемая", r.sumPanel);

    in.tariffable = true;
    // Region 0 leaves the telegram incomplete: nothing is charged, the sum panel is left bare and
    // the grid stops at the six fixed rows.
    in.region = 0;
    r = m_tariff.GetToPayment(in, rows);
    EXPECT_EQ(0, r.totalSum);
    EXPECT_EQ("Сумма ", r.sumPanel);
    EXPECT_EQ(6, r.gridRows.size());

    // Built from domestic inputs, the tariff column name is v132.
    EXPECT_EQ("v132", TariffColumnName(domestic(1)));
    in = domestic(4);
    in.international = true;
    in.clientType = 5; // no part of an international column
    in.tenCount = 3;
    in.groupCount = 2;
    // With no tariff rows, the international words panel shows tens over groups (3/2), and payment
    // uses payTypeCodeM (12).
    r = m_tariff.GetToPayment(in, {});
    EXPECT_EQ("v132", TariffColumnName(in));
    EXPECT_EQ("Слов 3/2", r.wordsPanel);
    EXPECT_EQ(12, r.tlgPayCode);
    EXPECT_EQ(r.gridRows[6], (QPair<QString, QString>("Количество слов", "3/2")));
}

} // namespace
