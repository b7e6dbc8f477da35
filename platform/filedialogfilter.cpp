/*
 * Turns "Description|patterns|…" filter strings into Qt name filters and maps between them and
 * 1-based pair numbers. qtNameFilters walks the parts two at a time and builds "Description
 * (patterns)" with qtPatterns, which lists every pattern in lower and upper case without repeats.
 * filterIndexOf and nameFilterAt translate a chosen filter into a pair number and back.
 */
#include "platform/filedialogfilter.h"

namespace platform {
namespace {

const QString kEveryFile = QStringLiteral("*");

QStringList qtPatterns(const QString& patterns)
{
    QStringList out;
    const auto add = [&out](const QString& pattern) {
        if (!out.contains(pattern))
            out << pattern;
    };
    for (const QString& piece : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString pattern = piece.trimmed();
        if (pattern.isEmpty())
            continue;
        // "*.*" becomes "*", so names without a dot are found too.
        if (pattern == QLatin1String("*.*") || pattern == kEveryFile) {
            add(kEveryFile);
            continue;
        }
        // Both cases, so "*.Csv" yields "*.csv" and "*.CSV".
        add(pattern.toLower());
        add(pattern.toUpper());
    }
    if (out.isEmpty())
        out << kEveryFile;
    return out;
}

} // namespace

QStringList qtNameFilters(const QString& filter)
{
    QStringList out;
    if (filter.isEmpty())
        return out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        // A last description without patterns gets empty ones, which qtPatterns turns into "*".
        const QString patterns = i + 1 < parts.size() ? parts[i + 1] : QString();
        const QString description = parts[i].trimmed();
        out << description + QStringLiteral(" (") + qtPatterns(patterns).join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

int filterIndexOf(const QStringList& nameFilters, const QString& chosen)
{
    for (qsizetype i = 0; i < nameFilters.size(); ++i) {
        const QString& filter = nameFilters[i];
        // The full filter or the text before its last " (" counts as the same choice.
        if (filter == chosen || filter.left(filter.lastIndexOf(QStringLiteral(" ("))) == chosen)
            return int(i) + 1;
    }
    return 0;
}

QString nameFilterAt(const QStringList& nameFilters, int index)
{
    if (nameFilters.isEmpty())
        return {};
    return index >= 1 && index <= nameFilters.size() ? nameFilters[index - 1] : nameFilters.first();
}

} // namespace platform
