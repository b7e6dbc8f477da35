#include "platform/inifile.h"

#include "testsupport/boundedio.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Names and values in code page 1251 where the bytes matter.
const QByteArray kPrivet1251 = QByteArray::fromHex("cff0e8e2e5f2"); // "Привет"

class IniFileTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath(QStringLiteral("test.ini")); }

    void writeRaw(const QByteArray& bytes) const { ASSERT_TRUE(testsupport::writeFile(path(), bytes)); }
    QByteArray readRaw() const { return testsupport::readFile(path()); }

    mode_t modeOf() const
    {
        struct stat st {};
        ::stat(QFile::encodeName(path()).constData(), &st);
        return st.st_mode & 0777;
    }

    QTemporaryDir m_dir;
};

const QByteArray kReadSample = "; comment=1\r\n"
                               "[Main]\r\n"
                               "Name =  Value with spaces  \r\n"
                               "Quoted=\"  padded  \"\r\n"
                               "OneQuote=\"abc\r\n"
                               "Semi=a;b ; still data\r\n"
                               "Dup=first\r\n"
                               "DUP=second\r\n"
                               "Empty=\r\n"
                               " ; Indented=not a comment\r\n"
                               "  [ Spaced ]  \r\n"
                               "k=v\r\n"
                               "[Blank]\r\n"
                               "\r\n"
                               ";only=comment\r\n"
                               "[main]\r\n"
                               "Later=second section of the same name\r\n"
                               "[Lf]\n"
                               "Unix=yes\n"
                               ";x=commented\n"
                               "Cyr="
    + kPrivet1251
    + "\n"
      "Mixed=last\r\n"
      "["
    + QByteArray::fromHex("cde0f1f2f0eee9eae8") + "]\r\n" // "[Настройки]"
    + QByteArray::fromHex("caebfef7") + "=1251\r\n";      // "Ключ"

} // namespace

TEST_F(IniFileTest, ReadRules)
{
    writeRaw(kReadSample);
    const IniFile ini(path());
    const QString missing = QStringLiteral("<missing>");
    const struct {
        const char* section;
        const char* key;
        QString expected;
    } cases[] = {
        {"MAIN", "name", QStringLiteral("Value with spaces")},
        {"main", "Quoted", QStringLiteral("  padded  ")},
        {"Main", "OneQuote", QStringLiteral("\"abc")},
        {"Main", "Semi", QStringLiteral("a;b ; still data")},
        {"Main", "dup", QStringLiteral("first")},
        {"Main", "Empty", QString()},
        {"Main", "; Indented", QStringLiteral("not a comment")},
        {"Main", "comment", missing},
        {"Main", "Later", missing}, // the first section of a name is the one read
        {"spaced", "K", QStringLiteral("v")},
        {"Blank", "only", missing},
        {"Lf", "Unix", QStringLiteral("yes")},
        {"Lf", "x", missing},
        {"Lf", "Cyr", QStringLiteral("Привет")},
        {"Lf", "Mixed", QStringLiteral("last")},
        {"Nowhere", "k", missing},
        {"НАСТРОЙКИ", "ключ", QStringLiteral("1251")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), missing), c.expected);
    }
    EXPECT_EQ(ini.readBytes(QStringLiteral("Lf"), QStringLiteral("Cyr")), kPrivet1251);
    EXPECT_TRUE(ini.sectionExists(QStringLiteral("MAIN")));
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Blank"))); // no keys: reads as missing
    EXPECT_TRUE(ini.valueExists(QStringLiteral("main"), QStringLiteral("EMPTY")));
    EXPECT_EQ(ini.keyNames(QStringLiteral("lf")), QStringList({"Unix", "Cyr", "Mixed"}));
    EXPECT_EQ(ini.keyNames(QStringLiteral("Main")).filter(QStringLiteral("dup"), Qt::CaseInsensitive).size(), 1);
}

