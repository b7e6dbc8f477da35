#pragma once

#include <QString>

namespace platform {

// What a user types as a number, in the one form the programs store and send: the
// decimal separator is '.', and a ',' typed on a Russian keyboard means the same.
// Spaces around the number and between digit groups ("1 000,50") are dropped.
// Only the separator changes: the digits stay as typed, so decimals of any length
// stay exact (nothing goes through a double). Text with more than one separator is
// returned with its separators unchanged, so the caller's parser refuses it.
QString decimalInputText(const QString& typed);

} // namespace platform
