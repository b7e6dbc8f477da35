#include "platform/crashpoint.h"
#include "platform/files.h"
#include "platform/printing/outputbeside.h"
#include "platform/replacingfile.h"

#include "testsupport/boundedio.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/otheraccount.h"
#include "testsupport/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace platform;

using testsupport::readFile;
using testsupport::writeFile;

TEST(Files, WildcardMatch)
{
    const struct {
        const char* mask;
        QString name;
        bool expected;
    } cases[] = {
        {"*", QStringLiteral("abc.def"), true},
        {"*", QString(), true},
        {"a**", QStringLiteral("a"), true},
        {".", QStringLiteral("."), true},
        {".", QString(), false},
        {"..", QStringLiteral(".."), true},
        {"*.*", QStringLiteral("abc"), true},
        {"*.*", QStringLiteral("a.b"), true},
        {"*.", QStringLiteral("ABC"), true},
        {"*.", QStringLiteral("ABC.1"), false},
        {"abc.", QStringLiteral("ABC"), true},
        {"abc.", QStringLiteral("abcd"), false},
        {"?", QStringLiteral("a"), true},
        {"?", QStringLiteral("ab"), false},
        {"?", QString(), false},
        {"a?c", QStringLiteral("ABC"), true},
        {"a?c", QStringLiteral("ac"), false},
        {"*.sql", QStringLiteral("Update.SQL"), true},
        {"*.sql", QStringLiteral("update.sqlx"), false},
        {"*.sql", QStringLiteral("sql"), false},
        {"a*b*c", QStringLiteral("aXbYc"), true},
        {"a*b*c", QStringLiteral("aXbY"), false},
        {"*a", QStringLiteral("bbba"), true},
        {"ab*bc", QStringLiteral("abc"), false}, // a '*' never gives back what came before it
        {"??.???", QStringLiteral("20.prt"), true},
        {"\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb*.txt", QStringLiteral("ФАЙЛ1.TXT"), true}, // "файл*.txt"
        // Would take ages with naive backtracking.
        {"*a*a*a*a*a*a*a*a*a*b", QString(60, u'a'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " ~ " + c.name.toStdString());
        EXPECT_EQ(wildcardMatch(QString::fromUtf8(c.mask), c.name), c.expected);
    }
}

TEST(Files, ListFolderSkipsSymbolicLinks)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    writeFile(d.filePath(QStringLiteral("b.txt")), "b");
    writeFile(d.filePath(QStringLiteral("A.TXT")), "a");
    writeFile(d.filePath(QStringLiteral("c.log")), "c");
    writeFile(d.filePath(QStringLiteral(".hidden.txt")), "hidden");
    ASSERT_TRUE(d.mkdir(QStringLiteral("sub.txt")));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("b.txt")), d.filePath(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QFile::link(d.filePath(QStringLiteral("sub.txt")), d.filePath(QStringLiteral("dirlink.txt"))));

    EXPECT_EQ(listFolder(dir.path(), QStringLiteral("*.txt")), QStringList({".hidden.txt", "A.TXT", "b.txt"}));
    EXPECT_EQ(listFolder(dir.path(), QStringLiteral("*"), EntryKind::Directories), QStringList({"sub.txt"}));
    EXPECT_EQ(listFolder(dir.path(), QStringLiteral("*.TXT"), EntryKind::Both),
              QStringList({".hidden.txt", "A.TXT", "b.txt", "sub.txt"}));
    EXPECT_TRUE(listFolder(d.filePath(QStringLiteral("missing")), QStringLiteral("*")).isEmpty());
}

TEST(Files, RenameNeverReplaces)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("from"));
    const QString to = dir.filePath(QStringLiteral("to"));
    writeFile(from, "new");
    writeFile(to, "old");
    const RenameOutcome refused = renameNoReplace(from, to);
    EXPECT_TRUE(refused.targetExists());
    EXPECT_EQ(refused.reason(), QStringLiteral("File exists"));
    EXPECT_EQ(readFile(from), "new");
    EXPECT_EQ(readFile(to), "old");

    ASSERT_TRUE(QFile::remove(to));
    EXPECT_TRUE(renameNoReplace(from, to).ok());
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(readFile(to), "new");
}

TEST(Files, AReplacingWriteLeavesOnlyTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    ASSERT_TRUE(replaceFile(path, "first"));
    ASSERT_TRUE(replaceFile(path, QByteArray("second\0", 7), 0600));
    EXPECT_EQ(readFile(path), QByteArray("second\0", 7));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"data.bin"});
    EXPECT_FALSE(replaceFile(dir.filePath(QStringLiteral("missing/data.bin")), "x"));
    // Never: an existing file stays and the write says so.
    const Outcome kept = replaceFile(path, "third", 0600, FileReplace::Never);
    EXPECT_FALSE(kept);
    EXPECT_EQ(kept.reason(), systemErrorText(EEXIST));
    EXPECT_EQ(readFile(path), QByteArray("second\0", 7));
}