TEST_F(IniFileTest, Integers)
{
    const struct {
        const char* value;
        long long expected;
    } cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+5", 5},
        {"  42  ", 42},
        {"\"9\"", 9},
        {"007", 7},
        {"0x1F", 31},
        {"0XfF", 255},
        {"$ff", 255},
        {"-$10", -16},
        {"-0x10", -16},
        {"12abc", 77},
        {"abc", 77},
        {"", 77},
        {"-", 77},
        {"0x", 77},
        {"$", 77},
        {"1.5", 77},
        {"1 2", 77},
        {"--1", 77},
        {"0x1G", 77},
        {"99999999999999999999", 77},
        // A remark after the number, as people write one
        {"16286 ; centre", 16286},
        {"10;seconds", 10},
        {"0x1F\t; hex", 31},
        {"-3 ;", -3},
        {"; 5", 77},
        {"5 6 ; x", 77},
    };
    QByteArray content = "[N]\r\n";
    for (size_t i = 0; i < std::size(cases); ++i)
        content += "k" + QByteArray::number(qulonglong(i)) + "=" + cases[i].value + "\r\n";
    writeRaw(content);
    const IniFile ini(path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(ini.readInteger(QStringLiteral("N"), QStringLiteral("k%1").arg(i), 77), cases[i].expected);
    }
    EXPECT_EQ(ini.readInteger(QStringLiteral("N"), QStringLiteral("missing"), 77), 77);
}

TEST_F(IniFileTest, Booleans)
{
    writeRaw("[B]\r\nzero=0\r\ntwo=2\r\nword=yes\r\n");
    const IniFile ini(path());
    EXPECT_FALSE(ini.readBool(QStringLiteral("B"), QStringLiteral("zero"), true));
    EXPECT_TRUE(ini.readBool(QStringLiteral("B"), QStringLiteral("two"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("B"), QStringLiteral("word"), true));
    EXPECT_FALSE(ini.readBool(QStringLiteral("B"), QStringLiteral("word"), false));
    EXPECT_TRUE(ini.readBool(QStringLiteral("B"), QStringLiteral("missing"), true));
}

TEST_F(IniFileTest, WritesKeepUntouchedBytesAndLineEnds)
{
    // An LF file in code page 1251 with a comment the program never writes.
    writeRaw("; " + kPrivet1251 + "\n[A]\nx = 1\n\n[B]\ny=2");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString(QStringLiteral("a"), QStringLiteral("z"), QStringLiteral("3")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("C"), QStringLiteral("k"), QStringLiteral("Ёж")));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("b"), QStringLiteral("Y"), -5));
    EXPECT_EQ(readRaw(),
              "; " + kPrivet1251
                  + "\n"
                    "[A]\n"
                    "x = 1\n"
                    "z=3\r\n" // a new key closes its own section, before the blank line
                    "\n"
                    "[B]\n"
                    "y=-5\r\n" // the key keeps the case it was written with; a line follows now
                    "\r\n"
                    "[C]\r\n"
                    "k="
                  + QByteArray::fromHex("a8e6") + "\r\n");

    ASSERT_TRUE(ini.deleteKey(QStringLiteral("A"), QStringLiteral("X")));
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("b")));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("A"), QStringLiteral("flag"), true));
    EXPECT_EQ(readRaw(), "; " + kPrivet1251 + "\n[A]\nz=3\r\nflag=1\r\n\n[C]\r\nk=" + QByteArray::fromHex("a8e6") + "\r\n");
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"}); // no temporary left
}

// A lone CR ends a line as CR LF and LF do; a rewritten line keeps its own end.
TEST_F(IniFileTest, EveryKindOfLineEndEndsALine)
{
    writeRaw("[A]\rx=1\ry=2\r\n[B]\nz=3");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("y")), QStringLiteral("2"));
    EXPECT_EQ(ini.readString(QStringLiteral("B"), QStringLiteral("z")), QStringLiteral("3"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("9")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("B"), QStringLiteral("w"), QStringLiteral("4")));
    EXPECT_EQ(readRaw(), QByteArray("[A]\rx=9\ry=2\r\n[B]\nz=3\r\nw=4\r\n"));
}

