#pragma once

#include <QString>

namespace vorlink {

// The telegram and journal folders. The default finds every folder usable and
// makes no day folders.
class FolderPort {
public:
    virtual ~FolderPort() = default;
    // Checks and creates the telegram and journal folders; false when unusable.
    virtual bool CheckFolders() { return true; }
    // The day folders and retention of a new working day.
    virtual void SetWorkDayFolders(const QString& day) { (void)day; }
};

} // namespace vorlink