// A write that fails half-way (here a file-size limit, as a full disk would) leaves
// the old file as it was, removes the partial one and says why.
TEST(Files, AFailedReplacingWriteKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nightly.sql"));
    ASSERT_TRUE(replaceFile(path, "last night"));
    ReplacingFile file(path);
    ASSERT_TRUE(file.open());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{4096, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const QByteArray piece(3000, 'x');
    const bool first = file.write(piece);
    const QByteArrayView pieces[] = {piece, piece};
    const bool second = file.write(pieces);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorText(), QStringLiteral("File too large"));
    EXPECT_EQ(file.failureText(QStringLiteral("Cannot write")), QStringLiteral("Cannot write \"%1\": File too large").arg(path));
    EXPECT_EQ(readFile(path), QByteArray("last night"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"nightly.sql"});
    const Outcome missing = replaceFile(dir.filePath(QStringLiteral("missing/x")), "x");
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.reason(), QStringLiteral("No such file or directory"));
    EXPECT_EQ(missing.text(QStringLiteral("Cannot write"), QStringLiteral("x")),
              QStringLiteral("Cannot write \"x\": No such file or directory"));
}

// A run killed while writing leaves its partial file; the next run of that name
// removes it, and nothing else: not a live run's, not another name's, not a user's
// file that only looks like one, nor what is no file.
TEST(Files, AReplacingWriteSweepsWhatKilledRunsLeft)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nightly.sql"));
    std::vector<std::unique_ptr<testsupport::HostileEntry>> hostile;
    QStringList hostileFiles; // the huge and the empty file
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        if (kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty)
            hostileFiles << QStringLiteral(".nightly.sql.kind%1").arg(int(kind), 2, 10, QLatin1Char('0'));
        hostile.push_back(std::make_unique<testsupport::HostileEntry>(
            dir.filePath(QStringLiteral(".nightly.sql.kind%1").arg(int(kind), 2, 10, QLatin1Char('0'))), kind));
        if (kind == testsupport::HostileFile::Device && !hostile.back()->made())
            hostile.pop_back(); // mknod needs root
        else
            ASSERT_TRUE(hostile.back()->made()) << testsupport::hostileFileName(kind);
    }
    // A marked file that a user renamed keeps the mark of its old name.
    QByteArray renamedPattern = QFile::encodeName(dir.filePath(QStringLiteral(".nightly.sql.XXXXXX")));
    ::close(createHeldFile(renamedPattern));
    ASSERT_TRUE(QFile::rename(QFile::decodeName(renamedPattern), dir.filePath(QStringLiteral(".nightly.sql.renmd1"))));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ReplacingFile killed(path);
        ::_exit(killed.open() && killed.write("half a dump") ? 0 : 1);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::waitChildWithin(child, status)) << "the child never ended";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    QStringList others
        = {QStringLiteral(".nightly.sql.keep"),  QStringLiteral(".Nightly.sql.Ab12Cd"), QStringLiteral(".other.sql.Ab12Cd"),
           QStringLiteral("nightly.sql.Ab12Cd"), QStringLiteral(".nightly.sql.backup"), QStringLiteral(".nightly.sql.201612")};
    for (const QString& name : std::as_const(others))
        ASSERT_TRUE(writeFile(dir.filePath(name), "not ours"));
    others << QStringLiteral(".nightly.sql.renmd1") << hostileFiles;
    const auto entries = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        names.sort();
        return names;
    };
    ASSERT_EQ(entries().size(), others.size() + 1);

    ReplacingFile live(path);
    ASSERT_TRUE(live.open());
    QStringList expected = others;
    expected << QFileInfo(live.temporaryPath()).fileName();
    expected.sort();
    EXPECT_EQ(entries(), expected);

    // A second run beside it keeps the live one's file.
    EXPECT_TRUE(replaceFile(path, "second"));
    EXPECT_TRUE(QFileInfo::exists(live.temporaryPath()));
    EXPECT_TRUE(live.write("first") && live.commit());
    EXPECT_EQ(readFile(path), QByteArray("first"));
    expected = others;
    expected << QStringLiteral("nightly.sql");
    expected.sort();
    EXPECT_EQ(entries(), expected);
    for (const auto& entry : hostile)
        EXPECT_EQ(entry->changes(), QString()) << entry->path().toStdString();
}

