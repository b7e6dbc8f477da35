#pragma once

#include "platform/singleinstance.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace vorlink {

// One running copy per queue folder: two copies whose settings name the same
// received or outgoing folder would each take the other's on-line marker for
// their own crash's and send a telegram twice. Each folder's lock file
// (kLockFileName, a dot-name no scan takes) is held while the folder is in use;
// a folder named twice (received and outgoing the same) is locked once.
class QueueLocks {
public:
    static inline const QString kLockFileName = QStringLiteral(".vorlink.lock");

    // Holds the locks of these folders (and drops those of folders no longer
    // named). Empty when all are held; otherwise why the first one refused
    // ("... занята другой запущенной копией программы").
    QString hold(const QStringList& folders);

private:
    std::map<QString, std::unique_ptr<platform::SingleInstance>> m_held;
};

} // namespace vorlink
