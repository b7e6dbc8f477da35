#pragma once

#include "importplugin/sourcevalue.h"
#include "importplugin/targetfit.h"
#include "importplugin/valueliteral.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace ilquent {

namespace odbc {
class Statement;
}

// Rows of a table made into one multi-row INSERT.
struct RowBatch {
    QByteArray statement;
    std::vector<std::pair<qsizetype, qsizetype>> rows; // each row's "(...)" in the statement
    QStringList problems;                              // the log lines of its values, in row order
    qint64 lastRow = 0;                                // the number of its last row in the table
};

// The batches between the thread that reads a table and the one that sends them:
// at most capacity wait, so the reading keeps ahead without holding the table.
class BatchQueue {
public:
    explicit BatchQueue(std::size_t capacity);

    // The reading side. push waits while the queue is full; false once cancelled.
    bool push(RowBatch batch);
    // No more batches; readError says why the rows ended early (empty: they all came).
    void finish(const QString& readError);
    void countRow() { m_rowsRead.fetch_add(1, std::memory_order_relaxed); }
    bool cancelled() const;

    // The sending side.
    enum class Next { Batch, Waiting, Finished };
    // The next batch, waiting at most waitMs for one.
    Next take(RowBatch& batch, int waitMs);
    void cancel();
    qint64 rowsRead() const { return m_rowsRead.load(std::memory_order_relaxed); }
    // Whether the reading has ended (batches may still wait), and why early.
    bool readingFinished() const;
    QString readError() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RowBatch> m_batches;
    std::size_t m_capacity;
    bool m_finished = false;
    std::atomic<bool> m_cancelled{false}; // asked before every row
    QString m_readError;
    std::atomic<qint64> m_rowsRead{0};
};

// How a table's rows are read and written.
struct RowPlan {
    QString tableName; // the source's name, as the log names the table
    QByteArray head;   // "insert into <name> values "
    QByteArray end;    // " ;"
    qsizetype batchBytes = 0;
    // Per source column, from 0: how it is read, the kind it is declared as (for
    // SqliteTagged values) and whether a target column takes it.
    std::vector<ValueKind> kinds;
    std::vector<ValueKind> declared;
    std::vector<bool> needed;
    // Per target column: its source column (-1: the rows have none), what it holds
    // and its source name for the log.
    std::vector<int> sourceOf;
    std::vector<TargetFit> targets;
    QStringList columnNames;
};

// Reads the rows of reader into batches for queue until the rows end, the reading
// fails (readError) or the queue is cancelled; the thread that reads a table runs it.
void readRows(odbc::Statement& reader, const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue);

} // namespace ilquent
