/*
 * Converts between typed amounts, doubles and kopeck counts, and renders kopecks as rouble text.
 * ReadAmount normalises the input with platform::decimalInputText, then checks shape, decimals,
 * sign and size in that order, and reports the first problem it finds. AmountProblemText turns
 * that problem into the message a window shows. formatRoubles and formatRoublesGrouped both rely
 * on split for the sign, roubles and kopecks. ParseHms reads "h:m:s" into an exact Quantity of
 * hours.
 */
#include "workstation/core/money/moneytext.h"

#include "platform/decimalinput.h"

#include <QRegularExpression>

namespace workstation {

namespace {

constexpr std::int64_t kKopecksPerRouble = 100;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

} // namespace

AmountReading ReadAmount(const QString& typed)
{
    // The pattern accepts only '.' as separator, so a comma amount such as "3,75" must already
    // have been converted by decimalInputText.
    static const QRegularExpression shape(QStringLiteral("^([-+]?)(\\d*)(?:\\.(\\d*))?$"));
    const QString text = platform::decimalInputText(typed);
    if (text.isEmpty())
        return {0, AmountProblem::Empty};
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return {0, AmountProblem::NotAnAmount};
    const QString whole = m.captured(2);
    QString fraction = m.captured(3);
    // A lone "." or a bare sign matches the pattern but has no digits at all.
    if (whole.isEmpty() && fraction.isEmpty())
        return {0, AmountProblem::NotAnAmount};
    // Zeros beyond the second decimal are dropped: "100.500" becomes fraction "50" and gives
    // 10050, while "100.005" keeps three digits and is refused.
    while (fraction.size() > 2 && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > 2)
        return {0, AmountProblem::TooManyDecimals};
    // Checked after the shape, so "-0" and "-0.50" are refused as negative rather than read as
    // zero.
    if (m.captured(1) == QLatin1String("-"))
        return {0, AmountProblem::Negative};
    // Ten digits of roubles already pass the limit; more would overflow the sum.
    constexpr int kMaxWholeDigits = 10;
    QString digits = whole;
    // Leading zeros are stripped so they do not count toward the cap: "000000000000012" has two
    // digits, and "0" keeps its single zero.
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    if (digits.size() > kMaxWholeDigits)
        return {0, AmountProblem::PastLimit};
    // The fraction is padded on the right: ".5" gives 0*100 + 50, and "7." has an empty fraction
    // that becomes "00". At most ten digits times 100 plus 99 still fits in int64.
    const std::int64_t amount
        = (digits.isEmpty() ? 0 : digits.toLongLong()) * kKopecksPerRouble + fraction.leftJustified(2, u'0').toLongLong();
    // This is the actual cash limit: "21474836.48" gives 2147483648, one over kMaxAmountKopecks.
    if (amount > kMaxAmountKopecks)
        return {0, AmountProblem::PastLimit};
    return {amount, AmountProblem::None};
}

QString AmountProblemText(const QString& field, AmountProblem problem)
{
    QString why;
    switch (problem) {
    case AmountProblem::None:
        // No problem yields an empty text, without the "<field>: " prefix.
        return {};
    case AmountProblem::Empty:
        why = QStringLiteral("сумма не указана");
        break;
    case AmountProblem::NotAnAmount:
        why = QStringLiteral("не сумма (рубли, ',' или '.' и не более двух знаков)");
        break;
    case AmountProblem::TooManyDecimals:
        why = QStringLiteral("не более двух знаков после ',' или '.'");
        break;
    case AmountProblem::Negative:
        why = QStringLiteral("сумма не может быть меньше нуля");
        break;
    case AmountProblem::PastLimit:
        why = QStringLiteral("больше предела кассы ") + formatRoubles(kMaxAmountKopecks);
        break;
    }
    return field + QStringLiteral(": ") + why;
}

bool ParseHms(const QString& text, Quantity& hours)
{
    const int first = text.indexOf(u':');
    if (first < 0)
        return false;
    // Both colons are required. Everything after the second colon is the seconds text, so
    // "1:0:0:0" fails because "0:0" is not a number.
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
    // Seconds over 3600 with no reduction: "0:06:00" gives 360/3600, which is exactly 0.1 h.
    hours = Quantity{h * kSecondsPerHour + m * kSecondsPerMinute + s, kSecondsPerHour};
    return true;
}

namespace {

struct RoublesAndKopecks {
    bool negative = false;
    std::uint64_t roubles = 0;
    int kopecks = 0;
};

RoublesAndKopecks split(std::int64_t kopecks)
{
    // Through the unsigned magnitude, so that even the most negative count has one.
    const std::uint64_t magnitude = kopecks < 0 ? 0 - static_cast<std::uint64_t>(kopecks) : static_cast<std::uint64_t>(kopecks);
    const auto perRouble = static_cast<std::uint64_t>(kKopecksPerRouble);
    return {kopecks < 0, magnitude / perRouble, static_cast<int>(magnitude % perRouble)};
}

QString kopecksPart(int kopecks)
{
    // Always two digits, so 5 kopecks reads "05".
    return QStringLiteral("%1").arg(kopecks, 2, 10, QChar(u'0'));
}

} // namespace

QString formatRoubles(std::int64_t kopecks, int roubleWidth)
{
    const RoublesAndKopecks parts = split(kopecks);
    const QString roubles = (parts.negative ? QStringLiteral("-") : QString()) + QString::number(parts.roubles);
    // The width pads the sign and roubles together: -50 at width 6 gives "    -0.50". A text
    // longer than the width is not cut, so 1234567 at width 3 stays whole.
    return roubles.rightJustified(roubleWidth, u' ') + u'.' + kopecksPart(parts.kopecks);
}

std::int64_t KopecksOfRoubles(double roubles)
{
    // Through the decimal text printf rounds to, so that 0.29 stays 29 kopecks
    // where 0.29 * 100 is 28.999...
    return QString::asprintf("%.2f", roubles).remove(u'.').toLongLong();
}

QString formatRoublesGrouped(std::int64_t kopecks)
{
    const RoublesAndKopecks parts = split(kopecks);
    QString roubles = QString::number(parts.roubles);
    // Blanks are inserted from the right in steps of three: "1234567" gets one at 4 and one at 1,
    // giving "1 234 567". The at > 0 test keeps "123" free of a leading blank.
    for (qsizetype at = roubles.size() - 3; at > 0; at -= 3)
        roubles.insert(at, u' ');
    // The sign goes before the grouped digits, and there is never any padding.
    return (parts.negative ? QStringLiteral("-") : QString()) + roubles + u'.' + kopecksPart(parts.kopecks);
}

} // namespace workstation
