#pragma once

#include <QString>

namespace quarim {

// The caption of the program's message boxes.
inline const QString kProgramCaption = QStringLiteral("Quarim");

} // namespace quarim
