#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vorlink {

// 1-based position of the first occurrence of part at or after the 1-based
// position start; 0 when there is none.
qsizetype PosFrom(QByteArrayView text, QByteArrayView part, qsizetype start);
int CountLeadingDigits(QByteArrayView text);
// "%03d": 7 gives "007".
QByteArray FormatNumber3(int n);
// The word count of the link program: words of the text as the line carries it.
int CountWordsWide(QStringView text);

// Telegram files are small: the first kMaxTextFile bytes up to the first zero
// byte; empty when the file cannot be read.
inline constexpr qsizetype kMaxTextFile = 10239;
QByteArray ReadTextFile(const QString& name);

} // namespace vorlink
