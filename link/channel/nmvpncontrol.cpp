/*
 * Dials and hangs up NetworkManager connections for the link, taking an entry as the first profile
 * of a dialled type whose id matches it. The path of the held active connection is the state that
 * Dial, FindOwn, IsUp, GetState and HangUp share: Dial sets it, FindOwn adopts a running one, and
 * HangUp clears it. SetParams must come first, since every lookup matches on its entry. Each
 * failure goes through fail, so GetErrorText reports the most recent one.
 */
#include "link/channel/nmvpncontrol.h"

#include <algorithm>

namespace vorlink {
namespace {

// SetParams cuts each parameter to this many UTF-16 units.
constexpr qsizetype kMaxParam = 256;
// ListEntries returns at most this many names, the first ones in the bus's order.
constexpr qsizetype kMaxEntries = 20;
constexpr std::chrono::milliseconds kHangUpPause{1000};

const QString kVpnType = QStringLiteral("vpn");
const QString kPppoeType = QStringLiteral("pppoe");
const QString kGsmType = QStringLiteral("gsm");
const QString kCdmaType = QStringLiteral("cdma");

} // namespace

bool IsDialProfileType(const QString& type)
{
    return type == kVpnType || type == kPppoeType || type == kGsmType || type == kCdmaType;
}

// For example, type "pppoe" with an empty login and password "x" gives {"pppoe": {"password":
// "x"}}; a type that is not dialled gives no settings.
NmSettings DialSecrets(const QString& type, const QString& login, const QString& password)
{
    NmSettings secrets;
    if (type == kVpnType) {
        // A VPN plug-in takes its secrets as a string map inside the "vpn" setting.
        QVariantMap vpn;
        vpn.insert(QStringLiteral("secrets"),
                   QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("password"), password}}));
        if (!login.isEmpty())
            vpn.insert(QStringLiteral("user-name"), login);
        secrets.insert(kVpnType, vpn);
    } else if (IsDialProfileType(type)) {
        QVariantMap setting;
        if (!login.isEmpty())
            setting.insert(QStringLiteral("username"), login);
        setting.insert(QStringLiteral("password"), password);
        secrets.insert(type, setting);
    }
    return secrets;
}

// An empty error with code 623 gives "Undefined RAS Error (623)."
QString NmErrorText(const NmError& error, long code)
{
    if (!error.message.isEmpty())
        return error.message;
    if (!error.name.isEmpty())
        return error.name;
    return QStringLiteral("Undefined RAS Error (%1).").arg(code);
}

NmVpnControl::NmVpnControl(std::unique_ptr<NmBus> bus)
    : m_bus(std::move(bus))
{
}

void NmVpnControl::SetParams(const QString& entry, const QString& user, const QString& password)
{
    m_entry = entry.left(kMaxParam);
    m_user = user.left(kMaxParam);
    m_password = password.left(kMaxParam);
}

// fail({}, 0) after a successful dial clears the earlier failure.
void NmVpnControl::fail(const NmError& error, long code)
{
    m_error = error;
    m_code = code;
}

bool NmVpnControl::Dial()
{
    // A connection still held from an earlier dial is taken down first, with a pause before the
    // new activation.
    if (!m_active.isEmpty()) {
        HangUp();
        m_bus->Sleep(kHangUpPause);
    }
    QList<NmProfile> profiles;
    NmError error;
    if (!m_bus->ListProfiles(profiles, error)) {
        fail(error, kDialFailedCode);
        return false;
    }
    const auto own = std::find_if(profiles.cbegin(), profiles.cend(),
                                  [this](const NmProfile& p) { return p.id == m_entry && IsDialProfileType(p.type); });
    if (own == profiles.cend()) {
        fail({}, kNoEntryCode);
        return false;
    }
    if (!m_bus->Activate(own->path, DialSecrets(own->type, m_user, m_password), m_active, error)) {
        fail(error, kDialFailedCode);
        return false;
    }
    // The connection is kept even when it does not come up: the next look at it
    // (IsUp) or the next dial takes it down.
    for (int look = 0; look < kActivationLooks; ++look) {
        // 240 looks 250 ms apart wait about a minute; Unknown and Activating keep waiting.
        NmActiveState state = NmActiveState::Unknown;
        if (!m_bus->State(m_active, state, error)) {
            fail(error, kDialFailedCode);
            return false;
        }
        if (state == NmActiveState::Activated) {
            fail({}, 0);
            return true;
        }
        // A connection that is going down or already down fails at once, rather than after the
        // full wait.
        if (state == NmActiveState::Deactivated || state == NmActiveState::Deactivating) {
            fail({}, kDialFailedCode);
            return false;
        }
        m_bus->Sleep(kActivationLook);
    }
    fail({}, kDialFailedCode);
    return false;
}

// Adopts the first active connection whose id is the entry, of any type, unlike Dial. No match
// returns false without recording a failure.
bool NmVpnControl::FindOwn()
{
    if (!m_active.isEmpty())
        return true;
    QList<NmActive> active;
    NmError error;
    if (!m_bus->ListActive(active, error)) {
        fail(error, kDialFailedCode);
        return false;
    }
    for (const NmActive& a : active) {
        if (a.id == m_entry) {
            m_active = a.path;
            return true;
        }
    }
    return false;
}

int NmVpnControl::GetState()
{
    if (m_active.isEmpty())
        return -1;
    NmActiveState state = NmActiveState::Unknown;
    NmError error;
    if (!m_bus->State(m_active, state, error)) {
        fail(error, kDialFailedCode);
        return -1;
    }
    return int(state);
}

// Activating and Deactivating still count as up; an unreadable state or Deactivated drops the held
// connection.
bool NmVpnControl::IsUp()
{
    if (m_active.isEmpty() && !FindOwn())
        return false;
    const int state = GetState();
    if (state < 0 || state == int(NmActiveState::Deactivated))
        HangUp();
    return !m_active.isEmpty();
}

// A failed listing answers false, the same as when no other connection is active.
bool NmVpnControl::OtherActive()
{
    QList<NmActive> active;
    NmError error;
    if (!m_bus->ListActive(active, error)) {
        fail(error, kDialFailedCode);
        return false;
    }
    return std::any_of(active.cbegin(), active.cend(),
                       [this](const NmActive& a) { return IsDialProfileType(a.type) && a.id != m_entry; });
}

void NmVpnControl::HangUp()
{
    if (m_active.isEmpty())
        return;
    NmError error;
    if (!m_bus->Deactivate(m_active, error))
        fail(error, kDialFailedCode);
    // Cleared even when the deactivation fails, so the connection is no longer held and a later
    // HangUp does nothing.
    m_active.clear();
}

QString NmVpnControl::GetErrorText() const
{
    return NmErrorText(m_error, m_code);
}

bool NmVpnControl::ListEntries(QStringList& entries)
{
    entries.clear();
    QList<NmProfile> profiles;
    NmError error;
    if (!m_bus->ListProfiles(profiles, error)) {
        fail(error, kDialFailedCode);
        return false;
    }
    for (const NmProfile& p : profiles) {
        if (IsDialProfileType(p.type) && entries.size() < kMaxEntries)
            entries << p.id;
    }
    return true;
}

} // namespace vorlink
