/*
 * Reads and writes saved server connections in a SettingsStore. Each connection is a key under
 * RegKeyServers named after its connection name. The key holds plain values plus an optional
 * Adv_Srv_Settings subkey with one comma-joined entry per database. LoadConnections walks the
 * subkeys and adds TAdmServer items to the given list, and SaveConnections writes each item back
 * under the key of its current name. RetireRenamedConnection then removes or respells the key left
 * behind by a rename, so it belongs after the save that wrote the new key. KeepDbProps is the
 * filter for per-database entries, shared with the dialog's working copy.
 */
#include "admin/shell/connectionstore.h"

#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/passwordcipher.h"

#include <QDir>

namespace quarim {

namespace {

// Name of the subkey under a connection's key that holds its per-database entries; load and save
// build the same path from it.
const QString kAdvSettings = QStringLiteral("Adv_Srv_Settings");
// Flags are stored as these words and read back by comparing against kStoredTrue, so any other
// text, an empty one included, reads as false.
const QString kStoredTrue = QStringLiteral("true");
const QString kStoredFalse = QStringLiteral("false");

QString boolText(bool value)
{
    return value ? kStoredTrue : kStoredFalse;
}

// An integer value; a value of another type reads as the default.
std::optional<qint32> storedInteger(const SettingsStore& store, const QString& key, const QString& name)
{
    // A value stored as text, such as "1", is not converted: it gives nullopt and the caller's
    // value_or default applies.
    if (store.valueType(key, name) != SettingsStore::ValueType::Integer)
        return std::nullopt;
    return store.readInteger(key, name);
}

QString storedText(const SettingsStore& store, const QString& key, const QString& name)
{
    // A missing value reads as an empty string, so callers cannot tell an absent value from an
    // empty one.
    return store.readString(key, name).value_or(QString());
}

// Each value name under the subkey is a database name, and its text is
// "user,encodedPassword,show,autoOpen". section() gives an empty string for a missing field, so a
// short entry such as "bob" gets an empty password and false flags.
void loadDbProps(const SettingsStore& store, const QString& key, mysqlaccess::TAdmServer& connection)
{
    const QString advKey = key + QLatin1Char('/') + kAdvSettings;
    // No subkey means the connection keeps no per-database entries.
    if (!store.keyExists(advKey))
        return;
    for (const QString& name : store.valueNames(advKey)) {
        const QString value = storedText(store, advKey, name);
        auto props = std::make_unique<mysqlaccess::TAdmShowDbProps>();
        props->UserName = value.section(u',', 0, 0);
        props->Password = DecodePassword(value.section(u',', 1, 1));
        props->Show = value.section(u',', 2, 2) == kStoredTrue;
        props->AutoOpen = value.section(u',', 3, 3) == kStoredTrue;
        // The database name becomes the entry's name in the connection's DbProps; the new props
        // object is handed over to the connection.
        connection.AddDbProps(name, std::move(props));
    }
}

} // namespace

QString ConnectionKey(const QString& connectionName)
{
    // Example: a connection named "Local" maps to RegKeyServers + "/Local". Because the key comes
    // from the name, renaming a connection moves it to a new key.
    return RegKeyServers + QLatin1Char('/') + connectionName;
}

// An entry is kept when it carries a user name or auto-opens. With showAllDBs every database is
// shown anyway, so Show alone is not worth storing. Example: {no user name, Show true, AutoOpen
// false} is kept when showAllDBs is false and dropped when it is true.
bool KeepDbProps(const mysqlaccess::TAdmShowDbProps& props, bool showAllDBs)
{
    if (showAllDBs)
        return !props.UserName.isEmpty() || props.AutoOpen;
    return !props.UserName.isEmpty() || props.Show || props.AutoOpen;
}

void LoadConnections(SettingsStore& store, mysqlaccess::TAdmServers& servers, const QString& programFolder,
                     const mysqlaccess::AccessServices& access)
{
    // Makes sure the servers key exists, so that subKeyNames has a key to list on a fresh store.
    store.createKey(RegKeyServers);
    for (const QString& keyName : store.subKeyNames(RegKeyServers)) {
        const QString key = ConnectionKey(keyName);
        // A subkey name that does not resolve back through ConnectionKey is skipped before any
        // item is added.
        if (!store.keyExists(key))
            continue;
        // The item joins the list first and is then filled from the stored values.
        mysqlaccess::TAdmServer* connection = servers.AddItem(access);
        mysqlaccess::TMySQLServer& server = connection->Server();
        connection->ConnectionName = storedText(store, key, QStringLiteral("ConnectionName"));
        connection->QuerySavePath = storedText(store, key, QStringLiteral("QuerySavePath"));
        // With no saved path, queries go to a folder named after the connection inside
        // programFolder: "/opt/q" and "Local" give "/opt/q/Local".
        if (connection->QuerySavePath.isEmpty())
            connection->QuerySavePath = QDir(programFolder).filePath(connection->ConnectionName);
        // Stored as an integer 0/1; a missing or non-integer value reads as 0, which means off.
        connection->AutoConnect = storedInteger(store, key, QStringLiteral("AutoConnect")).value_or(0) != 0;
        server.SetHost(storedText(store, key, QStringLiteral("Host")));
        server.SetUserName(storedText(store, key, QStringLiteral("UserName")));
        // The encoded Pwd wins over the legacy clear Password. With neither present, the server's
        // password is left untouched.
        if (store.valueExists(key, QStringLiteral("Pwd"))) {
            server.SetPassword(DecodePassword(storedText(store, key, QStringLiteral("Pwd"))));
        } else if (store.valueExists(key, QStringLiteral("Password"))) {
            // An older store kept it in clear: read once and remove at once.
            server.SetPassword(storedText(store, key, QStringLiteral("Password")));
            // The next SaveConnections writes the password back, encoded, under Pwd.
            store.deleteValue(key, QStringLiteral("Password"));
        }
        // A missing or non-integer Port gives kDefaultPort. A stored integer outside 0..65535
        // wraps in the quint16 cast: 70000 becomes 4464.
        server.SetPort(static_cast<quint16>(
            storedInteger(store, key, QStringLiteral("Port")).value_or(mysqlaccess::TMySQLServer::kDefaultPort)));
        server.SetCompression(storedInteger(store, key, QStringLiteral("UseCompression")).value_or(0) != 0);
        connection->UseAdvSettings = storedText(store, key, QStringLiteral("UseAdvSettings")) == kStoredTrue;
        connection->ShowAllDBs = storedText(store, key, QStringLiteral("ShowAllDBs")) == kStoredTrue;
        connection->AskPassword = storedText(store, key, QStringLiteral("AskPassword")) == kStoredTrue;
        // Per-database entries are read only when advanced settings are on; otherwise a stored
        // subkey is ignored here and deleted by the next save.
        if (connection->UseAdvSettings)
            loadDbProps(store, key, *connection);
    }
}

// Writes every value LoadConnections reads, with passwords encoded, so a load after a save
// restores the same connection. The key comes from the current name, so a renamed connection lands
// on a new key and the old key stays until RetireRenamedConnection.
void SaveConnections(SettingsStore& store, mysqlaccess::TAdmServers& servers)
{
    for (int i = 0; i < servers.Count(); ++i) {
        mysqlaccess::TAdmServer& connection = *servers.GetItem(i);
        mysqlaccess::TMySQLServer& server = connection.Server();
        const QString key = ConnectionKey(connection.ConnectionName);
        store.writeString(key, QStringLiteral("ConnectionName"), connection.ConnectionName);
        store.writeString(key, QStringLiteral("QuerySavePath"), connection.QuerySavePath);
        store.writeInteger(key, QStringLiteral("AutoConnect"), connection.AutoConnect ? 1 : 0);
        store.writeString(key, QStringLiteral("Host"), server.Host());
        store.writeString(key, QStringLiteral("UserName"), server.UserName());
        // The password is written encoded under Pwd only; the legacy Password name is not written.
        store.writeString(key, QStringLiteral("Pwd"), EncodePassword(server.Password()));
        store.writeInteger(key, QStringLiteral("Port"), server.Port());
        store.writeInteger(key, QStringLiteral("UseCompression"), server.Compression() ? 1 : 0);
        store.writeString(key, QStringLiteral("UseAdvSettings"), boolText(connection.UseAdvSettings));
        store.writeString(key, QStringLiteral("ShowAllDBs"), boolText(connection.ShowAllDBs));
        store.writeString(key, QStringLiteral("AskPassword"), boolText(connection.AskPassword));

        const QString advKey = key + QLatin1Char('/') + kAdvSettings;
        // The subkey is dropped first, so entries removed in the dialog, or no longer worth
        // keeping, do not survive from an earlier save.
        store.deleteKey(advKey);
        if (!connection.UseAdvSettings)
            continue;
        store.createKey(advKey);
        for (const auto& [name, props] : connection.DbProps) {
            // Null entries, and entries KeepDbProps rejects under this connection's ShowAllDBs,
            // are not written.
            if (!props || !KeepDbProps(*props, connection.ShowAllDBs))
                continue;
            // Same field order that loadDbProps splits: user, encoded password, show, autoOpen.
            store.writeString(advKey, name,
                              props->UserName + QLatin1Char(',') + EncodePassword(props->Password) + QLatin1Char(',')
                                  + boolText(props->Show) + QLatin1Char(',') + boolText(props->AutoOpen));
        }
    }
}

void RetireRenamedConnection(SettingsStore& store, const QString& originalName, const QString& newName)
{
    if (originalName == newName)
        return;
    // Names equal but for case address one key, so only its spelling changes. Example: "local" to
    // "Local" renames the key, while "local" to "Prod" deletes the old key.
    if (originalName.compare(newName, Qt::CaseInsensitive) == 0) {
        // The same key: deleting the old spelling would delete what was just written.
        store.renameKey(ConnectionKey(originalName), newName);
        return;
    }
    // The save has already written the new name's key, so only the old one remains to remove.
    store.deleteKey(ConnectionKey(originalName));
}

} // namespace quarim
