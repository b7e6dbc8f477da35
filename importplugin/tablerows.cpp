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
    m_changed.wait(lock, [this] { return m_cancelled.load() || m_batches.size() < m_capacity; });
    if (m_cancelled.load())
        return false;
    m_batches.push_back(std::move(batch));
    m_changed.notify_all();
    return true;
}

void BatchQueue::finish(const QString& readError)
{
    const std::lock_guard lock(m_mutex);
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
    m_changed.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_batches.empty() || m_finished; });
    if (!m_batches.empty()) {
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_changed.notify_all();
        return Next::Batch;
    }
    return m_finished ? Next::Finished : Next::Waiting;
}

void BatchQueue::cancel()
{
    const std::lock_guard lock(m_mutex);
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
        if (!m_batch.rows.empty())
            m_batch.statement += ", ";
        return m_batch.statement.size();
    }

    // A row that takes the statement past its size goes into the next one, unless it
    // is alone. (The lines of its values are logged with the batch before: in order.)
    bool endRow(qsizetype start, qint64 rowNumber)
    {
        m_batch.rows.emplace_back(start, m_batch.statement.size() - start);
        m_batch.lastRow = rowNumber;
        if (m_batch.statement.size() + m_plan.end.size() <= m_plan.batchBytes)
            return true;
        if (m_batch.rows.size() == 1)
            return send();
        const QByteArray row = m_batch.statement.sliced(start);
        m_batch.rows.pop_back();
        m_batch.statement.truncate(start - 2);
        m_batch.lastRow = rowNumber - 1;
        if (!send())
            return false;
        m_batch.rows.emplace_back(m_batch.statement.size(), row.size());
        m_batch.statement += row;
        m_batch.lastRow = rowNumber;
        return true;
    }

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
        const bool pushed = m_queue.push(std::move(m_batch));
        start();
        return pushed;
    }

    const RowPlan& m_plan;
    BatchQueue& m_queue;
    RowBatch m_batch;
};

} // namespace

void readRows(odbc::Statement& reader, const RowPlan& plan, const ValueLiterals& literals, BatchQueue& queue)
{
    const std::size_t sourceCount = plan.kinds.size();
    std::vector<SourceValue> values(sourceCount);
    std::vector<bool> approximateLogged(sourceCount, false);
    const SourceValue missing;
    BatchBuilder batch(plan, queue);
    QString problem;
    QString readError;
    qint64 rowNumber = 0;
    try {
        while (!queue.cancelled() && reader.fetch()) {
            ++rowNumber;
            // Drivers may give a row's values only in column order.
            for (std::size_t c = 0; c < sourceCount; ++c)
                if (plan.needed[c])
                    readSourceValue(reader, int(c) + 1, plan.kinds[c], values[c], plan.declared[c]);
            QByteArray& statement = batch.statement();
            const qsizetype start = batch.beginRow();
            statement += '(';
            for (std::size_t t = 0; t < plan.targets.size(); ++t) {
                if (t != 0)
                    statement += ", ";
                const int source = plan.sourceOf[t];
                const SourceValue& value = source < 0 ? missing : values[std::size_t(source)];
                if (value.approximate && !value.isNull && !approximateLogged[std::size_t(source)]) {
                    approximateLogged[std::size_t(source)] = true;
                    batch.problems() << QStringLiteral("Table %1, column %2: this SQLite has no log2 and pow to read its "
                                                       "reals exactly; they are written as SQLite quotes them and may "
                                                       "differ in the last digit")
                                            .arg(plan.tableName, plan.columnNames[qsizetype(t)]);
                }
                problem.clear();
                if (value.isNull || !literals.append(statement, value, plan.targets[t], problem))
                    statement += mysqlaccess::kKeywordNull;
                if (!problem.isEmpty()) {
                    batch.problems() << QStringLiteral("Table %1, row %2, column %3: the value %4 cannot be stored; "
                                                       "written as NULL")
                                            .arg(plan.tableName)
                                            .arg(rowNumber)
                                            .arg(plan.columnNames[qsizetype(t)], problem);
                }
            }
            statement += ')';
            queue.countRow();
            if (!batch.endRow(start, rowNumber))
                return;
        }
    } catch (const odbc::OdbcError& e) {
        readError = e.message();
    } catch (const std::exception& e) {
        readError = QString::fromLocal8Bit(e.what());
    }
    // The rows read before a failure still go to the server.
    if (batch.flush())
        queue.finish(readError);
}

} // namespace ilquent
