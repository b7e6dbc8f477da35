/*
 * Reads at most kMaxTextFile bytes of a file, keeping only the head when it is larger, and cuts
 * the result at the first zero byte.
 */
#include "link/channel/telegramfile.h"

#include "platform/files.h"

namespace vorlink {

QByteArray ReadTextFile(const QString& name)
{
    QByteArray content = platform::readSmallFile(name, kMaxTextFile, platform::Oversize::ReadHead).content.bytes();
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    return content;
}

} // namespace vorlink
