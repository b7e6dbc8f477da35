#include "workstation/core/forms/widgets/tfrmwait.h"

#include <QLabel>
#include <QVBoxLayout>

namespace workstation {

TfrmWait::TfrmWait(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Ожидание"));
    setCursor(Qt::WaitCursor);
    auto* layout = new QVBoxLayout(this);
    // Until the server answers; a long wait shows its own window with a way out.
    layout->addWidget(new QLabel(QStringLiteral("Платеж записывается, ждем сервер базы данных…"), this));
}

} // namespace workstation
