#pragma once

#include "workstation/core/db/dbshell.h"

namespace workstation {

// The program's SQL wait cursor: the application's override cursor, so the
// previous cursor comes back when the statements are done.
class OverrideSqlWaitCursor : public SqlWaitCursor {
public:
    void show() override;
    void restore() override;
};

} // namespace workstation
