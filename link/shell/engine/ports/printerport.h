#pragma once

#include <QString>

namespace vorlink {

// The printer. The default has no glyph table to load.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    // Fills the printer glyph table; the error text, or empty.
    virtual QString LoadPrinterGlyphs() { return {}; }
};

} // namespace vorlink
