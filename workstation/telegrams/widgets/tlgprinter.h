#pragma once

#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

// Where telegram texts are printed: the workplace's printer choice, the telegram
// print font of "winzelk.ini", and the stand-ins of [PRINTER] (`Raw` for the port,
// `PdfFile` in place of the installed printer).
struct TlgPrintSettings {
    int printerType = 0;  // 0: raw bytes to the port
    int printerIndex = 0; // 1-based among the installed printers
    QString fontName = QStringLiteral("Courier New");
    int fontSize = 12;
    bool fontBold = true;
    QString raw;
    QString pdfFile;
};

// PrintTlg: true when the text went to the printer. Nothing to print, a port that
// cannot take it ("Неудачная попытка печати телеграммы") and a printer error
// ("Ошибка печати на принтере: ") give false.
bool PrintTlg(platform::UiService& ui, const QString& text, const TlgPrintSettings& settings);

} // namespace workstation
