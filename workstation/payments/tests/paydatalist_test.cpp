/*
 * Drives the price list of a pay type (PAY_DATA_LIST) against the demo database through fakes of
 * its controls: nominal lists, cost edits, the panel that makes them, the sum fields, the discount
 * box, the price label and the error box. Each test builds a list for a code and a refund mode,
 * then acts as the operator would: counts, attribute texts, typed costs, chosen nominals. It
 * checks cost, VAT, total and what the controls show. The fixture points its connection at a
 * private database and puts back the discount a test changes.
 */
#include "workstation/core/db/dbconnection.h"
#include "workstation/core/db/dbquery.h"
#include "workstation/core/db/tests/privatedbconnection.h"
#include "workstation/payments/paydatalist.h"

#include "testsupport/demodatabasetest.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace workstation {
namespace {

// Records the added items and the chosen row. Its height of 21 feeds the panel height the list
// sets.
struct DataListFake : PriceNominalList {
    QStringList items;
    int current = -1;
    bool enabled = true;
    void addItem(const QString& text) override { items << text; }
    int currentIndex() const override { return current; }
    void setCurrentIndex(int index) override { current = index; }
    void setEnabled(bool on) override { enabled = on; }
    int height() const override { return 21; }
};

// The focus flag lets a test type a cost as the operator would: the list leaves a focused edit's
// text as typed.
struct FakeEdit : PriceCostEdit {
    QString value;
    bool focus = false;
    bool enabled = true;
    QString text() const override { return value; }
    void setText(const QString& text) override { value = text; }
    bool hasFocus() const override { return focus; }
    void setEnabled(bool on) override { enabled = on; }
};

// Keeps a pointer to each control it makes, and the tab order given to each. The list owns the
// controls, and tests reach them through these pointers.
struct FakePanel : PricePanel {
    std::vector<DataListFake*> lists;
    std::vector<FakeEdit*> edits;
    std::vector<int> tabOrders;
    int height = 0;
    std::unique_ptr<PriceNominalList> createNominalList(int, int, int, int tabOrder, int) override
    {
        auto list = std::make_unique<DataListFake>();
        lists.push_back(list.get());
        tabOrders.push_back(tabOrder);
        return list;
    }
    std::unique_ptr<PriceCostEdit> createCostEdit(int, int, int, int, int tabOrder, int) override
    {
        auto edit = std::make_unique<FakeEdit>();
        edits.push_back(edit.get());
        tabOrders.push_back(tabOrder);
        return edit;
    }
    void setHeight(int value) override { height = value; }
};

struct FakeField : PriceField {
    QString text;
    bool visible = true;
    void setText(const QString& value) override { text = value; }
    void setVisible(bool on) override { visible = on; }
};

struct FakeDiscount : PriceDiscountBox {
    bool checked = false;
    bool visible = false;
    QString caption;
    bool isChecked() const override { return checked; }
    void setChecked(bool on) override { checked = on; }
    void setVisible(bool on) override { visible = on; }
    void setCaption(const QString& text) override { caption = text; }
};

struct FakeLabel : PriceLabel {
    bool enabled = true;
    void setEnabled(bool on) override { enabled = on; }
};

// Collects the message of each error shown; the second argument is dropped.
struct FakeMessages : PriceMessages {
    QStringList shown;
    void showError(const QString& message, const QString&) override { shown << message; }
};

class PayDataListTest : public testsupport::DemoDatabaseTest {
protected:
    void SetUp() override
    {
        DemoDatabaseTest::SetUp();
        // A skipped or failed base setup leaves no database, so no connection is tried.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::pointAtPrivateDb(m_connection, *s_db, QStringLiteral("winzelk"));
        m_connection.connect();
    }

    void TearDown() override
    {
        // The discount test changes skidka of code 20. Zeroing it here keeps later tests free of
        // that discount even when that test stops midway.
        if (s_db && m_connection.connected())
            m_connection.execute(QStringLiteral("update paytypes set skidka = 0 where code = 20"));
    }

