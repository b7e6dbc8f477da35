#include "workstation/core/hub/refusalthrottle.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

using Clock = RefusalThrottle::Clock;
using std::chrono::seconds;

// Each line once a minute, with the count held back meanwhile; other lines are apart.
TEST(RefusalThrottle, OnceAMinuteWithTheCount)
{
    RefusalThrottle throttle;
    const Clock::time_point start{};
    const QString a = QStringLiteral("Соединение с адреса 10.0.0.5 отклонено");
    const QString b = QStringLiteral("Соединение с адреса 10.0.0.6 отклонено");
    struct Step {
        int at;
        QString line;
        QString written;
    };
    const Step steps[] = {
        {0, a, a},
        {1, a, {}},
        {2, b, b},
        {30, a, {}},
        {60, a, a + QStringLiteral(" (повторов за минуту: 2)")},
        {61, a, {}},
        {200, a, a + QStringLiteral(" (повторов за минуту: 1)")},
        {201, b, b},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.at);
        EXPECT_EQ(throttle.note(step.line, start + seconds(step.at)), step.written);
    }
}

// A count held back is written when its minute has passed, without a further refusal.
TEST(RefusalThrottle, HeldCountsComeDue)
{
    RefusalThrottle throttle;
    const Clock::time_point start{};
    const QString a = QStringLiteral("a");
    EXPECT_EQ(throttle.nextDue(), Clock::time_point::max());
    throttle.note(a, start);
    throttle.note(a, start + seconds(5));
    throttle.note(a, start + seconds(6));
    EXPECT_EQ(throttle.nextDue(), start + seconds(60));
    EXPECT_TRUE(throttle.due(start + seconds(59)).empty());
    EXPECT_EQ(throttle.due(start + seconds(60)), std::vector<QString>{QStringLiteral("a (повторов за минуту: 2)")});
    EXPECT_EQ(throttle.nextDue(), Clock::time_point::max());
    EXPECT_EQ(throttle.note(a, start + seconds(61)), QString());
}

// Many addresses cannot grow it without bound: beyond the limit they share one line.
TEST(RefusalThrottle, BoundedInLines)
{
    RefusalThrottle throttle;
    const Clock::time_point start{};
    for (std::size_t i = 0; i < RefusalThrottle::kMaxLines; ++i)
        EXPECT_FALSE(throttle.note(QString::number(i), start).isEmpty());
    const QString shared = throttle.note(QStringLiteral("new"), start);
    EXPECT_FALSE(shared.isEmpty());
    EXPECT_NE(shared, QStringLiteral("new"));
    EXPECT_TRUE(throttle.note(QStringLiteral("newer"), start).isEmpty());
    // Once their minute is over, quiet lines make room again.
    EXPECT_EQ(throttle.note(QStringLiteral("later"), start + seconds(61)), QStringLiteral("later"));
}

} // namespace
