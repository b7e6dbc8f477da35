/*
 * Derives the margin, lines per page and page count for fixed-width text from the page and line
 * sizes.
 */
#include "platform/printing/pageplan.h"

#include <cstdlib>

namespace platform {

namespace {
constexpr int kMarginDivisor = 20;
constexpr int kReservedLines = 6;
} // namespace

PagePlan PlanPages(int pageWidth, int pageHeight, int lineHeight, int lineCount)
{
    PagePlan plan;
    plan.margin = pageWidth / kMarginDivisor;
    const int lines = lineHeight > 0 ? std::abs(pageHeight / lineHeight - kReservedLines) : 0;
    plan.linesPerPage = lines > 0 ? lines : 1;
    // Rounds up: 130 lines at 60 a page give (130 + 59) / 60 = 3 pages, and no lines give no
    // pages.
    plan.pageCount = lineCount > 0 ? (lineCount + plan.linesPerPage - 1) / plan.linesPerPage : 0;
    return plan;
}

QString PageHeading(int page)
{
    return QStringLiteral("    Страница ") + QString::number(page);
}

} // namespace platform
