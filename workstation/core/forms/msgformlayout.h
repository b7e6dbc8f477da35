#pragma once

#include <QPoint>
#include <QSize>

#include <optional>

namespace workstation {

// Sizes of the message window, worked out from the sizes its labels and button need:
// each label sits 15 pixels in from its panel's corner with 15 more below and to the
// right; the window is as wide as the widest of message, recommendation and button
// plus 30, and as high as its panels.
struct MsgFormLayout {
    static constexpr int kMargin = 15;

    QPoint messageLabelPos;
    int messagePanelHeight = 0;
    bool recommendationVisible = false;
    QPoint recommendationLabelPos;
    int recommendationPanelHeight = 0;
    QSize clientSize;

    // recommendationLabel is empty when there is no recommendation.
    static MsgFormLayout compute(QSize messageLabel, std::optional<QSize> recommendationLabel, int buttonWidth,
                                 int buttonPanelHeight);
    // Left of the close button, centred in the client width.
    static int buttonLeft(int clientWidth, int buttonWidth) { return (clientWidth - buttonWidth) / 2; }
};

} // namespace workstation
