#pragma once

#include <QDate>
#include <QString>

namespace workstation {

class DbConnection;
class ICash;

// The shift data.
struct ISmena {
    QDate SMENA_DATE; // invalid while the operator's shift day is no date
    QString OPER;
    int OPER_ID = 0;
    int DEPART = 0;
    int NUMBER = 0;
    int SMENA_NUMBER = 0;
    // The shift number was taken from the database, the register not saying its own:
    // the register's number equal to it then is no sign of the shift's Z.
    bool numberFromDatabase = false;
    DbConnection* m_theConn = nullptr;
    ICash* cash = nullptr;

    // The register's id, 0 without a register.
    int CashId() const;
};

} // namespace workstation
