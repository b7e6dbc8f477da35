#pragma once

#include "workstation/core/ports/modulelauncher.h"

#include "platform/process.h"

#include <QString>

#include <chrono>
#include <vector>

#include <sys/types.h>

#ifndef OMBRIN_PATH
#error "a test that starts ombrin defines OMBRIN_PATH as the path of the built fake module"
#endif

namespace workstation::tests {

// Starts ombrin by its full path; the test's environment tells it the hub and script.
class OmbrinLauncher : public ModuleLauncher {
public:
    ~OmbrinLauncher() override
    {
        for (pid_t pid : m_started)
            platform::closeProcess(pid, std::chrono::milliseconds(2000));
    }
    bool Start(const QString& program) override
    {
        if (program != QLatin1String("ombrin"))
            return false;
        const auto pid = platform::startProgramAt(QStringLiteral(OMBRIN_PATH));
        if (pid)
            m_started.push_back(*pid);
        return pid.has_value();
    }

    int startedCount() const { return int(m_started.size()); }
    // The last one started (0: none), for a test that stops or kills it.
    pid_t lastPid() const { return m_started.empty() ? 0 : m_started.back(); }

private:
    std::vector<pid_t> m_started;
};

} // namespace workstation::tests