// A value written that reads as the stored text already does keeps that text and
// its line end; a changed one keeps its line end. Every other byte stays.
TEST_F(IniFileTest, AValueThatReadsTheSameKeepsItsText)
{
    const QByteArray before = "; kept \x98\xff\r\n"
                              "[S]\n"
                              "TimeOut=030\n"
                              "Width = 007 \r\n"
                              "Hex=0x1F\n"
                              "On=2\n"
                              "Off=00\n"
                              "Quoted=\"  two words  \"\n"
                              "Odd=\x98\xc0\n"
                              "Unknown=whatever\t\n"
                              "Changed=001\n"
                              "Port=16286 ; centre\n"
                              "Flag=1 ;on\n"
                              "Last=1";
    writeRaw(before);
    IniFile ini(path());
    ini.beginUpdate();
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("TimeOut"), 30));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("Width"), 7));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("Hex"), 31));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("On"), true));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("Off"), false));
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("Quoted"), QStringLiteral("  two words  ")));
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("S"), QStringLiteral("Odd"), ini.readString(QStringLiteral("S"), QStringLiteral("Odd"))));
    ASSERT_TRUE(ini.writeBytes(QStringLiteral("S"), QStringLiteral("Last"), "1"));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("Port"), 16286));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("Flag"), true));
    ASSERT_TRUE(ini.endUpdate());
    EXPECT_EQ(readRaw().toHex(' ').toStdString(), before.toHex(' ').toStdString());

    // A changed number keeps the remark written after it.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("Changed"), 2));
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("S"), QStringLiteral("Port"), 4000));
    ASSERT_TRUE(ini.writeBool(QStringLiteral("S"), QStringLiteral("Flag"), false));
    QByteArray after = before;
    after.replace("Changed=001\n", "Changed=2\n").replace("Port=16286 ; centre\n", "Port=4000 ; centre\n");
    after.replace("Flag=1 ;on\n", "Flag=0 ;on\n");
    EXPECT_EQ(readRaw().toHex(' ').toStdString(), after.toHex(' ').toStdString());
}

