#include "link/shell/printing/pagelayout.h"

#include <gtest/gtest.h>

namespace vorlink {
namespace {

// Ten units a character; a page 200 wide has a margin of 10 and 180 to print on.
const TextWidth kWidth = [](const QString& text) { return int(text.size()) * 10; };

TEST(PageLayout, HeaderThenLinesAtTheMargin)
{
    const auto pages
        = layoutPages({QStringLiteral("one"), QStringLiteral("two")}, QStringLiteral("H"), {200, 1000, 20}, kWidth, true);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0],
              (PageLines{{10, 10, QStringLiteral("H")}, {10, 50, QStringLiteral("one")}, {10, 70, QStringLiteral("two")}}));
}

TEST(PageLayout, WrapsByWidthOnlyWhenAsked)
{
    const QString line(40, u'x');
    const auto wrapped = layoutPages({line}, std::nullopt, {200, 1000, 20}, kWidth, true);
    ASSERT_EQ(wrapped.size(), 1);
    ASSERT_EQ(wrapped[0].size(), 3);
    EXPECT_EQ(wrapped[0][0].text.size(), 18);
    EXPECT_EQ(wrapped[0][1].text.size(), 18);
    EXPECT_EQ(wrapped[0][2].text.size(), 4);
    EXPECT_EQ(layoutPages({line}, std::nullopt, {200, 1000, 20}, kWidth, false)[0].size(), 1);
    // A character wider than the page still goes out, one at a time.
    const TextWidth wide = [](const QString& text) { return int(text.size()) * 500; };
    EXPECT_EQ(layoutPages({QStringLiteral("ab")}, std::nullopt, {200, 1000, 20}, wide, true)[0].size(), 2);
}

TEST(PageLayout, PageBreaksAtTheBottomMarginWithoutATrailingEmptyPage)
{
    // Height 100, margin 10: lines at 10, 30, 50, 70, 90 pass the bottom at 110.
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines << QString::number(i);
    const auto pages = layoutPages(lines, std::nullopt, {200, 100, 20}, kWidth, true);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].size(), 5);
    EXPECT_EQ(pages[1].first(), (PlacedLine{10, 10, QStringLiteral("5")}));
    EXPECT_EQ(pages[1].size(), 5);
}

} // namespace
} // namespace vorlink
