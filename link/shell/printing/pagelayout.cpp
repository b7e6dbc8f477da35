/*
 * Lays text lines out on pages in the printer's units. The margin is a twentieth of the page width
 * and is used on the left, the right and at the top; the bottom limit is the page height less that
 * margin. A header, when given, takes two line heights. With wrapping on, a line wider than the
 * printable width is cut into the longest prefixes that fit, found by binary search with the given
 * width measure.
 */
#include "link/shell/printing/pagelayout.h"

#include <algorithm>

namespace vorlink {
namespace {

constexpr int kMarginDivisor = 20;

class PagePlacer {
public:
    // E.g. a page 2000 wide and 2800 high gives a margin of 100, a bottom of 2700 and a printable
    // width of 1800. The line height is at least 1, so y always advances.
    PagePlacer(const PageSize& page)
        : m_margin(page.width / kMarginDivisor)
        , m_bottom(page.height - page.width / kMarginDivisor)
        , m_lineHeight(std::max(1, page.lineHeight))
        , m_y(m_margin)
    {
        m_pages.append(PageLines());
    }

    int margin() const { return m_margin; }

    void place(const QString& text, int advance = 1)
    {
        // The page break waits until a line actually needs placing, so no empty page is left at
        // the end.
        if (m_newPageDue) {
            m_pages.append(PageLines());
            m_y = m_margin;
            m_newPageDue = false;
        }
        m_pages.last().append({m_margin, m_y, text});
        m_y += advance * m_lineHeight;
        // A line is placed while y is at most the bottom; only the next line goes to a new page.
        if (m_y > m_bottom)
            m_newPageDue = true;
    }

    QList<PageLines> pages() const { return m_pages; }

private:
    int m_margin;
    int m_bottom;
    int m_lineHeight;
    int m_y;
    bool m_newPageDue = false;
    QList<PageLines> m_pages;
};

// The longest leading part of line that fits, at least one character.
qsizetype fittingLength(const QString& line, int printable, const TextWidth& width)
{
    // low starts at 1, so even a single character wider than the page is taken and the caller
    // always makes progress.
    qsizetype low = 1;
    qsizetype high = line.size();
    while (low < high) {
        // Rounding the middle up keeps the loop from sticking when high is low + 1.
        const qsizetype middle = (low + high + 1) / 2;
        if (width(line.left(middle)) <= printable)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

} // namespace

QList<PageLines> layoutPages(const QStringList& lines, const std::optional<QString>& header, const PageSize& page,
                             const TextWidth& width, bool wrap)
{
    PagePlacer placer(page);
    const int printable = page.width - 2 * placer.margin();
    if (header)
        placer.place(*header, 2);
    for (QString line : lines) {
        // A single character is never split further, even when it is too wide.
        while (wrap && line.size() > 1 && width(line) > printable) {
            const qsizetype length = fittingLength(line, printable, width);
            placer.place(line.left(length));
            line.remove(0, length);
        }
        placer.place(line);
    }
    return placer.pages();
}

} // namespace vorlink