// Editors that save a file with a UTF-8 byte order mark put it before the first
// section: the file reads as UTF-8, as the same text without the mark reads in its
// code page, and every write keeps the mark and finds the sections the file has.
TEST_F(IniFileTest, AByteOrderMarkIsReadPastAndKept)
{
    const QByteArray mark = "\xEF\xBB\xBF";
    const auto everything = [](const IniFile& ini) {
        QStringList all;
        for (const QString& section : ini.sectionNames())
            for (const QString& key : ini.keyNames(section))
                all << section + u'/' + key + u'=' + ini.readString(section, key);
        return all;
    };
    writeRaw(kReadSample);
    const QStringList unmarked = everything(IniFile(path()));
    writeRaw(mark + platform::toUnicode(kReadSample, platform::CodePage::Cp1251).toUtf8());
    EXPECT_EQ(everything(IniFile(path())), unmarked);
    EXPECT_EQ(unmarked.first(), QStringLiteral("Main/Name=Value with spaces"));

    writeRaw(mark + "[SERVER]\r\nport=4444\r\n\r\n[PATH]\r\nout=o\r\n");
    IniFile ini(path());
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("SERVER"), QStringLiteral("port"), 5555));
    ASSERT_TRUE(ini.writeString(QStringLiteral("server"), QStringLiteral("host"), QStringLiteral("h")));
    EXPECT_EQ(readRaw(), mark + "[SERVER]\r\nport=5555\r\nhost=h\r\n\r\n[PATH]\r\nout=o\r\n");
    ASSERT_TRUE(ini.eraseSection(QStringLiteral("SERVER")));
    EXPECT_EQ(readRaw(), mark + "[PATH]\r\nout=o\r\n");

    // A file holding the mark alone takes a first section right after it.
    writeRaw(mark);
    ASSERT_TRUE(IniFile(path()).writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(readRaw(), mark + "[S]\r\nk=v\r\n");

    // The same bytes further down are an ordinary last line: a new section goes on
    // a line of its own after it, never joined to it where no read would find it.
    writeRaw("[A]\nk=1\n" + mark);
    ASSERT_TRUE(IniFile(path()).writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(readRaw(), "[A]\nk=1\n" + mark + "\r\n\r\n[S]\r\nk=v\r\n");
    EXPECT_EQ(IniFile(path()).readString(QStringLiteral("S"), QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(IniFileTest, FirstFileIsCreated)
{
    IniFile ini(path());
    EXPECT_FALSE(ini.exists());
    ASSERT_TRUE(ini.writeString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_EQ(readRaw(), "[S]\r\nk=v\r\n");
    EXPECT_EQ(modeOf(), 0644u);
}

TEST_F(IniFileTest, WritesThatWouldNotReadBackAreRefused)
{
    const QByteArray original = "[A]\r\nx=1\r\n";
    writeRaw(original);
    IniFile ini(path());
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"A", "x", "1\r\n[Evil]\r\nk=v"},
        {"A", "x", "1\nk=v"},
        {"A", "k\ny", "v"},
        {"A", "a=b", "v"},
        {"A", ";k", "v"},
        {"A", "[k", "v"},
        {"A", "  ", "v"},
        {"A]x", "k", "v"},
        {"", "k", "v"},
        {"A\r\n", "k", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const Outcome written
            = ini.writeString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString::fromLatin1(c.value));
        EXPECT_FALSE(written);
        EXPECT_TRUE(written.reason().contains(QStringLiteral("would not read back"))) << qPrintable(written.reason());
    }
    EXPECT_EQ(readRaw(), original);
}

TEST_F(IniFileTest, NamesWithBlanksAroundThemReadBack)
{
    writeRaw("[ Spaced ]\r\nk=v\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral(" Spaced"), QStringLiteral("k ")), QStringLiteral("v"));
    ASSERT_TRUE(ini.writeString(QStringLiteral(" New "), QStringLiteral("\tkey "), QStringLiteral("1")));
    EXPECT_EQ(ini.readString(QStringLiteral(" New "), QStringLiteral("\tkey "), QStringLiteral("missing")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("new"), QStringLiteral("KEY")), QStringLiteral("1"));
    // A second write finds the key instead of adding another.
    ASSERT_TRUE(ini.writeString(QStringLiteral("New"), QStringLiteral("key"), QStringLiteral("2")));
    EXPECT_EQ(ini.keyNames(QStringLiteral("New")), QStringList{QStringLiteral("key")});
    EXPECT_EQ(ini.readString(QStringLiteral(" New "), QStringLiteral("\tkey "), QStringLiteral("missing")), QStringLiteral("2"));
}

TEST_F(IniFileTest, Permissions)
{
    writeRaw("[A]\r\nx=1\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
    IniFile ini(path());
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")));
    EXPECT_EQ(modeOf(), 0640u); // a rewrite keeps what the file had
    ini.setPrivate(true);
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("password"), QStringLiteral("s")));
    EXPECT_EQ(modeOf(), 0600u);
}

TEST_F(IniFileTest, UnreadableFileIsNeverReplaced)
{
    constexpr uid_t kNobody = 65534;
    const QByteArray original = "[A]\r\nx=1\r\n";
    writeRaw(original);
    const QByteArray file = QFile::encodeName(path());
    ASSERT_EQ(::chmod(file.constData(), 0200), 0); // the owner may write but not read
    const bool root = ::geteuid() == 0;
    if (root) { // root reads anything: the check runs as an ordinary user owning the folder
        ASSERT_EQ(::chown(QFile::encodeName(m_dir.path()).constData(), kNobody, kNobody), 0);
        ASSERT_EQ(::chown(file.constData(), kNobody, kNobody), 0);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (root && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(2);
        IniFile ini(path());
        ::_exit(ini.writeString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("2")) ? 1 : 0);
    }
    int status = -1;
    EXPECT_TRUE(testsupport::waitChildWithin(pid, status)) << "the child never ended";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);
    EXPECT_EQ(readRaw(), original);
}

// A settings file that is not the regular file expected is not read (a FIFO would
// hang the program before its window), its refusal is told, and no write or
// update replaces it or what it points at.
TEST_F(IniFileTest, ASettingsFileOfAnotherKindIsRefusedAndLeftAsItWas)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside.ini"));
    ASSERT_TRUE(testsupport::writeFile(outside, "[A]\r\nx=secret\r\n"));
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        QFile::remove(path());
        QDir(path()).removeRecursively();
        ASSERT_TRUE(testsupport::makeHostileFile(path(), kind, outside));
        const QByteArray before = testsupport::entryFingerprint(path());
        const QByteArray outsideBefore = testsupport::entryFingerprint(outside);
        IniFile ini(path());
        const bool empty = kind == testsupport::HostileFile::Empty;
        EXPECT_EQ(bool(ini.refusal()), !empty);
        EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
        const Outcome written = ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        ini.beginUpdate();
        std::ignore = ini.writeString(QStringLiteral("A"), QStringLiteral("y"), QStringLiteral("1"));
        const Outcome updated = ini.endUpdate();
        if (empty) {
            EXPECT_TRUE(written && updated);
            continue;
        }
        EXPECT_EQ(written.reason(), ini.refusal().text());
        EXPECT_EQ(updated.reason(), ini.refusal().text());
        EXPECT_EQ(testsupport::entryFingerprint(path()), before);
        EXPECT_EQ(testsupport::entryFingerprint(outside), outsideBefore);
    }
}

