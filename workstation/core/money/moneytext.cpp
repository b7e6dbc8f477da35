#include "workstation/core/money/moneytext.h"

#include "platform/decimalinput.h"

#include <QRegularExpression>

#include <climits>
#include <cstdlib>

namespace workstation {

namespace {

constexpr std::int64_t kKopecksPerRouble = 100;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

int kopeckDigit(QChar c)
{
    // Anything but 1-9 counts as 0, as the cost edits have always read it.
    return (c >= u'1' && c <= u'9') ? c.unicode() - u'0' : 0;
}

} // namespace

int ParseMoney(const QString& input)
{
    QString text = input;
    text.replace(u',', u'.');
    int pos = 0;
    while (pos < text.size() && text[pos].isSpace())
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    std::int64_t roubles = 0;
    int digits = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        roubles = roubles * 10 + (text[pos].unicode() - u'0');
        if (roubles > INT_MAX)
            return 0;
        ++digits;
    }
    if (digits == 0)
        return 0;
    int kopecks = 0;
    if (pos < text.size() && text[pos] == u'.') {
        ++pos;
        const QChar first = pos < text.size() ? text[pos] : QChar(u'0');
        const QChar second = pos + 1 < text.size() ? text[pos + 1] : QChar(u'0');
        kopecks = kopeckDigit(first) * 10 + kopeckDigit(second);
    }
    std::int64_t amount = roubles * kKopecksPerRouble + kopecks;
    if (negative)
        amount = -amount;
    if (amount > INT_MAX || amount < INT_MIN)
        return 0;
    return static_cast<int>(amount);
}

std::optional<std::int64_t> ParseAmount(const QString& typed)
{
    static const QRegularExpression shape(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch m = shape.match(platform::decimalInputText(typed));
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    QString fraction = m.captured(3);
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    // Ten digits of roubles already pass the limit; more would overflow the sum.
    constexpr int kMaxWholeDigits = 10;
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 2 || whole.size() > kMaxWholeDigits)
        return std::nullopt;
    const std::int64_t amount
        = (whole.isEmpty() ? 0 : whole.toLongLong()) * kKopecksPerRouble + fraction.leftJustified(2, u'0').toLongLong();
    if (amount > kMaxAmountKopecks)
        return std::nullopt;
    return m.captured(1) == QLatin1String("-") ? -amount : amount;
}

bool ParseHms(const QString& text, Quantity& hours)
{
    const int first = text.indexOf(u':');
    if (first < 0)
        return false;
    const int second = text.indexOf(u':', first + 1);
    if (second < 0)
        return false;
    bool okH = false;
    bool okM = false;
    bool okS = false;
    const qint64 h = text.left(first).toInt(&okH);
    const qint64 m = text.mid(first + 1, second - first - 1).toInt(&okM);
    const qint64 s = text.mid(second + 1).toInt(&okS);
    if (!okH || !okM || !okS)
        return false;
    hours = Quantity{h * kSecondsPerHour + m * kSecondsPerMinute + s, kSecondsPerHour};
    return true;
}

QString formatRoubles(std::int64_t kopecks)
{
    const std::int64_t whole = std::llabs(kopecks) / kKopecksPerRouble;
    const std::int64_t part = std::llabs(kopecks) % kKopecksPerRouble;
    return QStringLiteral("%1%2.%3").arg(kopecks < 0 ? QStringLiteral("-") : QString()).arg(whole).arg(part, 2, 10, QChar(u'0'));
}

} // namespace workstation
