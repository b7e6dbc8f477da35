/*
 * Checks that the composite sends each operation to the part that overrides it, returns false for
 * an item no part overrides, and delivers the timer notice to every part.
 */
#include "workstation/core/ports/compositemenuactions.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

// Each part counts its calls, so the test can show an operation ran once and in the right part.
struct CashPart : MenuActionsPort {
    bool OpenShift(QWidget*) override { return ++opened, true; }
    void UpdateTimerTick() override { ++ticks; }
    int opened = 0;
    int ticks = 0;
};

struct MaintenancePart : MenuActionsPort {
    bool Archive(QWidget*) override { return ++archived, true; }
    void UpdateTimerTick() override { ++ticks; }
    int archived = 0;
    int ticks = 0;
};

} // namespace

TEST(CompositeMenuActionsTest, EachOperationReachesItsOwnerAndTicksReachAll)
{
    auto cash = std::make_shared<CashPart>();
    auto maintenance = std::make_shared<MaintenancePart>();
    CompositeMenuActions menu({cash, maintenance});
    EXPECT_TRUE(menu.OpenShift(nullptr));
    EXPECT_TRUE(menu.Archive(nullptr));
    EXPECT_FALSE(menu.Mail(nullptr)); // nobody's: "not installed"
    menu.UpdateTimerTick();
    EXPECT_EQ(1, cash->opened);
    EXPECT_EQ(1, maintenance->archived);
    EXPECT_EQ(1, cash->ticks);
    EXPECT_EQ(1, maintenance->ticks);
}
