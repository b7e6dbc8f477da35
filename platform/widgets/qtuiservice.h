#pragma once

#include "platform/uiservice.h"

#include <QFileDialog>

namespace platform {

// Real dialogs over Qt Widgets.
std::unique_ptr<UiService> makeQtUiService();

// A file dialog set up for the request: its filter's types, the preselected one, the
// default extension, whether saving over a file asks first.
void setUpFileDialog(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode);
// The file and the type (counted from 1) chosen in the dialog.
FileChoice fileDialogChoice(const QFileDialog& dialog);

// The UI service a program runs with: the UI_LOG stand-in when that variable names
// a file, real dialogs otherwise.
std::unique_ptr<UiService> makeProgramUiService();

} // namespace platform
