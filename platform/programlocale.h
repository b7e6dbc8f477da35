#pragma once

#include <QLocale>

namespace platform {

// The locale the programs run in whatever the system's: Russian dates, month and day
// names, paper sizes and units. Numbers are another matter: everything the programs
// write or read as a number uses '.', so they go through QString::number and friends
// (always the C form), never through this locale.
QLocale programLocale();

// Makes programLocale() Qt's default (every widget's locale, date pickers included)
// and keeps the C library's number format at the C form. Called once at program
// start, after the application object exists (it sets the C library's locale from
// the environment).
void useProgramLocale();

} // namespace platform
