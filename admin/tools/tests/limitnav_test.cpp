/*
 * Tests LimitNavState, the paging state behind a navigator, and the free functions that lay out
 * its controls and move focus among them. The tests cover the LIMIT text built from page and size,
 * which controls are enabled, and which callbacks fire and in what order. They also check how
 * typed values are accepted. Each case builds a fresh state, sets page and size before the link
 * flag, then compares the outputs with a table of expected values.
 */
#include "admin/tools/limitnavstate.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace quarim;

namespace {

// A navigator whose events are written down.
struct Recorded {
    // Each callback appends one line of text, so a test can compare the whole sequence, order
    // included, with one QStringList. Click codes are the enum's integer values.
    Recorded()
    {
        nav.OnPageNumberChange = [this](int v) { events << QStringLiteral("page %1").arg(v); };
        nav.OnPageSizeChange = [this](int v) { events << QStringLiteral("size %1").arg(v); };
        nav.OnLimitChange = [this](const QString& t) { events << QStringLiteral("limit ") + t; };
        nav.OnClick = [this](TNavigateExBtn b) { events << QStringLiteral("click %1").arg(int(b)); };
    }
    LimitNavState nav;
    QStringList events;
};

} // namespace

TEST(LimitNav, LimitTexts)
{
    const struct {
        int page;
        int size;
        const char* text;
    } cases[] = {
        {1, 0, ""},
        {0, 10, "LIMIT 10"},
        {3, 25, "LIMIT 50,25"},
        {1, 10, "LIMIT 0,10"},
        // Far pages pass the 32-bit range.
        {2000000000, 10, "LIMIT 19999999990,10"},
    };
    // The offset is (page - 1) * size, so page 3 of 25 gives 50. Page 0 gives no offset at all,
    // and size 0 gives no clause. The last case, (2000000000 - 1) * 10 = 19999999990, passes only
    // if that product is computed beyond 32 bits.
    for (const auto& c : cases) {
        LimitNavState nav;
        nav.SetPageNumber(c.page);
        nav.SetPageSize(c.size);
        EXPECT_EQ(nav.GetLimitText(), QString::fromLatin1(c.text)) << c.page << "/" << c.size;
    }
}

TEST(LimitNav, Enabling)
{
    const struct {
        bool active;
        int page;
        int size;
        qint64 records;
        NavFlags on;
    } cases[] = {
        {true, 1, 10, 5, {false, false, true, true, true, true}},      {true, 2, 10, 5, {true, true, true, true, true, true}},
        {true, 2, 10, 0, {true, true, true, true, false, true}},       {true, 2, 0, 5, {false, false, true, true, false, false}},
        {false, 2, 10, 5, {false, false, false, false, false, false}},
    };
    // Page 1 clears the first two flags, and zero records clears the fifth. Size 0 clears the
    // first, second, fifth and sixth. An inactive link clears all six, and Enabling(false) must be
    // all false whatever the state.
    for (const auto& c : cases) {
        LimitNavState nav;
        nav.SetPageNumber(c.page);
        nav.SetPageSize(c.size);
        nav.SetLinkActive(c.active);
        nav.SetRecordCount(c.records);
        EXPECT_EQ(nav.Enabling(true), c.on) << c.active << " " << c.page << " " << c.size << " " << c.records;
        EXPECT_EQ(nav.Enabling(false), NavFlags{});
    }
}

