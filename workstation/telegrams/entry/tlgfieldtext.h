#pragma once

#include <QString>

namespace workstation {

// What a telegram field keeps of a text typed or pasted into it: only what the
// telegram's code page (1251) carries, and in a one-line field one line. What it
// leaves out is told, never turned into '?' on the way to the file.
struct TlgFieldText {
    QString text;
    int cursor = 0;  // the cursor moved back over what was left out before it
    QString refusal; // why something was left out or changed; empty when all was taken
};

// `oneLine`: line breaks and tabs become one space each, as the field shows them.
TlgFieldText TakeTlgFieldText(const QString& text, int cursor, bool oneLine);

} // namespace workstation