// A link to a file of the user's is no way to that file: the write is refused,
// the link and what it names stay, and no partial file is left.
TEST(Files, AReplacingWriteNeverGoesThroughALink)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(writeFile(target, "old"));
    ASSERT_TRUE(QFile::link(target, link));
    const Outcome written = replaceFile(link, "new");
    EXPECT_FALSE(written);
    EXPECT_EQ(written.reason(), QStringLiteral("it is a symbolic link, not a file"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(Files, SettingsPaths)
{
    const struct {
        const char* base;
        const char* path;
        const char* expected;
    } cases[] = {
        {"/opt/w", "tlg\\out", "/opt/w/tlg/out"},
        {"/opt/w", "..\\shared\\in\\", "/opt/w/../shared/in/"},
        {"/opt/w", "/var/tlg", "/var/tlg"},
        {"/opt/w", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(resolveBelow(QString::fromLatin1(c.base), QString::fromLatin1(c.path)), QString::fromLatin1(c.expected));
    }
    EXPECT_EQ(fromSettingsPath(QStringLiteral("a\\b\\c.ini")), QStringLiteral("a/b/c.ini"));
}

// A file read at start is refused by its kind and size before a byte is read: a
// FIFO with no writer would block for ever, /dev/zero would fill the memory, a
// link would read a file from outside the program's folder.
TEST(Files, ASmallFileReadRefusesOtherKindsAndSizes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(writeFile(outside, "secret"));
    const QString exact = dir.filePath(QStringLiteral("exact"));
    const QString large = dir.filePath(QStringLiteral("large"));
    ASSERT_TRUE(platform::replaceFile(exact, QByteArray(16, 'x')).ok());
    ASSERT_TRUE(platform::replaceFile(large, QByteArray(17, 'x')).ok());
    const auto hostile = [&](testsupport::HostileFile kind) {
        const QString path = dir.filePath(QStringLiteral("hostile%1").arg(int(kind)));
        EXPECT_TRUE(testsupport::makeHostileFile(path, kind, outside)) << testsupport::hostileFileName(kind);
        return path;
    };
    using testsupport::HostileFile;
    const QString link = QStringLiteral("it is a symbolic link, not a file");
    const QString device = QStringLiteral("it is a device, not a file");
    const QString huge = hostile(HostileFile::Huge);

    const struct {
        QString path;
        QString error; // empty: read
        bool missing;
        QByteArray content;
        Oversize oversize = Oversize::Refuse;
    } cases[] = {
        {exact, {}, false, QByteArray(16, 'x')},
        {dir.filePath(QStringLiteral("none")), {}, true, {}},
        {large, QStringLiteral("it is larger than 16 bytes"), false, {}},
        {large, {}, false, QByteArray(16, 'x'), Oversize::ReadHead},
        {hostile(HostileFile::Fifo), QStringLiteral("it is a pipe, not a file"), false, {}},
        {QStringLiteral("/dev/zero"), device, false, {}},
        {dir.path(), QStringLiteral("it is a folder, not a file"), false, {}},
        {hostile(HostileFile::LinkOutside), link, false, {}},
        {hostile(HostileFile::LinkToDevice), link, false, {}},
        {huge, QStringLiteral("it is larger than 16 bytes"), false, {}},
        {huge, {}, false, QByteArray(16, '\0'), Oversize::ReadHead},
        {hostile(HostileFile::Empty), {}, false, {}},
        {hostile(HostileFile::Device), device, false, {}},
    };
    for (const auto& c : cases) {
        const platform::SmallFileRead read = platform::readSmallFile(c.path, 16, c.oversize);
        EXPECT_EQ(read.error, c.error) << qPrintable(c.path);
        EXPECT_EQ(read.refusal.text(), c.error) << qPrintable(c.path);
        EXPECT_EQ(read.missing, c.missing) << qPrintable(c.path);
        EXPECT_EQ(read.content.bytes(), c.content) << qPrintable(c.path);
    }
}

// A streaming reader gets the same refusals, and reads the file itself.
TEST(Files, ARegularFileOpenedForAReaderIsTheFileItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("telegram"));
    ASSERT_TRUE(writeFile(path, "text"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(testsupport::makeHostileFile(fifo, testsupport::HostileFile::Fifo, {}));

    FileReader file(path, 4);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.size(), 4);
    EXPECT_EQ(file.read(3).bytes(), "tex");
    EXPECT_EQ(file.readAt(1, 2).bytes(), "ex") << "a read at an offset";
    EXPECT_EQ(file.read(100).bytes(), "t") << "on from where the last read ended";
    EXPECT_TRUE(file.read(1).isEmpty());
    EXPECT_EQ(file.error(), 0);

    const FileReader pipe(fifo, 4);
    EXPECT_FALSE(pipe.ok());
    EXPECT_EQ(pipe.refusal().kind, FileRefusal::Pipe);
    const FileReader larger(path, 3);
    EXPECT_EQ(larger.refusal().russianText(), QStringLiteral("файл больше 3 байт"));
    FileReader head(path, 3, Oversize::ReadHead);
    EXPECT_EQ(head.read(1 << 30).bytes(), "text") << "what the file holds, whatever count is asked";
}

// A scan names what it passed over, and a caller that scans again and again is
// given each such entry once while it stays.
TEST(Files, AFolderScanNamesWhatItPassedOverOnce)
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(writeFile(d.filePath(QStringLiteral("a1")), "a"));
    ASSERT_TRUE(d.mkdir(QStringLiteral("a2")));
    ASSERT_TRUE(testsupport::makeHostileFile(d.filePath(QStringLiteral("a3")), testsupport::HostileFile::Fifo, {}));
    ASSERT_TRUE(testsupport::makeHostileFile(d.filePath(QStringLiteral("a4")), testsupport::HostileFile::LinkOutside,
                                             d.filePath(QStringLiteral("a1"))));
    ASSERT_TRUE(writeFile(d.filePath(QStringLiteral("b1")), "b"));

    QList<PassedOver> passed;
    EXPECT_EQ(listFolder(dir.path(), QStringLiteral("a*"), EntryKind::Files, &passed), QStringList{"a1"});
    const QList<PassedOver> expected{{"a2", {FileRefusal::Folder}}, {"a3", {FileRefusal::Pipe}}, {"a4", {FileRefusal::Link}}};
    EXPECT_EQ(passed, expected);
    passed.clear();
    EXPECT_EQ(listFolder(dir.path(), QStringLiteral("a*"), EntryKind::Directories, &passed), QStringList{"a2"});
    EXPECT_EQ(passed, QList<PassedOver>{expected[2]});

    PassedOverNotices notices;
    EXPECT_EQ(notices.fresh(expected), expected);
    EXPECT_TRUE(notices.fresh(expected).isEmpty());
    EXPECT_TRUE(notices.fresh({expected[0]}).isEmpty());
    EXPECT_EQ(notices.fresh(expected), expected.mid(1));
}

// Every way to write a name that holds no regular file of its own refuses it with
// the reason, none waits on the FIFO, and the name, with what it leads to, stays as
// it was.
TEST(Files, EveryWriteRefusesWhatIsNoFileAndLeavesItAsItWas)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        const QString refused = testsupport::hostileFileRefusal(kind);
        if (refused.isEmpty())
            continue;
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const testsupport::HostileEntry file(dir.filePath(QStringLiteral("app.log")), kind);
        ASSERT_TRUE(file.made());
        const platform::RegularFile written = platform::openRegularFileForWriting(file.path(), O_TRUNC, 0600);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.refusal.text(), refused);
        EXPECT_EQ(platform::replaceFile(file.path(), "new").reason(), refused);
        EXPECT_EQ(file.changes(), QString());
    }
}

