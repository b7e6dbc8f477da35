#pragma once

#include "platform/printing/widgets/textpageprinter.h"

#include <QPageLayout>
#include <QString>

class QTextDocument;
class QWidget;

namespace platform {

// Prints a rich-text document on pages of the given layout (page size,
// orientation and margins), to a PDF file or a printer as the target says.
TextPrintResult PrintDocument(const QTextDocument& document, const QPageLayout& layout, const TextPrintTarget& target,
                              QString* error = nullptr);

// Shows the document in the print preview window, modally; the user prints from there.
void PreviewDocument(const QTextDocument& document, const QPageLayout& layout, const QString& title, QWidget* parent);

} // namespace platform
