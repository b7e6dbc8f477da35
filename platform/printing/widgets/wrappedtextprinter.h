#pragma once

#include "platform/printing/widgets/textpageprinter.h"

#include <QFont>
#include <QString>

namespace platform {

// Prints a text in the given font, its lines wrapped at word breaks to the page
// width, over as many pages as it needs (no headings, no margins beyond the
// printer's own). CR LF, a lone CR and a lone LF each end a line. `pages` gets
// the number of pages printed.
TextPrintResult PrintWrappedText(const QString& text, const QFont& font, const TextPrintTarget& target, QString* error = nullptr,
                                 int* pages = nullptr);

} // namespace platform
