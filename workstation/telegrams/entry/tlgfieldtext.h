#pragma once

#include "workstation/telegrams/entry/tlgentryfields.h"

#include <QString>

namespace workstation {

// Whether the line to the centre carries the character as the window shows it: in
// code page 1251 of the stored text and 866 of the line, and none of the link
// program's own marks.
bool LineCarries(char32_t ch);

// What a telegram field keeps of a text typed or pasted into it: only what the
// line carries as shown, in capitals as it is sent, and in a one-line field one
// line. What it leaves out is told, never turned into '?' or anything else on the
// way to the centre.
struct TlgFieldText {
    QString text;
    int cursor = 0;  // the cursor moved back over what was left out before it
    QString refusal; // why something was left out or changed; empty when all was taken
};

// `oneLine`: line breaks and tabs become one space each, as the field shows them.
TlgFieldText TakeTlgFieldText(const QString& text, int cursor, bool oneLine);

// The same for what the form itself puts into its fields (a stencil, a stored
// telegram, a look-up): every field keeps what the line carries. The reasons, empty
// when all was kept.
QString KeepLineCarried(TlgEntryFields& fields);

} // namespace workstation
