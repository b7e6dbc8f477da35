/*
 * Splits a report's text into lines and hands them to the platform's page printer, aimed at an
 * installed printer or a PDF file, then turns the result into true or false and shows the user a
 * message for each of the two failures.
 */
#include "workstation/core/printing/widgets/reportpageprint.h"

#include "platform/printing/widgets/textpageprinter.h"
#include "platform/uiservice.h"

namespace workstation {

bool PrintReportPages(platform::UiService& ui, const QString& text, int printerIndex, const QString& pdfFile)
{
    QString printerName;
    QString error;
    // The index is shifted down by one, so printer number 1 from the settings reaches the target
    // as 0.
    switch (platform::PrintTextPages(text.split(QLatin1Char('\n')), platform::TextPrintTarget{printerIndex - 1, pdfFile},
                                     &printerName, &error)) {
    case platform::TextPrintResult::Printed:
        return true;
    case platform::TextPrintResult::NoPrinter:
        ui.showMessage(QString(), QStringLiteral("Ошибка идентификации принтера"));
        return false;
    case platform::TextPrintResult::Failed:
        ui.messageBox(QStringLiteral("Ошибка"),
                      QStringLiteral("Ошибка печати на принтере ") + printerName + QStringLiteral(" ; ") + error,
                      platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
    // Reached only by a result outside the three cases handled above.
    return false;
}

} // namespace workstation
