#pragma once

#include "workstation/core/ports/paymenthandoff.h"
#include "workstation/core/ports/telegramport.h"

#include <QString>

namespace platform {
class UiService;
}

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
    int payTypeCodeM = 0; // pay code of international telegrams
    int crsIndex = 0;     // the switching centre's index for service queries
};

// What the telegram services keep between reads: the settings read last (a
// hand-typed headline names the sender until the sender data is read again) and
// whether the telegram database could not be connected (no folder scans then).
struct TlgWorkplaceState {
    TlgWorkplace settings;
    bool databaseAbsent = false;
};

// The four stencils the headline dialog edits.
struct TlgStencilTexts {
    QString headline;
    QString mtlgHead;
    QString file;
    QString mtlgFile;
};
// What LoadTlgWorkplace changes in the main window.
using TlgWorkplaceHost = TelegramPort::Host;

struct TlgWorkplaceSource {
    QString tlgDatabaseName; // [COMMON] TlgDatabaseName
    int depart = 0;
    int number = 0;
    DbConnection* connection = nullptr; // the telegram connection
    DbQuery* query = nullptr;           // the main window's telegram workplace query, on that connection
    PaymentHandoff* handoff = nullptr;  // takes the telegram pay code
};

// Connects the telegram database and reads this workplace's telegram settings into the state.
void LoadTlgWorkplace(bool withTown, const TlgWorkplaceSource& source, TlgWorkplaceHost& host, TlgWorkplaceState& state);

// Writes the four stencils to the workplace's row (they are kept in memory even
// when that fails, with the message "Ошибка! Не удалось обновить шаблоны
// заголовка"), then reads the row again without the sender data.
[[nodiscard]] bool SaveStencils(platform::UiService& ui, const TlgStencilTexts& stencils, DbQuery& query,
                                const TlgWorkplaceSource& source, TlgWorkplaceHost& host, const QString& messageCaption,
                                TlgWorkplaceState& state);

} // namespace workstation
