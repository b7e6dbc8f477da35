#pragma once

#include "workstation/cash/encashment/encashmentdatabase.h"

#include <QDialog>

#include <array>

class QDateEdit;
class QDoubleSpinBox;

namespace workstation {

// "Инкассация": the figures of the open shift and the amounts handed over, which
// only the two "Введите сумму инкассации" fields take.
class TEncashment : public QDialog {
    Q_OBJECT
public:
    explicit TEncashment(const EncashmentFigures& figures, QWidget* owner = nullptr);

    QDoubleSpinBox* Field(const QString& name) const;
    EncashmentPair Amounts() const;

private:
    void Recalculate();
    void fill(const EncashmentFigures& figures);
    void putPair(const char* own, const char* agents, const char* total, const EncashmentPair& pair);

    EncashmentFigures m_figures;
    QDateEdit* m_date;
};

// Runs TEncashment modally.
class EncashmentDialogPrompt : public EncashmentEntryDialog {
public:
    explicit EncashmentDialogPrompt(QWidget* owner)
        : m_owner(owner)
    {
    }
    std::optional<EncashmentPair> Run(const EncashmentFigures& figures) override;

private:
    QWidget* m_owner;
};

} // namespace workstation