// Written in place: a missing file is made owner-only, an existing one is emptied
// and keeps its inode (a reader holding it open sees the new run), and the writes
// block as for any file.
TEST(Files, AnInPlaceWriteMakesOrEmptiesTheFileItself)
{
    QTemporaryDir dir;
    const platform::RegularFile fresh
        = platform::openRegularFileForWriting(dir.filePath(QStringLiteral("made.log")), O_TRUNC, 0600);
    ASSERT_TRUE(fresh.ok()) << qPrintable(fresh.refusal.text());
    struct stat info {};
    ASSERT_EQ(::fstat(fresh.fd.get(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(::fcntl(fresh.fd.get(), F_GETFL) & O_NONBLOCK, 0);

    const testsupport::HostileEntry huge(dir.filePath(QStringLiteral("old.log")), testsupport::HostileFile::Huge);
    ASSERT_TRUE(huge.made());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(huge.path()).constData(), &before), 0);
    const platform::RegularFile again = platform::openRegularFileForWriting(huge.path(), O_TRUNC, 0600);
    ASSERT_TRUE(again.ok()) << qPrintable(again.refusal.text());
    EXPECT_EQ(::write(again.fd.get(), "new\n", 4), 4);
    EXPECT_EQ(testsupport::readFile(huge.path()), QByteArray("new\n"));
    ASSERT_EQ(::fstat(again.fd.get(), &info), 0);
    EXPECT_EQ(info.st_ino, before.st_ino);
}

// The look at a name and its open are two steps: a link or a FIFO put in the
// file's place between them is refused by the open itself (never followed, never
// waited on), for reading and for writing, and the file the link names is neither
// read nor written.
TEST(Files, AnOpenRefusesWhatTookTheFilesPlaceAfterTheLook)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret"));
    const QString name = dir.filePath(QStringLiteral("telegram"));
    ASSERT_TRUE(writeFile(secret, "the user's own"));
    const struct {
        const char* what;
        bool fileAtLook;
        bool linkAfter; // else a FIFO
        bool forWriting;
    } cases[] = {
        {"read, a file then a link", true, true, false},  {"read, a file then a FIFO", true, false, false},
        {"write, a file then a link", true, true, true},  {"write, nothing then a link", false, true, true},
        {"write, a file then a FIFO", true, false, true}, {"write, nothing then a FIFO", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(name);
        if (c.fileAtLook) {
            ASSERT_TRUE(writeFile(name, "queued"));
        }
        bool swapped = false;
        const auto swap = [&] {
            QFile::remove(name);
            swapped = c.linkAfter ? QFile::link(secret, name) : ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0;
        };
        const RegularFile opened = c.forWriting
            ? openRegularFileForWriting(name, O_TRUNC, 0600, swap)
            : openRegularFileAt(AT_FDCWD, QFile::encodeName(name), 1024, Oversize::Refuse, swap);
        ASSERT_TRUE(swapped);
        EXPECT_FALSE(opened.ok());
        EXPECT_TRUE(opened.refusal);
        if (c.linkAfter) {
            EXPECT_EQ(opened.refusal.kind, FileRefusal::Link);
        }
        EXPECT_EQ(readFile(secret), QByteArray("the user's own"));
    }
}

// A device a setting names is opened only when it is a character device, through
// a link as the system's stable names are; a FIFO is never waited on, whether it
// was there at the look or came after it, and a file of that name is never written.
TEST(Files, ADeviceIsOpenedOnlyWhenItIsOneAndNeverWaitedOn)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    const QString file = dir.filePath(QStringLiteral("file"));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(writeFile(file, "keep"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), link));
    for (const QString& device : {QStringLiteral("/dev/null"), link}) {
        const OpenedDevice opened = openCharacterDevice(device, O_WRONLY);
        ASSERT_TRUE(opened.ok()) << device.toStdString();
        // Written as a device is: a busy printer holds the job instead of failing it.
        EXPECT_FALSE(::fcntl(opened.fd.get(), F_GETFL) & O_NONBLOCK);
    }
    for (const QString& other : {fifo, file, dir.path()}) {
        const OpenedDevice refused = openCharacterDevice(other, O_WRONLY);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.refusal.kind, FileRefusal::NotADevice) << other.toStdString();
    }
    EXPECT_EQ(openCharacterDevice(dir.filePath(QStringLiteral("missing")), O_WRONLY).refusal.errorNumber, ENOENT);
    const QString late = dir.filePath(QStringLiteral("late"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), late));
    const OpenedDevice swapped = openCharacterDevice(late, O_WRONLY, [&] {
        QFile::remove(late);
        ASSERT_EQ(::mkfifo(QFile::encodeName(late).constData(), 0600), 0);
    });
    EXPECT_FALSE(swapped.ok());
    EXPECT_EQ(readFile(file), QByteArray("keep"));
}

