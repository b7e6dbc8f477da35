#pragma once

#include <QByteArray>
#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

// Where shift documents are printed, from [PRINTER] of "winzelk.ini" (read only,
// never written): `Raw` is the raw printer (a character device, "cups:QUEUE",
// "tcp:HOST:PORT" or "file:PATH"); `PdfFile` sends page printing to a PDF file.
struct ReportPrinterSettings {
    QString raw;
    QString pdfFile;
};

ReportPrinterSettings ReadReportPrinterSettings(const QString& settingsPath);

// What a raw print sends: the printer's reset, draft quality, end of condensed
// print and double-strike, then the text in code page 866 (characters with no
// place there become zero bytes).
QByteArray RawReportBytes(const QString& text);

// Raw printing of a document; "Неудачная попытка печати отчета" when the printer
// cannot take it.
bool PrintReportRaw(platform::UiService& ui, const QString& text, const QString& rawSetting);

inline const QString kReportPrinted = QStringLiteral("Отчет напечатан");
inline const QString kReportPrintFailed = QStringLiteral("Ошибка печати отчета");

} // namespace workstation
