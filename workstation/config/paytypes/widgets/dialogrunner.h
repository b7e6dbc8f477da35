#pragma once

#include <QDialog>

#include <functional>

namespace workstation {

// Shows a dialog modally and gives its result; tests put a runner in its place that
// answers the dialog without a user.
using DialogRunner = std::function<int(QDialog&)>;

inline int RunDialogModal(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace workstation
