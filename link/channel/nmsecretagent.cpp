#include "link/channel/nmsecretagent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

#include <utility>

namespace vorlink {

NmSecretAgent::NmSecretAgent(QString profilePath, NmSettings secrets)
    : m_profilePath(std::move(profilePath))
    , m_secrets(std::move(secrets))
{
    // QtDBus finds a slot to call by its parameters' type names as written
    // ("NmSettings"): without that name registered, GetSecrets was "no such
    // method" to every caller, NetworkManager included.
    qRegisterMetaType<NmSettings>("NmSettings");
    qDBusRegisterMetaType<NmSettings>();
}

NmSettings NmSecretAgent::GetSecrets(const NmSettings& connection, const QDBusObjectPath& path, const QString& setting,
                                     const QStringList& hints, uint flags)
{
    (void)connection, (void)hints, (void)flags;
    if (!callerIsNetworkManager()) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("secrets are given to NetworkManager only"));
        return {};
    }
    if (path.path() != m_profilePath || !m_secrets.contains(setting))
        return {};
    return NmSettings{{setting, m_secrets.value(setting)}};
}

bool NmSecretAgent::callerIsNetworkManager() const
{
    if (!calledFromDBus())
        return false;
    // The caller's unique name, as the bus daemon stamped it on the message: a
    // caller cannot choose it. The name's owner is asked at each call, so a
    // NetworkManager restarted meanwhile is still recognised.
    const QString caller = message().service();
    const QDBusConnectionInterface* bus = connection().interface();
    if (caller.isEmpty() || !bus)
        return false;
    const QDBusReply<QString> owner = bus->serviceOwner(QString::fromLatin1(kNmService));
    return owner.isValid() && owner.value() == caller;
}

} // namespace vorlink
