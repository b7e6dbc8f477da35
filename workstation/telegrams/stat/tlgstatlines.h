#pragma once

#include <QString>

namespace workstation {

// The line formatters of the telegraph statistics sheet. Each appends one line that
// starts with CR LF and four blanks; the amounts of all three start in one column.
// Money is kopecks, printed as roubles with two decimals.

// Name, count, label and sum, with dot leaders from the name to the count.
void FormatStatCountLine(QString& text, const QString& name, qint64 count, const QString& label, qint64 sum);
// Name, label and sum; no dots.
void FormatStatVatLine(QString& text, const QString& name, const QString& label, qint64 sum);
// Name, count text and label text, with dot leaders.
void FormatStatTextLine(QString& text, const QString& name, const QString& count, const QString& label);

// The sheet's amounts start in one column: their roubles are this wide.
inline constexpr int kStatRoubleWidth = 6;

} // namespace workstation
