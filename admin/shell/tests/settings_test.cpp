/*
 * Tests the persistent settings. SettingsStore is a file of keys and typed values whose names
 * match regardless of case. TAdminSettings loads the program's options, dump profiles, external
 * tools, code templates and syntax scheme from that store and from files in a given folder, then
 * writes them back at Finish or SaveSettings. Each test works in a fresh temporary folder; many
 * reopen the file with a second store to see what reached the disk, and an unchanged inode shows
 * that the file was not replaced. Further tests cover files refused with their reason, merged
 * saves from two stores on one file, byte order marks, foreign encodings, password encoding and
 * display formats.
 */
#include "admin/shell/displayformats.h"
#include "admin/shell/mysqladminconsts.h"
#include "admin/shell/passwordcipher.h"
#include "testsupport/files.h"
#include "testsupport/fulldisk.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quarim;

namespace {

// The temporary folder is built first, then a store whose file lies in it; file() names any other
// file in the same folder.
struct Folder {
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }
    SettingsStore store{file("quarim.settings")};
};

TEST(SettingsStore, NamesKeepTheirCaseAndListAlphabetically)
{
    Folder f;
    // The value holds '=', a line break and a trailing backslash, and a value name below holds
    // '=', so the file format must escape all of them.
    f.store.writeString(QStringLiteral("Software/Veltro/Quarim/Servers/zeta"), QStringLiteral("Host"),
                        QStringLiteral("a=b\nc\\"));
    // Key paths that differ only in case meet in one key, while each part keeps the case it was
    // first written with, as the Veltro and Alpha listings show.
    f.store.writeString(QStringLiteral("software/veltro/quarim/servers/Alpha"), QStringLiteral("Port"), QStringLiteral("3306"));
    f.store.writeInteger(QStringLiteral("SOFTWARE/Veltro/Quarim"), QStringLiteral("Count=2"), 2);
    ASSERT_TRUE(f.store.save());

    SettingsStore again(f.store.filePath());
    ASSERT_TRUE(again.load()) << again.errorText().toStdString();
    EXPECT_EQ(again.subKeyNames(QStringLiteral("software/VELTRO/quarim/servers")), QStringList({"Alpha", "zeta"}));
    EXPECT_EQ(again.subKeyNames(QStringLiteral("Software")), QStringList({"Veltro"}));
    EXPECT_EQ(again.readString(QStringLiteral("Software/Veltro/Quarim/Servers/ZETA"), QStringLiteral("host")),
              QStringLiteral("a=b\nc\\"));
    // The value written by writeInteger reads back as a number and still reports the Integer type
    // after a save and a load.
    EXPECT_EQ(again.readInteger(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("count=2")), 2);
    EXPECT_EQ(again.valueType(QStringLiteral("Software/Veltro/Quarim"), QStringLiteral("Count=2")),
              SettingsStore::ValueType::Integer);
    EXPECT_TRUE(again.deleteKey(QStringLiteral("Software/Veltro/Quarim/Servers")));
    EXPECT_FALSE(again.keyExists(QStringLiteral("Software/Veltro/Quarim/Servers/Alpha")));

    // The saved file is readable and writable only by its owner.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(f.store.filePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A file that is not a store fails to load, and the store then refuses to save, so the file
    // keeps its bytes.
    QFile broken(f.file("broken"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a store\n");
    broken.close();
    SettingsStore bad(broken.fileName());
    EXPECT_FALSE(bad.load());
    EXPECT_FALSE(bad.save());
    ASSERT_TRUE(broken.open(QIODevice::ReadOnly));
    EXPECT_EQ(broken.readAll(), QByteArray("not a store\n"));
}

// A store named by QUARIM_SETTINGS that is no file is refused at once with its
// reason (a FIFO would block the start, /dev/zero would fill the memory), and the
// end of the session never writes over it.
TEST(SettingsStore, AStoreThatIsNoFileIsRefusedWithItsReason)
{
    Folder f;
    const QString fifo = f.file("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{fifo, "it is a pipe, not a file"}, {QStringLiteral("/dev/zero"), "it is a device, not a file"}};
    for (const auto& c : cases) {
        SettingsStore store(c.path);
        EXPECT_FALSE(store.load()) << qPrintable(c.path);
        EXPECT_TRUE(store.errorText().contains(QLatin1String(c.reason))) << qPrintable(store.errorText());
        EXPECT_TRUE(store.errorText().contains(c.path)) << qPrintable(store.errorText());
        EXPECT_FALSE(store.save());
    }
    // The pipe is still a pipe afterwards: nothing was written over it or put in its place.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Two programs on one store: each writes only what it changed, into the file as
// the other left it; a run that changed nothing writes nothing.
TEST(SettingsStore, ASaveOfChangesKeepsWhatAnotherSavedMeanwhile)
{
    Folder f;
    const QString servers = QStringLiteral("Software/Veltro/Quarim/Servers");
    f.store.writeString(servers + QStringLiteral("/Old"), QStringLiteral("Host"), QStringLiteral("old"));
    f.store.writeString(servers + QStringLiteral("/Gone"), QStringLiteral("Host"), QStringLiteral("gone"));
    ASSERT_TRUE(f.store.save());

    // Both stores load the same file; window saves first, so nightly's later save must merge into
    // a file it has not read again.
    SettingsStore nightly(f.store.filePath());
    ASSERT_TRUE(nightly.load());
    SettingsStore window(f.store.filePath());
    ASSERT_TRUE(window.load());
    window.writeString(servers + QStringLiteral("/New"), QStringLiteral("Host"), QStringLiteral("new"));
    window.writeInteger(servers + QStringLiteral("/Old"), QStringLiteral("Port"), 3307);
    // saveChanges writes only what this store changed, merged into the file as it stands on disk.
    ASSERT_TRUE(window.saveChanges());

    // Nothing changed: the file is not touched.
    struct stat before {
    }, after{};
    // The same inode before and after shows that a saveChanges with nothing changed did not
    // replace the file.
    ASSERT_EQ(::stat(QFile::encodeName(f.store.filePath()).constData(), &before), 0);
    ASSERT_TRUE(nightly.saveChanges());
    ASSERT_EQ(::stat(QFile::encodeName(f.store.filePath()).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    nightly.writeString(servers + QStringLiteral("/Old"), QStringLiteral("User"), QStringLiteral("root"));
    // A deleted key counts as a change: Gone disappears, while New and the Port that window wrote
    // are kept.
    EXPECT_TRUE(nightly.deleteKey(servers + QStringLiteral("/Gone")));
    ASSERT_TRUE(nightly.saveChanges());
    SettingsStore now(f.store.filePath());
    ASSERT_TRUE(now.load());
    EXPECT_EQ(now.subKeyNames(servers), QStringList({"New", "Old"}));
    EXPECT_EQ(now.readString(servers + QStringLiteral("/New"), QStringLiteral("Host")), QStringLiteral("new"));
    EXPECT_EQ(now.readInteger(servers + QStringLiteral("/Old"), QStringLiteral("Port")), 3307);
    EXPECT_EQ(now.readString(servers + QStringLiteral("/Old"), QStringLiteral("User")), QStringLiteral("root"));

    // The program's own end of a run does the same.
    SettingsStore commandLine(f.store.filePath());
    ASSERT_TRUE(commandLine.load());
    {
        // The settings are built over commandLine before window saves Later, and Finish must keep
        // Later in the file.
        TAdminSettings settings(commandLine, f.dir.path());
        window.writeString(servers + QStringLiteral("/Later"), QStringLiteral("Host"), QStringLiteral("later"));
        ASSERT_TRUE(window.saveChanges());
        ASSERT_TRUE(settings.Finish());
    }
    ASSERT_TRUE(now.load());
    EXPECT_EQ(now.subKeyNames(servers), QStringList({"Later", "New", "Old"}));
}

// Another account that can read the store (a file made readable by hand) and
// holds a lock on it keeps no save waiting: the save lands, owner-only. Run in a
// child, so that a save that waits fails the test instead of hanging it.
TEST(SettingsStore, AReadersLockKeepsNoSaveWaiting)
{
    if (::getuid() != 0)
        return; // a second account needs root
    Folder f;
    // The folder and the file are opened to other accounts, so the child running as kNobody can
    // open the store for reading.
    ASSERT_EQ(::chmod(QFile::encodeName(f.dir.path()).constData(), 0755), 0);
    f.store.writeString(QStringLiteral("Software/A"), QStringLiteral("x"), QStringLiteral("1"));
    ASSERT_TRUE(f.store.save());
    ASSERT_EQ(::chmod(QFile::encodeName(f.store.filePath()).constData(), 0644), 0);
    // The reader child writes one byte on this pipe once it holds the lock, so the saver starts
    // only after the lock is taken.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
        constexpr uid_t kNobody = 65534;
        // setgid comes before setuid, because once root is given up the group can no longer be
        // changed.
        const int fd = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
            ? ::open(QFile::encodeName(f.store.filePath()).constData(), O_RDONLY)
            : -1;
        // The exclusive flock is taken on a descriptor opened read-only; the child then waits in
        // pause until it is killed.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        (void)!::write(ready[1], "h", 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    const pid_t saver = ::fork();
    if (saver == 0) {
        SettingsStore store(f.store.filePath());
        const bool loaded = store.load();
        store.writeString(QStringLiteral("Software/A"), QStringLiteral("x"), QStringLiteral("2"));
        ::_exit(loaded && store.saveChanges() ? 0 : 1);
    }
    int status = -1;
    // Polls the saver without blocking, every 100 ms for at most 600 rounds, which is one minute.
    for (int waited = 0; waited < 600 && ::waitpid(saver, &status, WNOHANG) == 0; ++waited)
        ::usleep(100'000);
    // A saver that has not ended is killed; the reader is killed in every case, since it never
    // leaves pause by itself.
    const bool ended = WIFEXITED(status);
    if (!ended) {
        ::kill(saver, SIGKILL);
        ::waitpid(saver, nullptr, 0);
    }
    ::kill(reader, SIGKILL);
    ::waitpid(reader, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_TRUE(ended) << "the save waited on the reader's lock for a minute";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    SettingsStore now(f.store.filePath());
    ASSERT_TRUE(now.load());
    // The new value reached the file, and the file is owner-only again even though it was 0644
    // before the save.
    EXPECT_EQ(now.readString(QStringLiteral("Software/A"), QStringLiteral("x")), QStringLiteral("2"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f.store.filePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(AdminSettings, FirstStartTakesTheDefaultsAndWritesTheFilesAtTheEnd)
{
    Folder f;
    {
        // The scheme file is already present right after construction on an empty store.
        TAdminSettings settings(f.store, f.dir.path());
        EXPECT_TRUE(QFile::exists(f.file("Quarim.sch")));
        EXPECT_EQ(settings.SQLMemoOptions.to_ulong(), 1078u);
        EXPECT_EQ(settings.SQLMemoStringsOptions.to_ulong(), 1619u);
        EXPECT_EQ(settings.InterfaceOptions.to_ulong(), 1u << ioShowPrimKeyWarning);
        EXPECT_EQ(settings.SQLMemoBlockIndent, QStringLiteral("2"));
        EXPECT_EQ(settings.SQLMemoTabStops, QStringLiteral("2,4,6,8,10"));
        EXPECT_EQ(settings.DumpProfiles.Count(), 0);
        EXPECT_TRUE(settings.useInteractiveClient());
        EXPECT_TRUE(settings.reservedWords().contains(QStringLiteral("select")));
        ASSERT_TRUE(settings.Finish());
    }
    SettingsStore saved(f.store.filePath());
    ASSERT_TRUE(saved.load());
    const QString base = QStringLiteral("Software/Veltro/Quarim");
    // Option sets are stored as bracketed lists of names, and booleans as the words false or No.
    EXPECT_EQ(saved.readString(base, QStringLiteral("SQLMemoOptions")),
              QStringLiteral("[moDrawGutter,moThumbTracking,moColorSyntax,moLineNumbers,moLineNumbersOnGutter]"));
    EXPECT_EQ(saved.readString(base, QStringLiteral("InterfaceOptions")), QStringLiteral("[ioShowPrimKeyWarning]"));
    EXPECT_EQ(saved.readString(base, QStringLiteral("SQLMemoWordWrap")), QStringLiteral("false"));
    EXPECT_EQ(saved.valueNames(base).size(), 12);
    EXPECT_TRUE(saved.keyExists(QStringLiteral("Software/Veltro/Quarim/DumpOptions/Profiles")));
    EXPECT_EQ(saved.readString(QStringLiteral("Software/Veltro/Quarim/DumpOptions/Default"), QStringLiteral("TargetCompression")),
              QStringLiteral("No"));
}

TEST(AdminSettings, StoredBaseValuesAndWhatReplacesThem)
{
    struct Case {
        const char* name;
        const char* stored;
        const char* expected; // of the setting after load
    };
    // Each row stores one value under the base key in a fresh folder and checks what SaveSettings
    // writes back. Tab stops are kept only when acceptable ("0,4,8" and the four-stop list fall
    // back to the default). Only the lowercase "true" counts as true, and an option set holding an
    // unknown name is replaced whole by the default.
    const Case cases[] = {
        {"SQLMemoTabStops", "4,8,12", "4,8,12"},
        {"SQLMemoTabStops", "0,4,8", "2,4,6,8,10"},
        {"SQLMemoTabStops", "4,8,10,12", "2,4,6,8,10"},
        {"SQLMemoWordWrap", "True", "false"},
        {"SQLMemoWordWrap", "true", "true"},
        {"InterfaceOptions", "[ioShowText,ioNoSuchOption]", "[ioShowPrimKeyWarning]"},
        {"InterfaceOptions", "[ioShowTableProps]", "[ioShowTableProps]"},
    };
    for (const Case& c : cases) {
        Folder f;
        f.store.writeString(RegKeyBase, QLatin1String(c.name), QLatin1String(c.stored));
        TAdminSettings settings(f.store, f.dir.path());
        ASSERT_TRUE(settings.SaveSettings());
        EXPECT_EQ(f.store.readString(RegKeyBase, QLatin1String(c.name)), QLatin1String(c.expected)) << c.stored;
    }
}

TEST(AdminSettings, DumpProfilesRoundTripAndLosePlainPasswords)
{
    Folder f;
    const QString key = RegKeyDumpProfiles + QStringLiteral("/Nightly Copy");
    // A plain TargetPassword is read into the profile and then removed from the store;
    // SaveSettings later writes it encoded under TargetPwd.
    f.store.writeString(key, QStringLiteral("TargetPassword"), QStringLiteral("plain"));
    f.store.writeString(key, QStringLiteral("SourcePwd"), EncodePassword(QStringLiteral("geheim")));
    f.store.writeString(key, QStringLiteral("SourceCompression"), QStringLiteral("Yes"));
    f.store.writeString(key, QStringLiteral("TargetCompression"), QStringLiteral("No"));
    f.store.writeString(key, QStringLiteral("TargetOptions"), QStringLiteral("[toCreateTables,toLogToFile]"));
    TAdminSettings settings(f.store, f.dir.path());
    EXPECT_FALSE(f.store.valueExists(key, QStringLiteral("TargetPassword")));
    // Profile names are found regardless of case.
    TMySQLDumpOptions* profile = settings.DumpProfiles.FindProfile(QStringLiteral("NIGHTLY COPY"));
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->TargetPwd, QStringLiteral("plain"));
    EXPECT_EQ(profile->SourcePwd, QStringLiteral("geheim"));
    EXPECT_TRUE(profile->SourceCompression);
    EXPECT_FALSE(profile->TargetCompression);

    settings.DumpProfiles.AddProfile(QStringLiteral("Spare"));
    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_EQ(f.store.subKeyNames(RegKeyDumpProfiles), QStringList({"Nightly Copy", "Spare"}));
    EXPECT_EQ(DecodePassword(f.store.readString(key, QStringLiteral("TargetPwd")).value()), QStringLiteral("plain"));
    EXPECT_EQ(f.store.readString(key, QStringLiteral("SourceCompression")), QStringLiteral("Yes"));
    EXPECT_EQ(f.store.readString(key, QStringLiteral("TargetCompression")), QStringLiteral("No"));
    EXPECT_EQ(f.store.readString(key, QStringLiteral("TargetOptions")), QStringLiteral("[toCreateTables,toLogToFile]"));

    // Deleting index 0 removes Nightly Copy, and the next save takes its key out of the store.
    settings.DumpProfiles.Delete(0);
    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_EQ(f.store.subKeyNames(RegKeyDumpProfiles), QStringList({"Spare"}));
}

TEST(AdminSettings, ReservedWordsComeFromTheLastReservedGroupOfTheFirstBlock)
{
    Folder f;
    QFile scheme(f.file("Quarim.sch"));
    ASSERT_TRUE(scheme.open(QIODevice::WriteOnly));
    // The scheme has two blocks; the words come from the first block's Reserved group only,
    // lowercased, with the repeated word kept once and the list in sorted order.
    scheme.write("# Quarim syntax scheme 1\nblock SQL\ngroup Functions\nstyle italic\nwords now,count\n"
                 "group Reserved\nstyle bold\nwords Select,FROM,select\nblock Other\ngroup reserved\nwords x\n");
    scheme.close();
    TAdminSettings settings(f.store, f.dir.path());
    EXPECT_EQ(settings.ReservedWordList, QStringList({"from", "select"}));

    TSyntaxScheme empty;
    // An empty scheme gives no words, while the built-in scheme includes zerofill.
    EXPECT_TRUE(GetReservedWords(empty).isEmpty());
    EXPECT_TRUE(GetReservedWords(TSyntaxScheme::defaultScheme()).contains(QStringLiteral("zerofill")));
}

TEST(AdminSettings, ExternalToolsAndCodeTemplatesComeBackAsWritten)
{
    Folder f;
    const QString key = RegKeyBase + QStringLiteral("/ExTools");
    // Count says 2 but only Title0 and ExecPath1 exist; the missing values read as empty, so both
    // tools still load.
    f.store.writeString(key, QStringLiteral("Count"), QStringLiteral("2"));
    f.store.writeString(key, QStringLiteral("Title0"), QStringLiteral("Editor"));
    f.store.writeString(key, QStringLiteral("ExecPath1"), QStringLiteral("*.txt"));
    {
        TAdminSettings settings(f.store, f.dir.path());
        TExTools& tools = settings.GetExTools();
        ASSERT_EQ(tools.Count(), 2);
        EXPECT_EQ(tools.GetItem(1)->Title, QString());
        EXPECT_EQ(tools.FindByTitle(QStringLiteral("Editor")), tools.GetItem(0));
        // FindByTitle matches case exactly, unlike the store's key names.
        EXPECT_EQ(tools.FindByTitle(QStringLiteral("editor")), nullptr);
        // After tool 0 is deleted, the former tool 1 with "*.txt" is the only one written back.
        tools.Delete(0);
        settings.CodeTemplates.Items.push_back(
            {QStringLiteral("sel"), QStringLiteral("select all"), QStringLiteral("select *\n[from] |\n\\x")});
        ASSERT_TRUE(settings.Finish());
    }
    TAdminSettings again(f.store, f.dir.path());
    EXPECT_EQ(again.GetExTools().Count(), 1);
    EXPECT_EQ(again.GetExTools().GetItem(0)->ExecPath, QStringLiteral("*.txt"));
    ASSERT_EQ(again.CodeTemplates.Items.size(), 1u);
    EXPECT_EQ(again.CodeTemplates.Items[0].Description, QStringLiteral("select all"));
    EXPECT_EQ(again.CodeTemplates.Items[0].Code, QStringLiteral("select *\n[from] |\n\\x"));
}

// Whatever a template's name, description and code hold (a bar, a backslash, a line
// break, a NUL, quotes, backticks, a comment's end, lines that look like headings)
// comes back from the file as it was written.
TEST(AdminSettings, CodeTemplatesWithAnyTextComeBackFromTheirFile)
{
    // A string of one NUL character, appended to a name and to a code below.
    const QString nul(QChar(0));
    const std::vector<TCodeTemplate> hostile{
        {QStringLiteral("sel|all"), QStringLiteral("a | b \\ c\\"), QStringLiteral("select 1 | 2")},
        {QStringLiteral("two\nlines"), QStringLiteral("cr\rhere ] [x]"), QStringLiteral("[not a heading]\n\\n\n")},
        {QStringLiteral("q'\"`*/") + nul, QStringLiteral("\\n is no break"),
         QStringLiteral("select '*/' /* `x` */\ra\n\"a\"\tb") + nul + QStringLiteral("\n\n")},
    };
    Folder f;
    TCodeTemplates written;
    written.Items = hostile;
    // The template file is saved and loaded directly, with no settings or store involved.
    ASSERT_TRUE(written.saveToFile(f.file("CodeTemplates.txt")));
    TCodeTemplates read;
    ASSERT_TRUE(read.loadFromFile(f.file("CodeTemplates.txt")));
    ASSERT_EQ(read.Items.size(), hostile.size());
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read.Items[i].Name, hostile[i].Name);
        EXPECT_EQ(read.Items[i].Description, hostile[i].Description);
        EXPECT_EQ(read.Items[i].Code, hostile[i].Code);
    }
}

// A run that changed no template (a scheduler's dump, say) leaves their file as it
// found it, instead of writing and flushing a new one in its place at every end.
TEST(AdminSettings, TemplatesAreWrittenBackOnlyWhenChanged)
{
    Folder f;
    const QByteArray file = f.file("CodeTemplates.txt").toLocal8Bit();
    // Returns the templates file's inode, or 0 when the file does not exist.
    const auto inode = [&] {
        struct stat info {};
        return ::stat(file.constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    {
        TAdminSettings settings(f.store, f.dir.path());
        settings.CodeTemplates.Items.push_back({QStringLiteral("sel"), QString(), QStringLiteral("select *")});
        ASSERT_TRUE(settings.Finish());
    }
    // The first Finish writes the file, because a template was added.
    const ino_t written = inode();
    ASSERT_NE(written, ino_t(0));
    {
        TAdminSettings settings(f.store, f.dir.path());
        ASSERT_TRUE(settings.Finish());
    }
    // A run that changed no template keeps the same inode, so the file was not written anew.
    EXPECT_EQ(inode(), written);
    {
        TAdminSettings settings(f.store, f.dir.path());
        settings.CodeTemplates.Items[0].Code = QStringLiteral("select 1");
        ASSERT_TRUE(settings.Finish());
    }
    // Changing one code does replace the file, and the new code reads back.
    EXPECT_NE(inode(), written);
    EXPECT_EQ(TAdminSettings(f.store, f.dir.path()).CodeTemplates.Items.at(0).Code, QStringLiteral("select 1"));
}

// A program folder that takes no file (a full disk here; a system-wide install for
// an ordinary user alike): the end says which file was not written and why, and
// the store beside it is still written.
TEST(AdminSettings, AFileBesideTheProgramThatCannotBeWrittenIsNamedWithItsCause)
{
    Folder f;
    // A folder in which writing the two named files fails as a full disk would.
    testsupport::FullDisk disk({QStringLiteral("CodeTemplates.txt"), QStringLiteral("Quarim.sch")});
    ASSERT_TRUE(disk.isValid());
    TAdminSettings settings(f.store, disk.path());
    settings.CodeTemplates.Items.push_back({QStringLiteral("selall"), QString(), QStringLiteral("select * from |")});
    // SaveSettings already fails, and Finish fails with the same reason, naming the templates file
    // and the system's error text.
    const platform::Outcome saved = settings.SaveSettings();
    EXPECT_FALSE(saved);
    const platform::Outcome finished = settings.Finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.reason(),
              QStringLiteral("Cannot write the code templates file \"%1/CodeTemplates.txt\": "
                             "No space left on device")
                  .arg(disk.path()));
    EXPECT_EQ(finished.reason(), saved.reason());
    EXPECT_TRUE(QFile::exists(f.store.filePath()));
}

// A templates file refused at start (here a pipe) is never written: templates the
// user adds in that run are lost, and the end says so, naming the file and why.
// The scheme written beside it at the first start is the owner's alone.
TEST(AdminSettings, TemplatesRefusedAtStartAreNeverWrittenAndTheEndSaysWhatIsLost)
{
    Folder f;
    const QString templates = f.file("CodeTemplates.txt");
    // A pipe sits at the templates file's path, which TAdminSettings must refuse while reading.
    const testsupport::HostileEntry fifo(templates, testsupport::HostileFile::Fifo);
    ASSERT_TRUE(fifo.made());
    TAdminSettings settings(f.store, f.dir.path());
    EXPECT_EQ(settings.LoadProblems(),
              QStringList{QStringLiteral("Cannot read the code templates file \"%1\": it is a pipe, not a file. The file is "
                                         "left as it is, and code templates changed in this run are not saved.")
                              .arg(templates)});
    // With no template changed, Finish succeeds despite the refused file; only once a template is
    // added does it fail, with the loss message.
    EXPECT_TRUE(settings.Finish());
    settings.CodeTemplates.Items.push_back({QStringLiteral("selall"), QString(), QStringLiteral("select * from |")});
    const platform::Outcome finished = settings.Finish();
    EXPECT_EQ(finished.reason(),
              QStringLiteral("The code templates changed in this run are not saved: the file \"%1\" was "
                             "not read at start (it is a pipe, not a file).")
                  .arg(templates));
    // changes() reports nothing for the pipe, so nothing was written to it or put in its place.
    EXPECT_EQ(fifo.changes(), QString());
    EXPECT_TRUE(QFile::exists(f.store.filePath()));

    struct stat scheme {};
    // The scheme file written at this first start has mode 0600.
    ASSERT_EQ(::stat(QFile::encodeName(f.file("Quarim.sch")).constData(), &scheme), 0);
    EXPECT_EQ(scheme.st_mode & 0777, 0600u);
}

// The program's own files hold UTF-8. One a hand or another tool left in a code
// page is refused with the byte, its line and offset, and nothing the run changes
// is written over it: a save would put replacement characters in its letters.
// Files an editor saved with a UTF-8 byte order mark read as they do without it,
// and what the program writes back keeps the mark and every unchanged line.
TEST(AdminSettings, AByteOrderMarkIsReadPastAndKept)
{
    Folder f;
    {
        // The first run writes all three files without a mark; each is then rewritten with the
        // three mark bytes in front.
        TAdminSettings settings(f.store, f.dir.path());
        // The store is written directly to put non-ASCII text into the settings file.
        f.store.writeString(RegKeyBase, QStringLiteral("Note"), QStringLiteral("Привет"));
        settings.CodeTemplates.Items.push_back({QStringLiteral("sel"), QStringLiteral("all"), QStringLiteral("select 1")});
        ASSERT_TRUE(settings.Finish());
    }
    const QByteArray mark = "\xEF\xBB\xBF";
    QMap<QString, QByteArray> plain;
    for (const char* name : {"quarim.settings", "CodeTemplates.txt", "Quarim.sch"}) {
        plain[QLatin1String(name)] = testsupport::readFile(f.file(name));
        ASSERT_TRUE(testsupport::writeFile(f.file(name), mark + plain[QLatin1String(name)])) << name;
    }
    SettingsStore store(f.file("quarim.settings"));
    ASSERT_TRUE(store.load()) << qPrintable(store.errorText());
    EXPECT_EQ(store.readString(RegKeyBase, QStringLiteral("Note")), QStringLiteral("Привет"));
    {
        TAdminSettings settings(store, f.dir.path());
        EXPECT_TRUE(settings.LoadProblems().isEmpty()) << qPrintable(settings.LoadProblems().join(u'\n'));
        ASSERT_EQ(settings.CodeTemplates.Items.size(), 1u);
        EXPECT_EQ(settings.CodeTemplates.Items[0].Name, QStringLiteral("sel"));
        // The marked scheme reads as the default one.
        EXPECT_EQ(GetReservedWords(settings.SyntaxScheme), GetReservedWords(TSyntaxScheme::defaultScheme()));
        store.writeString(RegKeyBase, QStringLiteral("Note"), QStringLiteral("Пока"));
        settings.CodeTemplates.Items[0].Code = QStringLiteral("select 2");
        ASSERT_TRUE(settings.Finish());
        // The scheme is also saved explicitly, and its bytes must come back exactly, mark
        // included.
        ASSERT_TRUE(settings.SyntaxScheme.saveToFile(f.file("Quarim.sch")));
    }
    // Each file must equal its marked original with only the changed text replaced, so the mark
    // and every other line are kept.
    EXPECT_EQ(testsupport::readFile(f.file("quarim.settings")),
              mark + plain["quarim.settings"].replace(QStringLiteral("Привет").toUtf8(), QStringLiteral("Пока").toUtf8()));
    EXPECT_EQ(testsupport::readFile(f.file("CodeTemplates.txt")),
              mark + plain["CodeTemplates.txt"].replace("select 1", "select 2"));
    EXPECT_EQ(testsupport::readFile(f.file("Quarim.sch")), mark + plain["Quarim.sch"]);
}

TEST(AdminSettings, OwnFilesInAnotherEncodingAreRefusedAndLeftAsTheyWere)
{
    Folder f;
    {
        TAdminSettings settings(f.store, f.dir.path());
        f.store.writeString(RegKeyBase, QStringLiteral("Note"), QStringLiteral("Привет"));
        settings.CodeTemplates.Items.push_back({QStringLiteral("sel"), QStringLiteral("Привет"), QStringLiteral("select 1")});
        ASSERT_TRUE(settings.Finish());
    }
    // Each file gets the byte string cp1251 in place of the UTF-8 text; a file without that text
    // gets a last line of the single byte 0xCF.
    const QByteArray utf8 = QStringLiteral("Привет").toUtf8();
    const QByteArray cp1251("\xCF\xF0\xE8\xE2\xE5\xF2");
    QMap<QString, QByteArray> before;
    for (const char* name : {"quarim.settings", "CodeTemplates.txt", "Quarim.sch"}) {
        QFile file(f.file(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        QByteArray bytes = file.readAll();
        file.close();
        if (!bytes.contains(utf8))
            bytes += "\n\xCF";
        bytes.replace(utf8, cp1251);
        ASSERT_TRUE(testsupport::writeFile(f.file(name), bytes)) << name;
        before[QLatin1String(name)] = bytes;
    }
    const auto where = [&](const char* name) {
        const QByteArray& bytes = before[QLatin1String(name)];
        const qsizetype offset = bytes.indexOf('\xCF');
        return QStringLiteral("byte 0xCF at line %1, byte offset %2 is no UTF-8 text")
            .arg(bytes.left(offset).count('\n') + 1)
            .arg(offset);
    };
    SettingsStore store(f.file("quarim.settings"));
    EXPECT_FALSE(store.load());
    EXPECT_EQ(
        store.errorText(),
        QStringLiteral("Cannot read the settings file \"%1\": %2").arg(f.file("quarim.settings"), where("quarim.settings")));
    {
        // TAdminSettings still builds over the refused store and lists the templates and scheme
        // files among its load problems.
        TAdminSettings settings(store, f.dir.path());
        const QString problems = settings.LoadProblems().join(u'\n');
        EXPECT_TRUE(problems.contains(where("CodeTemplates.txt"))) << qPrintable(problems);
        EXPECT_TRUE(problems.contains(where("Quarim.sch"))) << qPrintable(problems);
        // The run changes the store and the templates; Finish's result is ignored, because only
        // the untouched bytes of the three files are checked afterwards.
        store.writeString(RegKeyBase, QStringLiteral("Note"), QStringLiteral("changed"));
        settings.CodeTemplates.Items.clear();
        std::ignore = settings.Finish();
    }
    for (auto it = before.begin(); it != before.end(); ++it) {
        QFile file(f.file(it.key().toLatin1().constData()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), it.value()) << qPrintable(it.key());
    }
}

TEST(AdminSettings, StoredFormatsChangeHowDatesAndTimesShow)
{
    // The system formats are read first; an empty store must give exactly these.
    const DisplayFormats system = DisplayFormats::system();
    {
        Folder f;
        TAdminSettings settings(f.store, f.dir.path());
        EXPECT_EQ(settings.Display.formatDate(QDate(2024, 1, 31)), system.formatDate(QDate(2024, 1, 31)));
        EXPECT_EQ(settings.SystemDateFormat, system.ShortDateFormat);
    }
    Folder f;
    // The date format's / is shown as the first character of the stored separator, '-', and the
    // time uses '.' between hours and minutes.
    f.store.writeString(RegKeyBase, QStringLiteral("FormatDate"), QStringLiteral("dd/MM/yyyy"));
    f.store.writeString(RegKeyBase, QStringLiteral("DateSeparator"), QStringLiteral("-."));
    f.store.writeString(RegKeyBase, QStringLiteral("FormatTime"), QStringLiteral("HH:mm"));
    f.store.writeString(RegKeyBase, QStringLiteral("TimeSeparator"), QStringLiteral("."));
    TAdminSettings settings(f.store, f.dir.path());
    EXPECT_EQ(settings.Display.formatDate(QDate(2024, 1, 31)), QStringLiteral("31-01-2024"));
    EXPECT_EQ(settings.Display.formatTime(QTime(9, 5)), QStringLiteral("09.05"));
}

TEST(PasswordCipher, TwoDigitsPerByteAndBack)
{
    // Plain texts of 0, 1, 7, 8 and 16 bytes and one with non-ASCII letters: each stored form has
    // two characters per UTF-8 byte and decodes back.
    for (const QString& plain : {QString(), QStringLiteral("a"), QStringLiteral("1234567"), QStringLiteral("12345678"),
                                 QStringLiteral("geheim-Пароль-9"), QStringLiteral("sixteen bytes!!!")}) {
        const QString stored = EncodePassword(plain);
        EXPECT_EQ(stored.size(), plain.toUtf8().size() * 2) << plain.toStdString();
        EXPECT_EQ(DecodePassword(stored), plain) << plain.toStdString();
        if (!plain.isEmpty()) {
            // The stored form differs from plain upper-case hex of the bytes.
            EXPECT_NE(stored, QString::fromLatin1(plain.toUtf8().toHex().toUpper()));
        }
    }
    // Text that is not hex decodes to an empty string.
    EXPECT_EQ(DecodePassword(QStringLiteral("XYZ")), QString());

    const QString stored = EncodePassword(QStringLiteral("secret pw"));
    // With the environment variable set to another key the text does not come back, and once it is
    // unset the decoding gives the text again.
    qputenv("QUARIM_PASSWORD_KEY", "another key");
    EXPECT_NE(DecodePassword(stored), QStringLiteral("secret pw"));
    qunsetenv("QUARIM_PASSWORD_KEY");
    EXPECT_EQ(DecodePassword(stored), QStringLiteral("secret pw"));
}

} // namespace
