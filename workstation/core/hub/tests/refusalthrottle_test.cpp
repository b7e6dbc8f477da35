#include "workstation/core/hub/refusalthrottle.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace workstation;

namespace {

using Clock = RefusalThrottle::Clock;
using Key = RefusalThrottle::Key;
using Written = RefusalThrottle::Line;
using std::chrono::seconds;

Written refusal(const QString& text)
{
    return {4, text};
}

// Each kind from each address once a minute, with the count held back meanwhile:
// keyed on the address and kind, not the text, so a peer that names another
// module each time is still one line a minute; other addresses and kinds are apart.
TEST(RefusalThrottle, EachKindFromEachAddressOnceAMinuteWithTheCount)
{
    RefusalThrottle throttle;
    const Clock::time_point start{};
    const Key a{QStringLiteral("10.0.0.5"), 1};
    const Key b{QStringLiteral("10.0.0.6"), 1};
    const Key otherKind{QStringLiteral("10.0.0.5"), 2};
    const Key module3{QStringLiteral("10.0.0.5"), 2, 3};
    auto text = [](int id) { return QStringLiteral("Регистрация с ID=%1 отклонена").arg(id); };
    struct Step {
        int at;
        Key key;
        int id;
        std::optional<Written> written;
    };
    const std::vector<Step> steps = {
        {0, a, 11, refusal(text(11))},
        {1, a, 12, {}},
        {2, b, 13, refusal(text(13))},
        {3, otherKind, 14, refusal(text(14))},
        {4, module3, 3, refusal(text(3))},
        {30, a, 15, {}},
        {60, a, 16, refusal(text(16) + QStringLiteral(" (повторов за минуту: 2)"))},
        {61, a, 17, {}},
        {200, a, 18, refusal(text(18) + QStringLiteral(" (повторов за минуту: 1)"))},
        {201, b, 19, refusal(text(19))},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        EXPECT_EQ(throttle.note(step.key, refusal(text(step.id)), start + seconds(step.at)), step.written);
    }
}

// A count held back is written when its minute has passed, without a further
// refusal, as the latest of its lines with its record type.
TEST(RefusalThrottle, HeldCountsComeDue)
{
    RefusalThrottle throttle;
    const Clock::time_point start{};
    const Key a{QStringLiteral("a"), 1};
    EXPECT_EQ(throttle.nextDue(), Clock::time_point::max());
    throttle.note(a, {3, QStringLiteral("first")}, start);
    throttle.note(a, {3, QStringLiteral("second")}, start + seconds(5));
    throttle.note(a, {3, QStringLiteral("third")}, start + seconds(6));
    EXPECT_EQ(throttle.nextDue(), start + seconds(60));
    EXPECT_TRUE(throttle.due(start + seconds(59)).empty());
    EXPECT_EQ(throttle.due(start + seconds(60)), (std::vector<Written>{{3, QStringLiteral("third (повторов за минуту: 2)")}}));
    EXPECT_EQ(throttle.nextDue(), Clock::time_point::max());
    EXPECT_FALSE(throttle.note(a, {3, QStringLiteral("fourth")}, start + seconds(61)));
}

// Many addresses cannot grow it without bound, nor hide one another: beyond the
// limit the quiet keys are forgotten, then the one written longest ago makes room,
// its count due at once; every new address's first refusal is written.
TEST(RefusalThrottle, BoundedWithoutHidingAnAddress)
{
    RefusalThrottle throttle;
    const Clock::time_point start{std::chrono::hours(1)};
    auto address = [](std::size_t i) { return QStringLiteral("10.%1.%2.%3").arg(i >> 16).arg((i >> 8) & 255).arg(i & 255); };
    for (std::size_t i = 0; i < RefusalThrottle::kMaxKeys; ++i)
        EXPECT_TRUE(throttle.note({address(i), 1}, refusal(address(i)), start + seconds(i == 0 ? 0 : 1)));
    // The first address repeats: held back.
    EXPECT_FALSE(throttle.note({address(0), 1}, refusal(address(0)), start + seconds(2)));
    EXPECT_EQ(throttle.nextDue(), start + seconds(60));
    // A new one is written, and the first, written longest ago, makes room: its count is due at once.
    const QString newcomer = QStringLiteral("192.168.0.1");
    EXPECT_EQ(throttle.note({newcomer, 1}, refusal(newcomer), start + seconds(3)), refusal(newcomer));
    EXPECT_EQ(throttle.keys(), RefusalThrottle::kMaxKeys);
    EXPECT_LE(throttle.nextDue(), start + seconds(3));
    EXPECT_EQ(throttle.due(start + seconds(3)),
              std::vector<Written>{refusal(address(0) + QStringLiteral(" (повторов за минуту: 1)"))});
    EXPECT_EQ(throttle.nextDue(), Clock::time_point::max());
    // The newcomer is held from now on like any other.
    EXPECT_FALSE(throttle.note({newcomer, 1}, refusal(newcomer), start + seconds(4)));
    // Once their minute is over, quiet keys make room without a line.
    EXPECT_EQ(throttle.note({QStringLiteral("later"), 1}, refusal(QStringLiteral("later")), start + seconds(62)),
              refusal(QStringLiteral("later")));
    EXPECT_LT(throttle.keys(), RefusalThrottle::kMaxKeys);
    EXPECT_TRUE(throttle.due(start + seconds(62)).empty());
}

} // namespace
