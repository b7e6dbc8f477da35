#include "platform/decimalinput.h"

namespace platform {

QString decimalInputText(const QString& typed)
{
    QString text = typed.trimmed();
    text.remove(QLatin1Char(' '));
    text.remove(QChar(0x00A0)); // the group separator some keyboards and locales give
    const qsizetype separators = text.count(QLatin1Char(',')) + text.count(QLatin1Char('.'));
    if (separators == 1)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    return text;
}

} // namespace platform
