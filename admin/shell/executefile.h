#pragma once

#include <QString>

// ExecuteFile's answer for a started handler; anything of 32 or less is an error.
constexpr int kExecuteStarted = 42;
constexpr int kExecuteFileNotFound = 2;
constexpr int kExecuteNoAssociation = 31;

// Hands a file, document or address to the desktop without waiting: an executable
// file is started with the parameters (split like a command line, never through a
// shell), anything else is opened by the desktop's handler for its type. The
// default folder, when it exists, is the working folder. Returns kExecuteStarted,
// or an error code of 32 or less; shows nothing.
int ExecuteFile(const QString& fileName, const QString& parameters, const QString& defaultFolder);
