/*
 * Prints a telegram text in one of two ways, chosen by printerType: as raw bytes to a port, or as
 * word-wrapped text in a given font on an installed printer or into a PDF file. Each failure is
 * shown in an error box, and the call returns false.
 */
#include "workstation/telegrams/widgets/tlgprinter.h"

#include "platform/printing/rawprinter.h"
#include "platform/printing/widgets/wrappedtextprinter.h"
#include "platform/uiservice.h"
#include "workstation/telegrams/print/tlgprint.h"

#include <QFont>

namespace workstation {

namespace {

bool printOnPrinter(platform::UiService& ui, const QString& text, const TlgPrintSettings& s)
{
    QFont font(s.fontName);
    // A size of zero or below falls back to 12 points.
    font.setPointSize(s.fontSize > 0 ? s.fontSize : 12);
    font.setBold(s.fontBold);
    QString error;
    const platform::TextPrintResult result = platform::PrintWrappedText(
        MapTlgPrintChars(text), font, platform::TextPrintTarget{s.printerIndex - 1, s.pdfFile}, &error);
    if (result == platform::TextPrintResult::Printed)
        return true;
    if (result == platform::TextPrintResult::NoPrinter)
        error = QStringLiteral("принтер ") + QString::number(s.printerIndex) + QStringLiteral(" не найден");
    ui.messageBox(QStringLiteral("Ошибка!"), QStringLiteral("Ошибка печати на принтере: ") + error, platform::MsgIcon::Error,
                  platform::MsgOk);
    return false;
}

} // namespace

bool PrintTlg(platform::UiService& ui, const QString& text, const TlgPrintSettings& settings)
{
    // An empty text returns false without a message box.
    if (text.isEmpty())
        return false;
    // Any printerType other than 0 goes to the installed printer; 0 writes RawTlgBytes to the port
    // given by `raw`.
    if (settings.printerType != 0)
        return printOnPrinter(ui, text, settings);
    const platform::RawPrinterSink port(settings.raw);
    if (const platform::Outcome written = port.Write(RawTlgBytes(text)); !written) {
        ui.messageBox(QStringLiteral("Ошибка!"), QStringLiteral("Неудачная попытка печати телеграммы\n\n") + written.reason(),
                      platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
    return true;
}

} // namespace workstation
