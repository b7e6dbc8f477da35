#include "link/channel/telegramfile.h"

#include <QFile>

namespace vorlink {

QByteArray ReadTextFile(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray content = file.read(kMaxTextFile);
    const qsizetype zero = content.indexOf('\0');
    if (zero >= 0)
        content.truncate(zero);
    return content;
}

} // namespace vorlink
