#pragma once

// What Quarim's program file calls in the two libraries beside it, loaded by name:
// quarim_commandline.so runs a command line without a window (commandline.cpp),
// quarim_windows.so everything with one (main.cpp).

// Runs the command line; printProgress runs even one that asks for a progress
// window (no window program to show it), its progress printed instead. Otherwise
// such a command returns kQuarimShowWindows and nothing has run.
extern "C" int quarimCommandLineMain(int argc, char** argv, int printProgress);
extern "C" int quarimWindowsMain(int argc, char** argv);

inline constexpr int kQuarimShowWindows = -1;
// A library of the installation missing or unloadable: never 1, which schedulers
// take for success.
inline constexpr int kQuarimCannotLoad = 4;
