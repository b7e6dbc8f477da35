#pragma once

#include "workstation/core/ports/telegramport.h"

#include <QString>

namespace workstation {

class DbConnection;
class DbQuery;

// The workplace's telegram settings: row of `tlg_workplace` for this workplace.
struct TlgWorkplace {
    QString headlineStencil;
    QString mtlgHeadStencil;
    QString tlgFileStencil;
    QString perevodFileStencil;
    QString mtlgFileStencil;
    QString tlgCopyStencil;
    QString fromTown; // read only when asked for the town
    QString fromIndex;
    QString mIndex;
};

// Pay code of telegram payments, from `tlg_workplace`.`tlg_pay_type_code`.
extern int TlgPayTypeCode;
// Id of the telegram row being paid.
extern int PayTlgId;

const TlgWorkplace& TlgWorkplaceSettings();
// Set when the telegram database could not be connected: no folder scans then.
bool TlgDatabaseAbsent();
void SetTlgDatabaseAbsent(bool absent); // tests

// What LoadTlgWorkplace changes in the main window.
using TlgWorkplaceHost = TelegramPort::Host;

struct TlgWorkplaceSource {
    QString tlgDatabaseName; // [COMMON] TlgDatabaseName
    int depart = 0;
    int number = 0;
    DbConnection* connection = nullptr; // the telegram connection
    DbQuery* query = nullptr;           // the main window's telegram workplace query, on that connection
};

// Connects the telegram database and reads this workplace's telegram settings.
void LoadTlgWorkplace(bool withTown, const TlgWorkplaceSource& source, TlgWorkplaceHost& host);

} // namespace workstation
