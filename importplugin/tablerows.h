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
#include <functional>
#include <mutex>
#include <span>
#include <thread>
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

// Reads the next row's values, one per source column, into values; false when the
// rows end. A failed read throws.
using RowSource = std::function<bool(std::span<SourceValue> values)>;

// The rows of reader as plan reads them (a column no target takes is left unread).
RowSource statementRows(odbc::Statement& reader, const RowPlan& plan);

// Rows read and not yet made into statements. A fixed number of chunks go round
// between the thread that reads and the one that builds, so no more rows than they
// hold ever wait, and their values' buffers are used again.
class RowChunks {
public:
    struct Chunk {
        std::vector<SourceValue> values; // rows x columns
        std::size_t rows = 0;
    };

    RowChunks(std::size_t chunks, std::size_t rowsPerChunk, std::size_t columns);

    std::size_t rowsPerChunk() const { return m_rowsPerChunk; }
    std::size_t columns() const { return m_columns; }

    // The reading side: an empty chunk (waits for one; null once cancelled), the
    // chunk filled, and the end of the rows (readError: why early, empty when all came).
    Chunk* empty();
    void filled(Chunk* chunk);
    void finish(const QString& readError);

    // The building side: the next filled chunk, in the order they were filled (waits
    // for one; null when the rows have ended or the chunks were cancelled), and the
    // chunk given back once built.
    Chunk* next();
    void built(Chunk* chunk);
    QString readError() const;

    void cancel();
    bool cancelled() const { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::vector<Chunk> m_chunks;
    std::size_t m_rowsPerChunk;
    std::size_t m_columns;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Chunk*> m_empty;
    std::deque<Chunk*> m_filled;
    bool m_finished = false;
    std::atomic<bool> m_cancelled{false}; // asked before every row
    QString m_readError;
};

// A table's rows on their way to queue: one thread reads them from source, another
// makes them into statements, so the source's reading does not wait for the text of
// the values. The rows come in order; a failure of either ends the batches with its
// reason after the rows before it. Destroyed, it stops both threads and waits for them.
class RowPipeline {
public:
    RowPipeline(RowSource source, const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue);
    ~RowPipeline();
    RowPipeline(const RowPipeline&) = delete;
    RowPipeline& operator=(const RowPipeline&) = delete;

    static constexpr std::size_t kChunks = 4;
    static constexpr std::size_t kRowsPerChunk = 256;

private:
    BatchQueue& m_queue;
    RowChunks m_chunks;
    std::thread m_reading;
    std::thread m_building;
};

} // namespace ilquent
