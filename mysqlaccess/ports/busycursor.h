#pragma once

#include <memory>

namespace mysqlaccess {

// The hourglass while a statement runs. The layer links no widgets; the program
// supplies the cursor. begin and end come in pairs and may nest.
class BusyCursor {
public:
    virtual ~BusyCursor() = default;
    virtual void begin() = 0;
    virtual void end() = 0;
};

// Without a window there is no cursor to change.
std::shared_ptr<BusyCursor> makeNoBusyCursor();

} // namespace mysqlaccess
