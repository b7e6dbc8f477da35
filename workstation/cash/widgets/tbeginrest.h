#pragma once

#include "workstation/cash/shift/worksmena.h"

#include <QDialog>

class QDoubleSpinBox;

namespace workstation {

// "Ввод остатков для первой инкассации": the remains at the start of a register's
// first shift at this workplace.
class TBeginRest : public QDialog {
    Q_OBJECT
public:
    explicit TBeginRest(QWidget* owner = nullptr);
    double Mrv() const;
    double Agents() const;

private:
    QDoubleSpinBox* m_mrv;
    QDoubleSpinBox* m_agents;
    QDoubleSpinBox* m_sum;
};

// Asks through TBeginRest.
class BeginRestDialogPrompt : public BeginRemainsPrompt {
public:
    explicit BeginRestDialogPrompt(QWidget* owner)
        : m_owner(owner)
    {
    }
    std::optional<std::pair<double, double>> Ask() override;

private:
    QWidget* m_owner;
};

} // namespace workstation
