/*
 * Lays out HTML in a QTextDocument and either shows it in a modal print preview or prints it
 * straight into a PDF file.
 */
#include "platform/printing/widgets/documentpreview.h"

#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextDocument>

namespace platform {

void PreviewHtmlDocument(const QString& html, const QString& title, QWidget* parent)
{
    QTextDocument document;
    document.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    // The preview asks for a repaint whenever its settings change, and each request prints the
    // same document onto the preview's printer.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&document](QPrinter* target) { document.print(target); });
    preview.exec();
}

bool PrintHtmlToPdf(const QString& html, const QString& pdfPath)
{
    QTextDocument document;
    document.setHtml(html);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    document.print(&printer);
    // Success is judged only by a non-empty file standing at the path.
    return QFile::exists(pdfPath) && QFile(pdfPath).size() > 0;
}

} // namespace platform
