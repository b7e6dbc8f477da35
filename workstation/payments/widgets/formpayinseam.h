/*
 * Declares the payment-in seam over the payment window. The window is never held here; it is found
 * anew through the services source on each call. The modal runner can be replaced, so that the
 * window is run without being shown.
 */
#pragma once

#include "workstation/core/ports/payinseam.h"
#include "workstation/payments/paymententryservices.h"

#include <QPointer>

#include <functional>

class QWidget;

namespace workstation {

class TFormPay_In;

// The telegram windows' payment dialog: the payment entry window of the payments
// subsystem, opened for a telegram origin.
class FormPayInSeam : public PayInSeam {
public:
    using ServicesSource = std::function<PaymentEntryServices()>;
    // Runs the prepared window; true when the operator stored the payment. The
    // default shows it modally.
    using ModalRunner = std::function<bool(TFormPay_In&)>;

    // An empty runner is replaced by one that shows the window modally.
    explicit FormPayInSeam(ServicesSource services, ModalRunner runModal = {});

    void SetOwner(QWidget* owner) override { m_owner = owner; }

    void OpenPayIn(int refundMode, int origin) override;
    void OpenPayInForListRow(int origin) override;
    std::optional<OtherShift> SelectOtherSmena(platform::UiService& ui, bool tlgFlag, bool autoChoice) override;
    bool DialogExists() const override;
    void AddPriceRow(const QString& label, const QString& value) override;
    void TrimPriceGridToFirstRow() override;
    void SetAttribute(const QString& text) override;
    void CheckEnableOK() override;
    bool HasPriceList() const override;
    bool SetCount(int payTypeCode, qint64 quantity) override;
    void SetNdsFlag(int significance) override;
    std::optional<int> ClientSignificance(int clientTypeId) const override;
    void SelectClient(int clientTypeId) override;
    void SetPlainAmount(qint64 kopecks) override;
    void SetPlainTax(qint64 kopecks) override;
    void SetCaption(const QString& caption) override;
    bool ShowModal() override;
    int LastPaymentId() const override;
    void SendCheck(const QString& caption, int waitingTime, const QByteArray& packet) override;

private:
    // The payment window found through the services, or nullptr when none is open or no source was
    // given.
    TFormPay_In* form() const;

    ServicesSource m_services;
    ModalRunner m_runModal;
    // Guarded, so a destroyed owner reads as null.
    QPointer<QWidget> m_owner;
    // The last plain amount and tax in kopecks; both are sent again on each change and zeroed by
    // OpenPayIn.
    qint64 m_plainAmount = 0;
    qint64 m_plainTax = 0;
};

} // namespace workstation
