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
    // A telegram once, with the header lines of the raw paths or without;
    // false when nothing was printed.
    virtual bool PrintLines(const QStringList& lines, bool withHeader = true)
    {
        (void)lines;
        (void)withHeader;
        return false;
    }
};

} // namespace vorlink
