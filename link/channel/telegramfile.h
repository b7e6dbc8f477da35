#pragma once

#include <QByteArray>
#include <QString>

namespace vorlink {

// Telegram files are small: the first kMaxTextFile bytes up to the first zero
// byte; empty when the file cannot be read or is no regular file (a link, a FIFO).
inline constexpr qsizetype kMaxTextFile = 10239;
QByteArray ReadTextFile(const QString& name);

} // namespace vorlink
