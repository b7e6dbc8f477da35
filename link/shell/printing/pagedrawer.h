#pragma once

#include "link/core/settings/settingsfile.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vorlink {

// A printout drawn on a printer's page with the printer font.
struct DrawnPrintout {
    QStringList lines;
    std::optional<QString> header;
    FontSetting font;
    bool wrap = true;
    bool portrait = false;
    int printerIndex = -1; // in the system's printer list; -1 the default printer
    QString pdfFile;       // when set, the pages go to this PDF file instead
};

struct DrawResult {
    bool printed = false;
    QString error;
    // Set when there was no printer at all and the pages went to this file.
    QString fallbackFile;
    int pages = 0;
};

// Draws printouts on pages. The default has no printer.
class PageDrawer {
public:
    virtual ~PageDrawer() = default;
    virtual DrawResult Draw(const DrawnPrintout& printout)
    {
        (void)printout;
        return {false, QStringLiteral("no printer"), {}, 0};
    }
};

} // namespace vorlink
