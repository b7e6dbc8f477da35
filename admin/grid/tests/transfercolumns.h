#pragma once

#include "admin/grid/transfercolumn.h"

#include <QStringList>

#include <vector>

namespace quarim::test {

// The grid columns of the tests' table t (id, name, note), all shown, those named selected.
inline std::vector<TransferColumn> columnsOfT(const QStringList& selected = {})
{
    std::vector<TransferColumn> out;
    for (const char* name : {"id", "name", "note"})
        out.push_back({QString::fromLatin1(name), QString::fromLatin1(name), true, selected.contains(QString::fromLatin1(name))});
    return out;
}

} // namespace quarim::test
