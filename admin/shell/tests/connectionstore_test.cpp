/*
 * Tests how LoadConnections, SaveConnections and RetireRenamedConnection move connections between
 * a SettingsStore and a TAdmServers list. They cover typed values, legacy plain passwords,
 * per-database settings, key names that differ from connection names, renames and the demo store.
 * Each test builds its store in memory, writes values straight into it, then checks the loaded
 * connections or what a save left in the store.
 */
#include "admin/shell/connectionstore.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/passwordcipher.h"
#include "testsupport/demosettings.h"
#include "testsupport/testaccess.h"

#include <gtest/gtest.h>

namespace {

using mysqlaccess::TAdmServer;
using mysqlaccess::TAdmServers;
using mysqlaccess::TAdmShowDbProps;
using quarim::ConnectionKey;
using quarim::SettingsStore;

const QString kFolder = QStringLiteral("/opt/quarim");

// Never loaded or saved: the path only names a file, so the store starts empty and stays in
// memory.
SettingsStore emptyStore()
{
    return SettingsStore(QStringLiteral("/nonexistent/quarim.settings"));
}

TEST(ConnectionStore, ReadsTypedValuesAndDefaultsForWrongTypes)
{
    SettingsStore store = emptyStore();
    const QString key = ConnectionKey(QStringLiteral("Office"));
    store.writeString(key, QStringLiteral("ConnectionName"), QStringLiteral("Office"));
    store.writeString(key, QStringLiteral("Host"), QStringLiteral("db.office"));
    store.writeString(key, QStringLiteral("UserName"), QStringLiteral("admin"));
    store.writeString(key, QStringLiteral("Pwd"), quarim::EncodePassword(QStringLiteral("s3cret")));
    // integers stored as text read as their defaults
    store.writeString(key, QStringLiteral("Port"), QStringLiteral("3307"));
    store.writeString(key, QStringLiteral("AutoConnect"), QStringLiteral("1"));
    store.writeInteger(key, QStringLiteral("UseCompression"), 1);
    store.writeString(key, QStringLiteral("UseAdvSettings"), QStringLiteral("True")); // only "true" counts
    store.writeString(key, QStringLiteral("AskPassword"), QStringLiteral("true"));

    testsupport::TestAccess access;

    TAdmServers servers;
    quarim::LoadConnections(store, servers, kFolder, access);
    ASSERT_EQ(servers.Count(), 1);
    TAdmServer& c = *servers.GetItem(0);
    EXPECT_EQ(c.ConnectionName, QStringLiteral("Office"));
    // The save path is the folder, a slash and the connection name.
    EXPECT_EQ(c.QuerySavePath, QStringLiteral("/opt/quarim/Office"));
    EXPECT_EQ(c.Server().Host(), QStringLiteral("db.office"));
    EXPECT_EQ(c.Server().UserName(), QStringLiteral("admin"));
    EXPECT_EQ(c.Server().Password(), QStringLiteral("s3cret"));
    // "3307" was text, so the default 3306 stays.
    EXPECT_EQ(c.Server().Port(), 3306);
    EXPECT_FALSE(c.AutoConnect);
    EXPECT_TRUE(c.Server().Compression());
    EXPECT_FALSE(c.UseAdvSettings);
    // ShowAllDBs was never written, so it reads false.
    EXPECT_FALSE(c.ShowAllDBs);
    EXPECT_TRUE(c.AskPassword);

    // Saving rewrites each field in its own type: Port as Integer 3306, AutoConnect as integer 0,
    // the flags as the strings "false" and "true", and the password enciphered in Pwd.
    quarim::SaveConnections(store, servers);
    EXPECT_EQ(store.valueType(key, QStringLiteral("Port")), SettingsStore::ValueType::Integer);
    EXPECT_EQ(store.readInteger(key, QStringLiteral("Port")), 3306);
    EXPECT_EQ(store.readInteger(key, QStringLiteral("AutoConnect")), 0);
    EXPECT_EQ(store.readString(key, QStringLiteral("UseAdvSettings")), QStringLiteral("false"));
    EXPECT_EQ(store.readString(key, QStringLiteral("AskPassword")), QStringLiteral("true"));
    EXPECT_NE(store.readString(key, QStringLiteral("Pwd")), QStringLiteral("s3cret"));
}

TEST(ConnectionStore, LegacyPlainPasswordIsReadOnceAndStoredEnciphered)
{
    SettingsStore store = emptyStore();
    const QString key = ConnectionKey(QStringLiteral("Demo"));
    store.writeString(key, QStringLiteral("ConnectionName"), QStringLiteral("Demo"));
    store.writeString(key, QStringLiteral("Password"), QStringLiteral("plain"));
    testsupport::TestAccess access;
    TAdmServers servers;
    quarim::LoadConnections(store, servers, kFolder, access);
    ASSERT_EQ(servers.Count(), 1);
    EXPECT_EQ(servers.GetItem(0)->Server().Password(), QStringLiteral("plain"));
    // Loading removes the plain Password value from the store, before any save.
    EXPECT_FALSE(store.valueExists(key, QStringLiteral("Password")));
    quarim::SaveConnections(store, servers);
    // The new Pwd value deciphers back to the plain password.
    EXPECT_EQ(quarim::DecodePassword(store.readString(key, QStringLiteral("Pwd")).value_or(QString())), QStringLiteral("plain"));
    EXPECT_FALSE(store.valueExists(key, QStringLiteral("Password")));
}

TEST(ConnectionStore, PerDatabaseSettingsKeptByTheirUse)
{
    struct Case {
        bool showAll;
        TAdmShowDbProps props;
        bool kept;
    };
    // Each case is showAll, then the props (user, password, auto open, show), then whether the
    // save writes an entry for "shop". An entry is kept when it has a user or auto opens, or when
    // it is shown while not all databases are shown.
    const Case cases[] = {
        {false, {QString(), QString(), false, false}, false},
        {false, {QString(), QString(), false, true}, true}, // shown
        {false, {QStringLiteral("u"), QString(), false, false}, true},
        {false, {QString(), QString(), true, false}, true}, // auto open
        {true, {QString(), QString(), false, true}, false}, // shown only: all are shown anyway
        {true, {QStringLiteral("u"), QString(), false, false}, true},
        {true, {QString(), QString(), true, false}, true},
    };
    for (const Case& c : cases) {
        // A fresh store and connection per case, so one case's entry cannot satisfy another's
        // check.
        SettingsStore store = emptyStore();
        testsupport::TestAccess access;
        TAdmServers servers;
        TAdmServer* connection = servers.AddItem(access);
        connection->ConnectionName = QStringLiteral("C");
        connection->UseAdvSettings = true;
        connection->ShowAllDBs = c.showAll;
        connection->AddDbProps(QStringLiteral("shop"), std::make_unique<TAdmShowDbProps>(c.props));
        quarim::SaveConnections(store, servers);
        const QString adv = ConnectionKey(QStringLiteral("C")) + QStringLiteral("/Adv_Srv_Settings");
        EXPECT_EQ(store.valueExists(adv, QStringLiteral("shop")), c.kept)
            << c.showAll << c.props.UserName.toStdString() << c.props.Show << c.props.AutoOpen;
    }
}

TEST(ConnectionStore, PerDatabaseSettingsRoundTripAndACommaSplitsTheUserName)
{
    SettingsStore store = emptyStore();
    {
        testsupport::TestAccess access;
        TAdmServers servers;
        TAdmServer* connection = servers.AddItem(access);
        connection->ConnectionName = QStringLiteral("C");
        connection->UseAdvSettings = true;
        connection->AddDbProps(
            QStringLiteral("shop"),
            std::make_unique<TAdmShowDbProps>(TAdmShowDbProps{QStringLiteral("clerk"), QStringLiteral("pw"), true, true}));
        connection->AddDbProps(
            QStringLiteral("hr"),
            std::make_unique<TAdmShowDbProps>(TAdmShowDbProps{QStringLiteral("a,b"), QString(), false, false}));
        quarim::SaveConnections(store, servers);
    }
    const QString adv = ConnectionKey(QStringLiteral("C")) + QStringLiteral("/Adv_Srv_Settings");
    const QString shop = store.readString(adv, QStringLiteral("shop")).value_or(QString());
    // Only the ends of the saved text are checked: the user first, auto open and show last.
    EXPECT_TRUE(shop.startsWith(QStringLiteral("clerk,"))) << shop.toStdString();
    EXPECT_TRUE(shop.endsWith(QStringLiteral(",true,true"))) << shop.toStdString();

    testsupport::TestAccess access;

    TAdmServers servers;
    quarim::LoadConnections(store, servers, kFolder, access);
    ASSERT_EQ(servers.Count(), 1);
    const auto& props = servers.GetItem(0)->DbProps;
    ASSERT_EQ(props.size(), 2u);
    // Loaded entries come sorted by database name, "hr" before "shop". The comma in "a,b" ends the
    // user field, so only "a" comes back.
    EXPECT_EQ(props[0].first, QStringLiteral("hr")); // sorted
    EXPECT_EQ(props[0].second->UserName, QStringLiteral("a"));
    EXPECT_EQ(props[1].second->UserName, QStringLiteral("clerk"));
    EXPECT_EQ(props[1].second->Password, QStringLiteral("pw"));
    EXPECT_TRUE(props[1].second->Show);
    EXPECT_TRUE(props[1].second->AutoOpen);
}

TEST(ConnectionStore, KeyNamedOtherThanTheConnectionIsSavedUnderTheNameAndKept)
{
    SettingsStore store = emptyStore();
    // Key "old" holds a connection named "New".
    store.writeString(ConnectionKey(QStringLiteral("old")), QStringLiteral("ConnectionName"), QStringLiteral("New"));
    testsupport::TestAccess access;
    TAdmServers servers;
    quarim::LoadConnections(store, servers, kFolder, access);
    ASSERT_EQ(servers.Count(), 1);
    EXPECT_EQ(servers.GetItem(0)->ConnectionName, QStringLiteral("New"));
    // The save writes under the connection's name and leaves "old" in place; subkeys list
    // alphabetically without case, so "New" comes before "old".
    quarim::SaveConnections(store, servers);
    EXPECT_EQ(store.subKeyNames(quarim::RegKeyServers), (QStringList{QStringLiteral("New"), QStringLiteral("old")}));
}

TEST(ConnectionStore, RenameDropsTheOldKeyAndACaseOnlyRenameKeepsIt)
{
    SettingsStore store = emptyStore();
    testsupport::TestAccess access;
    TAdmServers servers;
    TAdmServer* connection = servers.AddItem(access);
    connection->ConnectionName = QStringLiteral("demo");
    connection->Server().SetHost(QStringLiteral("h"));
    quarim::SaveConnections(store, servers);
    store.writeString(ConnectionKey(QStringLiteral("demo")) + QStringLiteral("/shop"), QStringLiteral("Width"),
                      QStringLiteral("5"));

    // A case-only rename, "demo" to "Demo": key names compare without case, so the save lands in
    // the same key, and retiring the old name must not delete it. The key lists as "Demo" and
    // keeps its Host and its "shop" subkey.
    connection->ConnectionName = QStringLiteral("Demo");
    quarim::SaveConnections(store, servers);
    quarim::RetireRenamedConnection(store, QStringLiteral("demo"), QStringLiteral("Demo"));
    EXPECT_EQ(store.subKeyNames(quarim::RegKeyServers), QStringList{QStringLiteral("Demo")});
    EXPECT_EQ(store.readString(ConnectionKey(QStringLiteral("Demo")), QStringLiteral("Host")), QStringLiteral("h"));
    EXPECT_TRUE(store.valueExists(ConnectionKey(QStringLiteral("Demo")) + QStringLiteral("/shop"), QStringLiteral("Width")));

    // A real rename: after the save both keys exist, and RetireRenamedConnection leaves only
    // "Office".
    connection->ConnectionName = QStringLiteral("Office");
    quarim::SaveConnections(store, servers);
    quarim::RetireRenamedConnection(store, QStringLiteral("Demo"), QStringLiteral("Office"));
    EXPECT_EQ(store.subKeyNames(quarim::RegKeyServers), QStringList{QStringLiteral("Office")});
}

TEST(ConnectionStore, DemoStoreOpensTheDemoConnectionAtStart)
{
    testsupport::DemoSettings demo;
    demo.databasePort = 13306;
    demo.databaseUser = QStringLiteral("winzelk");
    // The C++ literal is a, backslash, b; the password must pass through the settings text
    // unchanged.
    demo.databasePassword = QStringLiteral("a\\b");
    SettingsStore store = emptyStore();
    // The demo store is parsed from generated text, not read from a file.
    ASSERT_TRUE(store.fromText(QString::fromUtf8(testsupport::quarimSettings(demo))));
    testsupport::TestAccess access;
    TAdmServers servers;
    quarim::LoadConnections(store, servers, kFolder, access);
    ASSERT_EQ(servers.Count(), 2);
    EXPECT_EQ(servers.GetItem(1)->ConnectionName, QStringLiteral("Demo Copy"));
    EXPECT_FALSE(servers.GetItem(1)->AutoConnect);
    EXPECT_EQ(servers.GetItem(1)->Server().Port(), 13306);
    TAdmServer& c = *servers.GetItem(0);
    EXPECT_EQ(c.ConnectionName, QStringLiteral("Demo"));
    EXPECT_TRUE(c.AutoConnect);
    EXPECT_TRUE(c.ShowAllDBs);
    EXPECT_EQ(c.Server().Port(), 13306);
    EXPECT_EQ(c.Server().Password(), QStringLiteral("a\\b"));
    // As with the legacy password, loading removes the plain Password value from the store.
    EXPECT_FALSE(store.valueExists(ConnectionKey(QStringLiteral("Demo")), QStringLiteral("Password")));
}

} // namespace
