/*
 * Configures a dataset as a read-only query, and opens one on a server. OpenReadOnlyQuery creates
 * the dataset and applies the shared setup while it is still closed. Only then does it attach the
 * server and the statement and call Open.
 */
#include "mysqlaccess/readonlyquery.h"

namespace mysqlaccess {

void SetUpReadOnlyQuery(TMySQLDatasetBase& query, const ReadOnlyQueryOptions& options)
{
    query.SetReadOnly(true);
    query.SetAllFieldValues(false);
    query.SetMacrosEnabled(options.macros);
    // Sharing is the opposite of ownConnection, so by default the query reads on the server's
    // shared connection.
    query.SetShareConnection(!options.ownConnection);
    query.SetResultType(rtLocal);
    query.SetDatabaseName(options.database);
}

std::unique_ptr<TMySQLDataset> OpenReadOnlyQuery(TMySQLServer& server, const QStringList& sql,
                                                 const ReadOnlyQueryOptions& options)
{
    auto query = std::make_unique<TMySQLDataset>();
    SetUpReadOnlyQuery(*query, options);
    query->SetServer(&server);
    query->SetSQL(sql);
    query->Open();
    return query;
}

} // namespace mysqlaccess
