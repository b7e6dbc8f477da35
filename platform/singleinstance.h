#pragma once

#include <QString>

namespace platform {

// One running copy per name: an flock-held file under $XDG_RUNTIME_DIR (or /tmp).
// The lock lives as long as this object.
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
