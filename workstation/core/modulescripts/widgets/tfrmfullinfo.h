#pragma once

#include "workstation/core/modulescripts/modulescripts.h"
#include "workstation/core/modulescripts/subscribercard.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace platform {
class UiService;
}

namespace workstation {

// "Карточка абонента": what answer 553 told about a subscriber and the vendors to
// pay. The payments list shows it modally and reads it after OK.
class TfrmFullInfo : public QDialog {
    Q_OBJECT
public:
    // The vendor number of the last barcode reading and the [BARCODE]
    // PayTypeReplace setting, asked at each fill.
    struct Sources {
        std::function<int()> barcodeVendor;
        std::function<QString()> payTypeReplace;
    };

    TfrmFullInfo(platform::UiService& ui, Sources sources, QWidget* owner = nullptr);

    void Clear();
    void Fill(const unsigned char* packet, int length);

    // What the payments list reads after OK.
    int Count() const { return m_count; }
    // The pay code of grid row `row` + 1; 0 for a row without a vendor.
    int PayCode(int row) const;
    QTableWidget* Vendors() const { return m_sgVendors; }
    QString Cell(int column, int row) const;
    QLineEdit* AbonCash() const { return m_ceAbonCash; }
    QLineEdit* Account() const { return m_eAccount; }
    QLineEdit* Type() const { return m_eType; }
    QLineEdit* Phone() const { return m_ePhone; }
    QLineEdit* Address() const { return m_eAdres; }
    QLineEdit* SubscriberName() const { return m_eName; }
    QCheckBox* PrintCheck() const { return m_cbPrintCheck; }

    // "Оплатить": the cash is taken by the rule of every amount, or the card stays
    // open and says why.
    void bPayClick();

private:
    void setHeadings();

    platform::UiService& m_ui;
    Sources m_sources;
    QLineEdit* m_ePhone;
    QLineEdit* m_eAccount;
    QLineEdit* m_eType;
    QLineEdit* m_eAdres;
    QLineEdit* m_eName;
    QTableWidget* m_sgVendors;
    QCheckBox* m_cbPrintCheck;
    QLineEdit* m_ceAbonCash;
    QPushButton* m_bPay;
    QPushButton* m_bClose;
    int m_count = 0;
    std::vector<int> m_payCodes;
};

// The card that answer 553 fills: made at start-up, made again when it was closed
// for good (destroyed) since.
class SubscriberCardWindow : public SubscriberCardPort {
public:
    SubscriberCardWindow(platform::UiService& ui, TfrmFullInfo::Sources sources, QWidget* owner = nullptr);
    SubscriberCardWindow(const SubscriberCardWindow&) = delete;
    SubscriberCardWindow& operator=(const SubscriberCardWindow&) = delete;

    // Makes the card now (the start-up's creation order), over the given owner.
    void Create(QWidget* owner);
    void Fill(const unsigned char* packet, int length) override;
    TfrmFullInfo* Card() const { return m_card; }

private:
    platform::UiService& m_ui;
    TfrmFullInfo::Sources m_sources;
    QWidget* m_owner;
    QPointer<TfrmFullInfo> m_card;
    std::unique_ptr<TfrmFullInfo> m_ownCard; // a card without an owner window
};

} // namespace workstation
