/*
 * Reads a table's rows a bounded distance ahead of a dump, on up to kReaders threads with
 * connections of their own, asking the server only for the large columns' lengths. All shared
 * state sits under m_mutex, and m_changed wakes the waiters. Readers take keys through takeKey,
 * list the next batch through listKeys when the queue runs dry, and read each row through read.
 * Passed moves the window, and the destructor stops and joins the readers.
 */
#include "mysqlaccess/dump/readahead.h"

#include "mysqlaccess/client/mysqlclient.h"
#include "mysqlaccess/mysqlserver.h"

#include <algorithm>
#include <system_error>

namespace mysqlaccess {

// Ordinals count rows in key order as the dump reads them: with rowsRead 100, the first key listed
// after lastKey gets 101. Row statements end in "where <key> = ", so a key's text completes them.
TableReadAhead::TableReadAhead(TMySQLServer& server, const QByteArray& table, const QByteArray& key, const QByteArrayList& values,
                               qint64 rowsRead, const QByteArray& lastKey)
    : m_server(server)
    , m_listHead("select " + key + " from " + table + " where " + key + " > ")
    , m_rowHead("select length(" + values.join("), length(") + ") from " + table + " where " + key + " = ")
    // A copy of its own: the readers never share a buffer with the caller's text.
    , m_listedAfter(lastKey.constData(), lastKey.size())
    , m_nextOrdinal(rowsRead + 1)
    , m_dumpRows(rowsRead)
{
    // If a thread cannot be created, the readers already started stay in m_readers and the
    // destructor joins them.
    try {
        for (int i = 0; i < kReaders; ++i)
            m_readers.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: the readers there are do the work.
    }
}

TableReadAhead::~TableReadAhead()
{
    {
        // This runs under the same lock that readers register their handles with, so a reader that
        // registers later still sees m_stop at its first takeKey.
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        for (MySqlHandle* handle : m_handles)
            m_server.client().cutConnection(handle);
    }
    m_changed.notify_all();
    for (std::thread& reader : m_readers)
        reader.join();
}

void TableReadAhead::Passed(qint64 rowsRead, qint64 rowBytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_dumpRows = rowsRead;
        // rowBytes is at least kLargeRowBytes here, so it is never zero. A 1 MiB row gives 16 rows
        // ahead and a 256 KiB row gives 64. Smaller rows give 0, and readers then wait in takeKey.
        m_aheadRows = rowBytes < kLargeRowBytes ? 0 : kAheadBytes / rowBytes;
    }
    m_changed.notify_all();
}

qint64 TableReadAhead::RowsRead()
{
    const std::lock_guard lock(m_mutex);
    return m_rowsRead;
}

// A primary key of more than one column gives no key even when one part is an integer; values is
// filled either way.
TableReadAhead::Columns TableReadAhead::Choose(const std::vector<ColumnInfo>& columns)
{
    using namespace mysqltype;
    Columns chosen;
    int keys = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnInfo& column = columns[i];
        if (column.flags & mysqlflag::kPriKey) {
            ++keys;
            if (column.type == kTiny || column.type == kShort || column.type == kInt24 || column.type == kLong
                || column.type == kLongLong)
                chosen.key = int(i);
        }
        if (column.type == kTinyBlob || column.type == kBlob || column.type == kMediumBlob || column.type == kLongBlob)
            chosen.values.push_back(int(i));
    }
    if (keys != 1 || chosen.values.empty())
        chosen.key = -1;
    return chosen;
}

bool TableReadAhead::IsIntegerText(const QByteArray& text)
{
    const qsizetype start = text.startsWith('-') ? 1 : 0;
    return text.size() > start && text.size() <= 21
        && std::all_of(text.begin() + start, text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every row is fetched so the stream is drained. fetchRow stops the same way at the end and on an
// error, so errNo decides whether the statement completed.
bool TableReadAhead::read(MySqlHandle* handle, const QByteArray& statement, QByteArrayList* firstColumn)
{
    MySqlClient& client = m_server.client();
    if (client.realQuery(handle, statement) != 0)
        return false;
    MySqlResult* result = client.useResult(handle);
    if (!result)
        return false;
    const char* const* values = nullptr;
    const unsigned long* lengths = nullptr;
    while (client.fetchRow(result, &values, &lengths))
        if (firstColumn && values[0])
            firstColumn->append(QByteArray(values[0], qsizetype(lengths[0])));
    const bool complete = client.errNo(handle) == 0;
    client.freeResult(result);
    return complete;
}

void TableReadAhead::listKeys(std::unique_lock<std::mutex>& lock, MySqlHandle* handle)
{
    // Set before unlocking, so other readers wait in takeKey instead of listing the same keys. The
    // statement is built while m_listedAfter is still guarded.
    m_listing = true;
    const QByteArray statement = m_listHead + m_listedAfter + " order by 1 limit " + QByteArray::number(kKeysPerList);
    lock.unlock();
    QByteArrayList keys;
    const bool listed = read(handle, statement, &keys)
        && std::all_of(keys.cbegin(), keys.cend(), [](const QByteArray& key) { return IsIntegerText(key); });
    lock.lock();
    m_listing = false;
    // A short batch means the listing reached the table's end. A failed listing also ends listing
    // for every reader.
    if (!listed || keys.size() < kKeysPerList)
        m_listedAll = true;
    if (listed)
        for (const QByteArray& key : std::as_const(keys))
            m_keys.push_back({key, m_nextOrdinal++});
    if (!keys.isEmpty())
        m_listedAfter = keys.last();
    m_changed.notify_all();
}

bool TableReadAhead::takeKey(std::unique_lock<std::mutex>& lock, Key& key)
{
    for (;;) {
        // Rows the dump has come to are read already.
        while (!m_keys.empty() && m_keys.front().ordinal <= m_dumpRows)
            m_keys.pop_front();
        if (m_stop || (m_keys.empty() && m_listedAll))
            return false;
        // With dumpRows 100 and aheadRows 16, ordinals 101 to 116 are taken now; 117 waits for
        // Passed to move the window.
        if (!m_keys.empty() && m_keys.front().ordinal <= m_dumpRows + m_aheadRows) {
            key = m_keys.front();
            m_keys.pop_front();
            return true;
        }
        if (m_keys.empty() && !m_listing)
            return false; // the caller lists
        m_changed.wait(lock);
    }
}

void TableReadAhead::run()
{
    MySqlClient& client = m_server.client();
    MySqlHandle* handle = client.init();
    if (!handle)
        return;
    ConnectOptions options = m_server.ConnectionOptions();
    // Every statement of a reader is short, so its connect, reads and writes may
    // all be cut short: one waiting on a server gone silent would hold the run.
    options.timeoutSeconds = kTimeoutSeconds;
    if (!client.realConnect(handle, options)) {
        client.close(handle);
        return; // the dump goes on without this reader
    }
    std::unique_lock lock(m_mutex);
    // Registered under the lock so the destructor can cut it, and erased before close so it is
    // never cut once closed.
    m_handles.push_back(handle);
    for (;;) {
        Key key;
        if (!takeKey(lock, key)) {
            if (m_stop || (m_keys.empty() && m_listedAll))
                break;
            listKeys(lock, handle);
            continue;
        }
        lock.unlock();
        const bool done = read(handle, m_rowHead + key.text);
        lock.lock();
        if (!done)
            break;
        ++m_rowsRead;
    }
    std::erase(m_handles, handle);
    lock.unlock();
    client.close(handle);
}

} // namespace mysqlaccess
