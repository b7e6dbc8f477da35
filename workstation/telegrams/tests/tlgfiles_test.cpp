/*
 * Exercises the telegram file helpers one by one: splitting a file name into base, extension, day
 * and number; mapping an outgoing file's extension to a telegram status; telling plain files and
 * folders from links and FIFOs; saving text under a dot-name and renaming it into place; loading
 * up to the size limit; converting received UTF-16 to code page 1251; and appending a CRLF-ended
 * line. Which failures show a message box is checked through the lines the scripted UI collects.
 */
#include "workstation/telegrams/exchange/tlgfiles.h"
#include "workstation/telegrams/record/tlgrecord.h"

#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/otheraccount.h"
#include "testsupport/scriptedui.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace workstation;

namespace {

// Base is everything before the last dot and extension everything after it, in capitals; the day
// is the base's first four characters and the number what follows the fifth, so "1214u12.snd.eos"
// gives day 1214 and number "12.snd", and a leading dot leaves an empty base.
TEST(TlgFiles, NamesSplitAtTheLastDot)
{
    struct Case {
        const char* name;
        const char* base;
        const char* extension;
        const char* date;
        const char* number;
    };
    const Case cases[] = {
        {"1214q001.b02", "1214q001", "B02", "1214", "001"},
        {"1214u12.snd.eos", "1214u12.snd", "EOS", "1214", "12.snd"},
        {"1214q001", "1214q001", "", "1214", "001"},
        {"1214q001.", "1214q001", "", "1214", "001"},
        {".1214q001", "", "1214Q001", "", ""},
        {"12", "12", "", "12", ""},
    };
    for (const Case& c : cases) {
        const TlgFileName n = SplitTlgFileName(QString::fromLatin1(c.name));
        EXPECT_EQ(QString::fromLatin1(c.base), n.base) << c.name;
        EXPECT_EQ(QString::fromLatin1(c.extension), n.extension) << c.name;
        EXPECT_EQ(QString::fromLatin1(c.date), n.date) << c.name;
        EXPECT_EQ(QString::fromLatin1(c.number), n.number) << c.name;
    }
    // Names starting with "arc", in either case, are archives; "AR" is too short and "1214arc" has
    // it elsewhere.
    EXPECT_TRUE(IsArcName(QStringLiteral("arc1214.zip")));
    EXPECT_TRUE(IsArcName(QStringLiteral("ARC")));
    EXPECT_FALSE(IsArcName(QStringLiteral("1214arc")));
    EXPECT_FALSE(IsArcName(QStringLiteral("AR")));
}

TEST(TlgFiles, StatusOfEachOutgoingExtension)
{
    using namespace tlgstatus;
    struct Case {
        const char* extension;
        std::optional<int> status;
    };
    // SND and EOS name fixed states; B with a count gives the count plus kDistortionOffset, while
    // B with no count, other characters or more digits than fit counts as 10; one to nine digits
    // mean sent, and ten digits, empty or other text give no status.
    const Case cases[] = {
        {"SND", kTransmitting},
        {"EOS", kAwaitingConfirmation},
        {"B", 10 + kDistortionOffset}, // no number: counts as 10
        {"B0", kDistortionOffset},
        {"B7", 7 + kDistortionOffset},
        {"B123456789", 123456789 + kDistortionOffset},
        {"B1234567890", 10 + kDistortionOffset}, // longer than a number holds
        {"BX1", 10 + kDistortionOffset},
        {"001", kSent},
        {"123456789", kSent},
        {"1234567890", std::nullopt},
        {"", std::nullopt},
        {"SSS", std::nullopt},
        {"SN", std::nullopt},
        {"1A", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, StatusOfOutExtension(QString::fromLatin1(c.extension))) << c.extension;
}

TEST(TlgFiles, KindsOfPathNotFollowedThroughLinks)
{
    testsupport::TempFolder dir;
    ASSERT_TRUE(dir.write(QStringLiteral("plain"), "x"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("plain")), dir.filePath(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(dir.path(), dir.filePath(QStringLiteral("folderlink"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600));
    struct Case {
        const char* name;
        bool regular;
        bool folder;
        bool exists;
    };
    // No link counts as a regular file or a folder, even one pointing at a folder, yet every link,
    // dangling too, exists, so the checks look at the entry itself; only "." is a real folder.
    const Case cases[] = {
        {"plain", true, false, true},     {"link", false, false, true}, {"folderlink", false, false, true},
        {"dangling", false, false, true}, {"fifo", false, false, true}, {"gone", false, false, false},
        {".", false, true, true},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        EXPECT_EQ(c.regular, IsRegularFile(path)) << c.name;
        EXPECT_EQ(c.folder, IsRealFolder(path)) << c.name;
        EXPECT_EQ(c.exists, PathExists(path)) << c.name;
    }
}

TEST(TlgFiles, SaveWritesLineBreaksAndRenamesIntoPlace)
{
    testsupport::ScriptedUi ui;
    testsupport::TempFolder dir;
    const QString file = dir.filePath(QStringLiteral("1214q001"));
    ASSERT_TRUE(dir.write(QStringLiteral("1214q001"), "an older, longer text"));
    // The "<>" pair becomes CRLF and a lone ">" becomes LF, and the older, longer text leaves no
    // tail behind.
    EXPECT_TRUE(SaveTlgFile(ui, "ЗЦЗЦ<>ТЕКСТ>", file));
    EXPECT_EQ(QByteArray("ЗЦЗЦ\r\nТЕКСТ\n"), dir.read(QStringLiteral("1214q001")));
    EXPECT_FALSE(dir.exists(QStringLiteral(".1214q001")));

    // No name or no text: refused without a box.
    EXPECT_FALSE(SaveTlgFile(ui, "text", QString()));
    EXPECT_FALSE(SaveTlgFile(ui, QByteArray(), dir.filePath(QStringLiteral("1214q002"))));
    EXPECT_FALSE(dir.exists(QStringLiteral("1214q002")));
    EXPECT_TRUE(ui.lines.isEmpty());

    // A folder that is not there: the box, and nothing half-written left.
    EXPECT_FALSE(SaveTlgFile(ui, "text", dir.filePath(QStringLiteral("none/1214q003"))));
    ASSERT_EQ(1, ui.lines.size());
    EXPECT_TRUE(ui.lines[0].contains(QStringLiteral("Неудачная попытка создания файла телеграммы"))) << ui.lines[0].toStdString();

    // A folder of that name is not replaced: the dot-file goes again.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("1214q004")));
    EXPECT_FALSE(SaveTlgFile(ui, "text", dir.filePath(QStringLiteral("1214q004"))));
    EXPECT_FALSE(dir.exists(QStringLiteral(".1214q004")));
    ASSERT_EQ(2, ui.lines.size());
    EXPECT_TRUE(ui.lines[1].endsWith(QStringLiteral("\"") + dir.filePath(QStringLiteral("1214q004"))
                                     + QStringLiteral("\": это папка, а не файл")))
        << ui.lines[1].toStdString();

    // Nor is a link or a FIFO under the name: never written through nor waited on,
    // it stays as it was, the save fails with the reason and no work file is left.
    const struct {
        testsupport::HostileFile kind;
        QString reason;
    } taken[] = {{testsupport::HostileFile::LinkOutside, QStringLiteral("это символическая ссылка, а не файл")},
                 {testsupport::HostileFile::Fifo, QStringLiteral("это канал (FIFO), а не файл")}};
    // The pattern ".1214q006*" with Hidden and System catches any work file, whatever its suffix.
    for (const auto& t : taken) {
        SCOPED_TRACE(testsupport::hostileFileName(t.kind));
        const testsupport::HostileEntry entry(dir.filePath(QStringLiteral("1214q006")), t.kind);
        ASSERT_TRUE(entry.made());
        EXPECT_FALSE(SaveTlgFile(ui, "NEW", entry.path()));
        EXPECT_EQ(entry.changes(), QString());
        EXPECT_TRUE(ui.lines.last().endsWith(t.reason)) << ui.lines.last().toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".1214q006*")}, QDir::Files | QDir::Hidden | QDir::System),
                  QStringList());
    }
}

// A queued telegram gets what any new file gets under the umask: under 077 it is
// its owner's alone.
TEST(TlgFiles, AQueuedTelegramGetsNoMoreThanTheUmaskAllows)
{
    testsupport::ScriptedUi ui;
    testsupport::TempFolder dir;
    const testsupport::ScopedUmask ownerOnly(077);
    ASSERT_TRUE(SaveTlgFile(ui, "ТЕКСТ>", dir.filePath(QStringLiteral("1214q001"))));
    // The expected 0600 is read-write for the owner and nothing for group or others.
    EXPECT_EQ(testsupport::fileMode(dir.filePath(QStringLiteral("1214q001"))), 0600);
}

// The link program takes every name without a leading dot: the text is written
// under a dot-name only, and its own name appears by the rename, complete.
TEST(TlgFiles, SaveWritesUnderADotNameOnly)
{
    testsupport::ScriptedUi ui;
    testsupport::TempFolder dir;
    // Non-blocking, so the read loop below ends once every queued event has been taken.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MODIFY | IN_MOVED_TO), 0);
    ASSERT_TRUE(SaveTlgFile(ui, "ТЕКСТ", dir.filePath(QStringLiteral("1214q001"))));
    QStringList seen;
    // Each event is an inotify_event header followed by len bytes of name, so the cursor steps
    // over both.
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            seen << QStringLiteral("%1 %2").arg(event->mask & IN_MOVED_TO ? QStringLiteral("moved") : QStringLiteral("written"),
                                                QFile::decodeName(event->name));
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::close(watch);
    ASSERT_FALSE(seen.isEmpty());
    // The rename to the final name must be the last event seen; everything before it may touch
    // only the dot-name or an unnamed file.
    EXPECT_EQ(QStringLiteral("moved 1214q001"), seen.takeLast());
    // "#<inode>" is how the system tells of a file made unnamed: no entry any scan sees.
    const QRegularExpression unnamed(QStringLiteral("^written #\\d+$"));
    for (const QString& event : seen)
        EXPECT_TRUE(event.startsWith(QStringLiteral("written .1214q001")) || unnamed.match(event).hasMatch())
            << event.toStdString();

    // On a full disk: the box, the dot-file gone again, and an older file as it was.
    ASSERT_TRUE(dir.write(QStringLiteral("1214q002"), "older"));
    {
        // A file size limit of zero makes the write fail with EFBIG, the reason the message must
        // end with.
        const testsupport::FileSizeLimit full(0);
        EXPECT_FALSE(SaveTlgFile(ui, "ТЕКСТ", dir.filePath(QStringLiteral("1214q002"))));
    }
    ASSERT_EQ(1, ui.lines.size());
    EXPECT_TRUE(ui.lines[0].endsWith(QStringLiteral("Неудачная попытка создания файла телеграммы \"")
                                     + dir.filePath(QStringLiteral("1214q002")) + QStringLiteral("\": ")
                                     + QString::fromLocal8Bit(std::strerror(EFBIG))))
        << ui.lines[0].toStdString();
    EXPECT_FALSE(dir.exists(QStringLiteral(".1214q002")));
    EXPECT_EQ(QByteArray("older"), dir.read(QStringLiteral("1214q002")));
}

TEST(TlgFiles, LoadTakesPlainFilesUpToTheLimit)
{
    testsupport::ScriptedUi ui;
    testsupport::TempFolder dir;
    // A file of exactly kMaxTlgFileSize bytes is taken; one byte more is refused.
    const QByteArray full(kMaxTlgFileSize, 'a');
    ASSERT_TRUE(dir.write(QStringLiteral("full"), full));
    ASSERT_TRUE(dir.write(QStringLiteral("over"), full + 'a'));
    ASSERT_TRUE(dir.write(QStringLiteral("empty"), QByteArray()));
    ASSERT_EQ(0, ::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600));

