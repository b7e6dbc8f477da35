#include "link/shell/widgets/qtpagedrawer.h"

#include "link/shell/printing/pagelayout.h"
#include "platform/files.h"
#include "platform/printing/widgets/targetprinter.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace vorlink {

DrawResult QtPageDrawer::Draw(const DrawnPrintout& printout)
{
    DrawResult result;
    platform::TextPrintTarget target{printout.printerIndex, printout.pdfFile};
    if (target.pdfFile.isEmpty() && QPrinterInfo::availablePrinters().isEmpty()) {
        result.fallbackFile = QDir(platform::executableFolder()).filePath(QString::fromLatin1(kFallbackPdfName));
        target.pdfFile = result.fallbackFile;
    }
    // A PDF is written beside its name and put in place when whole, as every file
    // of the program is: a link there is replaced, never written through, and a
    // FIFO is never opened, so it cannot hold the window.
    platform::TargetPrinter chosen(target);
    QPrinter* printer = chosen.get();
    if (!printer) {
        result.error = chosen.error().isEmpty() ? QStringLiteral("(НЕТ ПРИНТЕРА %1)").arg(printout.printerIndex)
                                                : u'(' + chosen.error() + u')';
        return result;
    }
    if (printout.portrait)
        printer->setPageOrientation(QPageLayout::Portrait);
    printer->setDocName(QStringLiteral("tlgText"));

    QPainter painter;
    if (!painter.begin(printer)) {
        result.error = QStringLiteral("(ПРИНТЕР НЕДОСТУПЕН)");
        return result;
    }
    QFont font(printout.font.name);
    font.setPointSize(printout.font.size);
    font.setBold(printout.font.bold);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    const QRect paper = printer->pageLayout().paintRectPixels(printer->resolution());
    const PageSize page{paper.width(), paper.height(), metrics.height()};
    const QList<PageLines> pages = layoutPages(
        printout.lines, printout.header, page, [&metrics](const QString& text) { return metrics.horizontalAdvance(text); },
        printout.wrap);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !printer->newPage())
            break;
        for (const PlacedLine& line : pages[i])
            painter.drawText(line.x, line.y + metrics.ascent(), line.text);
        ++result.pages;
    }
    // The document is ended also when a page could not be started.
    result.printed = painter.end() && result.pages == pages.size();
    if (!result.printed) {
        result.error = QStringLiteral("(ОШИБКА ВЫВОДА СТРАНИЦЫ)");
        return result;
    }
    QString placing;
    if (!chosen.finish(&placing)) {
        result.printed = false;
        result.error = u'(' + target.pdfFile + QStringLiteral(": ") + placing + u')';
    }
    return result;
}

} // namespace vorlink
