/*
 * Works out the message window's geometry from its measured label and button sizes. The message,
 * optional recommendation and button panels are stacked one above another, and the width is the
 * widest content plus both margins.
 */
#include "workstation/core/forms/msgformlayout.h"

#include <algorithm>

namespace workstation {

MsgFormLayout MsgFormLayout::compute(QSize messageLabel, std::optional<QSize> recommendationLabel, int buttonWidth,
                                     int buttonPanelHeight)
{
    MsgFormLayout l;
    l.messageLabelPos = QPoint(kMargin, kMargin);
    int width = messageLabel.width() + 2 * kMargin;
    l.messagePanelHeight = messageLabel.height() + 2 * kMargin;
    int height = l.messagePanelHeight + buttonPanelHeight;
    if (recommendationLabel) {
        l.recommendationVisible = true;
        l.recommendationLabelPos = QPoint(kMargin, kMargin);
        l.recommendationPanelHeight = recommendationLabel->height() + 2 * kMargin;
        height += l.recommendationPanelHeight;
        width = std::max(width, recommendationLabel->width() + 2 * kMargin);
    }
    // The button counts too, so a 20-pixel message with a 75-pixel button gives 75 + 30 = 105.
    width = std::max(width, buttonWidth + 2 * kMargin);
    l.clientSize = QSize(width, height);
    return l;
}

} // namespace workstation