TEST(LimitNav, EventsOnlyWhileActiveAndOnlyOnChange)
{
    Recorded r;
    // While the link is inactive, Navigate still reports the click but leaves the page where it
    // was.
    r.nav.SetPageNumber(1);
    r.nav.SetPageSize(10);
    r.nav.Navigate(nbNextPage);
    EXPECT_EQ(r.nav.PageNumber(), 1);
    EXPECT_EQ(r.events, QStringList{"click 4"});

    r.events.clear();
    r.nav.SetLinkActive(true);
    // On page 1, going back changes nothing, so only the click is reported. Setting page 1 again
    // fires nothing because the value is unchanged.
    r.nav.Navigate(nbPriorPage);
    r.nav.SetPageNumber(1);
    EXPECT_EQ(r.events, QStringList{"click 1"});

    r.events.clear();
    // Each change reports the new value, then the resulting LIMIT text, then the click. First page
    // leaves the limit empty because fetch-all set the size to 0.
    r.nav.Navigate(nbNextPage);
    r.nav.Navigate(nbFetchAll);
    r.nav.Navigate(nbFirstPage);
    EXPECT_EQ(
        r.events,
        QStringList({"page 2", "limit LIMIT 10,10", "click 4", "size 0", "limit ", "click 5", "page 1", "limit ", "click 0"}));
}

TEST(LimitNav, TypedValues)
{
    const struct {
        TNavigateExBtn slot;
        const char* text;
        int page;
        int size;
    } cases[] = {
        {nbPageSize, "abc", 3, 10},  {nbPageSize, "-5", 3, 10},  {nbPageSize, " 25 ", 3, 25}, {nbPageNumber, "x", 3, 10},
        {nbPageNumber, "-4", 1, 10}, {nbPageNumber, "0", 1, 10}, {nbPageNumber, "7", 7, 10},
    };
    // A non-number or a negative size leaves the value alone and fires nothing. Spaces are
    // trimmed, and a page number below 1 becomes 1 instead of being refused.
    for (const auto& c : cases) {
        Recorded r;
        r.nav.SetPageNumber(3);
        r.nav.SetPageSize(10);
        r.nav.SetLinkActive(true);
        r.nav.EditDone(c.slot, QString::fromLatin1(c.text));
        EXPECT_EQ(r.nav.PageNumber(), c.page) << c.text;
        EXPECT_EQ(r.nav.PageSize(), c.size) << c.text;
        if (c.page == 3 && c.size == 10) {
            EXPECT_TRUE(r.events.isEmpty()) << c.text;
        }
    }
}

TEST(LimitNav, LayoutSpreadsTheRemainderByTheCounter)
{
    TButtonSet three;
    three.set(nbPriorPage).set(nbPageNumber).set(nbNextPage);
    // 3 controls in 62 pixels: 20 each, 2 left over; counter 1 -> -1 (+1) -> 1 -> -1 (+1).
    NavLayout l = layoutNavControls(62, three, false);
    EXPECT_EQ(l.panelWidth, 62);
    EXPECT_EQ(l.width[nbPriorPage], 21);
    EXPECT_EQ(l.width[nbPageNumber], 20);
    EXPECT_EQ(l.width[nbNextPage], 21);
    // Lefts accumulate widths: 0, 21, then 21 + 20 = 41. A control missing from the set gets panel
    // width + 1, which is 63.
    EXPECT_EQ(l.left[nbPageNumber], 21);
    EXPECT_EQ(l.left[nbNextPage], 41);
    EXPECT_EQ(l.left[nbFirstPage], 63); // parked right of the panel

    // Without an alignment the panel shrinks to a multiple; never below 20 each.
    l = layoutNavControls(62, three, true);
    // With the flag true, 62 is cut to 3 * 20 = 60. With every control set, 10 pixels is raised to
    // 120.
    EXPECT_EQ(l.panelWidth, 60);
    EXPECT_EQ(layoutNavControls(10, TButtonSet().set(), true).panelWidth, 120);
}

TEST(LimitNav, FocusStopsAtTheEnds)
{
    TButtonSet some;
    some.set(nbFirstPage).set(nbPageSize).set(nbFetchAll);
    // Focus moves to the next control present in the set in the given direction and stays put at
    // either end instead of wrapping.
    EXPECT_EQ(nextNavFocus(nbFirstPage, some, 1), nbPageSize);
    EXPECT_EQ(nextNavFocus(nbPageSize, some, 1), nbFetchAll);
    EXPECT_EQ(nextNavFocus(nbFetchAll, some, 1), nbFetchAll);
    EXPECT_EQ(nextNavFocus(nbFirstPage, some, -1), nbFirstPage);
}
