/*
 * Operations go to the parts in list order and stop at the first part that reports it ran. Both
 * notices reach every part. Null entries are skipped in all three paths.
 */
#include "workstation/core/ports/compositemenuactions.h"

namespace workstation {

CompositeMenuActions::CompositeMenuActions(std::vector<std::shared_ptr<MenuActionsPort>> parts)
    : m_parts(std::move(parts))
{
}

bool CompositeMenuActions::first(bool (MenuActionsPort::*operation)(QWidget*), QWidget* mainWindow)
{
    // Order is precedence. When two parts handle the same operation, only the earlier one runs.
    // False means no part ran it.
    for (const auto& part : m_parts) {
        if (part && (part.get()->*operation)(mainWindow))
            return true;
    }
    return false;
}

void CompositeMenuActions::AdminModeChanged()
{
    for (const auto& part : m_parts) {
        if (part)
            part->AdminModeChanged();
    }
}

void CompositeMenuActions::UpdateTimerTick()
{
    for (const auto& part : m_parts) {
        if (part)
            part->UpdateTimerTick();
    }
}

} // namespace workstation
