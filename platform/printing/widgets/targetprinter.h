#pragma once

#include "platform/printing/outputbeside.h"
#include "platform/printing/printtarget.h"

#include <QPrinter>

#include <memory>
#include <optional>

namespace platform {

// The printer of a print target: a PDF written beside its file and put in place
// at the end (a link or FIFO of that name stays, never written through), or
// the chosen installed printer.
class TargetPrinter {
public:
    explicit TargetPrinter(const TextPrintTarget& target);
    // Null when there is no such printer, or the PDF's work file could not be made (error()).
    QPrinter* get() const { return m_printer.get(); }
    const QString& error() const { return m_error; }
    // After a whole job: a PDF takes its place; false with the reason.
    [[nodiscard]] bool finish(QString* error);

private:
    std::optional<OutputBeside> m_pdf;
    std::unique_ptr<QPrinter> m_printer;
    QString m_error;
};

} // namespace platform
