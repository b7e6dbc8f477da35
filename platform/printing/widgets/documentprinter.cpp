#include "platform/printing/widgets/documentprinter.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <memory>

namespace platform {

namespace {

std::unique_ptr<QPrinter> documentPrinter(const TextPrintTarget& target)
{
    if (!target.pdfFile.isEmpty()) {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(target.pdfFile);
        return printer;
    }
    if (target.printerIndex == -1) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        return info.isNull() ? nullptr : std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (target.printerIndex < 0 || target.printerIndex >= printers.size())
        return nullptr;
    return std::make_unique<QPrinter>(printers.at(target.printerIndex), QPrinter::HighResolution);
}

} // namespace

TextPrintResult PrintDocument(const QTextDocument& document, const QPageLayout& layout, const TextPrintTarget& target,
                              QString* error)
{
    std::unique_ptr<QPrinter> printer = documentPrinter(target);
    if (!printer)
        return TextPrintResult::NoPrinter;
    if (!printer->setPageLayout(layout)) {
        if (error)
            *error = QStringLiteral("the printer does not take the page layout");
        return TextPrintResult::Failed;
    }
    document.print(printer.get());
    if (printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted) {
        if (error)
            *error = QStringLiteral("the printer did not finish the document");
        return TextPrintResult::Failed;
    }
    return TextPrintResult::Printed;
}

void PreviewDocument(const QTextDocument& document, const QPageLayout& layout, const QString& title, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) { document.print(target); });
    dialog.exec();
}

} // namespace platform
