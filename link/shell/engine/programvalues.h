#pragma once

#include "platform/singleinstance.h"

#include <QString>
#include <QStringList>

#include <chrono>

namespace vorlink {

inline constexpr char kVersionText[] = "1.15.1";
inline constexpr char kDefaultTitle[] = "Vumo/COM";
inline constexpr char kSingleInstanceBase[] = "VORLINK_COM";

// Values the entry fixes for the whole run.
struct ProgramValues {
    QString title = QString::fromLatin1(kDefaultTitle);
    QString settingsPath;
    QString singleInstanceName = QString::fromLatin1(kSingleInstanceBase);
    QString autorunSuffix;
    QString osVersion; // for the dial-up control
    // The period of the window's one-second clock and of its pop-ups' countdowns.
    std::chrono::milliseconds second{1000};

    // The title with the instance suffix ("Vumo/COM [demo]"): what the main window
    // and every box of this copy are named by, so that an operator running two
    // copies (Dovrant's module and another) can tell which one asks.
    QString instanceTitle() const;
};

// The arguments after the program name: -i or -c the settings file, -t the
// title, -n an instance suffix (each -n appends to the single-instance name).
// An option's value follows its two letters directly or comes as the next
// argument; unknown arguments are ignored.
ProgramValues ParseCommandLine(const QStringList& arguments, const QString& programFolder);

// Where the lock a running copy holds on its settings file lies, beside the one on
// its single-instance name: the file holds the channel counters, so two copies on
// one file (under different -n, from different sessions) would each write theirs
// over the other's. The lock file ".<name>.lock" lies beside the settings file, in
// its folder however named (relative, through a link to the folder); a relative
// path is taken from the current folder.
struct LockPlace {
    QString folder;
    QString fileName;
    bool operator==(const LockPlace&) const = default;
};
LockPlace settingsLockPlace(const QString& settingsPath);

// What the start box says when another running copy holds the settings file.
QString settingsInUseText(const ProgramValues& values, const platform::SingleInstance& lock);
// What it says when a lock could not be taken at all (a link or a FIFO in its place).
QString lockRefusedText(const ProgramValues& values, const platform::SingleInstance& lock);

// What follows the title in the main window's caption: version and build date.
QString captionSuffix();
// The compile date as "Apr  8 2025".
QString buildDate();

} // namespace vorlink