namespace {

// Runs write in a child that kills itself (as kill -9 would) at the crash point;
// whether it got there.
bool killedAt(const char* point, const std::function<void()>& write)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(kCrashAtVariable, point, 1);
        write();
        ::_exit(0);
    }
    int status = 0;
    (void)testsupport::waitChildWithin(child, status); // one that never ended is killed: not the crash point
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

QStringList folderEntries(const QString& folder)
{
    // The record of marks is the account's own: named here without the uid.
    QStringList names
        = QDir(folder)
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
              .replaceInStrings(QStringLiteral(".winzelk.marks.%1").arg(::getuid()), QStringLiteral(".winzelk.marks"));
    names.sort();
    return names;
}

} // namespace

// A write killed at any step leaves at most what the start or the next write of the
// name takes away: the partial file, or the old file the swap brought out under the
// partial's name. The name itself holds the old or the new content.
TEST(Files, AKilledReplacingWriteLeavesNothingAfterTheNextStart)
{
    const struct {
        const char* writer;
        const char* name; // the old file is there, except for the writer that never replaces
        std::function<void(const QString&)> write;
        QStringList points; // where it must pass
    } writers[] = {
        {"whole file",
         "data",
         [](const QString& path) { (void)replaceFile(path, "new"); },
         {"held-file-named", "held-file-old-marked", "file-swapped", "held-file-placed"}},
        {"new file only",
         "fresh",
         [](const QString& path) {
             ReplacingFile file(path);
             (void)(file.open() && file.write("new") && file.commit(FileReplace::Never));
         },
         {"held-file-named", "held-file-placed"}},
        {"printer output",
         "data",
         [](const QString& path) {
             OutputBeside output(path);
             (void)(writeFile(output.workPath(), "new") && output.place());
         },
         {"held-file-named", "held-file-old-marked", "file-swapped", "held-file-placed"}},
    };
    for (const auto& writer : writers) {
        for (const QString& point : writer.points) {
            for (const bool byStart : {true, false}) {
                SCOPED_TRACE(std::string(writer.writer) + " killed at " + point.toStdString()
                             + (byStart ? ", swept at the start" : ", swept by the next write"));
                QTemporaryDir dir;
                const QString path = dir.filePath(QString::fromLatin1(writer.name));
                ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("data")), "old"));
                ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral(".data.backup")), "the user's"));
                ASSERT_TRUE(killedAt(point.toLatin1().constData(), [&] { writer.write(path); }));
                if (byStart) {
                    (void)sweepUnheldFiles(dir.path());
                } else {
                    ASSERT_TRUE(replaceFile(path, "next"));
                }
                QStringList expected{QStringLiteral(".data.backup"), QStringLiteral("data")};
                if (QFile::exists(dir.filePath(QStringLiteral("fresh"))))
                    expected << QStringLiteral("fresh");
                EXPECT_EQ(folderEntries(dir.path()), expected);
                if (QFile::exists(path)) {
                    const QByteArray content = readFile(path);
                    EXPECT_TRUE(content == "old" || content == "new" || content == "next") << content.constData();
                }
                EXPECT_EQ(readFile(dir.filePath(QStringLiteral(".data.backup"))), "the user's");
            }
        }
    }
}

