#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace workstation {

// Which shift the payments list shows. Lives as long as the program: a new list
// window starts from the current shift again, the other-shift dialog changes it.
struct ShiftSelection {
    int number = 0;
    QString dateKey;     // "yyyymmdd"
    QString displayDate; // "dd.mm.yyyy", set by the other-shift dialog only
    QString operName;
    // The shift's register: its payments are the shift's own, whatever day their
    // stored times read as now. 0 (no register): the shift's number on its day.
    int cashId = 0;
};

// The workplace a list belongs to ([COMMON] WorkPlaceDepart / WorkPlaceNumber).
struct WorkplaceKey {
    int depart = 0;
    int number = 0;
};

// The shift totals of the status bar, in kopecks and counts.
struct ShiftTotals {
    std::int64_t avanses = 0;
    std::int64_t avansesSum = 0;
    std::int64_t pays = 0;
    std::int64_t paysSum = 0;
    std::int64_t paysBeznal = 0;
    std::int64_t paysSumBeznal = 0;
    std::int64_t refunds = 0;
    std::int64_t refundSum = 0;
    std::int64_t refundsBeznal = 0;
    std::int64_t refundSumBeznal = 0;
};

namespace payslist {

inline const QString kExportStatSql = QStringLiteral("SELECT sql_text from pay_sql");
inline const QString kUnknownToSend = QStringLiteral("Платежей на отправку: неизвестно...");

// The list's statement without its shift condition.
QString BaseListSql();
// The list's statement for a shift of the workplace, ordered by payment time.
QString ListSql(const ShiftSelection& shift, const WorkplaceKey& workplace);
// The totals statement; with an Internet-centre database named, advances count
// only for active sessions there.
QString TotalsSql(const ShiftSelection& shift, const WorkplaceKey& workplace, const QString& iccDatabase);
QString Caption(const ShiftSelection& shift, int currentShiftNumber);

// Panels 0 to 3 of the status bar.
std::array<QString, 4> TotalsPanels(const ShiftTotals& totals);

// The count of payments waiting to be sent: "SELECT COUNT(*) AS count " and the
// stored text with :wp_depart and :wp_number written as integers. Empty when the
// stored text lacks either parameter (outside quoted texts).
QString CountSql(const QString& storedText, const WorkplaceKey& workplace);

} // namespace payslist
} // namespace workstation
