#pragma once

#include <QByteArray>
#include <QString>

namespace mysqlaccess {

// What the server did to the values of a write. Out of strict mode (a server's
// sql_mode is its administrator's choice) it stores a text cut to its column, a
// number clamped to its range or a date zeroed, and says so only in the
// statement's warnings.
struct ServerChanges {
    unsigned count = 0;
    QString first; // "1265 - Data truncated for column 'v' at row 1"

    bool any() const { return count > 0; }
    void add(const ServerChanges& other);
    // "The server changed 2 values as it stored them. The first warning: …"
    QString text() const;
    // Of a statement the user typed, whose warnings may be of another kind: "The
    // statement left 2 warnings. The first: …", or of the one named ("Statement 2
    // of 3 left…").
    QString warningsText(const QString& statement = QStringLiteral("The statement")) const;
};

// What one statement sent for the user came to.
struct WriteOutcome {
    quint64 affectedRows = 0;
    quint64 insertId = 0;
    QByteArray info; // as MySqlClient::info gives it
    ServerChanges changes;
};

} // namespace mysqlaccess
