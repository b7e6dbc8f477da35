#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/payments/paydatalist.h"
#include "workstation/payments/paymententryservices.h"
#include "workstation/payments/paymentinsert.h"
#include "workstation/payments/paymentslisthook.h"
#include "workstation/payments/widgets/priceadapters.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace workstation {

class TfrmWait;

// The payment entry window: one payment, or a full or partial refund. OpenPayIn
// prepares it, the caller shows it modally, and closing frees it.
class TFormPay_In : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    // Prepares the window (the services keep it while it exists, and give it again
    // while it does); nullptr when it could not be prepared.
    static TFormPay_In* OpenPayIn(const PaymentEntryServices& services, QWidget* owner, int mode, int origin);
    ~TFormPay_In() override;

    // The telegram forms' tariff lines and reference.
    void AddPriceRow(const QString& label, const QString& value);
    void ClearPriceRows();
    void SetAttribute(const QString& text);
    void CheckEnableOK();
    PAY_DATA_LIST* PriceList() const { return m_priceList.get(); }
    // What the window shows, stores and asks the register to print: the price
    // list's figures, or the direct amount without one.
    PayFigures Figures() const;

    // The significance of a client type the window lists; nothing when it is not listed.
    std::optional<int> ClientSignificanceOf(int clientTypeId) const;

    // The direct amount of a payment without a price list (0: the pay type's code).
    void SetDirectAmount(int payCode, std::int64_t cost, std::int64_t nds);
    // Drops the price list, so that the direct amount is what a payment takes.
    void FreePriceList() { m_priceList.reset(); }

    void btnOKClick();
    // True when the payment was stored.
    bool PayProcess();
    bool RefundLimitOk();

    // Leaving a control runs the script its pay type binds to it.
    void RunFieldScript(QWidget* control);
    void PutScriptVars();
    void GetScriptVars();
    // Leaving the end date: the attribute goes to the price list and the date's
    // field script runs.

    // Controls, named as the window's parts are.
    QLineEdit* Phone() const { return m_phone; }
    QLineEdit* Account() const { return m_account; }
    QLineEdit* Attribute() const { return m_attribute; }
    QDateEdit* End_Date() const { return m_endDate; }
    QComboBox* Client() const { return m_client; }
    QComboBox* Source() const { return m_source; }
    QComboBox* SourceNumber() const { return m_sourceNumber; }
    QLabel* LSourceNumber() const { return m_lSourceNumber; }
    QTimer* Timer1() const { return m_timer1; }
    QDateEdit* Start_Date() const { return m_startDate; }
    QLineEdit* edNal() const { return m_edNal; }
    QLineEdit* edChange() const { return m_edChange; }
    QLineEdit* edForPay() const { return m_edForPay; }
    QLabel* lblReason() const { return m_lblReason; }
    QPushButton* btnOK() const { return m_btnOK; }
    QCheckBox* CB_PrintCheck() const { return m_printCheck; }
    QTableWidget* StringGrid() const { return m_grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Handlers, reached only through the fields.
    void UpdateChange();
    void End_DateExit();
    void SourceSelect();
    // The Internet-centre balance of the chosen place, polled while that source
    // is chosen.
    void GetBalance();
    void Timer1Timer();
    void SourceNumberSelect();
    TFormPay_In(const PaymentEntryServices& services, QWidget* owner);
    void buildControls();
    bool prepare(int mode, int origin);
    bool openTelegramPayType();
    void SetupPayType();
    bool LoadNominals();
    bool LoadClients();
    bool SetupPhone();
    bool SetupAccount();
    bool SetupAttribute();
    bool SetupNominal();
    bool LoadPaySources();
    void fallBackToFirstSource();
    bool iccUsed() const;
    int clientSignificance() const;
    int clientTypeId() const;
    void setClientType(const QString& name);
    int paySourceId() const;
    int payTypeCode() const;
    void debugRecord(const QString& text);
    void PhoneEnter();
    void Phone_Exit();
    void AccountExit();
    void AttributeChange();
    void AttributeExit();
    void ClientChanged();
    void checkToNext(QLineEdit* edit);
    // The exit handlers of the window's fields.
    void leaveField(QObject* watched);
    // Whether the operator typed anything a cancel would lose.
    bool HasTypedValues() const;
    // True when the payment may go: nothing typed, or the operator said so.
    bool ConfirmAbandon();
    void FixTabOrder();
    // The price panel as far as it has something to show.
    void ShowPricePanel();
    void Panel_PricesResize();
    // Stacks the visible sum fields from the top; the panel ends below the last.
    void Panel_SummsLayout();
    PaymentEntry entry() const;
    static void setGreyed(QWidget* widget, bool enabled);

    PaymentEntryServices m_services;
    RefundMode m_mode = RefundMode::Payment;
    int m_origin = 0;
    std::optional<RefundedPayment> m_refunded;
    int m_attrLength = 0;
    int m_attrInput = 0;
    int m_receive = 0;
    int m_phoneInput = 0;
    int m_phoneLength = 0;
    int m_accountLength = 0;
    int m_dateIntervalInput = 0;
    int m_paySources = 0;
    int m_sendToDb = 0;
    QString m_attrFieldName;
    int m_nominalCount = 0;
    std::int64_t m_toPay = 0;
    std::int64_t m_cashGiven = 0;
    std::int64_t m_change = 0;
    AmountProblem m_cashProblem = AmountProblem::None;
    int m_directCode = 0;
    std::int64_t m_directCost = 0;
    std::int64_t m_directNds = 0;
    // The client type a script named when no listed row has it.
    std::optional<int> m_clientKeyWithoutRow;
    std::optional<std::vector<PayScriptBinding>> m_scriptBindings;
    bool m_scriptsRan = false; // a script's answers were taken into this payment
    bool m_changingAttribute = false;
    int m_writtenTlgRow = 0; // the telegram an earlier try wrote

    DbQuery m_zClient;
    DbQuery m_zSource;
    DbQuery m_zNominals;
    DbQuery m_zSelectedServices;
    DbQuery m_zListNominals;
    DbQuery m_zwpConditions;

    QWidget* m_mainParams = nullptr;
    QWidget* m_pricesPanel = nullptr;
    QWidget* m_summsPanel = nullptr;
    QWidget* m_sourcesPanel = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_account = nullptr;
    QLineEdit* m_attribute = nullptr;
    QComboBox* m_client = nullptr;
    QDateEdit* m_startDate = nullptr;
    QDateEdit* m_endDate = nullptr;
    QWidget* m_dates = nullptr;
    QLabel* m_lblPhone = nullptr;
    QLabel* m_lblAccount = nullptr;
    QLabel* m_lblCardNum = nullptr;
    QLabel* m_lblClient = nullptr;
    QLabel* m_lblPrice = nullptr;
    QLabel* m_lblSumma = nullptr;
    QLabel* m_lblCost = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_cuSumm = nullptr;
    QCheckBox* m_cbSkidka = nullptr;
    QLineEdit* m_edAfterSkidka = nullptr;
    QLineEdit* m_edNNDS = nullptr;
    QLineEdit* m_edForPay = nullptr;
    QLabel* m_lblSumm = nullptr;
    QLabel* m_lblForPay = nullptr;
    QLabel* m_lblNNDS = nullptr;
    QComboBox* m_source = nullptr;
    QComboBox* m_sourceNumber = nullptr;
    QLabel* m_lSourceNumber = nullptr;
    QLineEdit* m_edNal = nullptr;
    QLineEdit* m_edChange = nullptr;
    QCheckBox* m_printCheck = nullptr;
    QPushButton* m_btnOK = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLabel* m_lblReason = nullptr; // why "Выполнить" is held back
    TfrmWait* m_wait = nullptr;
    int m_uncertainPaymentId = 0; // a commit given up unanswered
    QTimer* m_timer1 = nullptr;

    std::unique_ptr<PricePanelWidget> m_pricePanel;
    std::unique_ptr<LineEditField> m_sumField;
    std::unique_ptr<CheckBoxDiscount> m_discountBox;
    std::unique_ptr<LineEditField> m_afterDiscountField;
    std::unique_ptr<LineEditField> m_ndsField;
    std::unique_ptr<LineEditField> m_toPayField;
    std::unique_ptr<WidgetLabel> m_summaLabel;
    BoxMessages m_messages{Ui()};
    std::unique_ptr<PAY_DATA_LIST> m_priceList;
};

// The payment window while it exists, else nullptr.
TFormPay_In* PayInWindowOf(const PaymentEntryServices& services);

} // namespace workstation
