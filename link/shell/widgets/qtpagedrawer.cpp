#include "link/shell/widgets/qtpagedrawer.h"

#include "link/shell/printing/pagelayout.h"
#include "platform/files.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace vorlink {

DrawResult QtPageDrawer::Draw(const DrawnPrintout& printout)
{
    DrawResult result;
    QPrinter printer(QPrinter::HighResolution);
    const auto toPdf = [&printer](const QString& path) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    };
    if (!printout.pdfFile.isEmpty()) {
        toPdf(printout.pdfFile);
    } else {
        const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
        if (printers.isEmpty()) {
            result.fallbackFile = QDir(platform::executableFolder()).filePath(QString::fromLatin1(kFallbackPdfName));
            toPdf(result.fallbackFile);
        } else if (printout.printerIndex == -1) {
            printer.setPrinterName(QPrinterInfo::defaultPrinter().printerName());
        } else if (printout.printerIndex >= 0 && printout.printerIndex < printers.size()) {
            printer.setPrinterName(printers[printout.printerIndex].printerName());
        } else {
            result.error = QStringLiteral("(НЕТ ПРИНТЕРА %1)").arg(printout.printerIndex);
            return result;
        }
    }
    if (printout.portrait)
        printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("tlgText"));

    QPainter painter;
    if (!painter.begin(&printer)) {
        result.error = QStringLiteral("(ПРИНТЕР НЕДОСТУПЕН)");
        return result;
    }
    QFont font(printout.font.name);
    font.setPointSize(printout.font.size);
    font.setBold(printout.font.bold);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect paper = printer.pageLayout().paintRectPixels(printer.resolution());
    const PageSize page{paper.width(), paper.height(), metrics.height()};
    const QList<PageLines> pages = layoutPages(
        printout.lines, printout.header, page, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        printout.wrap);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer.newPage())
            break;
        for (const PlacedLine& line : pages[i])
            painter.drawText(line.x, line.y + metrics.ascent(), line.text);
        ++result.pages;
    }
    // The document is ended also when a page could not be started.
    result.printed = painter.end() && result.pages == pages.size();
    if (!result.printed)
        result.error = QStringLiteral("(ОШИБКА ВЫВОДА СТРАНИЦЫ)");
    return result;
}

} // namespace vorlink
