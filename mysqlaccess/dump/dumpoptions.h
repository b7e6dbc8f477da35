#pragma once

namespace mysqlaccess {

// Each element's place is its bit in the set; dump profiles store the sets as they are.
enum TMySQLDumpSrcOption { soFlushLogs, soLockTables };
enum TMySQLDumpTrgOption {
    toCreateTables,
    toTableCreateOptions,
    toDropTables,
    toCreateRecords,
    toDelayedInsert,
    toCompleteInsert,
    toExtendedInsert,
    toLockTables,
    toDumpToFile,
    toDumpToServer,
    toIgnoreErrors,
    toLogToFile,
    toCreateDatabase,
};

} // namespace mysqlaccess
