#pragma once

#include <QString>

namespace platform {

// Which printer a page print goes to: a PDF file when one is named, else the
// printer at `printerIndex` of the installed printers (-1: the default printer).
struct TextPrintTarget {
    int printerIndex = -1;
    QString pdfFile;
};

enum class TextPrintResult { Printed, NoPrinter, Failed };

} // namespace platform
