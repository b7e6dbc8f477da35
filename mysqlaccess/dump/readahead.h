#pragma once

#include "mysqlaccess/client/mysqlclient.h"

#include <QByteArray>
#include <QByteArrayList>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace mysqlaccess {

class TMySQLServer;

// Reads the rows of a table with large values a little ahead of the dump, on
// connections of its own, so that the server fetches their pages from the disk
// several at a time. A value stored off its row is read page by page, each read
// waiting on the disk, while the disk could serve several at once: on a table
// larger than the server's buffer pool that wait is the dump's time. Only the
// values' lengths come back: what the dump reads, and its consistency, do not
// depend on this; where a connection cannot be made or a read fails, the dump
// goes on as it would without.
// The rows are taken in the order of an integer primary key, as the dump's
// "select *" reads them, never more than kAheadBytes (by the size of the dump's
// last row) before the dump, so the pages read are still in the buffer pool when
// the dump comes to them.
class TableReadAhead {
public:
    static constexpr int kReaders = 4;
    // Rows smaller than this are read as fast as they come: no read ahead.
    static constexpr qint64 kLargeRowBytes = qint64(256) << 10;
    static constexpr qint64 kAheadBytes = qint64(16) << 20;
    static constexpr int kKeysPerList = 256;
    static constexpr unsigned kTimeoutSeconds = 10;

    // table: the database and table names as the source quotes them, "`db`.`t`";
    // key: the primary key's column, values: the large columns, quoted the same
    // way; rowsRead and lastKey: where the dump is (the key as the server writes
    // it). Connects and starts at once.
    TableReadAhead(TMySQLServer& server, const QByteArray& table, const QByteArray& key, const QByteArrayList& values,
                   qint64 rowsRead, const QByteArray& lastKey);
    // Ends the reads under way (each warms a row's pages alone, and one waiting on
    // a server gone silent would hold the run for ever) and waits for the readers.
    ~TableReadAhead();
    TableReadAhead(const TableReadAhead&) = delete;
    TableReadAhead& operator=(const TableReadAhead&) = delete;

    // The dump has read this many rows, the last with rowBytes bytes of large values.
    void Passed(qint64 rowsRead, qint64 rowBytes);
    // How many rows the readers have read so far (for the tests).
    qint64 RowsRead();

    // Which columns of a result the rows are taken by and which are read: one
    // integer column alone as the primary key, and the columns of the BLOB and
    // TEXT kinds. No key where the result has none such or no large column.
    struct Columns {
        int key = -1;
        std::vector<int> values;
    };
    static Columns Choose(const std::vector<ColumnInfo>& columns);
    // Whether a key's text is an integer as the server writes one (nothing else
    // goes into the statements).
    static bool IsIntegerText(const QByteArray& text);

private:
    struct Key {
        QByteArray text;
        qint64 ordinal = 0;
    };

    void run();
    // Under the lock: the next key a reader may take now; false when it must wait or stop.
    bool takeKey(std::unique_lock<std::mutex>& lock, Key& key);
    // Unlocked while the server answers.
    void listKeys(std::unique_lock<std::mutex>& lock, MySqlHandle* handle);
    // Whether the statement ran; its rows are read and dropped.
    bool read(MySqlHandle* handle, const QByteArray& statement, QByteArrayList* firstColumn = nullptr);

    TMySQLServer& m_server;
    const QByteArray m_listHead;
    const QByteArray m_rowHead;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Key> m_keys;
    QByteArray m_listedAfter;
    qint64 m_nextOrdinal;
    qint64 m_dumpRows;
    qint64 m_aheadRows = 0;
    qint64 m_rowsRead = 0;
    bool m_listing = false;
    bool m_listedAll = false;
    bool m_stop = false;
    std::vector<MySqlHandle*> m_handles; // the readers' open connections
    std::vector<std::thread> m_readers;  // last: they start once the rest is in place
};

} // namespace mysqlaccess
