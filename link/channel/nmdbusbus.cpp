// NetworkManager over the system bus.
#include "link/channel/nmsecretagent.h"
#include "link/channel/nmvpncontrol.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>

#include <thread>
#include <type_traits>

namespace vorlink {
namespace {

// Every call goes to whichever connection owns NetworkManager's name at that moment.
const QString kService = QString::fromLatin1(kNmService);
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kManager = QStringLiteral("org.freedesktop.NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettings = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfile = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
const QString kAgentManagerPath = QStringLiteral("/org/freedesktop/NetworkManager/AgentManager");
const QString kAgentManager = QStringLiteral("org.freedesktop.NetworkManager.AgentManager");
const QString kAgentPath = QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// The identifier the agent is registered under with AgentManager.Register.
const QString kAgentIdentifier = QStringLiteral("vorlink.com.dialup");
// Given as ActivateConnection's device and specific object, where NetworkManager reads "/" as none
// given.
const QString kRootPath = QStringLiteral("/");

// Makes each NmBus request as a blocking method call on the system bus and keeps at most one
// secret agent exported at kAgentPath.
class DBusNmBus final : public NmBus {
public:
    DBusNmBus()
        : m_bus(QDBusConnection::systemBus())
    {
        // Needed before qdbus_cast can read GetSettings' a{sa{sv}} into NmSettings, and before a
        // VPN's string-map secrets can be sent.
        qDBusRegisterMetaType<NmSettings>();
        qDBusRegisterMetaType<QMap<QString, QString>>();
    }

    // Lists the profile paths, then reads each profile's settings; the first failing call returns
    // false with profiles only partly filled. A profile without a connection id or type gets empty
    // strings.
    bool ListProfiles(QList<NmProfile>& profiles, NmError& error) override
    {
        profiles.clear();
        QList<QDBusObjectPath> paths;
        if (!call(kSettingsPath, kSettings, QStringLiteral("ListConnections"), {}, error, &paths))
            return false;
        for (const QDBusObjectPath& path : paths) {
            NmSettings settings;
            if (!call(path.path(), kProfile, QStringLiteral("GetSettings"), {}, error, &settings))
                return false;
            const QVariantMap connection = settings.value(QStringLiteral("connection"));
            profiles << NmProfile{path.path(), connection.value(QStringLiteral("id")).toString(),
                                  connection.value(QStringLiteral("type")).toString()};
        }
        return true;
    }

    bool ListActive(QList<NmActive>& active, NmError& error) override
    {
        active.clear();
        QVariant value;
        if (!property(kManagerPath, kManager, QStringLiteral("ActiveConnections"), value, error))
            return false;
        // The property arrives as a QDBusArgument, so the path list is read out with qdbus_cast.
        const auto paths = qdbus_cast<QList<QDBusObjectPath>>(value.value<QDBusArgument>());
        for (const QDBusObjectPath& path : paths) {
            QVariant id, type;
            NmActiveState state = NmActiveState::Unknown;
            // Each connection takes three property reads, and the first failure ends the listing.
            if (!property(path.path(), kActive, QStringLiteral("Id"), id, error)
                || !property(path.path(), kActive, QStringLiteral("Type"), type, error) || !State(path.path(), state, error))
                return false;
            active << NmActive{path.path(), id.toString(), type.toString(), state};
        }
        return true;
    }

    bool Activate(const QString& profilePath, const NmSettings& secrets, QString& activePath, NmError& error) override
    {
        // The agent lives for the activation's first request; NetworkManager asks
        // for the secrets while the activation runs, so it stays registered until
        // the connection is hung up or the next activation.
        m_agent.reset();
        // registerObject refuses a path that is already registered, so the previous agent's
        // registration is removed first.
        m_bus.unregisterObject(kAgentPath);
        m_agent = std::make_unique<NmSecretAgent>(profilePath, secrets);
        // ExportAllSlots makes GetSecrets and the other public slots callable as methods of the
        // agent's interface.
        if (!m_bus.registerObject(kAgentPath, m_agent.get(), QDBusConnection::ExportAllSlots)) {
            error = {QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("secret agent not registered")};
            return false;
        }
        // If this call or the activation below fails, the agent stays exported until the next
        // Activate or Deactivate removes it.
        if (!call(kAgentManagerPath, kAgentManager, QStringLiteral("Register"), {kAgentIdentifier}, error))
            return false;
        QDBusObjectPath active;
        const QVariantList arguments{QVariant::fromValue(QDBusObjectPath(profilePath)),
                                     QVariant::fromValue(QDBusObjectPath(kRootPath)),
                                     QVariant::fromValue(QDBusObjectPath(kRootPath))};
        if (!call(kManagerPath, kManager, QStringLiteral("ActivateConnection"), arguments, error, &active))
            return false;
        activePath = active.path();
        return true;
    }

    bool State(const QString& activePath, NmActiveState& state, NmError& error) override
    {
        QVariant value;
        if (!property(activePath, kActive, QStringLiteral("State"), value, error))
            return false;
        // Values outside 0..4 are cast through unchanged.
        state = NmActiveState(value.toUInt());
        return true;
    }

    // The agent is unregistered and dropped even when the deactivation fails. A failing Unregister
    // is ignored, so only the deactivation decides the result.
    bool Deactivate(const QString& activePath, NmError& error) override
    {
        const bool done = call(kManagerPath, kManager, QStringLiteral("DeactivateConnection"),
                               {QVariant::fromValue(QDBusObjectPath(activePath))}, error);
        NmError ignored;
        call(kAgentManagerPath, kAgentManager, QStringLiteral("Unregister"), {}, ignored);
        m_bus.unregisterObject(kAgentPath);
        m_agent.reset();
        return done;
    }

    // Blocks the calling thread, as every bus call here does.
    void Sleep(std::chrono::milliseconds wait) override { std::this_thread::sleep_for(wait); }

private:
    // Reply = int stands for "no reply wanted": the if constexpr then drops the conversion, so no
    // demarshalling is compiled. A reply is read from the answer's first argument only, through
    // qdbus_cast when it arrives as a QDBusArgument; an answer without arguments leaves *reply
    // untouched. Any answer other than a reply, an error included, fills error with its name and
    // message.
    template<typename Reply = int>
    bool call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments, NmError& error,
              Reply* reply = nullptr)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        const QDBusMessage answer = m_bus.call(message);
        if (answer.type() != QDBusMessage::ReplyMessage) {
            error = {answer.errorName(), answer.errorMessage()};
            return false;
        }
        if constexpr (!std::is_same_v<Reply, int>) {
            if (reply && !answer.arguments().isEmpty()) {
                const QVariant first = answer.arguments().constFirst();
                if (first.canConvert<QDBusArgument>())
                    *reply = qdbus_cast<Reply>(first.value<QDBusArgument>());
                else
                    *reply = first.value<Reply>();
            }
        }
        return true;
    }

    // Properties.Get answers with a variant, which is unwrapped here; a structured value stays a
    // QDBusArgument inside it.
    bool property(const QString& path, const QString& interface, const QString& name, QVariant& value, NmError& error)
    {
        QDBusVariant answer;
        if (!call(path, kProperties, QStringLiteral("Get"), {interface, name}, error, &answer))
            return false;
        value = answer.variant();
        return true;
    }

    QDBusConnection m_bus;
    // The agent exported for the current activation; null before the first Activate and after
    // Deactivate.
    std::unique_ptr<NmSecretAgent> m_agent;
};

} // namespace

// Each bus starts with no agent; only Activate exports one.
std::unique_ptr<NmBus> makeDBusNmBus()
{
    return std::make_unique<DBusNmBus>();
}

} // namespace vorlink
