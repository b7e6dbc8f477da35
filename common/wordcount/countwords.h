#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace common {

// The chargeable-text counts of a telegram. The text is code page 1251 (the
// link program passes code page 866; both share the ASCII classes counted
// here) and ends at its first zero byte.
enum CountMode : int {
    kCountWords = 1,  // words, '-' separates
    kCountGroups = 2, // international groups, '-' belongs to the group
    kCountTens = 3,   // one unit per started ten characters of each group
};

// Any other mode gives 0.
int CountWords(QByteArrayView text, int mode);

} // namespace common
