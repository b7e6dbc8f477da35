#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

namespace platform {
class UiService;
}

namespace workstation {

// What the telegram windows use of the payment entry dialog, its price list and
// the cash module. The real one (FormPayInSeam) is the payments subsystem's; the
// null one has no dialog, and choosing another shift says the function is not installed.
class PayInSeam {
public:
    virtual ~PayInSeam() = default;

    // The window the dialog is opened over.
    virtual void SetOwner(QWidget* owner) { (void)owner; }

    // Prepares the dialog (refund mode 0: a payment; origin 1: a telegram stored
    // without a payment, 2: with one) and resets the last payment id.
    virtual void OpenPayIn(int refundMode, int origin) { (void)refundMode, (void)origin; }
    // The same for a row of the telegram list: the origin sets the layout, and the
    // payment processing neither stores an entry-form telegram nor links the payment
    // (the list links it to its row).
    virtual void OpenPayInForListRow(int origin) { (void)origin; }
    virtual bool DialogExists() const { return false; }
    virtual void AddPriceRow(const QString& label, const QString& value) { (void)label, (void)value; }
    virtual void TrimPriceGridToFirstRow() {}
    virtual void SetAttribute(const QString& text) { (void)text; }
    virtual void CheckEnableOK() {}
    // The price list may be absent.
    virtual bool HasPriceList() const { return false; }
    // False when no item of the price list has that code.
    virtual bool SetCount(int payTypeCode, qint64 quantity)
    {
        (void)payTypeCode, (void)quantity;
        return false;
    }
    virtual void SetNdsFlag(int significance) { (void)significance; }
    // The client type's significance when the dialog's client list has it.
    virtual std::optional<int> ClientSignificance(int clientTypeId) const
    {
        (void)clientTypeId;
        return std::nullopt;
    }
    virtual void SelectClient(int clientTypeId) { (void)clientTypeId; }
    virtual void SetPlainAmount(qint64 kopecks) { (void)kopecks; }
    virtual void SetPlainTax(qint64 kopecks) { (void)kopecks; }
    virtual void SetCaption(const QString& caption) { (void)caption; }
    // True when the operator stored the payment.
    virtual bool ShowModal() { return false; }
    virtual int LastPaymentId() const { return 0; }

    // TCash::SendCheck: the request goes to the cash module without waiting.
    virtual void SendCheck(const QString& caption, int waitingTime, const QByteArray& packet)
    {
        (void)caption, (void)waitingTime, (void)packet;
    }

    struct OtherShift {
        int operId = 0;
        QString shiftDate; // "YYYYMMDD"
        QString shiftDateForDisplay;
        QString operName;
    };
    // The dialog choosing a shift of another day; nothing when cancelled. Without
    // the dialog the operator is told so through ui.
    virtual std::optional<OtherShift> SelectOtherSmena(platform::UiService& ui, bool tlgFlag, bool autoChoice);
};

// The check-print request for one payment: a 56-byte module packet from the
// workstation (1) to the cash module (2), command 204, count 1 at byte 20 and the
// payment id in the first of eight id slots from byte 24.
QByteArray CheckRequestPacket(int paymentId);

} // namespace workstation
