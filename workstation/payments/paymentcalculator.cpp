/*
 * Provides helpers for the payment calculator: summing the costs of selected payments from the
 * query, reading the cash typed, and scaling controls to the window's size. Each works on its
 * arguments alone.
 */
#include "workstation/payments/paymentcalculator.h"

#include "workstation/core/db/dbquery.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace workstation {

namespace {

std::optional<std::int64_t> integerAt(const DbQuery& query, int row, const QString& field)
{
    const int index = query.fieldIndex(field);
    // A missing column, a NULL, or text that is no integer all give nothing, so the caller skips
    // the row.
    if (index < 0 || query.isNullAt(row, index))
        return std::nullopt;
    bool ok = false;
    const qint64 value = query.valueAt(row, index).trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

} // namespace

CalculatorFigures CalculatorFiguresOf(const DbQuery& payments, const std::vector<int>& rows)
{
    std::vector<int> visited = rows;
    // recNo is taken as one-based. With no current record (0) and no rows given, nothing is
    // summed.
    if (visited.empty() && payments.recNo() > 0)
        visited.push_back(payments.recNo() - 1);
    CalculatorFigures figures;
    for (int row : visited) {
        // Out-of-range rows are skipped, and a row listed twice is added twice.
        if (row < 0 || row >= payments.recordCount())
            continue;
        const auto refund = integerAt(payments, row, QStringLiteral("pay_refund"));
        const auto cost = integerAt(payments, row, QStringLiteral("cost"));
        const auto nds = integerAt(payments, row, QStringLiteral("pay_nnds"));
        if (!refund || !cost || !nds || *refund != 0)
            continue;
        figures.sum += *cost + *nds;
        ++figures.count;
    }
    return figures;
}

std::optional<std::int64_t> CalculatorCash(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char(' ')).remove(QChar(0x00A0));
    if (plain.isEmpty())
        return 0;
    static const QRegularExpression amount(QStringLiteral("^(-?)(\\d{1,15})(?:[.,](\\d*))?$"));
    const QRegularExpressionMatch match = amount.match(plain);
    if (!match.hasMatch())
        return std::nullopt;
    const QString decimals = match.captured(3);
    std::int64_t kopecks = match.captured(2).toLongLong() * 100;
    // "1 234,567" gives 123400 + 56, and the third decimal 7 rounds that up to 123457. Only the
    // third digit is looked at, so "0,0049" gives 0.
    kopecks += decimals.left(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    if (decimals.size() > 2 && decimals.at(2) >= QLatin1Char('5'))
        ++kopecks;
    return match.captured(1).isEmpty() ? kopecks : -kopecks;
}

QRect ScaledGeometry(const ScaledControl& control, float widthRatio, float heightRatio)
{
    const QRect& d = control.design;
    // Truncation, not rounding: width 99 at ratio 1.25 gives 123.
    const auto scale = [](int value, float ratio) { return int(std::trunc(float(value) * ratio)); };
    return QRect(control.scaleLeft ? scale(d.left(), widthRatio) : d.left(),
                 control.scaleTop ? scale(d.top(), heightRatio) : d.top(), scale(d.width(), widthRatio),
                 scale(d.height(), heightRatio));
}

double ScaledFontSize(const ScaledControl& control, float widthRatio, float heightRatio)
{
    if (!control.scaleFont)
        return control.fontSize;
    // Font 10 at ratios 1.5 and 1.2 gives 12.
    return std::trunc(control.fontSize * double(std::min(widthRatio, heightRatio)));
}

} // namespace workstation