// Every removal and every replacement by rename touches only a regular file: a
// link (which would lose the user's link, or reach what it names), a FIFO, a
// device or a folder under the name stays as it was, with its refusal, and the new
// file waits under its own name.
TEST(Files, OnlyARegularFileIsRemovedOrReplaced)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral(".new"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const QString refused = testsupport::hostileFileRefusal(kind);
        ASSERT_TRUE(writeFile(from, "new"));
        {
            const testsupport::HostileEntry entry(dir.filePath(QStringLiteral("removed")), kind);
            if (!entry.made() && kind == testsupport::HostileFile::Device)
                continue; // mknod needs root
            ASSERT_TRUE(entry.made());
            EXPECT_EQ(removeRegularFile(entry.path()).text(), refused);
            EXPECT_EQ(entryExists(entry.path()), !refused.isEmpty());
            if (!refused.isEmpty()) {
                EXPECT_EQ(entry.changes(), QString());
            }
        }
        const testsupport::HostileEntry entry(dir.filePath(QStringLiteral("replaced")), kind);
        ASSERT_TRUE(entry.made());
        EXPECT_EQ(renameOverRegularFile(from, entry.path()).text(), refused);
        if (refused.isEmpty()) {
            EXPECT_EQ(readFile(entry.path()), "new");
            EXPECT_FALSE(entryExists(from));
        } else {
            EXPECT_EQ(entry.changes(), QString());
            EXPECT_EQ(readFile(from), "new");
        }
    }
    EXPECT_EQ(removeRegularFile(dir.filePath(QStringLiteral("none"))).kind, FileRefusal::None);
}

// A folder is entered only as the folder itself: a link in its place is refused
// (made or not), and once entered, the paths given lead into it even after its
// name was turned into a link elsewhere.
TEST(Files, AFolderIsEnteredNeverThroughALink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString day = dir.filePath(QStringLiteral("1216"));
    ASSERT_TRUE(QDir().mkdir(real) && QDir().mkdir(elsewhere));
    ASSERT_TRUE(QFile::link(real, day));
    for (const auto missing : {EnteredFolder::Missing::Refuse, EnteredFolder::Missing::Make}) {
        const EnteredFolder linked(day, missing);
        EXPECT_FALSE(linked.ok());
        EXPECT_EQ(linked.refusal().kind, FileRefusal::Link);
    }
    ASSERT_TRUE(QFile::remove(day));
    ASSERT_TRUE(writeFile(day, "a file"));
    EXPECT_EQ(EnteredFolder(day, EnteredFolder::Missing::Make).refusal().kind, FileRefusal::SystemError);
    ASSERT_TRUE(QFile::remove(day));

    const EnteredFolder entered(day, EnteredFolder::Missing::Make);
    ASSERT_TRUE(entered.ok()) << qPrintable(entered.refusal().text());
    ASSERT_TRUE(QDir().rename(day, dir.filePath(QStringLiteral("moved"))));
    ASSERT_TRUE(QFile::link(elsewhere, day));
    ASSERT_TRUE(writeFile(entered.pathOf(QStringLiteral("t.001")), "telegram"));
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("moved/t.001"))), "telegram");
    EXPECT_TRUE(folderEntries(elsewhere).isEmpty());
}

