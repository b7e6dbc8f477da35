#pragma once

#include "platform/printing/printtarget.h"

#include <QString>
#include <QStringList>

namespace platform {

// Prints fixed-width lines page by page with "    Страница N" headings, in
// "Lucida Console" where installed (a monospaced stand-in otherwise). A failure
// midway aborts the job. `printerName` and `error` describe a failure.
TextPrintResult PrintTextPages(const QStringList& lines, const TextPrintTarget& target, QString* printerName = nullptr,
                               QString* error = nullptr);

} // namespace platform
