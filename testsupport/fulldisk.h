#pragma once

#include "testsupport/files.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// A folder where no file can grow, as on a full disk: a 4 KiB memory file system
// mounted there and filled to its last block when the process may mount one
// (root), otherwise the named files linked to the system's always-full device.
// Either way a write fails with "No space left on device". Unmounted with the object.
class FullDisk {
public:
    explicit FullDisk(const QStringList& files);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isValid() const { return m_full; }
    QString path() const { return m_folder.path(); }
    // Frees the disk again: writes go through from now on.
    void makeRoom();
    // A real file system was filled (not the device stand-in).
    bool realFileSystem() const { return m_mounted; }

private:
    TempFolder m_folder;
    QStringList m_links;
    bool m_mounted = false;
    bool m_full = false;
};

} // namespace testsupport
