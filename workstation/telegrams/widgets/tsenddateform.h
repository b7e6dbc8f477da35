#pragma once

#include <QDialog>

class QDateEdit;

namespace workstation {

// "Дата вручения (ДД.ММ)": a delivery date from today on.
class TSendDateForm : public QDialog {
public:
    explicit TSendDateForm(QWidget* parent = nullptr);
    // The chosen date as "dd.mm" and true on "Выполнить"; empty and false on "Отменить".
    bool Ask(QString& date);

private:
    QDateEdit* m_date;
};

} // namespace workstation
