#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"
#include "workstation/payments/paymentcalculator.h"

#include <QDialog>

#include <vector>

class QFrame;
class QLineEdit;
class QPushButton;

namespace workstation {

// "Сумма платежей": the count and sum of the chosen payments and the change from
// the cash handed over. Opens maximized when the form settings file is open; the
// controls scale with the window.
class TfrmCalculator : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TfrmCalculator(FormServices& forms, const CalculatorFigures& figures, QWidget* owner = nullptr);

    QLineEdit* ceCash() const { return m_cash; }
    QLineEdit* edCount() const { return m_count; }
    QLineEdit* ceSumma() const { return m_sum; }
    QLineEdit* ceChange() const { return m_change; }
    QPushButton* btnClose() const { return m_close; }

    void ceCashChange();

    static constexpr int kDesignWidth = 223;
    static constexpr int kDesignHeight = 192;
    static constexpr int kMinimumHeight = 158;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void record(QWidget* widget, bool scaleLeft, bool scaleTop, bool scaleFont);
    void FormResize();
    void savePlacement();

    std::int64_t m_sumKopecks;
    QLineEdit* m_cash;
    QLineEdit* m_count;
    QLineEdit* m_sum;
    QLineEdit* m_change;
    QFrame* m_bevel;
    QPushButton* m_close;
    std::vector<std::pair<QWidget*, ScaledControl>> m_design;
    bool m_saved = false;
};

} // namespace workstation
