#pragma once

#include "workstation/core/ports/payinseam.h"

#include <QMap>
#include <QStringList>

#include <functional>

namespace workstation::test {

// A payment dialog that records every call as a line and answers as scripted.
class FakePayInSeam : public PayInSeam {
public:
    void OpenPayIn(int refundMode, int origin) override { log(QStringLiteral("OpenPayIn %1 %2").arg(refundMode).arg(origin)); }
    bool DialogExists() const override { return dialog; }
    void AddPriceRow(const QString& label, const QString& value) override { log("AddPriceRow " + label + "=" + value); }
    void TrimPriceGridToFirstRow() override { log("TrimPriceGrid"); }
    void SetAttribute(const QString& text) override { log("SetAttribute " + text); }
    void CheckEnableOK() override { log("CheckEnableOK"); }
    bool HasPriceList() const override { return priceList; }
    bool SetCount(int payTypeCode, qint64 quantity) override
    {
        log(QStringLiteral("SetCount %1 %2").arg(payTypeCode).arg(quantity));
        return true;
    }
    void SetNdsFlag(int significance) override { log(QStringLiteral("SetNdsFlag %1").arg(significance)); }
    std::optional<int> ClientSignificance(int clientTypeId) const override
    {
        // A client type missing from clients gives nothing, which sends HandOffToPayIn to its
        // plain amount and tax path.
        if (!clients.contains(clientTypeId))
            return std::nullopt;
        return clients.value(clientTypeId);
    }
    void SelectClient(int clientTypeId) override { log(QStringLiteral("SelectClient %1").arg(clientTypeId)); }
    void SetPlainAmount(qint64 kopecks) override { log(QStringLiteral("SetPlainAmount %1").arg(kopecks)); }
    void SetPlainTax(qint64 kopecks) override { log(QStringLiteral("SetPlainTax %1").arg(kopecks)); }
    void SetCaption(const QString& caption) override { log("SetCaption " + caption); }
    bool ShowModal() override
    {
        log("ShowModal");
        // whileShown runs before the result is returned, so a test can act as the dialog's OK.
        if (whileShown)
            whileShown();
        return modalResult;
    }
    int LastPaymentId() const override { return lastPaymentId; }
    void SendCheck(const QString& caption, int waitingTime, const QByteArray& packet) override
    {
        // The packet is logged as hex, so its bytes compare as text.
        log(QStringLiteral("SendCheck %1 %2 %3").arg(caption).arg(waitingTime).arg(QString::fromLatin1(packet.toHex())));
    }

    bool dialog = true;
    bool priceList = true;
    QMap<int, int> clients; // client type id -> significance
    bool modalResult = true;
    std::function<void()> whileShown; // what the dialog's OK runs
    int lastPaymentId = 0;
    // Mutable because the const members log too.
    mutable QStringList calls;

private:
    void log(const QString& line) const { calls << line; }
};

} // namespace workstation::test
