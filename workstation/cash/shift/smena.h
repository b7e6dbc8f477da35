#pragma once

#include <QDate>
#include <QString>

namespace workstation {

class DbConnection;

// Who numbered a shift. Only a register that numbered it tells by its own number
// whether the shift's Z was printed; for the others the number says nothing.
enum class ShiftNumbering {
    Register, // the register's last Z number + 1
    Database, // the register did not say: the database's highest + 1
    Unknown   // not recorded (a row from before the numbering was kept, or unreadable)
};
class ICash;

// The shift data.
struct ISmena {
    QDate SMENA_DATE; // invalid while the operator's shift day is no date
    QString OPER;
    int OPER_ID = 0;
    int DEPART = 0;
    int NUMBER = 0;
    int SMENA_NUMBER = 0;
    // Kept with the shift's row, so that a restart does not take a shift the
    // database numbered for one the register did.
    ShiftNumbering numbering = ShiftNumbering::Unknown;
    DbConnection* m_theConn = nullptr;
    ICash* cash = nullptr;

    // The register's id, 0 without a register.
    int CashId() const;
};

} // namespace workstation
