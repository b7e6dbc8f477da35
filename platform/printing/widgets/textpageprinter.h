#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Which printer a page print goes to: a PDF file when one is named, else the
// printer at `printerIndex` of the installed printers (-1: the default printer).
struct TextPrintTarget {
    int printerIndex = -1;
    QString pdfFile;
};

enum class TextPrintResult { Printed, NoPrinter, Failed };

// Prints fixed-width lines page by page with "    Страница N" headings, in
// "Lucida Console" where installed (a monospaced stand-in otherwise). A failure
// midway aborts the job. `printerName` and `error` describe a failure.
TextPrintResult PrintTextPages(const QStringList& lines, const TextPrintTarget& target, QString* printerName = nullptr,
                               QString* error = nullptr);

} // namespace platform
