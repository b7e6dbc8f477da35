/*
 * Prints the given lines on pages of the target's printer in a fixed-width report font.
 * TargetPrinter supplies the QPrinter, which is a PDF work file or an installed printer. PlanPages
 * turns the printable rectangle and the line height into lines per page and a margin. Each page
 * opens with its PageHeading, and then its lines are drawn at LineY. Once the painter ends, finish
 * puts a PDF in place, and a failure at any step aborts the print run.
 */
#include "platform/printing/widgets/textpageprinter.h"

#include "platform/printing/pageplan.h"
#include "platform/printing/widgets/targetprinter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>
#include <optional>

namespace platform {

namespace {

const QString kReportFontFamily = QStringLiteral("Lucida Console");
constexpr double kReportFontPoints = 9.75; // 13 pixels at 96 dots per inch

QFont reportFont()
{
    // When the family is missing, the system's fixed-width font is used instead; the point size is
    // set in both cases, so either font prints at the same size.
    QFont font = QFontDatabase::hasFamily(kReportFontFamily) ? QFont(kReportFontFamily)
                                                             : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kReportFontPoints);
    return font;
}

} // namespace

// printerName gets the installed printer's name only when no PDF file is asked for; otherwise it
// gets the PDF path, even when the printer could not be made. No PDF and no printer yields an
// empty name.
TextPrintResult PrintTextPages(const QStringList& lines, const TextPrintTarget& target, QString* printerName, QString* error)
{
    TargetPrinter chosen(target);
    QPrinter* printer = chosen.get();
    if (printerName)
        *printerName = target.pdfFile.isEmpty() && printer ? printer->printerName() : target.pdfFile;
    if (!printer) {
        if (error)
            *error = chosen.error();
        // An empty error means there was no such printer; a set error means the PDF work file
        // could not be made.
        return chosen.error().isEmpty() ? TextPrintResult::NoPrinter : TextPrintResult::Failed;
    }
    // The print run is cancelled before the reason is reported, for every failure after the
    // printer exists.
    const auto failed = [&](const QString& reason) {
        printer->abort();
        if (error)
            *error = reason;
        return TextPrintResult::Failed;
    };

    QPainter painter;
    if (!painter.begin(printer))
        return failed(QStringLiteral("the printer cannot start a document"));
    painter.setFont(reportFont());
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    // Measured against the printer device, so heights are in the same printer pixels as the page
    // rectangle.
    const int lineHeight = QFontMetrics(painter.font(), printer).height();
    const PagePlan plan = PlanPages(page.width(), page.height(), lineHeight, int(lines.size()));
    const int ascent = QFontMetrics(painter.font(), printer).ascent();
    for (int i = 0; i < lines.size(); ++i) {
        if (i % plan.linesPerPage == 0) {
            if (i != 0 && !printer->newPage())
                return failed(QStringLiteral("the printer cannot start page ") + QString::number(plan.PageOf(i)));
            // drawText takes the baseline as y, so the ascent is added to put the top of the text
            // at the margin; the lines below do the same.
            painter.drawText(plan.margin, plan.margin + ascent, PageHeading(plan.PageOf(i)));
        }
        painter.drawText(plan.margin, plan.LineY(i, lineHeight) + ascent, lines.at(i));
    }
    if (!painter.end())
        return failed(QStringLiteral("the printer did not finish the document"));
    // A PDF that cannot be put in place also reports Failed, with finish filling error.
    return chosen.finish(error) ? TextPrintResult::Printed : TextPrintResult::Failed;
}

} // namespace platform
