#include "platform/markledger.h"

#include "testsupport/files.h"
#include "testsupport/otheraccount.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

constexpr int kBoundMs = 20000;

// What the account's run does to the record of a folder open to all, sticky; 0
// where it all held, otherwise the number of the first step that failed.
int recordInTheSharedFolder(const QByteArray& folder, const QByteArray& strangersName)
{
    struct stat userFile {};
    if (::stat((folder + strangersName).constData(), &userFile) != 0)
        return 1;
    struct stat first {};
    struct stat second {};
    const platform::OwnedFd one(::open((folder + "own.line001").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    const platform::OwnedFd two(::open((folder + "own.line002").constData(), O_WRONLY | O_CREAT | O_EXCL, 0600));
    if (::fstat(one.get(), &first) != 0 || ::fstat(two.get(), &second) != 0)
        return 2;
    if (!platform::MarkLedger(folder).record(platform::LedgerKind::Marker, "own.line001", first))
        return 3;
    if (!platform::MarkLedger(folder).record(platform::LedgerKind::Marker, "own.line002", second))
        return 4;
    if (!platform::ledgerHolds(folder, platform::LedgerKind::Marker, "own.line001", first)
        || !platform::ledgerHolds(folder, platform::LedgerKind::Marker, "own.line002", second))
        return 5;
    // Named in a record the account did not write, or others may write: never its own.
    if (platform::ledgerHolds(folder, platform::LedgerKind::Marker, strangersName, userFile))
        return 6;
    return 0;
}

// Another account (root here) puts something in the record's place in a folder
// open to all, sticky, before the account's run comes: the run can neither
// remove nor replace it. The record is still written where no one else can put
// anything first, never trusted where someone else could, and the link never
// stalls on it.
TEST(MarkLedgerTest, WhatAnotherAccountPutsInTheRecordsPlaceNeitherStallsNorIsTrusted)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE(temp.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(temp.path()).constData(), 0711), 0);
    const QByteArray folder = QFile::encodeName(temp.filePath(QStringLiteral("queue"))) + '/';
    const QByteArray home = QFile::encodeName(temp.filePath(QStringLiteral("home")));
    // Nobody's uid, as the account under test runs.
    uid_t account = 0;
    {
        testsupport::OtherAccountProcess probe([] { return 0; });
        if (!probe.started())
            GTEST_SKIP() << probe.whyNot();
        account = probe.uid();
        ASSERT_EQ(probe.waitExit(kBoundMs), 0);
    }
    const QByteArray record = folder + platform::kMarkLedgerName + '.' + QByteArray::number(quint64(account));
    const QByteArray userFile = ".1213q001.line001";
    const auto strangersRecord = [&](const QByteArray& name, mode_t mode, uid_t owner) {
        struct stat st {};
        if (::stat((folder + userFile).constData(), &st) != 0)
            return false;
        const QByteArray line = "M " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + ' '
            + userFile + '\n';
        const platform::OwnedFd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, mode));
        return fd.get() >= 0 && ::write(fd.get(), line.constData(), size_t(line.size())) == line.size()
            && ::fchmod(fd.get(), mode) == 0 && ::fchown(fd.get(), owner, ::getgid()) == 0;
    };
    const struct {
        const char* name;
        std::function<bool()> prepare;
    } cases[] = {
        {"nothing in the way", [] { return true; }},
        {"the record another account's file naming a user's file", [&] { return strangersRecord(record, 0644, 0); }},
        {"the record the account's file others may write", [&] { return strangersRecord(record, 0666, account); }},
        {"the record's old work name another account's file", [&] { return strangersRecord(record + ".new", 0644, 0); }},
        {"a fresh record's name another account's file", [&] { return strangersRecord(record + ".r0", 0600, 0); }},
        {"the record another account's folder", [&] { return ::mkdir(record.constData(), 0755) == 0; }},
        {"the record another account's link", [&] { return ::symlink("/etc/passwd", record.constData()) == 0; }},
        {"the record and its lock another account's files",
         [&] { return strangersRecord(record, 0644, 0) && strangersRecord(record + ".lock", 0644, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(QFile::decodeName(folder)).removeRecursively() && QDir(QFile::decodeName(home)).removeRecursively());
        ASSERT_EQ(::mkdir(folder.constData(), 01777), 0);
        ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
        ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
        ASSERT_EQ(::chown(home.constData(), account, gid_t(-1)), 0);
        ASSERT_TRUE(QFile(QFile::decodeName(folder + userFile)).open(QIODevice::WriteOnly));
        ASSERT_TRUE(c.prepare());
        testsupport::OtherAccountProcess run([&] {
            // The account's own lock folder; no runtime folder, as under cron.
            ::unsetenv("XDG_RUNTIME_DIR");
            ::setenv("HOME", home.constData(), 1);
            return recordInTheSharedFolder(folder, userFile);
        });
        ASSERT_TRUE(run.started()) << run.whyNot();
        EXPECT_EQ(run.waitExit(kBoundMs), 0) << "the step that failed (none within the bound: nothing)";
    }
}

} // namespace
