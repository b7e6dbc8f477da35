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
    layout->addWidget(new QLabel(QStringLiteral("Ожидание"), this));
}

} // namespace workstation
