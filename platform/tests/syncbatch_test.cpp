#include "platform/replacingfile.h"
#include "platform/syncbatch.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

#include <sys/stat.h>

using namespace platform;

// Files of a batch are written at once and synced together: a file renamed
// meanwhile is synced under its new name, one removed is passed over, and a
// file that cannot be synced fails the batch with the system's reason.
TEST(SyncBatch, SyncsWhatWasWrittenUnderItsLastName)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    SyncBatch batch;
    ASSERT_TRUE(replaceFile(d.filePath(QStringLiteral("a.rcv")), "a", 0644, FileReplace::Never, &batch));
    ASSERT_TRUE(replaceFile(d.filePath(QStringLiteral("gone")), "g", 0644, FileReplace::Never, &batch));
    EXPECT_FALSE(batch.isEmpty());
    ASSERT_TRUE(QFile::rename(d.filePath(QStringLiteral("a.rcv")), d.filePath(QStringLiteral("a"))));
    batch.addFile(d.filePath(QStringLiteral("a")));
    ASSERT_TRUE(QFile::remove(d.filePath(QStringLiteral("gone"))));
    EXPECT_TRUE(batch.sync());
    EXPECT_TRUE(batch.isEmpty());

    // A pipe has no data to put on a disk and is not even opened: the batch fails
    // naming it, and keeps what it holds until a sync succeeds, also in another batch.
    const QString pipe = d.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(replaceFile(d.filePath(QStringLiteral("b")), "b", 0644, FileReplace::Never, &batch));
    batch.addFile(pipe);
    const Outcome refused = batch.sync();
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.reason(), QStringLiteral("it is a pipe, not a file"));
    EXPECT_FALSE(batch.isEmpty());
    SyncBatch later;
    later.merge(std::move(batch));
    EXPECT_TRUE(batch.isEmpty());
    EXPECT_FALSE(later.sync().ok());
    ASSERT_TRUE(QFile::remove(pipe));
    EXPECT_TRUE(later.sync());
    EXPECT_TRUE(later.isEmpty());
}
