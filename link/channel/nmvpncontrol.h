#pragma once

#include "link/channel/vpncontrol.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <memory>

namespace vorlink {

// NetworkManager's states of an active connection.
enum class NmActiveState : int { Unknown = 0, Activating = 1, Activated = 2, Deactivating = 3, Deactivated = 4 };

// A connection profile: its object path, its id (the entry name) and its type.
struct NmProfile {
    QString path;
    QString id;
    QString type;
};

// An active connection: its object path, the profile's id and type, its state.
struct NmActive {
    QString path;
    QString id;
    QString type;
    NmActiveState state = NmActiveState::Unknown;
};

// A failed call: the D-Bus error's name and message.
struct NmError {
    QString name;
    QString message;
    bool isSet() const { return !name.isEmpty() || !message.isEmpty(); }
};

// Settings of one profile, as NetworkManager's a{sa{sv}}.
using NmSettings = QMap<QString, QVariantMap>;

// The calls the dial-up back end makes of NetworkManager; the real one goes over
// the system bus, tests give a scripted one.
class NmBus {
public:
    virtual ~NmBus() = default;
    virtual bool ListProfiles(QList<NmProfile>& profiles, NmError& error) = 0;
    virtual bool ListActive(QList<NmActive>& active, NmError& error) = 0;
    // Activates the profile, answering NetworkManager's request for its secrets
    // with these; the path of the new active connection.
    virtual bool Activate(const QString& profilePath, const NmSettings& secrets, QString& activePath, NmError& error) = 0;
    virtual bool State(const QString& activePath, NmActiveState& state, NmError& error) = 0;
    virtual bool Deactivate(const QString& activePath, NmError& error) = 0;
    // Waits a little between looks at an activation.
    virtual void Sleep(std::chrono::milliseconds wait) = 0;
};

// Whether a profile type is one the link dials: VPN, PPPoE, mobile broadband.
bool IsDialProfileType(const QString& type);
// The secrets of an activation by the profile's type (login and password).
NmSettings DialSecrets(const QString& type, const QString& login, const QString& password);
// The text of a failure: the bus error's message, else the numbered fallback.
QString NmErrorText(const NmError& error, long code);

// The dial-up back end over NetworkManager: an entry is a connection profile of
// a dialled kind named by its id. The password lives only in memory and goes to
// NetworkManager as the activation's secrets, never to a file or a command line.
class NmVpnControl final : public VpnControl {
public:
    static constexpr long kNoEntryCode = 623; // the entry is not found
    static constexpr long kDialFailedCode = 629;
    static constexpr std::chrono::milliseconds kActivationLook{250};
    static constexpr int kActivationLooks = 240; // a minute

    explicit NmVpnControl(std::unique_ptr<NmBus> bus);

    void SetParams(const QString& entry, const QString& user, const QString& password) override;
    bool Dial() override;
    bool IsUp() override;
    bool OtherActive() override;
    void HangUp() override;
    QString GetErrorText() const override;

    bool FindOwn();
    // The state of the held connection; -1 without one or when it cannot be read.
    int GetState();
    // The entries that can be dialled, in the bus's order.
    bool ListEntries(QStringList& entries) override;

private:
    void fail(const NmError& error, long code);

    std::unique_ptr<NmBus> m_bus;
    QString m_entry;
    QString m_user;
    QString m_password;
    QString m_active; // the held active connection's path
    NmError m_error;
    long m_code = 0;
};

// The bus over D-Bus: the system bus's NetworkManager, with a secret agent of
// its own registered for the time of an activation.
std::unique_ptr<NmBus> makeDBusNmBus();

} // namespace vorlink
