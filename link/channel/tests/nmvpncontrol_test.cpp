/*
 * Drives NmVpnControl through a scripted NetworkManager bus to check its profile listing,
 * dialling, hang-up and adoption of connections. ScriptedBus returns the profiles, active
 * connections and state sequence the test sets, and records each activation, state look and
 * deactivation. Free mapping functions are checked on their own: which profile types count as
 * dialled, the secrets each type carries, and the error texts. Each fixture gives the control a
 * fresh bus and sets it to dial the "office" profile.
 */
#include "link/channel/nmvpncontrol.h"

#include <gtest/gtest.h>

using namespace vorlink;

namespace {

// NetworkManager as a script: its profiles, its active connections and what an
// activation goes through.
class ScriptedBus final : public NmBus {
public:
    // The scripted failure is copied into the error every time. The call fails only when that
    // failure is set.
    bool ListProfiles(QList<NmProfile>& out, NmError& error) override
    {
        out = profiles;
        error = failure;
        return !failure.isSet();
    }
    bool ListActive(QList<NmActive>& out, NmError& error) override
    {
        out = active;
        error = failure;
        return !failure.isSet();
    }
    // The profile and secrets are recorded before the failure check, so a failed activation can
    // still be inspected.
    bool Activate(const QString& profilePath, const NmSettings& given, QString& activePath, NmError& error) override
    {
        activated << profilePath;
        secrets = given;
        if (activateFailure.isSet()) {
            error = activateFailure;
            return false;
        }
        // Every successful activation gets the same path, which the hang-up checks below expect.
        activePath = QStringLiteral("/active/9");
        return true;
    }
    bool State(const QString& activePath, NmActiveState& state, NmError&) override
    {
        looked << activePath;
        // Once the scripted states run out, the connection reads as Activated, so a dial with no
        // script succeeds at its first look.
        state = states.isEmpty() ? NmActiveState::Activated : states.takeFirst();
        return true;
    }
    bool Deactivate(const QString& activePath, NmError&) override
    {
        deactivated << activePath;
        return true;
    }
    // A no-op, so state polling runs without real waits.
    void Sleep(std::chrono::milliseconds) override {}

