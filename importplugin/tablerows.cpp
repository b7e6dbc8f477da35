/*
 * Moves a table's rows from a RowSource into multi-row INSERT statements across two threads and
 * two bounded handoffs. The reading thread fills a fixed set of chunks with SourceValue rows and
 * hands them to the building thread. The building thread decodes each value and writes it as a
 * literal through ValueLiterals. It then cuts the text into batches near plan.batchBytes and
 * pushes them onto the BatchQueue for the sending side. Each handoff waits on its own mutex and
 * condition variable, and cancel on either one wakes every waiter there. A read failure is passed
 * on with finish, after the rows read before it.
 */
#include "importplugin/tablerows.h"

#include "importplugin/odbc/odbc.h"
#include "mysqlaccess/model/keywordtexts.h"

namespace ilquent {

BatchQueue::BatchQueue(std::size_t capacity)
    : m_capacity(capacity)
{
}

bool BatchQueue::push(RowBatch batch)
{
    std::unique_lock lock(m_mutex);
    // The cancel check comes first, so a cancelled queue refuses a batch even when it has room.
    m_changed.wait(lock, [this] { return m_cancelled.load() || m_batches.size() < m_capacity; });
    if (m_cancelled.load())
        return false;
    m_batches.push_back(std::move(batch));
    // The pushing and taking sides wait on one condition variable, so notify_all is needed to wake
    // the taker and not only another pusher.
    m_changed.notify_all();
    return true;
}

void BatchQueue::finish(const QString& readError)
{
    const std::lock_guard lock(m_mutex);
    // Batches already queued stay; take keeps returning them and reports Finished only once the
    // deque is empty.
    m_finished = true;
    m_readError = readError;
    m_changed.notify_all();
}

bool BatchQueue::cancelled() const
{
    return m_cancelled.load(std::memory_order_acquire);
}

BatchQueue::Next BatchQueue::take(RowBatch& batch, int waitMs)
{
    std::unique_lock lock(m_mutex);
    // This returns after waitMs even when nothing came. Queued batches win over m_finished, so
    // every batch is taken before Finished is reported.
    m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_batches.empty() || m_finished; });
    if (!m_batches.empty()) {
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        // This frees a slot, so a push blocked on a full queue can go on.
        m_changed.notify_all();
        return Next::Batch;
    }
    return m_finished ? Next::Finished : Next::Waiting;
}

void BatchQueue::cancel()
{
    const std::lock_guard lock(m_mutex);
    // The store happens under the mutex, so a waiter between testing its predicate and sleeping
    // cannot miss the wake-up.
    m_cancelled.store(true, std::memory_order_release);
    m_changed.notify_all();
}

bool BatchQueue::readingFinished() const
{
    const std::lock_guard lock(m_mutex);
    return m_finished;
}

QString BatchQueue::readError() const
{
    const std::lock_guard lock(m_mutex);
    return m_readError;
}

namespace {

class BatchBuilder {
public:
    BatchBuilder(const RowPlan& plan, BatchQueue& queue)
        : m_plan(plan)
        , m_queue(queue)
    {
        start();
    }

    QByteArray& statement() { return m_batch.statement; }
    QStringList& problems() { return m_batch.problems; }

    // Before a row's "(": after the head or the row before.
    qsizetype beginRow()
    {
        // Only rows after the first get ", ". The returned start is where "(" will go, after that
        // separator.
        if (!m_batch.rows.empty())
            m_batch.statement += ", ";
        return m_batch.statement.size();
    }

    // A row that takes the statement past its size goes into the next one, unless it
    // is alone. (The lines of its values are logged with the batch before: in order.)
    bool endRow(qsizetype start, qint64 rowNumber)
    {
        // For example, with batchBytes 100 and end " ;" (2 bytes), a statement of 98 bytes keeps
        // the row (100 <= 100), while one of 99 moves it to the next batch.
        m_batch.rows.emplace_back(start, m_batch.statement.size() - start);
        m_batch.lastRow = rowNumber;
        if (m_batch.statement.size() + m_plan.end.size() <= m_plan.batchBytes)
            return true;
        // A row that alone passes batchBytes is sent in a batch by itself, never split.
        if (m_batch.rows.size() == 1)
            return send();
        // The row text is copied before truncating. The ", " at start - 2 is dropped because the
        // row becomes the first of the new batch.
        const QByteArray row = m_batch.statement.sliced(start);
        m_batch.rows.pop_back();
        m_batch.statement.truncate(start - 2);
        // The batch being sent ends with the previous row.
        m_batch.lastRow = rowNumber - 1;
        if (!send())
            return false;
        // After send the statement holds only the head, so the moved row starts at head.size().
        m_batch.rows.emplace_back(m_batch.statement.size(), row.size());
        m_batch.statement += row;
        m_batch.lastRow = rowNumber;
        return true;
    }

