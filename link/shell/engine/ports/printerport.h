#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vorlink {

// The printer. The default has no glyph table to load and prints nothing.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Fills the printer glyph table; the error text, or empty.
    virtual QString LoadPrinterGlyphs() { return {}; }
    // A centre message as it came from the line (code page 866).
    virtual void PrintMessageText(const QByteArray& text) { (void)text; }
    // A received telegram once; false when nothing was printed.
    virtual bool PrintLines(const QStringList& lines)
    {
        (void)lines;
        return false;
    }
};

} // namespace vorlink