    // Three of the four profile types are dialled kinds; the ethernet one must never be listed or
    // counted.
    QList<NmProfile> profiles{
        {"/p/1", "office", "vpn"}, {"/p/2", "wired", "802-3-ethernet"}, {"/p/3", "modem", "gsm"}, {"/p/4", "dsl", "pppoe"}};
    QList<NmActive> active;
    QList<NmActiveState> states;
    NmError failure;
    NmError activateFailure;
    QStringList activated;
    QStringList looked;
    QStringList deactivated;
    NmSettings secrets;
};

class NmVpnTest : public ::testing::Test {
protected:
    NmVpnTest()
    {
        auto bus = std::make_unique<ScriptedBus>();
        m_bus = bus.get();
        // The control owns the bus, and m_bus stays valid only while m_vpn lives.
        m_vpn = std::make_unique<NmVpnControl>(std::move(bus));
        m_vpn->SetParams(QStringLiteral("office"), QStringLiteral("ivanov"), QStringLiteral("secret"));
    }
    ScriptedBus* m_bus = nullptr;
    std::unique_ptr<NmVpnControl> m_vpn;
};

TEST(NmMappingTest, ProfileKindsAndTheirSecrets)
{
    // Only vpn, pppoe, gsm and cdma count as dialled; an empty type does not.
    for (const char* type : {"vpn", "pppoe", "gsm", "cdma"})
        EXPECT_TRUE(IsDialProfileType(QString::fromLatin1(type))) << type;
    for (const char* type : {"802-3-ethernet", "802-11-wireless", "bridge", ""})
        EXPECT_FALSE(IsDialProfileType(QString::fromLatin1(type))) << type;

    const NmSettings vpn = DialSecrets(QStringLiteral("vpn"), QStringLiteral("ivanov"), QStringLiteral("pw"));
    EXPECT_EQ(vpn.value("vpn").value("user-name").toString(), "ivanov");
    // For vpn, the password sits in a nested "secrets" map, apart from the user name; pppoe keeps
    // both flat in one map.
    EXPECT_EQ((vpn.value("vpn").value("secrets").value<QMap<QString, QString>>()), (QMap<QString, QString>{{"password", "pw"}}));
    const NmSettings pppoe = DialSecrets(QStringLiteral("pppoe"), QStringLiteral("ivanov"), QStringLiteral("pw"));
    EXPECT_EQ(pppoe.value("pppoe"), (QVariantMap{{"username", "ivanov"}, {"password", "pw"}}));
    EXPECT_TRUE(DialSecrets(QStringLiteral("802-3-ethernet"), QStringLiteral("a"), QStringLiteral("b")).isEmpty());
}

TEST(NmMappingTest, ErrorTexts)
{
    // With no error name or message, the text falls back to the numeric code.
    EXPECT_EQ(NmErrorText({}, 12345), "Undefined RAS Error (12345).");
    // The bus message is preferred; the error name is used only when the message is empty.
    EXPECT_EQ(
        NmErrorText({QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection"), QStringLiteral("no such profile")}, 629),
        "no such profile");
    EXPECT_EQ(NmErrorText({QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), {}}, 629),
              "org.freedesktop.DBus.Error.ServiceUnknown");
}

TEST_F(NmVpnTest, ListsOnlyDialledProfiles)
{
    QStringList entries{"stale"};
    // The stale entry is replaced, not appended to, and profiles keep their listed order minus the
    // ethernet one.
    EXPECT_TRUE(m_vpn->ListEntries(entries));
    EXPECT_EQ(entries, (QStringList{"office", "modem", "dsl"}));
    m_bus->profiles.clear();
    EXPECT_TRUE(m_vpn->ListEntries(entries));
    EXPECT_TRUE(entries.isEmpty());
    m_bus->failure = {QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"), QStringLiteral("not running")};
    EXPECT_FALSE(m_vpn->ListEntries(entries));
}

TEST_F(NmVpnTest, DialsWithTheSecretsAndWaitsForTheConnection)
{
    // Two Activating states and then Activated mean three looks before Dial returns.
    m_bus->states = {NmActiveState::Activating, NmActiveState::Activating, NmActiveState::Activated};
    EXPECT_TRUE(m_vpn->Dial());
    EXPECT_EQ(m_bus->activated, QStringList{"/p/1"});
    EXPECT_EQ(m_bus->secrets, DialSecrets(QStringLiteral("vpn"), QStringLiteral("ivanov"), QStringLiteral("secret")));
    EXPECT_EQ(m_bus->looked.size(), 3);
    EXPECT_TRUE(m_vpn->IsUp());

    // A second dial first hangs the held connection up.
    EXPECT_TRUE(m_vpn->Dial());
    EXPECT_EQ(m_bus->deactivated, QStringList{"/active/9"});
}

TEST_F(NmVpnTest, DialFailures)
{
    // Reaching Deactivated while still activating fails the dial with code 629.
    m_bus->states = {NmActiveState::Activating, NmActiveState::Deactivated};
    EXPECT_FALSE(m_vpn->Dial());
    EXPECT_EQ(m_vpn->GetErrorText(), "Undefined RAS Error (629).");
    // The connection that failed is held until the next look at it.
    EXPECT_TRUE(m_bus->deactivated.isEmpty());
    m_bus->states = {NmActiveState::Deactivated};
    // IsUp looks again, sees Deactivated and only then hangs the held connection up.
    EXPECT_FALSE(m_vpn->IsUp());
    EXPECT_EQ(m_bus->deactivated, QStringList{"/active/9"});

    m_bus->activateFailure = {QStringLiteral("org.freedesktop.NetworkManager.Error"), QStringLiteral("no secrets")};
    EXPECT_FALSE(m_vpn->Dial());
    EXPECT_EQ(m_vpn->GetErrorText(), "no secrets");
    // The error text carries the bus message, not the password set for the dial.
    EXPECT_FALSE(m_vpn->GetErrorText().contains("secret "));

    m_vpn->SetParams(QStringLiteral("missing"), {}, {});
    // A profile name that does not exist fails with code 623, before any activation.
    EXPECT_FALSE(m_vpn->Dial());
    EXPECT_EQ(m_vpn->GetErrorText(), "Undefined RAS Error (623).");
}

TEST_F(NmVpnTest, AdoptsTheOwnEntryAndForgetsADroppedOne)
{
    EXPECT_FALSE(m_vpn->IsUp());
    // Brought up by another program: it counts as the own connection.
    m_bus->active = {{"/active/3", "office", "vpn", NmActiveState::Activated}};
    EXPECT_TRUE(m_vpn->IsUp());
    // GetState reports the adopted connection's state as an int; once the connection is forgotten
    // it is -1.
    EXPECT_EQ(m_vpn->GetState(), int(NmActiveState::Activated));
    // Dropped: hung up and forgotten, so the next cycle dials again.
    m_bus->active.clear();
    m_bus->states = {NmActiveState::Deactivated};
    EXPECT_FALSE(m_vpn->IsUp());
    EXPECT_EQ(m_bus->deactivated, QStringList{"/active/3"});
    EXPECT_EQ(m_vpn->GetState(), -1);
}

TEST_F(NmVpnTest, OtherActiveCountsOtherDialledEntriesOnly)
{
    m_bus->active = {{"/active/1", "wired", "802-3-ethernet", NmActiveState::Activated}};
    // A non-dialled connection does not count, and neither does the control's own "office" entry.
    EXPECT_FALSE(m_vpn->OtherActive());
    m_bus->active << NmActive{"/active/2", "office", "vpn", NmActiveState::Activated};
    EXPECT_FALSE(m_vpn->OtherActive());
    m_bus->active << NmActive{"/active/4", "modem", "gsm", NmActiveState::Activated}
                  << NmActive{"/active/5", "dsl", "pppoe", NmActiveState::Activated};
    EXPECT_TRUE(m_vpn->OtherActive());
    m_bus->failure = {QStringLiteral("x"), QStringLiteral("bus down")};
    // When the active list cannot be read, OtherActive reports false.
    EXPECT_FALSE(m_vpn->OtherActive());
}

} // namespace