    // A batch holding no rows is not sent, and that counts as success.
    bool flush() { return m_batch.rows.empty() || send(); }

private:
    void start()
    {
        m_batch = RowBatch{};
        m_batch.statement.reserve(m_plan.batchBytes + m_plan.head.size() + m_plan.end.size());
        m_batch.statement += m_plan.head;
    }
    bool send()
    {
        m_batch.statement += m_plan.end;
        // push may block while the queue is full. A fresh batch starts even when push failed.
        const bool pushed = m_queue.push(std::move(m_batch));
        start();
        return pushed;
    }

    const RowPlan& m_plan;
    BatchQueue& m_queue;
    RowBatch m_batch;
};

} // namespace

RowChunks::RowChunks(std::size_t chunks, std::size_t rowsPerChunk, std::size_t columns)
    : m_chunks(chunks)
    , m_rowsPerChunk(rowsPerChunk)
    , m_columns(columns)
{
    for (Chunk& chunk : m_chunks) {
        // Each chunk's values are sized once to rowsPerChunk * columns and reused on every trip.
        chunk.values.resize(rowsPerChunk * columns);
        m_empty.push_back(&chunk);
    }
}

RowChunks::Chunk* RowChunks::empty()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled.load() || !m_empty.empty(); });
    if (m_cancelled.load())
        return nullptr;
    Chunk* chunk = m_empty.front();
    m_empty.pop_front();
    // Clearing rows here lets a returned chunk be refilled from row 0, with old values overwritten
    // row by row.
    chunk->rows = 0;
    return chunk;
}

void RowChunks::filled(Chunk* chunk)
{
    const std::lock_guard lock(m_mutex);
    m_filled.push_back(chunk);
    m_changed.notify_all();
}

void RowChunks::finish(const QString& readError)
{
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_readError = readError;
    m_changed.notify_all();
}

RowChunks::Chunk* RowChunks::next()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled.load() || !m_filled.empty() || m_finished; });
    // After finish, filled chunks are still handed out until none remain.
    if (m_cancelled.load() || m_filled.empty())
        return nullptr;
    Chunk* chunk = m_filled.front();
    m_filled.pop_front();
    return chunk;
}

void RowChunks::built(Chunk* chunk)
{
    const std::lock_guard lock(m_mutex);
    // Returning the chunk wakes a reader waiting in empty().
    m_empty.push_back(chunk);
    m_changed.notify_all();
}

QString RowChunks::readError() const
{
    const std::lock_guard lock(m_mutex);
    return m_readError;
}

void RowChunks::cancel()
{
    const std::lock_guard lock(m_mutex);
    m_cancelled.store(true, std::memory_order_release);
    m_changed.notify_all();
}

RowSource statementRows(odbc::Statement& reader, const RowPlan& plan)
{
    // reader and plan are captured by reference and must outlive the RowSource. Columns not needed
    // are left as they were from the chunk's earlier use.
    return [&reader, &plan](std::span<SourceValue> values) {
        if (!reader.fetch())
            return false;
        // Drivers may give a row's values only in column order.
        for (std::size_t c = 0; c < values.size(); ++c)
            if (plan.needed[c])
                readSourceValue(reader, int(c) + 1, plan.kinds[c], values[c]);
        return true;
    };
}

namespace {

QString failureText(const std::exception& e)
{
    // ODBC errors give their own message; any other exception gives its what() text, decoded as
    // local 8-bit.
    if (const auto* odbcError = dynamic_cast<const odbc::OdbcError*>(&e))
        return odbcError->message();
    return QString::fromLocal8Bit(e.what());
}

// Fills the chunks with the rows of source until they end, a read fails or the
// chunks are cancelled; the rows read before a failure still go on.
void readChunks(const RowSource& source, RowChunks& chunks, BatchQueue& queue)
{
    const std::size_t columns = chunks.columns();
    RowChunks::Chunk* chunk = nullptr;
    QString readError;
    try {
        bool more = true;
        // A null chunk means the chunks were cancelled, which ends the reading.
        while (more && (chunk = chunks.empty()) != nullptr) {
            // Cancellation is checked before each row, so a large chunk stops promptly.
            while (chunk->rows < chunks.rowsPerChunk() && !chunks.cancelled()) {
                const std::span<SourceValue> values(chunk->values.data() + chunk->rows * columns, columns);
                if (!source(values)) {
                    more = false;
                    break;
                }
                ++chunk->rows;
                queue.countRow();
            }
            // exchange clears the local pointer so the chunk is not handed over a second time. A
            // chunk cut short by the end of the rows is handed over with its partial count, which
            // may be zero.
            chunks.filled(std::exchange(chunk, nullptr));
        }
    } catch (const std::exception& e) {
        readError = failureText(e);
    }
    // The chunk is still held only when a read threw mid-chunk. The row that threw is not counted,
    // so only the complete rows before it go on.
    if (chunk)
        chunks.filled(chunk);
    // finish is always called, with an empty error when the rows ran out normally, so next() stops
    // after the last chunk.
    chunks.finish(readError);
}

// Makes the rows of the chunks into batches for queue, in order.
class RowStatements {
public:
    RowStatements(const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue)
        : m_plan(plan)
        , m_literals(literals)
        , m_batch(plan, queue)
        , m_approximateLogged(plan.kinds.size(), false)
    {
    }

