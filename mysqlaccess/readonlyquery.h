#pragma once

#include "mysqlaccess/mysqldataset.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace mysqlaccess {

class TMySQLServer;

// What differs between the read-only queries of the program; everything else about
// them is the same for all (see SetUpReadOnlyQuery).
struct ReadOnlyQueryOptions {
    // The statement holds the dataset's macros ("[$FIELDS]", "[WHERE]"), expanded
    // before it is sent. A fixed statement goes as written: nothing in it is taken
    // for a macro.
    bool macros = false;
    // Read on a connection of its own, not the server's shared one (a probe that
    // proves a new connection may read).
    bool ownConnection = false;
    // The database the statement is read in; empty: the connection's current one.
    QString database{};
};

// Makes a dataset a read-only query, while it is closed and before its statement is
// set: it refuses every change of its rows, and reads no ENUM/SET member lists
// (only editing offers them, at one more statement per open); all rows are read on
// open. The server and the statement stay the caller's.
void SetUpReadOnlyQuery(TMySQLDatasetBase& query, const ReadOnlyQueryOptions& options = {});

// A read-only query on the server, opened on the statement; raises when it fails.
std::unique_ptr<TMySQLDataset> OpenReadOnlyQuery(TMySQLServer& server, const QStringList& sql,
                                                 const ReadOnlyQueryOptions& options = {});
inline std::unique_ptr<TMySQLDataset> OpenReadOnlyQuery(TMySQLServer& server, const QString& sql,
                                                        const ReadOnlyQueryOptions& options = {})
{
    return OpenReadOnlyQuery(server, QStringList{sql}, options);
}

} // namespace mysqlaccess
