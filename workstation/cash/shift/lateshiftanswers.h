#pragma once

#include "workstation/cash/framework/cashcontext.h"
#include "workstation/core/services/registerturn.h"

#include <QTimer>

namespace workstation {

class CashMenuHooks;
class CWorksmenaClose3;
class CWorksmenaOpen3;
class ICash;

// Answers the register gives to requests given up unanswered: each is told to the
// operator, and a late opening or Z report becomes the record, so the database's
// shift follows the register's. The register going with one leaves it in doubt,
// for the next opening or Z report to settle; a Z in doubt is settled as soon as
// the register is back, and no receipt goes until it is.
class LateShiftAnswers : public RegisterTurn::LateAnswers {
public:
    LateShiftAnswers(const CashContext& context, CWorksmenaOpen3& open, CWorksmenaClose3& close, ICash& cash,
                     CashMenuHooks& hooks);
    ~LateShiftAnswers() override;
    LateShiftAnswers(const LateShiftAnswers&) = delete;
    LateShiftAnswers& operator=(const LateShiftAnswers&) = delete;

    void LateAnswer(int command, int code, const QString& text) override;
    void LateRequestGone(int command) override;
    bool ShiftCloseInDoubt() const override;
    // A module came or went: the register back after going with a Z settles it.
    void ModulesChanged();
    // The start found the shift open: a Z the register printed before the program
    // ended closes it in the database now, before a receipt; a Z its row keeps in
    // doubt is settled as the register is back, and receipts wait for it.
    void SettleAtStart();

private:
    void tell(const QString& text, bool failure);
    void settleZ();

    CashContext m_context;
    CWorksmenaOpen3& m_open;
    CWorksmenaClose3& m_close;
    ICash& m_cash;
    CashMenuHooks& m_hooks;
    // Settles from the event loop, not inside the hub's hand-over of the change;
    // started also by the receipts' check of a Z kept in doubt.
    mutable QTimer m_settle;
    bool m_atStart = false;
};

} // namespace workstation