// A file saved as UTF-16 (a Windows editor's "Unicode") is refused by name: its
// keys read as missing and no write adds 8-bit lines after its text.
TEST_F(IniFileTest, AUtf16FileIsRefusedAndNeverWritten)
{
    const QString text = QStringLiteral("[SERVER]\r\nport=16286\r\n");
    const QByteArray little(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray big = little;
    for (qsizetype i = 0; i + 1 < big.size(); i += 2)
        std::swap(big[i], big[i + 1]);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"UTF-16LE", "\xFF\xFE" + little},
        {"UTF-16BE", "\xFE\xFF" + big},
        {"UTF-16LE, nothing after the mark", "\xFF\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw(c.bytes);
        IniFile ini(path());
        EXPECT_EQ(ini.refusal().kind, FileRefusal::WideText);
        EXPECT_EQ(ini.readInteger(QStringLiteral("SERVER"), QStringLiteral("port"), 3333), 3333);
        const Outcome written = ini.writeInteger(QStringLiteral("SERVER"), QStringLiteral("port"), 1);
        EXPECT_EQ(written.reason(), ini.refusal().text());
        ini.beginUpdate();
        std::ignore = ini.writeString(QStringLiteral("WINDOW"), QStringLiteral("Top"), QStringLiteral("1"));
        EXPECT_FALSE(ini.endUpdate());
        EXPECT_EQ(readRaw().toHex(' ').toStdString(), c.bytes.toHex(' ').toStdString());
    }
}

TEST_F(IniFileTest, UnwritableFolderFails)
{
    IniFile ini(m_dir.filePath(QStringLiteral("no-such-folder/test.ini")));
    const Outcome written = ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_FALSE(written);
    EXPECT_EQ(written.reason(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    // A file that cannot be read is named with the cause, and left alone.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.ini")));
    IniFile folder(m_dir.filePath(QStringLiteral("folder.ini")));
    const Outcome unread = folder.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    EXPECT_FALSE(unread);
    EXPECT_FALSE(unread.reason().isEmpty());
    EXPECT_TRUE(QFileInfo(m_dir.filePath(QStringLiteral("folder.ini"))).isDir());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(IniFileTest, UpdateStoresManyWritesAtOnce)
{
    writeRaw("[A]\r\nx=1\r\n");
    IniFile ini(path());
    ini.beginUpdate();
    ASSERT_TRUE(ini.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("3")));
    EXPECT_EQ(ini.readString(QStringLiteral("B"), QStringLiteral("y")), QStringLiteral("3")); // reads see the update
    EXPECT_EQ(readRaw(), QByteArray("[A]\r\nx=1\r\n"));                                       // the file does not yet
    ASSERT_TRUE(ini.endUpdate());
    EXPECT_EQ(readRaw(), QByteArray("[A]\r\nx=2\r\n\r\n[B]\r\ny=3\r\n"));

    IniFile lost(m_dir.filePath(QStringLiteral("no-such-folder/test.ini")));
    lost.beginUpdate();
    EXPECT_TRUE(lost.writeString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_FALSE(lost.endUpdate());
}

namespace {

// As a settings file left alone since an hour ago.
void settle(const QString& path)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec before[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), before, 0), 0) << std::strerror(errno);
}

// The bytes this process has read from files so far.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QByteArray manyKeys()
{
    QByteArray text = "[Main]\r\n";
    for (int k = 0; k < 40; ++k)
        text += "Key" + QByteArray::number(k) + "=value of key " + QByteArray::number(k) + "\r\n";
    return text;
}

} // namespace

// A reader of many keys reads a settled file once, not once a key.
TEST_F(IniFileTest, ASettledFileIsReadOnceForAllItsKeys)
{
    const QByteArray text = manyKeys();
    writeRaw(text);
    settle(path());
    const IniFile ini(path());
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    for (int round = 0; round < 5; ++round)
        for (int k = 0; k < 40; ++k)
            ASSERT_EQ(ini.readString(QStringLiteral("main"), QStringLiteral("Key%1").arg(k)),
                      QStringLiteral("value of key %1").arg(k));
    EXPECT_LT(bytesRead() - before, 2 * text.size()); // 200 reads of the file would be 100 times that
}

