#pragma once

#include <QString>

namespace workstation {

// The program's one report text: the last sheet built, which the window shows and
// raw printing sends.
QString& TlgStatReportText();

} // namespace workstation
