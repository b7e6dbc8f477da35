#pragma once

#include "mysqlaccess/model/admmodel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace quarim {

constexpr int kDatabaseNameLength = 64;

// The first page of the connection dialog as typed.
struct ConnFields {
    QString connectionName;
    QString querySavePath;
    QString host;
    QString port;
    QString userName;
    QString password;
    bool compression = false;
    bool autoConnect = false;
    bool useAdvSettings = false;
    bool showAllDBs = false;
    bool askPassword = false;
};

// A port edit's text: 3306 when it is not a port number.
quint16 PortFromText(const QString& text);
// Copies the fields into the connection; an empty name takes the host.
void ApplyConnFields(const ConnFields& fields, mysqlaccess::TAdmServer& connection);
ConnFields ConnFieldsOf(mysqlaccess::TAdmServer& connection);

// One line of the dialog's database list.
struct DbListItem {
    QString caption;
    bool checked = false;
    bool autoOpen = false; // picture 8, else 9
};

// The dialog's working copy of a connection's per-database settings: every edit
// changes only this list; Apply copies it into the connection. Names compare
// without regard to case.
class ConnPropsWork {
public:
    using Entry = std::pair<QString, std::unique_ptr<mysqlaccess::TAdmShowDbProps>>;

    void Load(const mysqlaccess::TAdmServer& connection);
    mysqlaccess::TAdmShowDbProps* Find(const QString& name) const;
    // The list after a database listing: the server's names (checked when the
    // stored connection shows all), then the entries the server does not have.
    std::vector<DbListItem> ListItems(const QStringList& databaseNames, bool storedShowAll) const;

    // Double click: flips auto open, which also marks the database shown. Returns
    // the new auto-open state.
    bool ToggleAutoOpen(const QString& caption, bool autoOpenShown);
    void SetShow(const QString& caption, bool show);
    void SetUserName(const QString& caption, const QString& value);
    void SetPassword(const QString& caption, const QString& value);
    // False when the trimmed name is empty or already listed.
    bool Add(const QString& answer);
    void Remove(const QString& caption);
    // Replaces the connection's settings by the entries worth keeping.
    void Apply(mysqlaccess::TAdmServer& connection, bool showAllDBs) const;

    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    mysqlaccess::TAdmShowDbProps& findOrAdd(const QString& caption);

    std::vector<Entry> m_entries;
};

} // namespace quarim
