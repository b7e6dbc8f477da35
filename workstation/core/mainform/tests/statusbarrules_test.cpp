/*
 * Checks the status bar rules: how ResizedWidths shares the bar's width among panels, how PanelAt
 * maps a click's x to a panel, how ModuleIdOfPanelText reads a module id from a panel's text, and
 * which button status ModuleButtonStatusFor picks.
 */
#include "workstation/core/mainform/statusbarrules.h"

#include "workstation/core/forms/modulebuttonstatus.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

TEST(StatusBar, ResizeGivesTheFreeWidthToTheStatusText)
{
    // At 800 px the fixed panels take 0+120+80+60 = 260, so the status text panel gets 800-260 =
    // 540; in the next case 780-(0+120+80+90+90) = 400.
    EXPECT_EQ((std::vector<int>{0, 120, 80, 540, 60}), statusbar::ResizedWidths(statusbar::kDesignWidths, 800));
    // Panels from 4 on take the widest width among them.
    EXPECT_EQ((std::vector<int>{0, 120, 80, 400, 90, 90}), statusbar::ResizedWidths({0, 120, 80, 5, 60, 90}, 780));
    // At 100 px the fixed panels alone need 260, so the status text panel is clamped to 0, not a
    // negative width.
    EXPECT_EQ(0, statusbar::ResizedWidths(statusbar::kDesignWidths, 100)[3]);
}

TEST(StatusBar, ClickFindsThePanelAndItsModule)
{
    const std::vector<int> widths{0, 120, 80, 300, 60};
    const struct {
        int x;
        int panel;
    } clicks[] = {{0, 1}, {119, 1}, {120, 2}, {200, 3}, {499, 3}, {500, 4}, {559, 4}, {2000, 4}};
    // These widths put borders at 0, 120, 200, 500 and 560; x=0 falls in panel 1 because panel 0
    // is 0 wide, and any x past the last border, as 2000, stays in panel 4.
    for (const auto& c : clicks)
        EXPECT_EQ(c.panel, statusbar::PanelAt(c.x, widths)) << c.x;

    const struct {
        const char* text;
        std::optional<int> id;
    } texts[] = {{"7", 7},
                 {"10", 10},
                 {"-1", -1},
                 {"", std::nullopt},
                 {"MySQL", std::nullopt},
                 {"3a", std::nullopt},
                 {"2.5", std::nullopt},
                 {"Иванова А.П.", std::nullopt}};
    // Only a whole integer, sign allowed, counts as a module id; empty text, letters, a decimal or
    // a person's name give nullopt.
    for (const auto& t : texts)
        EXPECT_EQ(t.id, statusbar::ModuleIdOfPanelText(QString::fromUtf8(t.text))) << t.text;
}

TEST(ModuleButtons, StatusByConnectionAndSyncState)
{
    const struct {
        int id;
        bool connected;
        int sync;
        int status;
    } cases[] = {
        {2, false, 1, kModuleNotConnected}, {2, true, 0, kModuleConnected},     {4, true, 0, kModuleNotSynchronised},
        {4, true, 1, kModuleConnected},     {4, false, 1, kModuleNotConnected}, {7, true, 0, kModuleConnected},
    };
    // In these cases module 4 alone shows not synchronised when connected with sync 0, ids 2 and 7
    // show connected whatever the sync, and not connected wins for every id.
    for (const auto& c : cases)
        EXPECT_EQ(c.status, ModuleButtonStatusFor(c.id, c.connected, c.sync)) << c.id << c.connected << c.sync;
}

} // namespace
