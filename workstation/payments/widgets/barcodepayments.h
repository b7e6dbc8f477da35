#pragma once

#include "workstation/payments/paymententryservices.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace workstation {

class ModuleCommandPort;
class SubscriberCardWindow;
class Tool;

// What the scanner's readings reach beyond the payment entry: the module scripts
// (script 6 asks the subscriber module for the card) and the subscriber card. Both
// are made after the payments list, so they are bound later and held weakly.
struct BarcodeServices {
    std::weak_ptr<ModuleCommandPort> scripts;
    std::weak_ptr<SubscriberCardWindow> card;
};

// The payments list's barcode scanner: the reader thread, the account timer and the
// result timer. A reading types the account into the open payment window, or asks
// the subscriber module for the card and, once the card is accepted, pays every
// vendor the customer owes.
class BarcodePayments : public QObject {
public:
    static constexpr int kTimerMs = 500;
    static constexpr int kCardScript = 6;

    // The reader starts at once when [BARCODE] Enabled is set. Without dialogs the
    // card counts as cancelled.
    BarcodePayments(const PaymentEntryServices& services, BarcodeServices barcode, bool dialogs, QWidget* owner);
    // Stops and joins the reader first: no reading reaches a list that is going.
    ~BarcodePayments() override;

    void OnBarcodeReading(const QString& reading);
    void OnBarcodePortStatus(const QString& status);
    // The account step, 500 ms after an accepted reading.
    void tBarCodeTimer();
    // The result step, started when a module script's wait closes.
    void tGetResultTimer();
    void StartResultTimer() { m_tGetResult.start(); }

    const QString& Account() const { return m_account; }
    int Vendor() const { return m_vendor; }
    bool Pending() const { return m_pending; }
    const QTimer& BarCodeTimer() const { return m_tBarCode; }
    const QTimer& GetResultTimer() const { return m_tGetResult; }
    // Nullptr until built; not started unless enabled.
    const Tool* Reader() const { return m_tool.get(); }

private:
    void message(const QString& text);
    void payCardVendors();

    PaymentEntryServices m_services;
    BarcodeServices m_barcode;
    bool m_dialogs;
    QWidget* m_owner;
    QString m_account;
    int m_vendor = 0;
    bool m_pending = false;
    QTimer m_tBarCode;
    QTimer m_tGetResult;
    // Last member: destroyed (stopped and joined) before everything its handlers use.
    std::unique_ptr<Tool> m_tool;
};

} // namespace workstation