    // False once the queue takes no more. A row that fails half made leaves nothing.
    bool append(std::span<SourceValue> values)
    {
        // Here rather than where the rows are read, which the source's own work keeps busy.
        for (std::size_t c = 0; c < values.size(); ++c)
            if (m_plan.needed[c])
                decodeSourceValue(values[c], m_plan.declared[c]);
        QByteArray& statement = m_batch.statement();
        // These marks let a throw restore the batch to its state before the row, including the ",
        // " that beginRow added.
        const qsizetype before = statement.size();
        const qsizetype problemsBefore = m_batch.problems().size();
        try {
            appendValues(values);
        } catch (...) {
            statement.truncate(before);
            m_batch.problems().resize(problemsBefore);
            throw;
        }
        // Rows are numbered only when complete, so a failed row takes no number.
        ++m_rowNumber;
        return m_batch.endRow(m_start, m_rowNumber);
    }

    bool flush() { return m_batch.flush(); }

private:
    void appendValues(std::span<const SourceValue> values)
    {
        // This is the number the row will get if it completes, used in the log lines.
        const qint64 rowNumber = m_rowNumber + 1;
        QByteArray& statement = m_batch.statement();
        m_start = m_batch.beginRow();
        statement += '(';
        for (std::size_t t = 0; t < m_plan.targets.size(); ++t) {
            if (t != 0)
                statement += ", ";
            const int source = m_plan.sourceOf[t];
            // A target with no source column gets m_missing, a default SourceValue, which is null
            // and so is written as NULL.
            const SourceValue& value = source < 0 ? m_missing : values[std::size_t(source)];
            // The approximation note is logged once per source column. For a missing source,
            // approximate is false, so the index is never evaluated.
            if (value.approximate && !value.isNull && !m_approximateLogged[std::size_t(source)]) {
                m_approximateLogged[std::size_t(source)] = true;
                m_batch.problems() << QStringLiteral("Table %1, column %2: this SQLite has no log2 and pow to read its "
                                                     "reals exactly; they are written as SQLite quotes them and may "
                                                     "differ in the last digit")
                                          .arg(m_plan.tableName, m_plan.columnNames[qsizetype(t)]);
            }
            // m_problem is cleared so an earlier value's problem is not logged again for this one.
            m_problem.clear();
            // NULL is written when the value is null or the literal cannot be written. A problem
            // text set by append is then logged below.
            if (value.isNull || !m_literals.append(statement, value, m_plan.targets[t], m_problem))
                statement += mysqlaccess::kKeywordNull;
            if (!m_problem.isEmpty()) {
                m_batch.problems() << QStringLiteral("Table %1, row %2, column %3: the value %4 cannot be stored; "
                                                     "written as NULL")
                                          .arg(m_plan.tableName)
                                          .arg(rowNumber)
                                          .arg(m_plan.columnNames[qsizetype(t)], m_problem);
            }
        }
        statement += ')';
    }

    const RowPlan& m_plan;
    const ValueLiterals& m_literals;
    BatchBuilder m_batch;
    std::vector<bool> m_approximateLogged;
    const SourceValue m_missing;
    QString m_problem;
    qint64 m_rowNumber = 0;
    qsizetype m_start = 0;
};

void buildBatches(RowChunks& chunks, const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue)
{
    RowStatements rows(plan, literals, queue);
    QString error;
    try {
        while (RowChunks::Chunk* chunk = chunks.next()) {
            for (std::size_t r = 0; r < chunk->rows; ++r)
                if (!rows.append(std::span<SourceValue>(chunk->values).subspan(r * chunks.columns(), chunks.columns()))) {
                    chunks.cancel();
                    return;
                }
            // A chunk goes back to the reader only after all its rows are appended.
            chunks.built(chunk);
        }
        // When next() returned null because of cancel, the batches end without finish.
        if (chunks.cancelled())
            return;
        error = chunks.readError();
    } catch (const std::exception& e) {
        // The reading has no one to take its rows.
        chunks.cancel();
        error = failureText(e);
    }
    // The rows read before a failure still go to the server.
    if (rows.flush())
        queue.finish(error);
}

} // namespace

// m_chunks is declared before the threads, so it exists before they start in this initializer.
// plan is captured by reference and must outlive the pipeline, while literals is copied into the
// building thread.
RowPipeline::RowPipeline(RowSource source, const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue)
    : m_queue(queue)
    , m_chunks(kChunks, kRowsPerChunk, plan.kinds.size())
    , m_reading([this, source = std::move(source), &queue] { readChunks(source, m_chunks, queue); })
    , m_building([this, &plan, literals, &queue] { buildBatches(m_chunks, plan, literals, queue); })
{
}

RowPipeline::~RowPipeline()
{
    // The queue is cancelled first, so a builder blocked in push wakes. The chunks are cancelled
    // next, so waits in empty() and next() end. Only then are the threads joined.
    m_queue.cancel();
    m_chunks.cancel();
    m_building.join();
    m_reading.join();
}

} // namespace ilquent