    // The list is laid out at left 8, with the cost column at 200, right edge 300 and top 10.
    // Without a panel it makes no controls. The tab order starts at 5, so the first controls get 6
    // and 7.
    std::unique_ptr<PAY_DATA_LIST> build(int code, RefundMode mode = RefundMode::Payment, bool withPanel = true)
    {
        PriceListSetup setup;
        setup.payTypes = &m_payTypes;
        setup.nominals = &m_nominals;
        setup.code = code;
        setup.refundMode = mode;
        setup.panel = withPanel ? &m_panel : nullptr;
        setup.tabOrder = &m_tabOrder;
        setup.priceLabel = &m_label;
        setup.left = 8;
        setup.costLeft = 200;
        setup.right = 300;
        setup.top = 10;
        setup.displays = {&m_sum, &m_discount, &m_afterDiscount, &m_nds, &m_toPay};
        setup.messages = &m_messages;
        return std::make_unique<PAY_DATA_LIST>(setup);
    }

    DbConnection m_connection;
    DbQuery m_payTypes{&m_connection};
    DbQuery m_nominals{&m_connection};
    FakePanel m_panel;
    int m_tabOrder = 5;
    FakeLabel m_label;
    FakeField m_sum, m_afterDiscount, m_nds, m_toPay;
    FakeDiscount m_discount;
    FakeMessages m_messages;
};

TEST_F(PayDataListTest, TelegramListWithoutPanelTakesItsCostAndAddsVatForTheClientType)
{
    auto list = build(1, RefundMode::Payment, false);
    // 18 is the VAT rate read from the database.
    EXPECT_EQ(list->ndsRate(), 18);
    ASSERT_EQ(list->lines().size(), 1u);
    // A count for a code other than the list's own is refused.
    EXPECT_FALSE(list->SetCount(99, 100));

    ASSERT_TRUE(list->SetCount(1, 999));
    EXPECT_EQ(list->GetTotal(), 999); // no client type chosen yet
    // VAT follows the client type: flag 1 adds none.
    list->SetNdsFlag(1);              // population: not in nds_input 6
    EXPECT_EQ(list->GetNds(), 0);
    list->SetNdsFlag(2);
    EXPECT_EQ(list->GetCost(), 999);
    // 18% of 999 is 179.82, kept as 179 kopecks. The total, 999 + 179 = 1178, is shown as 11.78.
    EXPECT_EQ(list->GetNds(), 179);
    EXPECT_EQ(list->GetTotal(), 1178);
    EXPECT_EQ(m_toPay.text, QStringLiteral("11.78"));
    EXPECT_EQ(m_nds.text, QStringLiteral("1.79"));

    list->RecalcLineCosts(); // lines without controls keep the cost set from outside
    EXPECT_EQ(list->GetCost(), 999);
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(PayDataListTest, DiscountIsClampedAndTruncated)
{
    const struct {
        int skidka;
        int percent;
    } cases[] = {{10, 10}, {150, 100}, {-5, 0}};
    for (const auto& c : cases) {
        m_connection.execute(QStringLiteral("update paytypes set skidka = %1 where code = 20").arg(c.skidka));
        m_discount = FakeDiscount{};
        auto list = build(20);
        EXPECT_EQ(list->discount(), c.percent) << c.skidka;
        EXPECT_EQ(m_discount.checked, c.percent != 0);
        EXPECT_EQ(m_afterDiscount.visible, c.percent != 0);
        if (c.percent == 10) {
            EXPECT_EQ(m_discount.caption, QStringLiteral("Со скидкой 10%"));
        }
        ASSERT_TRUE(list->SetCount(20, 1005));
        // The discounted cost is truncated: 10% off 1005 is 904.5, charged as 904. 100% off leaves
        // 0.
        EXPECT_EQ(list->GetCost(), (100 - c.percent) * 1005 / 100) << c.skidka;
    }

    m_connection.execute(QStringLiteral("update paytypes set skidka = 10 where code = 20"));
    // Refunds ignore the discount: it reads 0, both discount fields stay hidden, and the full 1005
    // is charged.
    for (const RefundMode mode : {RefundMode::Full, RefundMode::Partial}) {
        m_discount = FakeDiscount{};
        auto refund = build(20, mode);
        EXPECT_EQ(refund->discount(), 0);
        EXPECT_FALSE(m_discount.visible);
        EXPECT_FALSE(m_afterDiscount.visible);
        refund->SetCount(20, 1005);
        EXPECT_EQ(refund->GetCost(), 1005);
    }
}

TEST_F(PayDataListTest, NominalListsFollowTheAttributeAndPricePerUnitExactly)
{
    auto list = build(20);
    ASSERT_EQ(m_panel.lists.size(), 1u);
    DataListFake& nominals = *m_panel.lists[0];
    EXPECT_EQ(nominals.items,
              QStringList({QStringLiteral("  5.00 за шт  До 10 листов"), QStringLiteral("  4.00 за шт  От 11 листов")}));
    EXPECT_EQ(nominals.current, 0);
    EXPECT_TRUE(nominals.enabled);
    // The first nominal is chosen at once, giving id 4.
    EXPECT_EQ(list->GetNominalId(), 4);
    EXPECT_EQ(m_panel.tabOrders, (std::vector<int>{6, 7}));
    // The top of 10, one list row of 21, and 12 more.
    EXPECT_EQ(m_panel.height, 10 + 21 + 12);
    EXPECT_FALSE(m_sum.visible); // one row on a panel

    list->SetAttributeText(QStringLiteral("2.1"));
    EXPECT_TRUE(list->IsAttributeValid());
    // 2.1 sheets fall in the first range at 5.00 each: 2.1 × 500 = 1050 kopecks, shown as 10.50.
    EXPECT_EQ(list->GetCost(), 1050);
    EXPECT_EQ(m_panel.edits[0]->value, QStringLiteral("10.50"));

    // 12 sheets move the choice to the second range: 12 × 400 = 4800.
    list->SetAttributeText(QStringLiteral("12"));
    EXPECT_EQ(nominals.current, 1);
    EXPECT_EQ(list->GetCost(), 4800);
    // The 0 names the line, not the row. The line's current row is read and the id follows it.
    list->NominalChosen(0);
    EXPECT_EQ(list->GetNominalId(), 5);

    list->SetAttributeText(QStringLiteral("много"));
    EXPECT_FALSE(list->IsAttributeValid());

    list->SetAttributeText(QStringLiteral("10.5")); // between the ranges
    EXPECT_EQ(nominals.current, -1);
    // No row is chosen and nothing is charged.
    EXPECT_EQ(list->GetCost(), 0);
}

TEST_F(PayDataListTest, PerUnitPayTypeWithoutNominalsCountsTimeExactly)
{
    auto list = build(30); // 0.50 per minute
    ASSERT_EQ(m_panel.lists.size(), 1u);
    // The pay type's own price shows in a disabled list, and no nominal id is given.
    EXPECT_EQ(m_panel.lists[0]->items, QStringList(QStringLiteral("  0.50 за мин")));
    EXPECT_FALSE(m_panel.lists[0]->enabled);
    EXPECT_EQ(list->GetNominalId(), 0);

    // 2.1 units at 50 kopecks cost 105.
    ASSERT_TRUE(list->SetQuantity(30, Quantity::fromDecimalText(QStringLiteral("2.1")).value()));
    EXPECT_EQ(list->GetCost(), 105);
    // A time text counts as a quantity: 1:30:00 is taken as 1.5 units, 75 kopecks.
    list->SetAttributeText(QStringLiteral("1:30:00"));
    EXPECT_TRUE(list->IsAttributeValid());
    EXPECT_EQ(list->GetCost(), 75);
    EXPECT_FALSE(list->SetQuantity(31, Quantity::whole(1)));
}

TEST_F(PayDataListTest, FixedNominalsAndTypedCosts)
{
    auto list = build(40);
    DataListFake& nominals = *m_panel.lists.at(0);
    // Three fixed nominals. The first item has no unit, so it reads "за усл".
    EXPECT_EQ(nominals.items.size(), 3);
    EXPECT_EQ(nominals.items[0], QStringLiteral("100.00 за усл 100 руб."));
    EXPECT_EQ(list->GetNominalId(), 1);

    // The third row is 500 roubles: id 3, 50000 kopecks.
    nominals.current = 2;
    list->NominalChosen(0);
    EXPECT_EQ(list->GetNominalId(), 3);
    EXPECT_EQ(list->GetCost(), 50000);

    FakeEdit& cost = *m_panel.edits.at(0);
    cost.focus = true;
    cost.value = QStringLiteral("12,5");
    // While the edit has focus, "12,5" is read with its comma as 12.50 roubles, and the text is
    // left alone.
    list->CostTyped(0);
    EXPECT_EQ(list->GetCost(), 1250);
    EXPECT_EQ(cost.value, QStringLiteral("12,5")); // the text being typed stays
    cost.focus = false;
    // Once focus has left, the same call writes the cost back in its formatted form.
    list->CostTyped(0);
    EXPECT_EQ(cost.value, QStringLiteral("12.50"));
}

// The operator's steps on one line of a price list: typed costs, attribute
// values (the field typed or merely left again), a nominal chosen.
struct PriceStep {
    enum Kind { Cost, Attribute, Choose } kind;
    const char* text; // the cost or attribute typed; the nominal's index for Choose
};

TEST_F(PayDataListTest, ACostStandsUntilWhatItDependsOnChanges)
{
    using S = PriceStep;
    // A typed cost stands while the attribute is left with the same text, or the attribute does
    // not price the line (the period of code 41). It gives way when the quantity changes (code 20:
    // 4 × 500 = 2000) or a nominal is chosen, even the one already chosen. The register's limit,
    // 21474836.47, is 2147483647 kopecks, the largest 32-bit int; one kopeck more is refused.
    const struct {
        const char* name;
        int code;
        RefundMode mode;
        std::vector<PriceStep> steps;
        std::int64_t cost;
        const char* problem;
    } cases[] = {
        {"top-up priced by its chosen nominal", 40, RefundMode::Payment, {}, 10000, ""},
        {"bill with nothing typed", 9, RefundMode::Payment, {}, 0, "Стоимость: сумма не указана"},
        {"own price: the period typed, the cost still to type",
         41,
         RefundMode::Payment,
         {{S::Attribute, "012027"}},
         0,
         "Стоимость: сумма не указана"},
        {"own price by a quantity given", 30, RefundMode::Payment, {{S::Attribute, "3"}}, 150, ""},
        {"typed cost, attribute left again",
         41,
         RefundMode::Payment,
         {{S::Attribute, "012027"}, {S::Cost, "200"}, {S::Attribute, "012027"}},
         20000,
         ""},
        {"typed cost, another period",
         41,
         RefundMode::Payment,
         {{S::Cost, "200"}, {S::Attribute, "012027"}, {S::Attribute, "022027"}},
         20000,
         ""},
        {"typed cost, quantity typed anew",
         20,
         RefundMode::Payment,
         {{S::Attribute, "3"}, {S::Cost, "12,56"}, {S::Attribute, "3"}, {S::Attribute, "4"}},
         2000,
         ""},
        {"typed cost, the same nominal chosen again", 40, RefundMode::Payment, {{S::Cost, "150"}, {S::Choose, "0"}}, 10000, ""},
        {"another nominal chosen", 40, RefundMode::Payment, {{S::Choose, "2"}}, 50000, ""},
        {"partial refund: the attribute does not price it",
         9,
         RefundMode::Partial,
         {{S::Attribute, ""}},
         0,
         "Стоимость: сумма не указана"},
        {"partial refund typed", 9, RefundMode::Partial, {{S::Attribute, ""}, {S::Cost, "50"}, {S::Attribute, ""}}, 5000, ""},
        {"partial refund of sheets by their count", 20, RefundMode::Partial, {{S::Attribute, "2"}}, 1000, ""},
        {"cost cleared", 40, RefundMode::Payment, {{S::Cost, ""}}, 0, "Стоимость: сумма не указана"},
        {"cost past the register's limit",
         9,
         RefundMode::Payment,
         {{S::Cost, "21474836.48"}},
         0,
         "Стоимость: больше предела кассы 21474836.47"},
        {"the largest cost", 9, RefundMode::Payment, {{S::Cost, "21474836.47"}}, 2147483647, ""},
        {"no nominal for the value",
         20,
         RefundMode::Payment,
         {{S::Attribute, "10.5"}},
         0,
         "Стоимость: нет номинала для значения «10.5»"},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh panel, so edit 0 and list 0 belong to the new list.
        m_panel = FakePanel{};
        auto list = build(c.code, c.mode);
        FakeEdit& cost = *m_panel.edits.at(0);
        for (const PriceStep& step : c.steps) {
            const QString text = QString::fromUtf8(step.text);
            // A cost is typed with focus and then left, so the text is formatted before the
            // checks.
            if (step.kind == S::Cost) {
                cost.focus = true;
                cost.value = text;
                list->CostTyped(0);
                cost.focus = false;
                list->CostTyped(0);
            } else if (step.kind == S::Attribute) {
                list->SetAttributeText(text);
            } else {
                // The step's text is the row to choose; NominalChosen reads it from the list.
                m_panel.lists.at(0)->current = text.toInt();
                list->NominalChosen(0);
            }
        }
        EXPECT_EQ(list->GetCost(), c.cost) << c.name;
        // An empty problem means the cost may be charged.
        EXPECT_EQ(list->CostProblem(), QString::fromUtf8(c.problem)) << c.name;
        // What the cost edit shows is what is charged.
        if (list->CostProblem().isEmpty()) {
            EXPECT_EQ(cost.value, formatRoubles(c.cost)) << c.name;
        }
    }
}

TEST_F(PayDataListTest, FullRefundDisablesTheControlsAndTakesFixedSums)
{
    PriceListSetup setup;
    // A full refund disables the nominal list and the cost edit.
    auto list = build(1, RefundMode::Full);
    EXPECT_FALSE(m_panel.lists.at(0)->enabled);
    EXPECT_FALSE(m_panel.edits.at(0)->enabled);
    EXPECT_TRUE(m_label.enabled); // its price is not 0

    // A fixed-sums list keeps what it is given.
    setup.payTypes = &m_payTypes;
    setup.nominals = &m_nominals;
    setup.code = 1;
    setup.refundMode = RefundMode::Full;
    setup.displays = {&m_sum, &m_discount, &m_afterDiscount, &m_nds, &m_toPay};
    // With fixed sums, the cost and VAT given from outside hold through SetCount.
    setup.fixedSums = true;
    PAY_DATA_LIST fixed(setup);
    fixed.SetFixedSums(-1000, -180);
    fixed.SetCount(1, 5);
    EXPECT_EQ(fixed.GetCost(), -1000);
    EXPECT_EQ(fixed.GetNds(), -180);
    // -1000 + -180 = -1180, shown with its sign as -11.80.
    EXPECT_EQ(fixed.GetTotal(), -1180);
    EXPECT_EQ(m_toPay.text, QStringLiteral("-11.80"));
}

TEST_F(PayDataListTest, UnknownCodeGivesNoLinesAndZeroSums)
{
    auto list = build(12345);
    // A code with no pay type gives no lines, a count for it fails, and the sums stay zero.
    EXPECT_TRUE(list->lines().empty());
    EXPECT_FALSE(list->SetCount(12345, 100));
    list->RecalcSums();
    EXPECT_EQ(list->GetTotal(), 0);

    // With the config table out of the way, the VAT rate cannot be read: it falls to 0 and one
    // error is shown. The table is renamed back before any check, so a failing check leaves the
    // database as it was.
    m_connection.execute(QStringLiteral("rename table config to config_away"));
    auto noRate = build(1, RefundMode::Payment, false);
    m_connection.execute(QStringLiteral("rename table config_away to config"));
    EXPECT_EQ(noRate->ndsRate(), 0);
    EXPECT_EQ(m_messages.shown, QStringList(QStringLiteral("Ошибка выборки ставки НДС!!!")));
}

} // namespace
} // namespace workstation