// Two readers of one file in one program handed the same shared lines (the
// window's settings and a port's thread) read it once between them while it stays
// as it was, and each sees a change.
TEST_F(IniFileTest, ReadersSharingLinesReadASettledFileOnceBetweenThem)
{
    const QByteArray text = manyKeys();
    writeRaw(text);
    settle(path());
    IniFile::SharedLines shared;
    const IniFile first(path(), CodePage::Cp1251, &shared);
    ASSERT_EQ(first.readString(QStringLiteral("main"), QStringLiteral("Key1")), QStringLiteral("value of key 1"));
    const qint64 before = bytesRead();
    ASSERT_GE(before, 0);
    {
        const IniFile second(path(), CodePage::Cp1251, &shared);
        EXPECT_EQ(second.readString(QStringLiteral("main"), QStringLiteral("Key2")), QStringLiteral("value of key 2"));
        EXPECT_LT(bytesRead() - before, text.size()); // the file itself was not read again
        ASSERT_TRUE(IniFile(path()).writeString(QStringLiteral("main"), QStringLiteral("Key2"), QStringLiteral("changed")));
        EXPECT_EQ(second.readString(QStringLiteral("main"), QStringLiteral("Key2")), QStringLiteral("changed"));
        EXPECT_EQ(first.readString(QStringLiteral("main"), QStringLiteral("Key2")), QStringLiteral("changed"));
    }
    // Another file of the same bytes is a file of its own.
    const QString twin = m_dir.filePath(QStringLiteral("twin.ini"));
    ASSERT_TRUE(QFile::copy(path(), twin));
    settle(twin);
    ASSERT_TRUE(IniFile(path()).writeString(QStringLiteral("main"), QStringLiteral("Key3"), QStringLiteral("only here")));
    settle(path());
    EXPECT_EQ(first.readString(QStringLiteral("main"), QStringLiteral("Key3")), QStringLiteral("only here"));
    EXPECT_EQ(IniFile(twin, CodePage::Cp1251, &shared).readString(QStringLiteral("main"), QStringLiteral("Key3")),
              QStringLiteral("value of key 3"));
}

// The lines kept are never older than the file: whoever changed it, and however.
TEST_F(IniFileTest, EveryChangeOfTheFileIsSeenByTheNextRead)
{
    const QString section = QStringLiteral("A");
    const QString key = QStringLiteral("x");
    const struct {
        const char* change;
        bool settled;
        std::function<void(IniFile&, const QString&)> make;
        QString expected;
        // Within a ReadOnce only its own writes show, and every read of a file not
        // kept (changed just now).
        bool seenWithinReadOnce = false;
    } cases[] = {
        {"written by the reader", true,
         [&](IniFile& ini, const QString&) { ASSERT_TRUE(ini.writeString(section, key, QStringLiteral("2"))); }, "2", true},
        {"written by another reader", true,
         [&](IniFile&, const QString& file) { ASSERT_TRUE(IniFile(file).writeString(section, key, QStringLiteral("3"))); }, "3"},
        {"rewritten in place, same size", true,
         [](IniFile&, const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(7);
             f.write("4");
         },
         "4"},
        {"replaced, same size and times", true,
         [](IniFile&, const QString& file) {
             ASSERT_TRUE(testsupport::writeFile(file + QStringLiteral(".new"), "[A]\r\nx=5\r\n"));
             settle(file + QStringLiteral(".new"));
             ASSERT_EQ(
                 ::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(), QFile::encodeName(file).constData()), 0);
         },
         "5"},
        {"removed", true, [](IniFile&, const QString& file) { ASSERT_TRUE(QFile::remove(file)); }, "none"},
        // Written just now, in place and with its modification time put back: within
        // one tick of the file system's clock its stamp may not change at all.
        {"fresh, rewritten in place with its time put back", false,
         [](IniFile&, const QString& file) {
             struct stat st {};
             ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(7);
             f.write("6");
             f.close();
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
         },
         "6", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        writeRaw("[A]\r\nx=1\r\n");
        if (c.settled)
            settle(path());
        IniFile ini(path());
        ASSERT_EQ(ini.readString(section, key), QStringLiteral("1"));
        c.make(ini, path());
        EXPECT_EQ(ini.readString(section, key, QStringLiteral("none")), c.expected);

        writeRaw("[A]\r\nx=1\r\n");
        if (c.settled)
            settle(path());
        IniFile held(path());
        {
            const IniFile::ReadOnce once(held);
            ASSERT_EQ(held.readString(section, key), QStringLiteral("1"));
            c.make(held, path());
            EXPECT_EQ(held.readString(section, key, QStringLiteral("none")),
                      c.seenWithinReadOnce ? c.expected : QStringLiteral("1"));
        }
        EXPECT_EQ(held.readString(section, key, QStringLiteral("none")), c.expected);
    }
}
