#pragma once

#include <QString>

namespace quarim {

// The caption of the program's message boxes.
inline const QString kProgramCaption = QStringLiteral("Quarim");

// A name from a server inside a window's title, status text or menu item: on
// one row, its line breaks shown as \n as the lists show them (a backslash stays).
QString OneRowName(const QString& name);

} // namespace quarim
