#pragma once

#include "platform/clock.h"

#include <QDialog>

class QDateEdit;

namespace workstation {

// "Дата вручения (ДД.ММ)": a delivery date from today on.
class TSendDateForm : public QDialog {
public:
    // clock says which day is today.
    explicit TSendDateForm(const platform::Clock& clock, QWidget* parent = nullptr);
    // The chosen date as "dd.mm" and true on "Выполнить"; empty and false on "Отменить".
    bool Ask(QString& date);

private:
    const platform::Clock& m_clock;
    QDateEdit* m_date;
};

} // namespace workstation
