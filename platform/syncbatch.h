#pragma once

#include "platform/outcome.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace platform {

// Files written without waiting for the disk, made durable together: one wait for
// a batch of files in place of one for each. What depends on their being on the
// disk (a counter that says they were received) is stored only after sync().
class SyncBatch {
public:
    // The file's data and its name in its folder; a file renamed before sync() is
    // synced under its new name, which the rename adds. A burst adds thousands:
    // a name already held is found at once.
    void addFile(const QString& path);
    bool isEmpty() const { return m_files.isEmpty(); }
    // Every file's data, then every folder; the batch is empty afterwards. A file
    // gone meanwhile is passed over. A batch that fails keeps what it holds, so
    // that nothing counted on it is stored before a later sync has put it there.
    [[nodiscard]] Outcome sync();
    // Takes over what another batch holds (one that failed elsewhere).
    void merge(SyncBatch&& other);

private:
    QStringList m_files;
    QStringList m_folders;
    QSet<QString> m_held;
};

} // namespace platform
