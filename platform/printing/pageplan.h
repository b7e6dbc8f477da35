#pragma once

#include <QString>

namespace platform {

// How lines of fixed-width text fall on printed pages: a margin of a twentieth of
// the page width, a heading line and a blank line at the top of each page.
struct PagePlan {
    int margin = 0;
    int linesPerPage = 1;
    int pageCount = 0;

    // Page (from 1) and position of line `index` (from 0).
    int PageOf(int index) const { return index / linesPerPage + 1; }
    int LineY(int index, int lineHeight) const { return lineHeight * (index % linesPerPage + 2) + margin; }
};

// Six lines of each page's height are kept for the heading and the margins; a page
// too small for that still takes one line.
PagePlan PlanPages(int pageWidth, int pageHeight, int lineHeight, int lineCount);

// "    Страница N".
QString PageHeading(int page);

} // namespace platform
