#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vorlink {

struct PageSize {
    int width = 0;
    int height = 0;
    int lineHeight = 0;
};

struct PlacedLine {
    int x = 0;
    int y = 0;
    QString text;
    bool operator==(const PlacedLine&) const = default;
};

using PageLines = QList<PlacedLine>;
// The drawn width of a text in the page's units.
using TextWidth = std::function<int(const QString&)>;

// Places a printout on pages: a margin of a twentieth of the page width on the
// left, top and bottom; the header (when given) at the top margin followed by an
// empty line; then each line at the left margin, cut by width into the longest
// leading parts that fit (at least one character) when wrap is on. A line that
// would pass the bottom margin starts the next page; no empty page follows the
// last line.
QList<PageLines> layoutPages(const QStringList& lines, const std::optional<QString>& header, const PageSize& page,
                             const TextWidth& width, bool wrap);

} // namespace vorlink
