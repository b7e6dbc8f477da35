#pragma once

#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

// A report's text on the installed printer number printerIndex (1 is the first),
// or into pdfFile when one is set; failures are shown to the user. True once printed.
bool PrintReportPages(platform::UiService& ui, const QString& text, int printerIndex, const QString& pdfFile);

} // namespace workstation
