#pragma once

#include <QList>
#include <QString>

namespace workstation {

// What the hub hands the cash subsystem: packets for the hub that a waiting cash
// request may claim, cash-module frames for its queue and the register's answers.
// The null object claims nothing and has no queue, so the router journals the
// frames as it would without a cash part. Every call comes on the UI thread.
class CashHubPort {
public:
    virtual ~CashHubPort() = default;
    // Offers a packet for the hub to the registered request buffer; true when
    // the buffer reports it handled. No buffer registered: false.
    // `registeredId` is the id the sending connection registered (0: none yet).
    virtual bool OfferToRequestBuffer(const unsigned char* packet, int length, int registeredId)
    {
        (void)packet;
        (void)length;
        (void)registeredId;
        return false;
    }
    // Queues a cash frame on the registered packet queue; false when there is none.
    virtual bool PushToCashQueue(const unsigned char* packet, int length, int registeredId)
    {
        (void)packet;
        (void)length;
        (void)registeredId;
        return false;
    }
    // Answer of the cash-register module for the receipt exchange.
    virtual void CashAnswer(int code, const QString& text)
    {
        (void)code;
        (void)text;
    }
    // A module came or went (the register's requests go with it).
    virtual void ModulesChanged() {}
    // The payments whose receipts the register has not answered yet.
    virtual QList<int> AwaitedReceipts() const { return {}; }
};

} // namespace workstation
