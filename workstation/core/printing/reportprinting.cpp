/*
 * Reads the report printer settings from an ini file and prints a report's text raw. The text is
 * encoded to code page 1251, recoded, prefixed with the printer reset bytes and written to the
 * configured raw sink. A failed write is shown to the operator.
 */
#include "workstation/core/printing/reportprinting.h"

#include "platform/codepage.h"
#include "platform/inifile.h"
#include "platform/printing/rawprinter.h"
#include "platform/uiservice.h"

namespace workstation {

namespace {
// ESC @, ESC x 0, DC2, ESC G.
const char kPrinterReset[] = {'\x1b', '@', '\x1b', 'x', '\0', '\x1b', '\x12', '\x1b', 'G'};
const QString kPrinterSection = QStringLiteral("PRINTER");
} // namespace

ReportPrinterSettings ReadReportPrinterSettings(const QString& settingsPath)
{
    const platform::IniFile ini(settingsPath);
    // A blank or whitespace-only value falls back to the default. PdfFile is passed through
    // unchanged and may be empty.
    QString raw = ini.readString(kPrinterSection, QStringLiteral("Raw"));
    // Without a setting, as the old default printer port: the system's default queue.
    if (raw.trimmed().isEmpty())
        raw = QStringLiteral("cups:");
    return {raw, ini.readString(kPrinterSection, QStringLiteral("PdfFile"))};
}

QByteArray RawReportBytes(const QString& text)
{
    QByteArray document = platform::fromUnicode(text, platform::CodePage::Cp1251);
    platform::RecodeText('w', 'd', document.constData(), document.data(), int32_t(document.size()));
    return QByteArray(kPrinterReset, sizeof kPrinterReset) + document;
}

bool PrintReportRaw(platform::UiService& ui, const QString& text, const QString& rawSetting)
{
    const platform::RawPrinterSink printer(rawSetting);
    // On failure the outcome's reason is appended to the message and false is returned. Nothing is
    // retried.
    if (const platform::Outcome written = printer.Write(RawReportBytes(text)); !written) {
        ui.messageBox(QStringLiteral("Ошибка!"), QStringLiteral("Неудачная попытка печати отчета\n\n") + written.reason(),
                      platform::MsgIcon::Error, platform::MsgOk);
        return false;
    }
    return true;
}

} // namespace workstation
