#include "importplugin/tablerows.h"

#include "testsupport/wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

namespace {

using namespace ilquent;

// Two columns, a number and a text, in statements of at most a few rows.
RowPlan smallPlan()
{
    RowPlan plan;
    plan.tableName = QStringLiteral("t");
    plan.head = "insert into t values ";
    plan.end = " ;";
    plan.batchBytes = 200;
    plan.kinds = {ValueKind::Exact, ValueKind::CharsetText};
    plan.declared = plan.kinds;
    plan.needed = {true, true};
    plan.sourceOf = {0, 1};
    TargetFit number;
    number.kind = TargetClass::Integer;
    number.integerBits = 64;
    TargetFit text;
    text.kind = TargetClass::Text;
    text.characters = 5;
    plan.targets = {number, text};
    plan.columnNames = {QStringLiteral("n"), QStringLiteral("s")};
    return plan;
}

// Rows (n, 'r<n>') from 1; a failure after failAfter rows; none at all past end.
struct CountingRows {
    qint64 end = 0;
    qint64 failAfter = -1;
    std::atomic<qint64> given{0};

    RowSource source()
    {
        return [this](std::span<SourceValue> values) {
            const qint64 n = given.load() + 1;
            if (n == failAfter + 1)
                throw std::runtime_error("the source went away");
            if (end >= 0 && n > end)
                return false;
            values[0].kind = ValueKind::Exact;
            values[0].isNull = false;
            values[0].bytes = QByteArray::number(n);
            values[1].kind = ValueKind::CharsetText;
            // Every 1000th text is too long for its column: named by its row.
            values[1].isNull = false;
            values[1].bytes = n % 1000 == 0 ? QByteArray("toolong") : "r" + QByteArray::number(n % 1000);
            given.store(n);
            return true;
        };
    }
};

struct Taken {
    QList<QByteArray> rows;
    QStringList problems;
    qint64 lastRow = 0;
    bool lastRowsAgree = true;
    bool statementsWhole = true;
};

// Takes every batch until the end.
Taken takeAll(BatchQueue& queue)
{
    Taken taken;
    RowBatch batch;
    for (;;) {
        const BatchQueue::Next next = queue.take(batch, 100);
        if (next == BatchQueue::Next::Finished)
            return taken;
        if (next == BatchQueue::Next::Waiting)
            continue;
        taken.statementsWhole
            = taken.statementsWhole && batch.statement.startsWith("insert into t values (") && batch.statement.endsWith(") ;");
        for (const auto& [offset, length] : batch.rows)
            taken.rows.append(batch.statement.mid(offset, length));
        taken.problems += batch.problems;
        taken.lastRowsAgree = taken.lastRowsAgree && batch.lastRow == taken.rows.size();
        taken.lastRow = batch.lastRow;
    }
}

QByteArray rowText(qint64 n)
{
    return "(" + QByteArray::number(n) + ", " + (n % 1000 == 0 ? QByteArray("null") : "'r" + QByteArray::number(n % 1000) + "'")
        + ")";
}

// The rows arrive complete and in order through chunks and batches of every fill,
// each one's lines with it; a read failure still lets the rows before it through and
// then names itself.
TEST(RowPipelineTest, RowsArriveInOrderAndCompleteUpToAnyFailure)
{
    const RowPlan plan = smallPlan();
    const ValueLiterals literals;
    struct Case {
        qint64 end;
        qint64 failAfter;
    };
    const qint64 chunk = qint64(RowPipeline::kRowsPerChunk);
    for (const Case& c : {Case{0, -1}, Case{1, -1}, Case{chunk, -1}, Case{chunk * RowPipeline::kChunks * 3 + 1, -1},
                          Case{5000, -1}, Case{-1, 0}, Case{-1, chunk - 1}, Case{-1, 2500}}) {
        SCOPED_TRACE(::testing::Message() << "end " << c.end << ", fail after " << c.failAfter);
        CountingRows source{c.end, c.failAfter};
        BatchQueue queue(2);
        Taken taken;
        {
            const RowPipeline pipeline(source.source(), plan, literals, queue);
            taken = takeAll(queue);
        }
        const qint64 expected = c.failAfter >= 0 ? c.failAfter : c.end;
        ASSERT_EQ(taken.rows.size(), expected);
        for (qint64 n = 1; n <= expected; ++n)
            ASSERT_EQ(taken.rows[n - 1], rowText(n)) << n;
        EXPECT_TRUE(taken.statementsWhole);
        EXPECT_TRUE(taken.lastRowsAgree);
        EXPECT_EQ(queue.rowsRead(), expected);
        EXPECT_EQ(queue.readError(), c.failAfter >= 0 ? QStringLiteral("the source went away") : QString());
        QStringList problems;
        for (qint64 n = 1000; n <= expected; n += 1000)
            problems << QStringLiteral("Table t, row %1, column s: the value 'toolong' cannot be stored; written as NULL").arg(n);
        EXPECT_EQ(taken.problems, problems);
    }
}

// A sending that stops leaves the pipeline at any point: the reading ends at
// once (no row read on past the chunks waiting), however full the queue is.
TEST(RowPipelineTest, AStopEndsBothThreadsPromptly)
{
    const RowPlan plan = smallPlan();
    const ValueLiterals literals;
    for (const int taken : {0, 1, 50}) {
        SCOPED_TRACE(taken);
        CountingRows endless{-1, -1};
        BatchQueue queue(2);
        auto pipeline = std::make_unique<RowPipeline>(endless.source(), plan, literals, queue);
        RowBatch batch;
        for (int i = 0; i < taken;)
            if (queue.take(batch, 100) == BatchQueue::Next::Batch)
                ++i;
        // Full: the reading waits for the building, which waits for the sending.
        ASSERT_TRUE(testsupport::waitUntil([&] { return endless.given.load() >= qint64(RowPipeline::kRowsPerChunk); }));
        auto stopped = std::async(std::launch::async, [&] { pipeline.reset(); });
        testsupport::waitOrEnd(
            [&](int ms) { return stopped.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready; },
            "the pipeline's threads to end");
        const qint64 given = endless.given.load();
        // At most the rows of the chunks and batches in flight when it stopped.
        EXPECT_LE(given, qint64(taken + 3) * 20 + qint64(RowPipeline::kChunks + 1) * qint64(RowPipeline::kRowsPerChunk));
    }
}

} // namespace