// A file system that keeps no user extended attributes (ramfs) takes replacing
// writes all the same; what a killed one left carries no mark, and the folder's
// record names it instead, so the sweep takes it away, while a user's file of the
// same shape stays and is named.
TEST(Files, WithoutMarksWhatAKilledWriteLeftIsSweptByTheFoldersRecord)
{
    QTemporaryDir dir;
    const QString mounted = dir.filePath(QStringLiteral("ramfs"));
    ASSERT_TRUE(QDir().mkdir(mounted));
    const QString report = dir.filePath(QStringLiteral("report"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!testsupport::enterOwnMountNamespace()
            || ::mount("ramfs", QFile::encodeName(mounted).constData(), "ramfs", 0, nullptr) != 0)
            ::_exit(2);
        const QString path = mounted + QStringLiteral("/data");
        QStringList lines;
        lines << (replaceFile(path, "old").ok() ? QStringLiteral("written") : QStringLiteral("refused"));
        lines << folderEntries(mounted).join(u' ');
        lines << (killedAt("file-swapped", [&] { (void)replaceFile(path, "new"); }) ? QStringLiteral("killed")
                                                                                    : QStringLiteral("not killed"));
        lines << folderEntries(mounted).join(u' ');
        std::ignore = writeFile(mounted + QStringLiteral("/.data.Ab12Cd"), "the user's");
        lines << sweepUnheldFiles(mounted).unproven.join(u' ');
        lines << (replaceFile(path, "next").ok() ? QStringLiteral("written") : QStringLiteral("refused"));
        lines << folderEntries(mounted).join(u' ');
        lines << QString::fromLatin1(readFile(path));
        ::_exit(writeFile(report, lines.join(u'\n').toUtf8()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_TRUE(testsupport::waitChildWithin(child, status)) << "the child never ended";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a ramfs in a mount namespace of its own: " << status;
    const QStringList lines = QString::fromUtf8(readFile(report)).split(u'\n');
    ASSERT_EQ(lines.size(), 8) << readFile(report).constData();
    EXPECT_EQ(lines[0], QStringLiteral("written"));
    EXPECT_EQ(lines[1], QStringLiteral(".winzelk.marks .winzelk.marks.lock data"));
    EXPECT_EQ(lines[2], QStringLiteral("killed"));
    const QStringList left = lines[3].split(u' ');
    ASSERT_EQ(left.size(), 4);
    EXPECT_TRUE(left[0].startsWith(QStringLiteral(".data."))) << left[0].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral(".data.Ab12Cd"));
    EXPECT_EQ(lines[5], QStringLiteral("written"));
    EXPECT_EQ(lines[6], QStringLiteral(".data.Ab12Cd .winzelk.marks .winzelk.marks.lock data"));
    EXPECT_EQ(lines[7], QStringLiteral("next"));
}

// On ramfs a replacing write killed at each of its steps leaves nothing the next
// sweep does not take, the folder's record aside, and the name holds the old or
// the new content; a user's file of a partial's shape stays.
TEST(Files, WithoutMarksAWriteKilledAtAnyStepLeavesNothingAfterTheSweep)
{
    QTemporaryDir dir;
    const QString mounted = dir.filePath(QStringLiteral("ramfs"));
    ASSERT_TRUE(QDir().mkdir(mounted));
    const QString report = dir.filePath(QStringLiteral("report"));
    const char* const points[] = {"mark-recorded", "held-file-named", "held-file-old-marked", "file-swapped", "held-file-placed"};
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!testsupport::enterOwnMountNamespace()
            || ::mount("ramfs", QFile::encodeName(mounted).constData(), "ramfs", 0, nullptr) != 0)
            ::_exit(2);
        const QString path = mounted + QStringLiteral("/data");
        std::ignore = writeFile(mounted + QStringLiteral("/.data.Ab12Cd"), "the user's");
        QStringList lines;
        for (const char* point : points) {
            std::ignore = replaceFile(path, "old");
            const bool killed = killedAt(point, [&] { (void)replaceFile(path, "new"); });
            const SweepOutcome swept = sweepUnheldFiles(mounted);
            lines << QStringLiteral("%1 %2|%3|%4|%5")
                         .arg(QString::fromLatin1(point), killed ? QStringLiteral("killed") : QStringLiteral("not killed"),
                              folderEntries(mounted).join(u' '), swept.unproven.join(u' '), QString::fromLatin1(readFile(path)));
        }
        ::_exit(writeFile(report, lines.join(u'\n').toUtf8()) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a ramfs in a mount namespace of its own: " << status;
    const QStringList lines = QString::fromUtf8(readFile(report)).split(u'\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(points))) << readFile(report).constData();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList fields = lines[i].split(u'|');
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields[0], QString::fromLatin1(points[i]) + QStringLiteral(" killed"));
        EXPECT_EQ(fields[1], QStringLiteral(".data.Ab12Cd .winzelk.marks .winzelk.marks.lock data"));
        EXPECT_EQ(fields[2], QStringLiteral(".data.Ab12Cd"));
        EXPECT_TRUE(fields[3] == QStringLiteral("old") || fields[3] == QStringLiteral("new")) << fields[3].toStdString();
    }
}

// A journal or log is written in place, and taken as the program's record, only
// when it is this account's alone: a file another account planted in a shared
// folder, or one of ours that others may write, is refused before a byte goes in
// or is read, names whom it belongs to, and stays as it was.
TEST(Files, AnInPlaceWriteTakesOnlyTheAccountsOwnFile)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const struct {
        const char* what;
        bool planted; // by another account, else by this one
        mode_t mode;
        FileRefusal refusal;
    } cases[] = {
        {"another account's, open to all", true, 0666, FileRefusal::OtherOwner},
        {"another account's, its owner's alone", true, 0600, FileRefusal::OtherOwner},
        {"ours, its group may write", false, 0620, FileRefusal::OthersMayWrite},
        {"ours, every account may write", false, 0602, FileRefusal::OthersMayWrite},
        {"ours alone", false, 0644, FileRefusal::None},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = shared.filePath(QStringLiteral("%1.log").arg(++n));
        if (c.planted) {
            const std::string whyNot = testsupport::plantAsOtherAccount(path, "forged\n", c.mode);
            if (!whyNot.empty())
                GTEST_SKIP() << whyNot;
        } else {
            ASSERT_TRUE(writeFile(path, "forged\n"));
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        }
        const SmallFileRead read = readOwnSmallFile(path, 1024);
        EXPECT_EQ(read.refusal.kind, c.refusal);
        EXPECT_EQ(read.content.bytes(), c.refusal == FileRefusal::None ? QByteArray("forged\n") : QByteArray());
        for (const int flags : {O_APPEND, O_TRUNC}) {
            const RegularFile written = openRegularFileForWriting(path, flags, 0600);
            EXPECT_EQ(written.refusal.kind, c.refusal) << qPrintable(written.refusal.text());
            EXPECT_EQ(written.ok(), c.refusal == FileRefusal::None);
        }
        if (c.refusal == FileRefusal::None)
            continue;
        EXPECT_EQ(readFile(path), "forged\n");
        EXPECT_EQ(testsupport::fileMode(path), int(c.mode));
        const RegularFile refused = openRegularFileForWriting(path, O_APPEND, 0600);
        if (c.planted) {
            EXPECT_EQ(refused.refusal.text(), QStringLiteral("it belongs to the account nobody, not to this program's"));
            EXPECT_EQ(refused.refusal.russianText(), QStringLiteral("файл принадлежит пользователю nobody, а не программе"));
        } else {
            EXPECT_TRUE(refused.refusal.text().endsWith(QStringLiteral("(mode %1)").arg(c.mode, 4, 8, QLatin1Char('0'))))
                << qPrintable(refused.refusal.text());
        }
    }
}

