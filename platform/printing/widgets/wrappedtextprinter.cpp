#include "platform/printing/widgets/wrappedtextprinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace platform {

namespace {

std::unique_ptr<QPrinter> openPrinter(const TextPrintTarget& target)
{
    if (!target.pdfFile.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target.pdfFile);
        return printer;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (target.printerIndex == -1) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        return info.isNull() ? nullptr : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    if (target.printerIndex < 0 || target.printerIndex >= printers.size())
        return nullptr;
    return std::make_unique<QPrinter>(printers.at(target.printerIndex), QPrinter::HighResolution);
}

} // namespace

TextPrintResult PrintWrappedText(const QString& text, const QFont& font, const TextPrintTarget& target, QString* error,
                                 int* pages)
{
    if (pages)
        *pages = 0;
    std::unique_ptr<QPrinter> printer = openPrinter(target);
    if (!printer)
        return TextPrintResult::NoPrinter;
    const auto failed = [&](const QString& reason) {
        printer->abort();
        if (error)
            *error = reason;
        return TextPrintResult::Failed;
    };
    QPainter painter;
    if (!painter.begin(printer.get()))
        return failed(QStringLiteral("the printer cannot start a document"));
    // Fonts are measured at the printer's resolution, not the screen's.
    const QFont printFont(font, printer.get());
    painter.setFont(printFont);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const QFontMetricsF metrics(printFont, printer.get());
    const qreal lineHeight = metrics.height();
    int pageCount = 1;
    qreal y = 0;
    const QStringList paragraphs = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, printFont, printer.get());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QTextLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(page.width());
            lines.push_back(line);
        }
        layout.endLayout();
        const int count = std::max<int>(1, int(lines.size())); // an empty line still takes its height
        for (int i = 0; i < count; ++i) {
            if (y + lineHeight > page.height() && y > 0) {
                if (!printer->newPage())
                    return failed(QStringLiteral("the printer cannot start page ") + QString::number(pageCount + 1));
                ++pageCount;
                y = 0;
            }
            if (i < int(lines.size()))
                lines[std::size_t(i)].draw(&painter, QPointF(0, y));
            y += lineHeight;
        }
    }
    if (!painter.end())
        return failed(QStringLiteral("the printer did not finish the document"));
    if (pages)
        *pages = pageCount;
    return TextPrintResult::Printed;
}

} // namespace platform
