#pragma once

class QFileDialog;

namespace platform {

// The file dialog's own texts in the program's language: for a Russian program
// the type of an entry ("Папка", "Файл TXT") and its time and size in the program
// locale, which Qt would take from the desktop's locale and an English list of
// types; an English program (GuiProgram) keeps Qt's English texts.
void useProgramTexts(QFileDialog& dialog);

} // namespace platform
