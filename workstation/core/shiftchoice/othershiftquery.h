#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/shiftchoice/othershiftchoice.h"

#include <QDate>
#include <QStringList>

namespace platform {
class UiService;
}

namespace workstation {

struct WorkstationSettings;

// Kinds of list the dialog fills.
inline constexpr int kOtherShiftOfPayments = 0;
inline constexpr int kOtherShiftOfTelegrams = 1;
inline constexpr int kOtherShiftOfEncashments = 2;

// The dialog's list without its window: the shifts or operators of a day. The
// encashment list chooses a shift as the payments list does: its figures are
// those of one shift's payments, so an operator id would stand for no shift.
class OtherShiftQuery {
public:
    OtherShiftQuery(platform::UiService& ui, DbConnection& connection, const WorkstationSettings& settings, int kind,
                    OtherShiftChoice& stored);

    // Refills the list for the day; on a failed query "Ошибка выбора смены" is shown
    // and the list stays empty. The first item, when any, is selected.
    QStringList Fill(const QDate& date, bool autoSelect);
    void Select(int index);

    // The statement of a day's list.
    static QString ListSql(const WorkstationSettings& settings, int kind, const QDate& date, bool autoSelect);
    // Whether the kind's list holds shift numbers rather than operators.
    static bool ListsShifts(int kind) { return kind != kOtherShiftOfTelegrams; }

private:
    platform::UiService& m_ui;
    DbQuery m_query;
    const WorkstationSettings& m_settings;
    int m_kind;
    OtherShiftChoice& m_stored;
};

} // namespace workstation