// Where the name holds another account's file, the lines go to a fresh file of the
// account's own beside it, which is then taken as it is; the planted file keeps
// its bytes. A file the opener makes is never open to others' writes, whatever the
// umask, so the next open takes it again instead of passing it over.
TEST(Files, AJournalWhoseNameHoldsAnotherAccountsFileGoesToAFreshOneBesideIt)
{
    testsupport::SharedFolder shared;
    ASSERT_TRUE(shared.isValid());
    const QString path = shared.filePath(QStringLiteral("20261217.log"));
    const std::string whyNot = testsupport::plantAsOtherAccount(path, "forged\n", 0666);
    if (!whyNot.empty())
        GTEST_SKIP() << whyNot;
    const testsupport::ScopedUmask openToAll(0);

    const OwnFileOpened first = openOwnFileForWriting(path, O_APPEND, 0666);
    ASSERT_TRUE(first.ok()) << qPrintable(first.file.refusal.text());
    EXPECT_EQ(first.replaced.kind, FileRefusal::OtherOwner);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^20261217-[0-9A-Za-z]{6}\\.log$")).match(QFileInfo(first.path).fileName()).hasMatch())
        << qPrintable(first.path);
    EXPECT_EQ(QFileInfo(first.path).path(), shared.path());
    EXPECT_EQ(::write(first.file.fd.get(), "ours\n", 5), 5);
    EXPECT_EQ(testsupport::fileMode(first.path), 0644);

    const OwnFileOpened again = openOwnFileForWriting(first.path, O_APPEND, 0666);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.path, first.path);
    EXPECT_FALSE(again.replaced);
    EXPECT_EQ(::write(again.file.fd.get(), "more\n", 5), 5);

    EXPECT_EQ(readFile(first.path), "ours\nmore\n");
    EXPECT_EQ(readFile(path), "forged\n");
    EXPECT_EQ(testsupport::fileMode(path), 0666);
}

// No writer gives a new file more than the umask lets it, and a copy no more than
// its source had: under umask 077 each file is its owner's alone. A file that
// replaces another account's takes nothing of that file's mode.
TEST(Files, NoWriterWidensAFilesModeBeyondTheUmaskOrItsSource)
{
    const testsupport::ScopedUmask ownerOnly(077);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* what;
        std::function<bool(const QString&)> write;
        int mode;
    } writers[] = {
        {"replaced whole", [](const QString& p) { return replaceFile(p, "x", 0644).ok(); }, 0600},
        {"written in place", [](const QString& p) { return openRegularFileForWriting(p, O_APPEND, 0666).ok(); }, 0600},
        {"a fresh journal", [](const QString& p) { return openOwnFileForWriting(p, O_APPEND, 0644).ok(); }, 0600},
        {"printer output",
         [](const QString& p) {
             OutputBeside output(p);
             return writeFile(output.workPath(), "x") && output.place();
         },
         0600},
        {"a copy of an owner-only file", [](const QString& p) { return writeMarker(p, "x", 0100600).ok(); }, 0600},
        {"a copy of a file its group reads", [](const QString& p) { return writeMarker(p, "x", 0100640).ok(); }, 0640},
    };
    int n = 0;
    for (const auto& w : writers) {
        SCOPED_TRACE(w.what);
        const QString path = dir.filePath(QStringLiteral("file%1").arg(++n));
        ASSERT_TRUE(w.write(path));
        EXPECT_EQ(testsupport::fileMode(path), w.mode);
    }

    const QString planted = dir.filePath(QStringLiteral("planted"));
    ASSERT_TRUE(writeFile(planted, "theirs"));
    ASSERT_EQ(::chmod(QFile::encodeName(planted).constData(), 0666), 0);
    if (::chown(QFile::encodeName(planted).constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "this process may not give a file away (not root)";
    ASSERT_TRUE(replaceFile(planted, "ours", 0666));
    EXPECT_EQ(testsupport::fileMode(planted), 0600);
    EXPECT_EQ(readFile(planted), "ours");
}
