/*
 * Keeps at most one payments list window, held through a guarded pointer. After that window
 * closes, every call falls back to a default: nothing is done, the vendor is 0, there is no
 * current payment, and the current shift counts as shown. ShowList raises the open window, or
 * builds a new one from the bound services, the shift selection and the barcode services.
 */
#include "workstation/payments/widgets/paymentslistservice.h"

#include "workstation/core/forms/widgets/mdichild.h"
#include "workstation/payments/paymententryservices.h"
#include "workstation/payments/widgets/tformpayin.h"
#include "workstation/payments/widgets/tformpays.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace workstation {

PaymentsListService::PaymentsListService(bool dialogs)
    : m_dialogs(dialogs)
{
}

TFormPays* PaymentsListService::Form() const
{
    return m_form;
}

TFormPays* PaymentsListService::ShowList(QWidget* mainWindow)
{
    // An open window is raised and reactivated rather than duplicated.
    if (m_form) {
        RaiseMdiChild(*m_form);
        m_form->FormActivate();
        return m_form;
    }
    // While unbound, nothing is created and null is returned.
    if (!m_services)
        return nullptr;
    QMdiArea* area = MdiAreaOf(mainWindow);
    m_form = new TFormPays(m_services(), m_selection, m_dialogs, nullptr, m_barcode);
    if (area) {
        QMdiSubWindow* sub = ShowMdiChild(*area, *m_form);
        // Only activating the list's own subwindow reactivates the form; other subwindows are
        // ignored.
        QObject::connect(area, &QMdiArea::subWindowActivated, m_form, [form = m_form.data(), sub](QMdiSubWindow* active) {
            if (active == sub)
                form->FormActivate();
        });
    } else {
        // With no MDI area the list is shown as a top-level window.
        m_form->show();
    }
    m_form->FormActivate();
    return m_form;
}

void PaymentsListService::SyncStateChanged()
{
    // A repaint only; a payment being entered keeps the list as it is.
    if (m_form && !(m_services && PayInWindowOf(m_services())))
        m_form->update();
}

void PaymentsListService::RefreshPayments()
{
    if (m_form)
        m_form->Core().RefreshToLast();
}

void PaymentsListService::StartResultTimer()
{
    if (m_form && m_form->Barcode())
        m_form->Barcode()->StartResultTimer();
}

int PaymentsListService::BarcodeVendor() const
{
    return m_form && m_form->Barcode() ? m_form->Barcode()->Vendor() : 0;
}

bool PaymentsListService::IsOpen() const
{
    return !m_form.isNull();
}

std::optional<RefundedPayment> PaymentsListService::CurrentPayment() const
{
    return m_form ? m_form->Core().CurrentPayment() : std::nullopt;
}

bool PaymentsListService::ShowsCurrentShift() const
{
    // With no list open, the current shift counts as shown.
    return m_form ? m_form->Core().ShowsCurrentShift() : true;
}

void PaymentsListService::RefreshToLast()
{
    if (m_form)
        m_form->Core().RefreshToLast();
}

void PaymentsListService::RefreshAndLocate(int paymentId)
{
    if (m_form)
        m_form->Core().RefreshAndLocate(paymentId);
}

void PaymentsListService::FollowShift()
{
    if (m_form)
        m_form->FollowShift();
}

} // namespace workstation
