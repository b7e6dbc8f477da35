#pragma once

#include "workstation/cash/encashment/encashmentdatabase.h"
#include "workstation/core/db/dbquery.h"

#include <QDate>
#include <QString>

namespace platform {
class UiService;
}

namespace workstation {

class DbConnection;

// The shift the encashment list figures the open rows for.
struct EncashmentSelection {
    int cashId = 0;
    int depart = 0;
    int number = 0;
    int shiftNumber = 0;
    QString dateKey; // "yyyymmdd"
};

// The amounts of one shift row as the edit dialog shows and stores them.
struct EncashmentRowValues {
    EncashmentPair restBegin;
    EncashmentPair revenue;
    EncashmentPair encash;
    EncashmentPair restEnd;
    EncashmentPair refund;
    QDate shiftDate;
    int shiftNumber = 0;

    // The remains at the end; refunds do not enter them.
    void Recalculate();
};

// "Просмотр инкассаций" without its window: every shift row of the register and
// workplace, the open ones with the figures of the selected shift, and the edit
// and clearing of a row. Failures are shown as boxes.
class EncashmentList {
public:
    EncashmentList(platform::UiService& ui, DbConnection& connection);

    // Rereads the list; false (list as it was) when a statement failed.
    bool Update(const EncashmentSelection& selection);
    DbQuery& Rows() { return m_list; }

    // The values of the current row of the list.
    EncashmentRowValues CurrentValues() const;
    int CurrentMc12Id() const;

    // -1 when the look-up failed (box shown), 1 for a shift still open, 0 closed.
    int IsOpen(int mc12Id);
    // Stores the edited row: every amount and the number for a closed shift, the
    // remains at the start and the encashment for an open one.
    [[nodiscard]] bool StoreEdit(int mc12Id, int cashId, const EncashmentRowValues& values, bool closed);
    // Takes the encashment off the row; the shift row itself stays.
    bool ClearEncashment(int mc12Id);

private:
    platform::UiService& m_ui;
    DbConnection& m_connection;
    DbQuery m_list;
};

} // namespace workstation
