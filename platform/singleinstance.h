#pragma once

#include <QString>

namespace platform {

// One running copy per name and user: an flock-held file "<name>.lock" under
// $XDG_RUNTIME_DIR, or "/tmp/<name>.<uid>.lock" without it ('/' and '\' in the
// name become '_'). The lock lives as long as this object.
class SingleInstance {
public:
    // Session: the user's runtime folder, as above. AnySession: always the /tmp
    // form, so that copies started with different runtime folders (a service, a
    // demo) still meet: for a lock on something all of them share, a file.
    enum class Scope { Session, AnySession };
    explicit SingleInstance(const QString& name, Scope scope = Scope::Session);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False only when another copy holds the lock. A lock file that cannot be
    // made at all does not keep the program from starting.
    bool isFirst() const { return m_first; }

private:
    int m_fd = -1;
    bool m_first = true;
};

} // namespace platform
