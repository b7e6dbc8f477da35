#pragma once

#include "workstation/cash/encashment/encashmentlist.h"

#include <QDialog>

class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;

namespace workstation {

// "Редактирование инкассации": the amounts of one shift row. Revenue and refunds
// can be changed only for a closed shift; the remains at the end follow.
class Tfrm_EditEncash : public QDialog {
    Q_OBJECT
public:
    Tfrm_EditEncash(const EncashmentRowValues& values, bool closed, QWidget* owner = nullptr);

    QDoubleSpinBox* Field(const QString& name) const;
    QLineEdit* eSmenaNumber() const { return m_shiftNumber; }
    QDateEdit* deSmenaDate() const { return m_date; }
    EncashmentRowValues Values() const;

private:
    void Recalculate();

    QDateEdit* m_date;
    QLineEdit* m_shiftNumber;
};

} // namespace workstation
