#pragma once

#include "link/shell/printing/pagedrawer.h"

namespace vorlink {

// Draws printouts with QPrinter: on the chosen system printer, into the PDF file
// the settings name, or, with no printer at all, into "print.pdf" beside the program.
class QtPageDrawer : public PageDrawer {
public:
    DrawResult Draw(const DrawnPrintout& printout) override;
};

inline constexpr char kFallbackPdfName[] = "print.pdf";

} // namespace vorlink
