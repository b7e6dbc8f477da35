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
#include <tuple>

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
    const platform::OwnedFd one(::open((folder + "own.line001").constData(), O_RDWR | O_CREAT | O_EXCL, 0600));
    const platform::OwnedFd two(::open((folder + "own.line002").constData(), O_RDWR | O_CREAT | O_EXCL, 0600));
    const platform::OwnedFd users(::open((folder + strangersName).constData(), O_RDONLY));
    if (::fstat(one.get(), &first) != 0 || ::fstat(two.get(), &second) != 0)
        return 2;
    if (!platform::MarkLedger(folder).record(platform::LedgerKind::Marker, "own.line001", one.get(), first))
        return 3;
    if (!platform::MarkLedger(folder).record(platform::LedgerKind::Marker, "own.line002", two.get(), second))
        return 4;
    if (!platform::ledgerHolds(folder, platform::LedgerKind::Marker, "own.line001", one.get(), first)
        || !platform::ledgerHolds(folder, platform::LedgerKind::Marker, "own.line002", two.get(), second))
        return 5;
    // Named in a record the account did not write, or others may write: never its own.
    if (platform::ledgerHolds(folder, platform::LedgerKind::Marker, strangersName, users.get(), userFile))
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

// A remount (FAT, tmpfs, a FUSE folder) gives every file a new inode number: the
// record still proves its files by their size and bytes, keeps them through the
// next change of the record, and tells a file of the same name whose bytes differ,
// or one an older record named by its identity only, from one it never named.
TEST(MarkLedgerTest, ARenumberedFileIsProvenByItsBytes)
{
    testsupport::TempFolder temp;
    ASSERT_TRUE(temp.isValid());
    const QByteArray folder = QFile::encodeName(temp.path()) + '/';
    const auto make = [&](const QByteArray& name, const QByteArray& bytes) {
        platform::OwnedFd fd(::open((folder + name).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600));
        EXPECT_EQ(::write(fd.get(), bytes.constData(), size_t(bytes.size())), bytes.size());
        return fd;
    };
    // What a remount does to a file: the same name and bytes, another inode.
    const auto renumber = [&](const QByteArray& name, const QByteArray& bytes) {
        std::ignore = make(name + ".tmp", bytes);
        EXPECT_EQ(::rename((folder + name + ".tmp").constData(), (folder + name).constData()), 0);
    };
    const auto proof = [&](const QByteArray& name) {
        const platform::OwnedFd fd(::open((folder + name).constData(), O_RDONLY));
        struct stat st {};
        EXPECT_EQ(::fstat(fd.get(), &st), 0);
        return platform::ledgerProof(folder, platform::LedgerKind::Marker, name, fd.get(), st);
    };
    const auto record = [&](const QByteArray& name, const QByteArray& bytes) {
        const platform::OwnedFd fd = make(name, bytes);
        struct stat st {};
        ASSERT_EQ(::fstat(fd.get(), &st), 0);
        ASSERT_TRUE(platform::MarkLedger(folder).record(platform::LedgerKind::Marker, name, fd.get(), st));
    };
    record(".1217q001.line001", "FIRST TELEGRAM");
    record(".1217q002.line002", "SECOND");
    record(".1217q003.line003", "THIRD");
    renumber(".1217q001.line001", "FIRST TELEGRAM");
    renumber(".1217q002.line002", "SECOND");
    renumber(".1217q003.line003", "THIRD, EDITED");
    EXPECT_EQ(proof(".1217q001.line001"), platform::LedgerProof::Proven);
    EXPECT_EQ(proof(".1217q003.line003"), platform::LedgerProof::Unproven);
    // A change of the record after the remount keeps what it still proves.
    record(".1217q004.line004", "FOURTH");
    EXPECT_EQ(proof(".1217q002.line002"), platform::LedgerProof::Proven);
    EXPECT_EQ(proof(".1217q004.line004"), platform::LedgerProof::Proven);
    EXPECT_EQ(proof(".1217q003.line003"), platform::LedgerProof::Absent);
    std::ignore = make(".1217q005.line005", "A USER'S");
    EXPECT_EQ(proof(".1217q005.line005"), platform::LedgerProof::Absent);
    // Other bytes of the same size under the recorded numbers (what a remount that
    // numbers another file so, or a rewrite in place, leaves): not the program's.
    record(".1217q006.line006", "SIXTH");
    {
        const platform::OwnedFd fd(::open((folder + ".1217q006.line006").constData(), O_WRONLY));
        ASSERT_EQ(::pwrite(fd.get(), "FORGE", 5, 0), 5);
    }
    EXPECT_EQ(proof(".1217q006.line006"), platform::LedgerProof::Unproven);

    // A record of an earlier version names files by identity only.
    const QByteArray ledger = folder + platform::kMarkLedgerName + '.' + QByteArray::number(quint64(::getuid()));
    struct stat st {};
    ASSERT_EQ(::stat((folder + ".1217q005.line005").constData(), &st), 0);
    const QByteArray old
        = "M " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) + " .1217q005.line005\n";
    {
        const platform::OwnedFd fd(::open(ledger.constData(), O_WRONLY | O_TRUNC));
        ASSERT_EQ(::write(fd.get(), old.constData(), size_t(old.size())), old.size());
    }
    EXPECT_EQ(proof(".1217q005.line005"), platform::LedgerProof::Proven);
    renumber(".1217q005.line005", "A USER'S");
    EXPECT_EQ(proof(".1217q005.line005"), platform::LedgerProof::Unproven);
}

} // namespace
