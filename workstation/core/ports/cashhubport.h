#pragma once

#include <QList>
#include <QString>

namespace workstation {

// Where the lines go that a peer's packet makes the workstation write: the hub
// writes each kind from each peer once a minute, with the count of the ones held
// back meanwhile, so a module that floods the hub writes a handful of lines.
class PeerLines {
public:
    virtual ~PeerLines() = default;
    // `kind` is one of a handful the caller names, never taken from what the peer
    // sent. True when the line is written now.
    virtual bool Record(int kind, int recordType, const QString& text) = 0;
};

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
    // Answer of the cash-register module for the receipt exchange; the lines it
    // causes go to `lines`.
    virtual void CashAnswer(int code, const QString& text, PeerLines& lines)
    {
        (void)code;
        (void)text;
        (void)lines;
    }
    // A module came or went (the register's requests go with it).
    virtual void ModulesChanged() {}
    // The payments whose receipts the register has not answered yet.
    virtual QList<int> AwaitedReceipts() const { return {}; }
};

} // namespace workstation
