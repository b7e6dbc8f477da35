/*
 * Builds the pay-type menu: one leaf per row, then one pass that folds neighbouring rows sharing a
 * first word into a group item put in place of the first of them. detach takes an item out of the
 * top list or out of a group, so the earlier row can move into the new group.
 */
#include "workstation/payments/servicemenu.h"

#include <algorithm>

namespace workstation {

namespace {

using Items = std::vector<std::shared_ptr<ServiceMenuItem>>;

// A word shorter than two characters makes no group.
constexpr int kMinBlankPosition = 3;

// Removes the first match from the top list, else from the first group holding it; with no match
// nothing changes.
void detach(Items& top, const std::shared_ptr<ServiceMenuItem>& item)
{
    auto remove = [&item](Items& list) {
        const auto it = std::find(list.begin(), list.end(), item);
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    };
    if (remove(top))
        return;
    for (const auto& group : top)
        if (remove(group->children))
            return;
}

} // namespace

std::vector<std::shared_ptr<ServiceMenuItem>> BuildServiceMenu(const std::vector<ServiceRow>& rows)
{
    Items top;
    for (const ServiceRow& row : rows)
        top.push_back(std::make_shared<ServiceMenuItem>(ServiceMenuItem{row.name, row.code, {}}));

    std::shared_ptr<ServiceMenuItem> previous;
    std::shared_ptr<ServiceMenuItem> lastGroup;
    std::size_t index = 0;
    while (index < top.size()) {
        const auto current = top[index];
        // Groups and rows with code 0 are passed over and leave previous unchanged.
        if (current->tag == 0) {
            ++index;
            continue;
        }
        const int blank = int(current->caption.indexOf(u' ')) + 1; // 0: no blank
        const QString word = current->caption.left(std::max(0, blank - 1));
        // E.g. "Газ вода", "Газ свет", "Телефон": at index 1 the word "Газ" matches, a group "Газ"
        // takes both rows, and "Телефон" (blank 0) then sits alone at index 1.
        if (previous && blank >= kMinBlankPosition && previous->caption.left(blank - 1) == word) {
            if (!lastGroup || lastGroup->caption != word) {
                auto group = std::make_shared<ServiceMenuItem>(ServiceMenuItem{word, 0, {}});
                top.insert(top.begin() + std::ptrdiff_t(index), group);
                detach(top, previous);
                group->children.push_back(previous);
                lastGroup = group;
            }
            detach(top, current);
            lastGroup->children.push_back(current);
            // The index stays: the next item has moved up to it (a group landing
            // there is passed over, its tag being 0).
        } else {
            ++index;
        }
        previous = current;
    }
    return top;
}

} // namespace workstation
