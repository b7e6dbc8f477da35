/*
 * Reads an open result's rows one by one through the virtual fetchRow, storing and counting each,
 * until a FetchLimit is reached or fetchRow reports no more rows.
 */
#include "mysqlaccess/client/mysqlclient.h"

#include "mysqlaccess/rowstore.h"

namespace mysqlaccess {

FetchEnd MySqlClient::fetchRows(MySqlHandle* handle, MySqlResult* result, RowStore* rows, const FetchLimit& limit,
                                std::atomic<qint64>* rowsRead)
{
    const int columns = int(numFields(result));
    const size_t firstBytes = rows ? rows->bytesUsed() : 0;
    qint64 count = 0;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (fetchRow(result, &values, &lengths)) {
        if (rows)
            rows->append(columns, values, lengths);
        ++count;
        if (rowsRead)
            rowsRead->fetch_add(1, std::memory_order_relaxed);
        // Limits are checked after the row is stored, so a limit of one row returns after exactly
        // one row.
        if (limit.rows > 0 && count >= limit.rows)
            return FetchEnd::Limit;
        // Bytes are measured from the store's size at the start of the call, so rows stored
        // earlier do not count; without a store only the row limit applies.
        if (limit.bytes > 0 && rows && qint64(rows->bytesUsed() - firstBytes) >= limit.bytes)
            return FetchEnd::Limit;
    }
    // A connection lost in the middle of the rows must not pass for their end.
    return errNo(handle) != 0 ? FetchEnd::Failed : FetchEnd::LastRow;
}

} // namespace mysqlaccess
