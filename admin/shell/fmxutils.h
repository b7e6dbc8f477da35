#pragma once

#include <QDateTime>
#include <QString>

// The last-write time of a file in local time, at the two-second resolution of a
// file date. Invalid when the file does not exist.
QDateTime FileDateTime(const QString& fileName);

// Window show codes the callers pass; a desktop handler chooses its own window.
constexpr int SW_SHOWNORMAL = 1;

// ExecuteFile's answer for a started handler; anything of 32 or less is an error.
constexpr int kExecuteStarted = 42;
constexpr int kExecuteFileNotFound = 2;
constexpr int kExecuteNoAssociation = 31;

// Hands a file, document or address to the desktop without waiting: an executable
// file is started with the parameters (split like a command line, never through a
// shell), anything else is opened by the desktop's handler for its type. The
// default folder, when it exists, is the working folder. Returns kExecuteStarted,
// or an error code of 32 or less; shows nothing.
int ExecuteFile(const QString& fileName, const QString& parameters, const QString& defaultFolder, int showCommand);
