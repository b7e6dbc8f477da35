#pragma once

#include "workstation/core/db/dbquery.h"
#include "workstation/core/ports/telegramport.h"
#include "workstation/core/services/coreservices.h"

namespace workstation {

// The telegram subsystem as the core sees it. Built so far: the exchange folders'
// settings and the workplace's telegram settings; the folder scans and the
// telegram windows are still the port's null ones.
class TelegramServices : public TelegramPort {
public:
    explicit TelegramServices(const CoreServices& core);

    void ReadSettings(const QString& settingsPath) override;
    bool LoadWorkplace(Host& host) override;
    bool DatabaseInUse() const override;

    // The workplace's row of `tlg_workplace`, on the telegram connection.
    DbQuery& WorkplaceQuery() { return m_workplaceQuery; }

private:
    const StartupSettings& m_settings;
    DbConnection& m_connection;
    DbQuery m_workplaceQuery;
};

} // namespace workstation
