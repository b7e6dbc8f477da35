/*
 * Checks the message window layout against hand-worked sizes for a message alone and for one with
 * a long or a short recommendation.
 */
#include "workstation/core/forms/msgformlayout.h"

#include <gtest/gtest.h>

using namespace workstation;

namespace {

constexpr int kButtonPanel = 41;

struct Case {
    const char* what;
    QSize message;
    std::optional<QSize> recommendation;
    int buttonWidth;
    QSize client;
    int recommendationPanel;
};

TEST(MsgFormLayout, ClientSizeFollowsTheWidestLabelAndTheStackedPanels)
{
    // With 15-pixel margins, a 200 by 13 message gives 230 by 43. A 300 by 26 recommendation adds
    // a 56-high panel and widens the window to 330.
    const Case cases[] = {
        {"message only", {200, 13}, std::nullopt, 75, {230, 43 + kButtonPanel}, 0},
        {"short message widened to the button", {20, 13}, std::nullopt, 75, {105, 43 + kButtonPanel}, 0},
        {"long recommendation widens", {200, 13}, QSize(300, 26), 75, {330, 43 + 56 + kButtonPanel}, 56},
        {"short recommendation keeps the message width", {200, 26}, QSize(100, 13), 75, {230, 56 + 43 + kButtonPanel}, 43},
    };
    for (const Case& c : cases) {
        const MsgFormLayout l = MsgFormLayout::compute(c.message, c.recommendation, c.buttonWidth, kButtonPanel);
        EXPECT_EQ(l.clientSize, c.client) << c.what;
        EXPECT_EQ(l.messageLabelPos, QPoint(15, 15)) << c.what;
        EXPECT_EQ(l.messagePanelHeight, c.message.height() + 30) << c.what;
        EXPECT_EQ(l.recommendationVisible, c.recommendation.has_value()) << c.what;
        EXPECT_EQ(l.recommendationPanelHeight, c.recommendationPanel) << c.what;
    }
    // (230 - 75) / 2 is 77.5, and integer division cuts it to 77.
    EXPECT_EQ(MsgFormLayout::buttonLeft(230, 75), 77);
}

} // namespace
