// The dial-up's secret agent hands the profile's password to NetworkManager only:
// any program on the bus can call the agent's public path.
#include "link/channel/nmsecretagent.h"

#include "testsupport/wait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QProcess>

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

const QString kSecretAgentPath = QStringLiteral("/org/freedesktop/NetworkManager/SecretAgent");
const QString kDialProfile = QStringLiteral("/org/freedesktop/NetworkManager/Settings/7");

// A bus daemon of the test's own, so no system bus (nor NetworkManager) is needed.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (m_daemon.waitForStarted(testsupport::kDefaultWaitMs)
            && testsupport::waitUntil([&] { return m_daemon.canReadLine() || m_daemon.state() != QProcess::Running; }))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished(testsupport::kDefaultWaitMs);
    }
    bool isUp() const { return !m_address.isEmpty(); }
    QDBusConnection connect(const QString& name)
    {
        m_names << name;
        return QDBusConnection::connectToBus(m_address, name);
    }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// GetSecrets as a caller on its own connection sends it; the answer, once it came.
QDBusMessage askSecrets(QDBusConnection& caller, const QString& agent)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        agent, kSecretAgentPath, QStringLiteral("org.freedesktop.NetworkManager.SecretAgent"), QStringLiteral("GetSecrets"));
    call << QVariant::fromValue(NmSettings{}) << QVariant::fromValue(QDBusObjectPath(kDialProfile)) << QStringLiteral("vpn")
         << QStringList{} << 0U;
    const QDBusPendingCall pending = caller.asyncCall(call);
    // The agent answers on this thread: its events are handled while waiting.
    testsupport::waitUntil([&] { return pending.isFinished(); });
    return pending.reply();
}

} // namespace

TEST(NmSecretAgent, AnswersNetworkManagersOwnConnectionOnly)
{
    qDBusRegisterMetaType<NmSettings>();
    PrivateBus bus;
    if (!bus.isUp())
        GTEST_SKIP() << "no dbus-daemon to run a private bus";
    QDBusConnection agentBus = bus.connect(QStringLiteral("agent"));
    QDBusConnection networkManager = bus.connect(QStringLiteral("networkmanager"));
    QDBusConnection stranger = bus.connect(QStringLiteral("stranger"));
    ASSERT_TRUE(agentBus.isConnected() && networkManager.isConnected() && stranger.isConnected());
    const NmSettings secrets{{QStringLiteral("vpn"), {{QStringLiteral("secrets"), QStringLiteral("пароль")}}}};
    NmSecretAgent agent(kDialProfile, secrets);
    ASSERT_TRUE(agentBus.registerObject(kSecretAgentPath, &agent, QDBusConnection::ExportAllSlots));
    const QString agentName = agentBus.baseService();

    // Nobody owns NetworkManager's name yet: nobody is NetworkManager.
    QDBusMessage answer = askSecrets(stranger, agentName);
    EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));

    ASSERT_TRUE(networkManager.registerService(QString::fromLatin1(kNmService)));
    struct Case {
        const char* who;
        QDBusConnection* caller;
        bool answered;
    };
    const Case cases[] = {{"another program", &stranger, false}, {"NetworkManager", &networkManager, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        answer = askSecrets(*c.caller, agentName);
        if (!c.answered) {
            // An error carries its message alone, never the secrets.
            EXPECT_EQ(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
            continue;
        }
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << answer.errorMessage().toStdString();
        ASSERT_EQ(answer.arguments().size(), 1);
        EXPECT_EQ(qdbus_cast<NmSettings>(answer.arguments().constFirst().value<QDBusArgument>()), secrets);
    }
    agentBus.unregisterObject(kSecretAgentPath);
}