    // Seeded so each failure can be seen to leave the buffer as it was, while loading an empty
    // file succeeds and empties it.
    QByteArray text = "before";
    EXPECT_TRUE(LoadTlgFile(ui, dir.filePath(QStringLiteral("full")), text));
    EXPECT_EQ(full, text);
    EXPECT_TRUE(LoadTlgFile(ui, dir.filePath(QStringLiteral("empty")), text));
    EXPECT_TRUE(text.isEmpty());

    text = "before";
    // Oversized files, FIFOs and folders, like an empty path, are refused without any message
    // line; only a missing file shows a box.
    for (const char* name : {"over", "fifo", "."}) {
        EXPECT_FALSE(LoadTlgFile(ui, dir.filePath(QString::fromLatin1(name)), text)) << name;
        EXPECT_EQ(QByteArray("before"), text) << name;
    }
    EXPECT_FALSE(LoadTlgFile(ui, QString(), text));
    EXPECT_TRUE(ui.lines.isEmpty());

    EXPECT_FALSE(LoadTlgFile(ui, dir.filePath(QStringLiteral("gone")), text));
    ASSERT_EQ(1, ui.lines.size());
    EXPECT_TRUE(ui.lines[0].contains(QStringLiteral("Неудачная попытка открытия файла телеграммы")));
    EXPECT_EQ(QByteArray("before"), text);
}

