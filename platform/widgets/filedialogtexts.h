#pragma once

class QFileDialog;

namespace platform {

// The file dialog's own texts in the program's language: the type of an entry
// ("Папка", "Файл TXT") and its time and size in the program locale. Qt takes
// them from the desktop's locale and an English list of types.
void useProgramTexts(QFileDialog& dialog);

} // namespace platform
