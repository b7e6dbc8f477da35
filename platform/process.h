#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace platform {

// Starts a program named bare (no path) from the executable's folder, with an
// argument vector and no shell; the caller's descriptors are closed on exec.
// Returns the pid, or nothing when the name is not a bare name or start failed.
std::optional<pid_t> startProgram(const QString& bareName, const QStringList& arguments = {});
// Starts a program by full path (an updater configured by folder, a test helper).
std::optional<pid_t> startProgramAt(const QString& path, const QStringList& arguments = {});

// Waits for a started program; its exit code read as a signed 32-bit value, or
// -1 when it ended by a signal. Nothing on time-out.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

struct ProcessInfo {
    pid_t pid;
    QString executableName; // file name of the executable, without folder
};
// Processes of the current user only.
std::vector<ProcessInfo> listProcesses();

// Asks the process to close (SIGTERM), then ends it (SIGKILL) after the time-out.
// True when it is gone.
bool closeProcess(pid_t pid, std::chrono::milliseconds timeout);

} // namespace platform
