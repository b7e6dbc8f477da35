#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace workstation {

class PaymentsListCore;

// "Установка номера чека": a check number typed by hand for one payment. Ends with
// OK only when the number was stored.
class TEnterCheckNumberForm : public QDialog {
    Q_OBJECT
public:
    TEnterCheckNumberForm(PaymentsListCore& list, int paymentId, QWidget* owner = nullptr);

    QLineEdit* NumberEdit() const { return m_edit; }
    QPushButton* OkButton() const { return m_ok; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void btnOKClick();
    void E_check_numberChange();

    PaymentsListCore& m_list;
    int m_paymentId;
    QLineEdit* m_edit;
    QPushButton* m_ok;
};

} // namespace workstation
