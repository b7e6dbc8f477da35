#pragma once

#include "workstation/payments/checkrequest.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace workstation {

// The fields of one payments-list row the pop-up actions read, each read as an
// integer the way the list reads it (an empty or unreadable value is 0).
struct PayRow {
    int id = 0;
    bool idReadable = true;
    int payCode = 0;
    int payRefund = 0;
    int paySourceNumber = 0;
    int paySource = 0;
    int cashGet = 0;
    int idChildRefund = 0;
    std::int64_t cost = 0;
    int sessionId = 0;
    int wpNumber = 0;
    QString name;
    QString attrib;
    QString phone;
    QString account;
    QString sessionText;
};

// The pay type of the row, when the pay types hold its code.
struct PayTypeRefunds {
    bool known = false;
    int fullRefund = 0;    // refund & 1
    int partialRefund = 0; // refund & 2
};

struct PopupEnabling {
    bool printCheck = false;
    bool partialRefund = false;
    bool fullRefund = false;
    bool enterCheckNumber = false;
};

PopupEnabling EnablePopupItems(const PayRow& row, const PayTypeRefunds& type, bool useCash, bool oneRow);

// One composite check of the selected rows, in list order: either the reason it
// cannot be printed, or the confirmation text and the requests to send.
struct CompositeCheck {
    bool ok = false;
    QString journal; // the error record on failure, the message record on success
    QString message; // the failure's message
    QString listText;
    std::int64_t sum = 0;
    std::vector<CHECK_REQUEST> requests; // at most eight ids each
    QString ConfirmationText(int rowCount) const;
};

CompositeCheck BuildCompositeCheck(const std::vector<PayRow>& rows);

inline constexpr int kCheckSourceModule = 1;
inline constexpr int kCheckTargetModule = 2;
inline const QString kCompositeCaption = QStringLiteral("Печать составного чека");

// The request for one payment's or one refund's check.
CHECK_REQUEST SingleCheckRequest(int paymentId, bool refund);

// The manual check number's update of one payment.
QString CheckNumberUpdateSql(const QString& databaseName, int checkNumber, int paymentId, bool useCash);

} // namespace workstation
