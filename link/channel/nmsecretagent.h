#pragma once

#include "link/channel/nmvpncontrol.h"

#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>

namespace vorlink {

// NetworkManager's well-known name on the system bus.
inline constexpr char kNmService[] = "org.freedesktop.NetworkManager";

// Answers NetworkManager's requests for the secrets of the one activation under
// way; every other request gets nothing. Any program on the bus can call the agent
// (its object path is public), so a request is answered only when it comes from
// the connection that owns NetworkManager's name at the time, as the bus daemon
// says; another caller is refused with an access-denied error.
class NmSecretAgent final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.SecretAgent")

public:
    NmSecretAgent(QString profilePath, NmSettings secrets);

public slots:
    NmSettings GetSecrets(const NmSettings& connection, const QDBusObjectPath& path, const QString& setting,
                          const QStringList& hints, uint flags);
    void CancelGetSecrets(const QDBusObjectPath& path, const QString& setting) { (void)path, (void)setting; }
    void SaveSecrets(const NmSettings& connection, const QDBusObjectPath& path) { (void)connection, (void)path; }
    void DeleteSecrets(const NmSettings& connection, const QDBusObjectPath& path) { (void)connection, (void)path; }

private:
    // Whether the call being answered came from NetworkManager's own connection.
    bool callerIsNetworkManager() const;

    QString m_profilePath;
    NmSettings m_secrets;
};

} // namespace vorlink
