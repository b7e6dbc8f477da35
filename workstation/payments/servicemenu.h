#pragma once

#include <QString>

#include <memory>
#include <vector>

namespace workstation {

// One item of the menu of pay types: a pay type (tag = its code) or a group of
// neighbouring pay types whose names share their first word (tag 0).
struct ServiceMenuItem {
    QString caption;
    int tag = 0;
    std::vector<std::shared_ptr<ServiceMenuItem>> children;
    bool isGroup() const { return !children.empty(); }
};

struct ServiceRow {
    QString name;
    int code = 0;
};

// The menu of pay types in the dataset's order, neighbours grouped by first word.
std::vector<std::shared_ptr<ServiceMenuItem>> BuildServiceMenu(const std::vector<ServiceRow>& rows);

} // namespace workstation
