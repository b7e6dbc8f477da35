#include "platform/files.h"
#include "platform/regularfile.h"
#include "platform/replacingfile.h"

#include "testsupport/files.h"
#include "testsupport/qtprinters.h"
#include "testsupport/untrustedfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::UntrustedFile;
using testsupport::UntrustedKind;

// Every way in to a file, given a name that holds no regular file of its own: each
// refuses it with the reason, none blocks on the FIFO, and the name, and whatever
// it leads to, stay as they were. A replacing write that follows links (the
// default) still never takes the name of what is not a file.
TEST(RegularFile, EveryWayInRefusesWhatIsNoFileAndLeavesItAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const testsupport::UntrustedCase& c : testsupport::untrustedCases()) {
        if (c.reason.isEmpty())
            continue;
        SCOPED_TRACE(c.name);
        const UntrustedFile file(dir.filePath(QStringLiteral("settings.txt")), c.kind);
        ASSERT_EQ(file.setupError(), QString());

        const platform::RegularFileOpen read = platform::openRegularFile(file.path());
        EXPECT_FALSE(read.ok());
        EXPECT_EQ(read.error, c.reason);
        EXPECT_EQ(platform::readSmallFile(file.path(), 16).error, c.reason);
        const platform::RegularFileOpen written = platform::openRegularFileToWrite(file.path(), 0600);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.error, c.reason);
        EXPECT_EQ(platform::replaceRegularFile(file.path(), "new").reason(), c.reason);
        if (c.kind != UntrustedKind::LinkToFileOutside) {
            EXPECT_EQ(platform::replaceFile(file.path(), "new").reason(),
                      c.kind == UntrustedKind::LinkToDevice ? QStringLiteral("it is a device, not a file") : c.reason);
        }
        EXPECT_EQ(file.changes(), QString());
    }
}

// A large file is a file: the streaming open takes it and gives its size; the
// caps are the readers' own.
TEST(RegularFile, AStreamingOpenTakesAnyRegularFileAndBlocksAgainForItsReads)
{
    QTemporaryDir dir;
    const UntrustedFile huge(dir.filePath(QStringLiteral("huge")), UntrustedKind::Huge);
    ASSERT_EQ(huge.setupError(), QString());
    const platform::RegularFileOpen opened = platform::openRegularFile(huge.path());
    ASSERT_TRUE(opened.ok()) << qPrintable(opened.error);
    EXPECT_EQ(opened.size, UntrustedFile::kHugeSize);
    EXPECT_EQ(::fcntl(opened.fd.get(), F_GETFL) & O_NONBLOCK, 0);
    char head[4] = {};
    EXPECT_EQ(::read(opened.fd.get(), head, sizeof head), 4);
    EXPECT_EQ(QByteArray(head, 4), QByteArray("huge"));
    EXPECT_EQ(platform::readSmallFile(huge.path(), 16).error, testsupport::largerThanText(16));
    EXPECT_TRUE(platform::openRegularFile(dir.filePath(QStringLiteral("none"))).missing);
}

// Written in place: a missing file is made owner-only, an existing one is emptied
// and keeps its inode (a reader holding it open sees the new run).
TEST(RegularFile, AnInPlaceWriteMakesOrEmptiesTheFileItself)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("made.log"));
    const platform::RegularFileOpen fresh = platform::openRegularFileToWrite(made, 0600);
    ASSERT_TRUE(fresh.ok()) << qPrintable(fresh.error);
    struct stat info {};
    ASSERT_EQ(::fstat(fresh.fd.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const QString old = dir.filePath(QStringLiteral("old.log"));
    ASSERT_TRUE(testsupport::writeFile(old, "last run's lines\n"));
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(old).constData(), &before), 0);
    const platform::RegularFileOpen again = platform::openRegularFileToWrite(old, 0600);
    ASSERT_TRUE(again.ok()) << qPrintable(again.error);
    EXPECT_EQ(::write(again.fd.get(), "new\n", 4), 4);
    EXPECT_EQ(testsupport::readFile(old), QByteArray("new\n"));
    ASSERT_EQ(::fstat(again.fd.get(), &info), 0);
    EXPECT_EQ(info.st_ino, before.st_ino);
}

} // namespace
