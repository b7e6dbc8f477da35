/*
 * Runs a progress form modally over an exchange; Close finishes the exchange of the last shown
 * form, but only while that form is still open.
 */
#include "workstation/payments/widgets/cashprogressdialog.h"

#include "workstation/core/forms/widgets/tprogressform.h"

#include <QTimer>

namespace workstation {

void CashProgressDialog::Show(const QString& caption, int wait, IProgressExchange& exchange)
{
    auto* form = new TProgressForm(m_ui, nullptr); // frees itself when it closes
    m_form = form;
    form->SetTickLimit(wait);
    form->setWindowTitle(caption);
    form->SetExchange(&exchange);
    // Zero or less keeps the form's own timer interval.
    if (m_tickMs > 0)
        form->timer()->setInterval(m_tickMs);
    form->exec();
}

void CashProgressDialog::Close()
{
    if (m_form && m_form->IsOpen())
        m_form->FinishExchange();
}

} // namespace workstation
