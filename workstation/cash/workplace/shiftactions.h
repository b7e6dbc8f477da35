#pragma once

#include "workstation/cash/framework/cashcontext.h"
#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/ports/cashmenuhooks.h"

#include <QString>

#include <optional>
#include <vector>

namespace workstation {

class CWorksmena;
class DbQuery;
class EncashmentEntryDialog;
class ICash;
class WorkplaceRecord;

// One row of `cashlist` as the register chooser lists it.
struct CashlistRow {
    int id = 0;
    QString factoryNumber;
    QString registrationNumber;
    QString name;
    // "%03d рег/н:%-10s сер/н:%-10s  %-30s"
    QString line() const;
};

// This workplace's allowed registers; nothing when the query failed (journalled).
std::optional<std::vector<CashlistRow>> LoadCashlist(DbQuery& query, int depart, int number, ILogger* logger);

// The register chooser; nothing when the operator chose none.
class CashlistChooser {
public:
    virtual ~CashlistChooser() = default;
    virtual std::optional<CashlistRow> Choose(int depart, int number) = 0;
};

// The shift actions of the menu "Касса" and the register choice.
class ShiftActions : private CLogBase {
public:
    enum class Outcome { Done, CashModuleNotRunning, NotInstalled };

    ShiftActions(const CashContext& context, WorkplaceRecord& record, CWorksmena& shift, ICash& cash, CashMenuHooks& hooks,
                 EncashmentEntryDialog& encashmentDialog);

    Outcome MOpenClick();
    Outcome MXReportClick();
    Outcome MZReportClick();
    Outcome NEncashmentClick();
    void CashAccessClick(CashlistChooser& chooser);
    Outcome RMConfigClick();
    void LogCashlist();

private:
    bool cashModuleConnected() const;

    CashContext m_context;
    WorkplaceRecord& m_record;
    CWorksmena& m_shift;
    ICash& m_cash;
    CashMenuHooks& m_hooks;
    EncashmentEntryDialog& m_encashmentDialog;
};

} // namespace workstation