TEST(TlgFiles, ReceivedUtf16IsStoredInCodePage1251)
{
    struct Case {
        QByteArray bytes;
        QByteArray stored;
    };
    // Only bytes starting with ff fe are read as UTF-16 little-endian and converted, ff fe alone
    // giving nothing; any other start, a single ff included, is stored as it came.
    const Case cases[] = {
        {QByteArray::fromHex("fffe1f043e04"), QByteArray::fromHex("cfee")}, // "По"
        {QByteArray::fromHex("fffe1f043e"), QByteArray::fromHex("cf")},     // a last odd byte is dropped
        {QByteArray::fromHex("fffe"), QByteArray()},
        {QByteArray::fromHex("ff"), QByteArray::fromHex("ff")},
        {QByteArray::fromHex("fffd1f04"), QByteArray::fromHex("fffd1f04")},
        {QByteArray::fromHex("fefe1f04"), QByteArray::fromHex("fefe1f04")},
        {QByteArray::fromHex("cfee"), QByteArray::fromHex("cfee")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.stored.toHex(), ReceivedTextToCp1251(c.bytes).toHex()) << c.bytes.toHex().constData();
}

TEST(TlgFiles, AppendedLinesEndWithCrLf)
{
    struct Case {
        QByteArray existing;
        QByteArray after;
    };
    // CR, LF and CRLF each count as one break and become CRLF, a missing last break is added
    // before the new line, and LF followed by CR makes two breaks.
    const Case cases[] = {
        {"", "new\r\n"},
        {"a", "a\r\nnew\r\n"},
        {"a\r\n", "a\r\nnew\r\n"},
        {"a\nb\rc\r\n\r\nd", "a\r\nb\r\nc\r\n\r\nd\r\nnew\r\n"},
        {"a\n\rb", "a\r\n\r\nb\r\nnew\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\nnew\r\n"}, // only CR takes the LF after it along
        {"\r", "\r\nnew\r\n"},
    };
    testsupport::TempFolder dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.write(QStringLiteral("list"), c.existing));
        EXPECT_TRUE(AppendAsLine(dir.filePath(QStringLiteral("list")), "new"));
        EXPECT_EQ(c.after, dir.read(QStringLiteral("list"))) << c.existing.toHex().constData();
    }
    // A missing file is not created; the append fails instead.
    EXPECT_FALSE(AppendAsLine(dir.filePath(QStringLiteral("gone")), "new"));
    EXPECT_FALSE(dir.exists(QStringLiteral("gone")));

    // A write that fails (a full disk) says why and leaves the earlier lines.
    ASSERT_TRUE(dir.write(QStringLiteral("list"), "a\r\nb\r\n"));
    {
        // With a 4-byte limit, below the 6-byte file, the append fails with EFBIG as its reason
        // and the file keeps its lines.
        const testsupport::FileSizeLimit full(4);
        const platform::Outcome appended = AppendAsLine(dir.filePath(QStringLiteral("list")), "new");
        EXPECT_FALSE(appended);
        EXPECT_EQ(QString::fromLocal8Bit(std::strerror(EFBIG)), appended.reason());
    }
    EXPECT_EQ(QByteArray("a\r\nb\r\n"), dir.read(QStringLiteral("list")));
}

} // namespace
