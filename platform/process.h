#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <vector>

namespace platform {

// Starts a program named bare (no path) from the executable's folder, with an
// argument vector and no shell; the caller's descriptors are closed on exec, only
// the standard streams are passed on, and signal handling starts at its defaults.
// A bare name is not empty and holds no '/', '\' or "..". No suffix is added.
// Returns the pid, or nothing when the name is not a bare name or start failed
// (a missing or non-executable file fails here, not later).
// A started program is collected by waitForExit or closeProcess.
std::optional<pid_t> startProgram(const QString& bareName, const QStringList& arguments = {});
// Starts a program by full path (an updater configured by folder, a test helper).
std::optional<pid_t> startProgramAt(const QString& path, const QStringList& arguments = {});

// Waits for a started program (a child of this process); nothing on time-out or
// for a process this one did not start. The system keeps only the low 8 bits of an
// exit code, so they are read as a signed value: a program that returns -1 reads
// as -1 (status 255), codes 128..255 as -128..-1, 0..127 as they are. A program
// ended by a signal reads as -1.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds timeout);

struct ProcessInfo {
    pid_t pid;
    QString executableName; // file name of the executable, without folder
};
// Processes owned by the current user only, this one included.
// The name comes from the executable's link, or from the kernel's short name when
// that cannot be read.
std::vector<ProcessInfo> listProcesses();

// Asks the process to close (SIGTERM), then ends it (SIGKILL) after the time-out.
// True when it is gone (a child of this process is collected as well); false when
// it may not be signalled or outlives SIGKILL.
bool closeProcess(pid_t pid, std::chrono::milliseconds timeout);

} // namespace platform
