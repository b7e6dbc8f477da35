/*
 * Prints a QTextDocument with a given page layout to the printer or PDF chosen through
 * TargetPrinter, or shows it in a modal preview. PrintDocument checks, in order, that a printer
 * exists, that it accepts the layout, and that it did not end in error or abort. It then has
 * TargetPrinter::finish put the PDF in place.
 */
#include "platform/printing/widgets/documentprinter.h"

#include "platform/printing/widgets/targetprinter.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

#include <memory>

namespace platform {

TextPrintResult PrintDocument(const QTextDocument& document, const QPageLayout& layout, const TextPrintTarget& target,
                              QString* error)
{
    TargetPrinter chosen(target);
    QPrinter* printer = chosen.get();
    if (!printer) {
        if (error)
            *error = chosen.error();
        // No printer and no error means the index or the default printer was not found; an error
        // means a PDF work file could not be made.
        return chosen.error().isEmpty() ? TextPrintResult::NoPrinter : TextPrintResult::Failed;
    }
    if (!printer->setPageLayout(layout)) {
        if (error)
            *error = QStringLiteral("the printer does not take the page layout");
        return TextPrintResult::Failed;
    }
    document.print(printer);
    if (printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted) {
        if (error)
            *error = QStringLiteral("the printer did not finish the document");
        return TextPrintResult::Failed;
    }
    return chosen.finish(error) ? TextPrintResult::Printed : TextPrintResult::Failed;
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
