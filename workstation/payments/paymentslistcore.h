#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/payments/paymententryservices.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/paymentslistsql.h"
#include "workstation/payments/payrowactions.h"

#include <QObject>

#include <array>
#include <vector>

namespace workstation {

// The payments list of one shift without its window: the list and totals
// statements, the count of payments waiting to be sent, and the pop-up actions on
// the selected rows. Boxes go through the UI service.
class PaymentsListCore : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelCount = 5;

    PaymentsListCore(const PaymentEntryServices& services, ShiftSelection& selection, QObject* parent = nullptr);
    ~PaymentsListCore() override;

    // Construction steps after placement: the current shift, the count statement,
    // the pay types, the list. False when the pay types cannot be read: the window
    // then stays without menu and list, and starts again by itself once the
    // connection is back (started() tells).
    bool Start();
    // Why the list does not show what the database holds now; empty when it does.
    const QString& StaleText() const { return m_staleText; }

    void SelectCurrentShift();
    // Stores another shift chosen in the other-shift dialog and shows it.
    void SelectShift(const ShiftSelection& other);
    bool UpdateForm();
    void UpdateTotals();

    // Re-runs the list and goes to its last row (a check printed, command 401).
    void RefreshToLast();
    // Re-runs the list and goes to the payment.
    void RefreshAndLocate(int paymentId);

    DbQuery& PayQuery() { return m_payQuery; }
    const DbQuery& PayQuery() const { return m_payQuery; }
    DbQuery& PayTypes() { return m_services.payTypes; }
    const QString& Caption() const { return m_caption; }
    const std::array<QString, kPanelCount>& Panels() const { return m_panels; }
    bool ShowsCurrentShift() const { return m_currentShift; }
    const ShiftSelection& Selection() const { return m_selection; }
    WorkplaceKey Workplace() const;
    int CurrentShiftNumber() const;
    bool UseCash() const;
    // 1 when the workplace's register has an open shift.
    int CheckOpenSmena();

    PayRow RowAt(int row) const;
    std::optional<RefundedPayment> CurrentPayment() const;
    // Positions the pay types on the row's pay code.
    PayTypeRefunds LocatePayType(int payCode);
    PopupEnabling Enabling(int row, bool oneRow);

    // "Печать чека" over the selected rows (indexes in list order; the current row
    // when at most one is selected).
    void PrintCompositeCheck(const std::vector<int>& selectedRows, int currentRow);
    void PrintPaymentCheck(int row);
    void PrintRefundCheck(int row);
    // The refund's current payment and client name, from the row.
    void SetCurrentPayment(int row);
    // False and the box when the row's pay code is not among the pay types.
    bool PrepareRefund(int row);
    // The manual check number; true when it was stored.
    [[nodiscard]] bool StoreCheckNumber(int paymentId, const QString& numberText);
    // After a stored check number: the modules' refresh, the list back on the payment.
    void AfterCheckNumber(int paymentId);

signals:
    void totalsChanged();
    void captionChanged();
    void staleChanged();
    void started(); // a start that had failed went through

private:
    void journal(int recordType, const QString& text) const;
    void setStale(const QString& text);
    QString notReadText() const;
    // Runs the open list again with its totals; false (and stale) when it could not.
    bool refreshList();
    // After the connection came back: what failed is read again.
    void readAgain();

    PaymentEntryServices m_services;
    ShiftSelection& m_selection;
    DbQuery m_payQuery;
    DbQuery m_statQuery;
    DbQuery m_exportStat;
    DbQuery m_countQuery;
    QString m_countSql;
    QString m_caption;
    std::array<QString, kPanelCount> m_panels;
    bool m_currentShift = true;
    bool m_started = false;
    QString m_staleText;
    int m_connectionWatch = 0;
};

} // namespace workstation
