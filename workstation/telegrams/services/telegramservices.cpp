#include "workstation/telegrams/services/telegramservices.h"

#include "workstation/core/settings/workstationsettings.h"
#include "workstation/telegrams/services/tlgexchangesettings.h"
#include "workstation/telegrams/services/tlgworkplace.h"

namespace workstation {

TelegramServices::TelegramServices(const CoreServices& core)
    : m_settings(core.settings)
    , m_connection(core.connections.Tlg())
    , m_workplaceQuery(&m_connection)
{
}

void TelegramServices::ReadSettings(const QString& settingsPath)
{
    ReadTlgExchangeSettings(settingsPath);
}

bool TelegramServices::LoadWorkplace(Host& host)
{
    const WorkstationSettings& s = m_settings.Settings();
    LoadTlgWorkplace(
        true, TlgWorkplaceSource{s.tlgDatabaseName, s.workPlaceDepart, s.workPlaceNumber, &m_connection, &m_workplaceQuery},
        host);
    return m_workplaceQuery.active() && !m_workplaceQuery.isEmpty();
}

bool TelegramServices::DatabaseInUse() const
{
    return !m_settings.Settings().tlgDatabaseName.isEmpty() && !TlgDatabaseAbsent();
}

} // namespace workstation
