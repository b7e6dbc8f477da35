/*
 * Reorders the day, month and year of an ISO date matched by one shared regular expression,
 * keeping any time part exactly as it came.
 */
#include "platform/datetext.h"

#include <QRegularExpression>

namespace platform {

QString displayDateText(const QString& text)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})( \\d{2}:\\d{2}(:\\d{2})?)?$"));
    const QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        return text;
    return m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1) + m.captured(4);
}

} // namespace platform
