/*
 * Opens the QPrinter a TextPrintTarget names: a PDF printer writing into an OutputBeside work
 * file, the default printer for index -1, or the installed printer at that index. finish drops the
 * printer so the PDF is completed, then moves the work file over the target name.
 */
#include "platform/printing/widgets/targetprinter.h"

#include <QPrinterInfo>

namespace platform {

TargetPrinter::TargetPrinter(const TextPrintTarget& target)
{
    if (!target.pdfFile.isEmpty()) {
        m_pdf.emplace(target.pdfFile);
        if (m_pdf->workPath().isEmpty()) {
            m_error = target.pdfFile + QStringLiteral(": ") + m_pdf->error();
            return;
        }
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(m_pdf->workPath());
        return;
    }
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    if (target.printerIndex == -1) {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (!info.isNull())
            m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        return;
    }
    // Any other index leaves no printer and no error, which callers report as NoPrinter.
    if (target.printerIndex >= 0 && target.printerIndex < printers.size())
        m_printer = std::make_unique<QPrinter>(printers.at(target.printerIndex), QPrinter::HighResolution);
}

bool TargetPrinter::finish(QString* error)
{
    m_printer.reset(); // a PDF is whole once its printer is gone
    if (!m_pdf || m_pdf->place())
        return true;
    if (error)
        *error = m_pdf->error();
    return false;
}

} // namespace platform
