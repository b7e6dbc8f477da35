/*
 * Checks the drop-down height rule. The list height sums at most the given count of item heights,
 * taken from the callback or else the fixed item height, capped at the screen height. The widget
 * must ask its owner for every item.
 */
#include "admin/tools/dropdownheight.h"
#include "admin/tools/widgets/tmultilinecombobox.h"

#include <gtest/gtest.h>

using namespace quarim;

TEST(MultiLineComboBox, ListHeights)
{
    const std::vector<int> heights = {15, 45, 60};
    const auto measured = [&heights](int index) { return index < int(heights.size()) ? heights[size_t(index)] : 0; };
    const auto sixty = [](int) { return 60; };
    const struct {
        int items;
        std::function<int(int)> measure;
        int screen;
        int height;
    } cases[] = {
        {3, measured, 2000, 120}, // every measured item
        {10, sixty, 2000, 480},   // eight of ten
        {10, sixty, 300, 300},    // never above the screen
        {0, measured, 2000, 15},  // no items: the owner's height of index 0
        {5, nullptr, 2000, 80},   // ItemHeight each
        {0, nullptr, 2000, 16},
    };
    // Three measured items give 15 + 45 + 60 = 120. With no items, one row's height is still used.
    for (const auto& c : cases)
        EXPECT_EQ(DropDownListHeight(c.items, 8, 16, c.measure, c.screen), c.height) << c.items;
}

TEST(MultiLineComboBox, OwnerMeasuresEachItem)
{
    TMultiLineComboBox box;
    box.addItems({"one", "two\nlines", "three\nlines\nhere"});
    QList<int> asked;
    box.OnMeasureItem = [&asked](int index, int& height) {
        asked << index;
        height = 15 * (index + 1);
    };
    // The owner is asked once per item, in index order, and its answers are summed.
    EXPECT_EQ(box.ListHeight(), 15 + 30 + 45);
    EXPECT_EQ(asked, QList<int>({0, 1, 2}));
    box.OnMeasureItem = nullptr;
    box.SetItemHeight(0); // ignored
    // With no callback, and the zero height refused, three items of the default 16 give 48.
    EXPECT_EQ(box.ListHeight(), 48);
}
