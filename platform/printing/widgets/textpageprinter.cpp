#include "platform/printing/widgets/textpageprinter.h"

#include "platform/printing/pageplan.h"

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
    QFont font = QFontDatabase::hasFamily(kReportFontFamily) ? QFont(kReportFontFamily)
                                                             : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(kReportFontPoints);
    return font;
}

std::optional<QPrinterInfo> chosenPrinter(int index)
{
    if (index == -1) {
        QPrinterInfo info = QPrinterInfo::defaultPrinter();
        return info.isNull() ? std::nullopt : std::optional(info);
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (index < 0 || index >= printers.size())
        return std::nullopt;
    return printers.at(index);
}

} // namespace

TextPrintResult PrintTextPages(const QStringList& lines, const TextPrintTarget& target, QString* printerName, QString* error)
{
    std::unique_ptr<QPrinter> printer;
    if (!target.pdfFile.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target.pdfFile);
    } else {
        const std::optional<QPrinterInfo> info = chosenPrinter(target.printerIndex);
        if (!info)
            return TextPrintResult::NoPrinter;
        printer = std::make_unique<QPrinter>(*info, QPrinter::HighResolution);
    }
    if (printerName)
        *printerName = target.pdfFile.isEmpty() ? printer->printerName() : target.pdfFile;
    const auto failed = [&](const QString& reason) {
        printer->abort();
        if (error)
            *error = reason;
        return TextPrintResult::Failed;
    };

    QPainter painter;
    if (!painter.begin(printer.get()))
        return failed(QStringLiteral("the printer cannot start a document"));
    painter.setFont(reportFont());
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int lineHeight = QFontMetrics(painter.font(), printer.get()).height();
    const PagePlan plan = PlanPages(page.width(), page.height(), lineHeight, int(lines.size()));
    const int ascent = QFontMetrics(painter.font(), printer.get()).ascent();
    for (int i = 0; i < lines.size(); ++i) {
        if (i % plan.linesPerPage == 0) {
            if (i != 0 && !printer->newPage())
                return failed(QStringLiteral("the printer cannot start page ") + QString::number(plan.PageOf(i)));
            painter.drawText(plan.margin, plan.margin + ascent, PageHeading(plan.PageOf(i)));
        }
        painter.drawText(plan.margin, plan.LineY(i, lineHeight) + ascent, lines.at(i));
    }
    if (!painter.end())
        return failed(QStringLiteral("the printer did not finish the document"));
    return TextPrintResult::Printed;
}

} // namespace platform
