/*
 * Keeps the connection dialog's logic apart from its widgets. Plain functions copy the first page
 * between ConnFields and a TAdmServer. ConnPropsWork keeps a private deep copy of the connection's
 * per-database settings: Load fills it, the edit methods change only that copy, ListItems builds
 * the rows to show, and Apply replaces the connection's DbProps with the entries KeepDbProps
 * accepts. Names are cut to kDatabaseNameLength characters and matched without regard to case.
 */
#include "admin/shell/connpropswork.h"

#include "admin/shell/connectionstore.h"

namespace quarim {

namespace {

// Caps a caption at kDatabaseNameLength (64) characters, so lookups and insertions use the same
// form that is stored; shorter names pass through unchanged.
QString cut(const QString& name)
{
    return name.left(kDatabaseNameLength);
}

} // namespace

quint16 PortFromText(const QString& text)
{
    bool ok = false;
    // Surrounding spaces are allowed: " 3307 " gives 3307.
    const int port = text.trimmed().toInt(&ok);
    // Non-numeric text, an empty edit, or a number outside 0..65535 (such as "70000" or "-1")
    // gives kDefaultPort; 0 is accepted.
    return ok && port >= 0 && port <= 0xFFFF ? quint16(port) : mysqlaccess::TMySQLServer::kDefaultPort;
}

void ApplyConnFields(const ConnFields& fields, mysqlaccess::TAdmServer& connection)
{
    mysqlaccess::TMySQLServer& server = connection.Server();
    connection.ConnectionName = fields.connectionName;
    connection.QuerySavePath = fields.querySavePath;
    server.SetHost(fields.host);
    server.SetCompression(fields.compression);
    // The host stands in for an empty name, so the connection still has a name to build its store
    // key from.
    if (connection.ConnectionName.isEmpty())
        connection.ConnectionName = fields.host;
    connection.AutoConnect = fields.autoConnect;
    server.SetUserName(fields.userName);
    server.SetPassword(fields.password);
    server.SetPort(PortFromText(fields.port));
    connection.UseAdvSettings = fields.useAdvSettings;
    connection.ShowAllDBs = fields.showAllDBs;
    connection.AskPassword = fields.askPassword;
}

ConnFields ConnFieldsOf(mysqlaccess::TAdmServer& connection)
{
    mysqlaccess::TMySQLServer& server = connection.Server();
    ConnFields fields;
    fields.connectionName = connection.ConnectionName;
    fields.querySavePath = connection.QuerySavePath;
    fields.host = server.Host();
    // The port becomes text, so ConnFieldsOf followed by ApplyConnFields returns the same number.
    fields.port = QString::number(server.Port());
    fields.userName = server.UserName();
    fields.password = server.Password();
    fields.compression = server.Compression();
    fields.autoConnect = connection.AutoConnect;
    fields.useAdvSettings = connection.UseAdvSettings;
    fields.showAllDBs = connection.ShowAllDBs;
    fields.askPassword = connection.AskPassword;
    return fields;
}

void ConnPropsWork::Load(const mysqlaccess::TAdmServer& connection)
{
    // Starts fresh on each call. The entries are deep copies, so edits do not touch the connection
    // until Apply; null entries are skipped.
    m_entries.clear();
    for (const auto& [name, props] : connection.DbProps)
        if (props)
            m_entries.emplace_back(name, std::make_unique<mysqlaccess::TAdmShowDbProps>(*props));
}

mysqlaccess::TAdmShowDbProps* ConnPropsWork::Find(const QString& name) const
{
    // A linear, case-insensitive search where the first match wins. The pointer stays owned by
    // m_entries and is valid until that entry is removed or Load runs again.
    for (const auto& [entryName, props] : m_entries)
        if (entryName.compare(name, Qt::CaseInsensitive) == 0)
            return props.get();
    return nullptr;
}

mysqlaccess::TAdmShowDbProps& ConnPropsWork::findOrAdd(const QString& caption)
{
    // The raw caption is cut here, so lookup and insertion agree. A new entry starts with default
    // values, and KeepDbProps may still drop it at Apply.
    const QString name = cut(caption);
    if (auto* props = Find(name))
        return *props;
    m_entries.emplace_back(name, std::make_unique<mysqlaccess::TAdmShowDbProps>());
    return *m_entries.back().second;
}

std::vector<DbListItem> ConnPropsWork::ListItems(const QStringList& databaseNames, bool storedShowAll) const
{
    std::vector<DbListItem> items;
    // Server names come first, each checked as the stored show-all says and without auto-open.
    for (const QString& name : databaseNames)
        items.push_back({name, storedShowAll, false});
    // Each entry then overrides its row's flags, and an entry the server did not list is appended
    // as a row of its own. Example: the server lists "a" and "b", the entries are B{show false,
    // autoOpen true} and c{show true}, and storedShowAll is true. The rows are a checked, b
    // unchecked with auto-open, and c checked.
    for (const auto& entry : m_entries) {
        const QString& name = entry.first;
        const auto& props = entry.second;
        auto at = std::find_if(items.begin(), items.end(),
                               [&name](const DbListItem& item) { return item.caption.compare(name, Qt::CaseInsensitive) == 0; });
        if (at == items.end()) {
            // The iterator is reset after push_back because growing the vector invalidates it.
            items.push_back({name, false, false});
            at = items.end() - 1;
        }
        // A null entry still gets a row but keeps the row's flags.
        if (props) {
            at->checked = props->Show;
            at->autoOpen = props->AutoOpen;
        }
    }
    return items;
}

bool ConnPropsWork::ToggleAutoOpen(const QString& caption, bool autoOpenShown)
{
    auto& props = findOrAdd(caption);
    // The new state is the opposite of what the row shows, not of the stored flag. Turning
    // auto-open on also shows the database; turning it off leaves Show as it was.
    props.AutoOpen = !autoOpenShown;
    if (props.AutoOpen)
        props.Show = true;
    return props.AutoOpen;
}

void ConnPropsWork::SetShow(const QString& caption, bool show)
{
    findOrAdd(caption).Show = show;
}

void ConnPropsWork::SetUserName(const QString& caption, const QString& value)
{
    findOrAdd(caption).UserName = value;
}

void ConnPropsWork::SetPassword(const QString& caption, const QString& value)
{
    findOrAdd(caption).Password = value;
}

bool ConnPropsWork::Add(const QString& answer)
{
    const QString name = cut(answer);
    // The duplicate check uses the cut name, so two names that share their first 64 characters
    // count as one. Emptiness is judged on the trimmed text, but the untrimmed name is stored.
    if (name.trimmed().isEmpty() || Find(name))
        return false;
    auto props = std::make_unique<mysqlaccess::TAdmShowDbProps>();
    // A database added by hand starts shown, so KeepDbProps keeps it at Apply.
    props->Show = true;
    m_entries.emplace_back(name, std::move(props));
    return true;
}

void ConnPropsWork::Remove(const QString& caption)
{
    const QString name = cut(caption);
    // Removes every entry that matches without regard to case; if none matches, nothing changes.
    std::erase_if(m_entries, [&name](const Entry& e) { return e.first.compare(name, Qt::CaseInsensitive) == 0; });
}

void ConnPropsWork::Apply(mysqlaccess::TAdmServer& connection, bool showAllDBs) const
{
    // The connection's previous entries are discarded. It receives copies, so the working list
    // stays independent of it.
    connection.DbProps.clear();
    for (const auto& [name, props] : m_entries)
        if (props && KeepDbProps(*props, showAllDBs))
            connection.AddDbProps(name, std::make_unique<mysqlaccess::TAdmShowDbProps>(*props));
}

} // namespace quarim
