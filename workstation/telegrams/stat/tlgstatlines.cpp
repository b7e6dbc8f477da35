#include "workstation/telegrams/stat/tlgstatlines.h"

#include "workstation/core/money/moneytext.h"

namespace workstation {

namespace {

constexpr int kIndentWidth = 4;
constexpr int kNameWidth = 29;
constexpr int kCountWidth = 5;
constexpr int kLabelWidth = 10;
constexpr int kVatLabelWidth = 15;
constexpr int kTextLabelWidth = 16;
// Characters 10 to 39 of a line, counting its CR LF as the first two.
constexpr int kDotsFirst = 9;
constexpr int kDotsLast = 38;

QString lineStart(const QString& name)
{
    return QStringLiteral("\r\n") + QString(kIndentWidth, QLatin1Char(' ')) + name.leftJustified(kNameWidth, QLatin1Char(' '));
}

// Within the stretch every run of blanks keeps its first blank and the rest of it
// becomes dots, so the gap after a name leads the eye to its count.
QString withDotLeaders(QString line)
{
    bool previousBlank = false;
    for (int i = kDotsFirst; i <= kDotsLast && i < line.size(); ++i) {
        if (line[i] != QLatin1Char(' ')) {
            previousBlank = false;
            continue;
        }
        if (previousBlank)
            line[i] = QLatin1Char('.');
        previousBlank = true;
    }
    return line;
}

} // namespace

void FormatStatCountLine(QString& text, const QString& name, qint64 count, const QString& label, qint64 sum)
{
    text += withDotLeaders(lineStart(name) + QStringLiteral("%1").arg(count, kCountWidth)
                           + label.rightJustified(kLabelWidth, QLatin1Char(' ')) + formatRoubles(sum, kStatRoubleWidth));
}

void FormatStatVatLine(QString& text, const QString& name, const QString& label, qint64 sum)
{
    text += lineStart(name) + label.rightJustified(kVatLabelWidth, QLatin1Char(' ')) + formatRoubles(sum, kStatRoubleWidth);
}

void FormatStatTextLine(QString& text, const QString& name, const QString& count, const QString& label)
{
    text += withDotLeaders(lineStart(name) + count.rightJustified(kCountWidth, QLatin1Char(' '))
                           + label.rightJustified(kTextLabelWidth, QLatin1Char(' ')));
}

} // namespace workstation
