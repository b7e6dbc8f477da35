#pragma once

#include <QString>

namespace platform {

// One running copy per name and user: an flock-held file "<name>.lock" under
// $XDG_RUNTIME_DIR, or "/tmp/<name>.<uid>.lock" without it ('/' and '\' in the
// name become '_'). The lock lives as long as this object.
class SingleInstance {
public:
    explicit SingleInstance(const QString& name);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    bool isFirst() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace platform
