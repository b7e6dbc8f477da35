// The stored rows: every value back exactly as it came (NULL apart from empty, a NUL
// inside kept, the offsets as wide as the row needs), and rows read on another
// thread joined to the store in order without moving the rows already there.
#include "mysqlaccess/rowstore.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace mysqlaccess;

namespace {

using Values = std::vector<std::optional<QByteArray>>;

void append(RowStore& store, const Values& values)
{
    std::vector<const char*> pointers;
    std::vector<unsigned long> lengths;
    for (const auto& value : values) {
        pointers.push_back(value ? value->constData() : nullptr);
        lengths.push_back(value ? static_cast<unsigned long>(value->size()) : 0);
    }
    store.append(int(values.size()), pointers.data(), lengths.data());
}

Values valuesOf(RowView row)
{
    Values values;
    for (int i = 0; i < row.count(); ++i)
        values.push_back(row.isNull(i) ? std::nullopt : std::optional<QByteArray>(row.value(i).toByteArray()));
    return values;
}

TEST(RowStore, EveryValueComesBackAsItWasStored)
{
    const QByteArray withNul("a\0b", 3);
    const Values cases[] = {
        {},
        {std::nullopt},
        {QByteArray()},
        {QByteArray(), std::nullopt, withNul},
        {QByteArray(255, 'x'), QByteArray("y")},              // values within 255 bytes: offsets of one byte
        {QByteArray(200, 'x'), QByteArray(56, 'y')},          // 256 bytes: two
        {QByteArray(70000, 'x'), std::nullopt, QByteArray()}, // past 64 KiB: four
        {QByteArray(65535, 'x'), QByteArray("1")},            // 65,536 bytes: four
        Values(9, QByteArray("n")),                           // a bitmap of two bytes
        Values(4096, std::nullopt),                           // as many columns as a table has
    };
    RowStore store;
    for (const Values& values : cases)
        append(store, values);
    ASSERT_EQ(store.size(), std::size(cases));
    for (size_t i = 0; i < store.size(); ++i) {
        EXPECT_EQ(valuesOf(store.at(i)), cases[i]) << i;
        EXPECT_TRUE(store.at(i).isNull(int(cases[i].size()))) << "past the last column";
        // A copy of the block is the same row.
        EXPECT_EQ(valuesOf(RowBlock(store.at(i)).view()), cases[i]) << i;
    }
}

TEST(RowStore, AReplacedValueMayChangeTheRowsWidth)
{
    const RowBlock small = RowBlock::fromValues({QByteArray("a"), std::nullopt, QByteArray("c")});
    const RowBlock large = small.withValue(1, QByteArray(300, 'b'));
    EXPECT_EQ(valuesOf(large.view()), (Values{QByteArray("a"), QByteArray(300, 'b'), QByteArray("c")}));
    EXPECT_EQ(valuesOf(large.withValue(1, std::nullopt).view()), valuesOf(small.view()));
    EXPECT_EQ(valuesOf(RowBlock::nulls(3).view()), (Values{std::nullopt, std::nullopt, std::nullopt}));
}

// Rows read on another thread go into a continuation of the store; joined back, they
// follow the store's own, and the views of those stay valid throughout, also across
// chunks (some 12 MB of rows here).
TEST(RowStore, AContinuationJoinsInOrderAndKeepsEarlierViewsValid)
{
    RowStore store;
    append(store, {QByteArray("first")});
    const RowView first = store.at(0);
    const QByteArray big(1000, 'z');
    for (int round = 0; round < 3; ++round) {
        RowStore more = store.continuation();
        for (int i = 0; i < 4000; ++i)
            append(more, {QByteArray::number(round * 4000 + i), big});
        EXPECT_EQ(valuesOf(first), (Values{QByteArray("first")}));
        store.takeRowsOf(std::move(more));
        EXPECT_EQ(more.size(), 0u);
    }
    append(store, {QByteArray("last")});
    ASSERT_EQ(store.size(), 12002u);
    EXPECT_EQ(store.at(0).block(), first.block());
    for (size_t i = 1; i <= 12000; ++i)
        ASSERT_EQ(store.at(i).value(0), QByteArray::number(qint64(i) - 1)) << i;
    EXPECT_EQ(valuesOf(store.at(12001)), (Values{QByteArray("last")}));
    EXPECT_GE(store.bytesUsed(), 12000u * big.size());
}

} // namespace
