#include "platform/inplacefile.h"
#include "platform/replacingfile.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::HostileEntry;
using testsupport::HostileFile;

// Every way to write a name that holds no regular file of its own refuses it with
// the reason, none waits on the FIFO, and the name, with what it leads to, stays as
// it was. A replacing write that goes through links (the default) still never takes
// the name of what is not a file: a link to a device is refused as the device.
TEST(InPlaceFile, EveryWriteRefusesWhatIsNoFileAndLeavesItAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        if (refused.isEmpty())
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const HostileEntry file(dir.filePath(QStringLiteral("app.log")), kind);
        ASSERT_TRUE(file.made());
        const platform::RegularFile written = platform::openRegularFileToWrite(file.path(), 0600);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.refusal.text(), refused);
        EXPECT_EQ(platform::replaceRegularFile(file.path(), "new").reason(), refused);
        if (kind != HostileFile::LinkOutside) {
            EXPECT_EQ(platform::replaceFile(file.path(), "new").reason(),
                      kind == HostileFile::LinkToDevice ? QStringLiteral("it is a device, not a file") : refused);
        }
        EXPECT_EQ(file.changes(), QString());
    }
}

// Written in place: a missing file is made owner-only, an existing one is emptied
// and keeps its inode (a reader holding it open sees the new run), and the writes
// block as for any file.
TEST(InPlaceFile, AnInPlaceWriteMakesOrEmptiesTheFileItself)
{
    QTemporaryDir dir;
    const platform::RegularFile fresh = platform::openRegularFileToWrite(dir.filePath(QStringLiteral("made.log")), 0600);
    ASSERT_TRUE(fresh.ok()) << qPrintable(fresh.refusal.text());
    struct stat info {};
    ASSERT_EQ(::fstat(fresh.fd.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(::fcntl(fresh.fd.get(), F_GETFL) & O_NONBLOCK, 0);

    const HostileEntry huge(dir.filePath(QStringLiteral("old.log")), HostileFile::Huge);
    ASSERT_TRUE(huge.made());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(huge.path()).constData(), &before), 0);
    const platform::RegularFile again = platform::openRegularFileToWrite(huge.path(), 0600);
    ASSERT_TRUE(again.ok()) << qPrintable(again.refusal.text());
    EXPECT_EQ(::write(again.fd.get(), "new\n", 4), 4);
    EXPECT_EQ(testsupport::readFile(huge.path()), QByteArray("new\n"));
    ASSERT_EQ(::fstat(again.fd.get(), &info), 0);
    EXPECT_EQ(info.st_ino, before.st_ino);
}

} // namespace
