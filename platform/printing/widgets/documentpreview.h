#pragma once

#include <QString>

class QWidget;

namespace platform {

// A report laid out as rich text (HTML): shown in a print preview from which the
// user prints it, or rendered straight into a PDF file.
void PreviewHtmlDocument(const QString& html, const QString& title, QWidget* parent);
bool PrintHtmlToPdf(const QString& html, const QString& pdfPath);

} // namespace platform
