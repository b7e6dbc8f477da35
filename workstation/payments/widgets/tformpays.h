#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/payments/paymentslistcore.h"
#include "workstation/payments/widgets/barcodepayments.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSortFilterProxyModel;
class QTableView;

namespace workstation {

class PaysGridModel;

// The payments of one shift: an MDI child with the shift totals in its status bar,
// the pay types' menu and the pop-up actions on the selected payments.
class TFormPays : public QWidget, public TBaseForm {
    Q_OBJECT
public:
    // Without dialogs (UI_LOG) the payment window and the dialogs count as cancelled.
    TFormPays(const PaymentEntryServices& services, ShiftSelection& selection, bool dialogs, QWidget* owner = nullptr,
              BarcodeServices barcode = {});
    ~TFormPays() override;

    PaymentsListCore& Core() { return m_core; }
    QTableView* Grid() const { return m_grid; }
    QLabel* StaleLine() const { return m_staleLine; }
    QMenu* ServiceMenu() const { return m_service; }
    QMenu* PopupMenu() const { return m_popup; }
    // The barcode scanner; nullptr when the list could not be built.
    BarcodePayments* Barcode() const { return m_barcode.get(); }
    QString PanelText(int panel) const;

    // The query row of a grid row and back (the grid may be sorted).
    int QueryRow(int gridRow) const;
    int GridRow(int queryRow) const;
    // The selected query rows in list order.
    std::vector<int> SelectedRows() const;
    int CurrentRow() const;
    void SelectQueryRows(const std::vector<int>& rows);

    void FormActivate();
    // The shift was opened or closed elsewhere (the main menu, the workplace dialog).
    void FollowShift();

    QAction* ActionCheckPrint() const { return m_checkPrint; }
    QAction* ActionPartialRefund() const { return m_partialRefund; }
    QAction* ActionFullRefund() const { return m_fullRefund; }
    QAction* ActionEnterCheckNumber() const { return m_enterCheckNumber; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached only through the menus, the grid and F10.
    void ds1DataChange();
    void MCheckPrintClick();
    void MPartialRefundClick();
    void MFullRefundClick();
    void MEnterCheckNumberClick();
    void NCurrentSmenaClick();
    void NOtherSmenaClick();
    void ServiceItemClick(int code);
    // "Расчет суммы платежей" and F10: the calculator over the selected payments
    // (the current one without a selection); the selection is cleared afterwards.
    void CalculationClick();

    // "Услуги" while the workplace's shift is open.
    void enableServices();
    void fitColumns();
    void buildMenus();
    void BuildServiceMenu();
    void showTotals();
    void followQueryRow();
    void OpenPaymentEntry(int mode);
    void ColumnsClick();
    // The payments the pop-up is opened on, by id: its actions work on them even
    // when a printed receipt re-reads the list (and moves its current row) while
    // the menu is open, so that no other payment is refunded or printed.
    struct PopupPayments {
        int current = 0;
        std::vector<int> selected;
    };
    PopupPayments paymentsShown() const;
    // The pop-up's payments as the current row and the selection again; false, and
    // nothing changed, when one of them is no longer listed.
    bool backToPopupPayments();

    PaymentEntryServices m_services;
    bool m_dialogs;
    PaymentsListCore m_core;
    PaysGridModel* m_model;
    QSortFilterProxyModel* m_sorted;
    QMenuBar* m_menuBar;
    QMenu* m_service;
    QMenu* m_popup;
    QTableView* m_grid;
    QLabel* m_staleLine = nullptr;     // says when the list is not what the database holds
    BarcodeServices m_barcodeServices; // the reader starts with the list
    std::array<QLabel*, PaymentsListCore::kPanelCount> m_panels{};
    QAction* m_checkPrint = nullptr;
    QAction* m_partialRefund = nullptr;
    QAction* m_fullRefund = nullptr;
    QAction* m_enterCheckNumber = nullptr;
    std::optional<PopupPayments> m_popupPayments;
    // Last member: its reader thread is joined before the rest of the list goes.
    std::unique_ptr<BarcodePayments> m_barcode;
};

} // namespace workstation
