/*
 * Builds the about box as one column of labels (description, version, organisation and years)
 * above a centred default OK button that accepts the dialog. The version text also goes once to
 * the trace when one is given.
 */
#include "workstation/core/forms/widgets/taboutbox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace workstation {

TAboutBox::TAboutBox(QWidget* owner, IVersionTrace* trace)
    : QDialog(owner)
    , m_version(new QLabel(AboutVersionText(), this))
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(kAboutCaption);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(kAboutDescription, this));
    layout->addWidget(m_version);
    layout->addWidget(new QLabel(kAboutOrganisation, this));
    layout->addWidget(new QLabel(kAboutYears, this));
    layout->addWidget(ok, 0, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    if (trace)
        trace->Trace(AboutVersionText());
}

} // namespace workstation
