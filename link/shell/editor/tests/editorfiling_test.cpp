#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/queuedfile.h"
#include "link/shell/editor/queuelist.h"

#include "link/channel/tests/lastjournalentry.h"
#include "link/shell/engine/tests/enginefixture.h"
#include "platform/files.h"
#include "testsupport/otheraccount.h"

namespace enginetest {
namespace {

class EditorFilingTest : public VumoEngineTest {
protected:
    VumoEngine& startAnsi(bool ansi)
    {
        // Only SaveTlg_ANSI differs between the two configurations. Later steps switch the form
        // directly through engine.config().saveTlgAnsi.
        return start(ansi ? QByteArray("[PATH]\nSaveTlg_ANSI=1\n") : QByteArray("[PATH]\nSaveTlg_ANSI=0\n"));
    }
    QString day() const { return m_engine->status().workingDay; }
    bool journalEndsWith(const QString& text) const
    {
        // The journal holds code page 866, so the expected text is converted before it is
        // compared. An empty journal never matches.
        const QByteArray last = test::lastJournalEntry(m_engine->journal());
        return !last.isEmpty() && last.endsWith(testsupport::cp866(text));
    }
    // With an empty folder, QueuedFileName gives just "0408q000", and the prefix "out/" is added
    // here.
    QString outName(int number) const { return QStringLiteral("out/") + QueuedFileName({}, day(), number); }
};

TEST_F(EditorFilingTest, FilesBothFormsUnderTheNextNumber)
{
    VumoEngine& engine = startAnsi(true);
    EXPECT_EQ(day(), QStringLiteral("0408"));
    // The 1251 form here is only five bytes, so a file containing exactly these bytes shows that
    // the ANSI setting filed text as it is.
    EditorTelegram telegram{{QStringLiteral("П680000"), QStringLiteral("ТЕКСТ")}, QByteArray("\xCF\x36\x38\r\n", 5), {}};
    // Filing resets the scan countdown from 30 to kStartScanCountdown, which is checked after the
    // first filing.
    engine.SetScanCountdown(30);
    ASSERT_TRUE(FileQueuedBytes(engine, EditorFileBytes(engine, telegram)));
    EXPECT_EQ(fileBytes(QStringLiteral("out/0408q000")), QByteArray("\xCF\x36\x38\r\n", 5));
    EXPECT_EQ(engine.status().EditNumber, 1);
    EXPECT_EQ(engine.ScanCountdown(), kStartScanCountdown);

    engine.config().saveTlgAnsi = false;
    // In the Unicode form the same telegram is filed from its lines: FF FE first, then each line
    // in UTF-16 little-endian with 0D 00 0A 00 after it.
    ASSERT_TRUE(FileQueuedBytes(engine, EditorFileBytes(engine, telegram)));
    EXPECT_EQ(
        fileBytes(QStringLiteral("out/0408q001")).toHex(' '),
        QByteArray("ff fe 1f 04 36 00 38 00 30 00 30 00 30 00 30 00 0d 00 0a 00 22 04 15 04 1a 04 21 04 22 04 0d 00 0a 00"));
    // The queue's lock beside them, no hidden work file.
    EXPECT_EQ(QDir(QStringLiteral("out")).entryList(QDir::Hidden | QDir::Files),
              (QStringList{QStringLiteral(".vorlink.lock"), QStringLiteral("0408q000"), QStringLiteral("0408q001")}))
        << "no hidden work file left behind";
}

// The queued file gets what any new file gets under the umask: under 077 it is
// its owner's alone.
TEST_F(EditorFilingTest, AQueuedFileGetsNoMoreThanTheUmaskAllows)
{
    // The queued mode 0644, masked by 077, leaves 0600.
    VumoEngine& engine = startAnsi(true);
    const testsupport::ScopedUmask ownerOnly(077);
    ASSERT_TRUE(FileQueuedBytes(engine, EditorFileBytes(engine, {{QStringLiteral("П680000")}, QByteArray("TEXT\r\n"), {}})));
    EXPECT_EQ(testsupport::fileMode(outName(0)), 0600);
}

TEST_F(EditorFilingTest, TakenNumberGivesWayAndNumbersAbove999AreRefused)
{
    // Number 0 is taken by an older file, which stays untouched, so the new telegram goes to 1 and
    // EditNumber becomes 2.
    VumoEngine& engine = startAnsi(true);
    ASSERT_TRUE(testsupport::writeFile(outName(0), "older"));
    ASSERT_TRUE(FileQueuedBytes(engine, "new"));
    EXPECT_EQ(fileBytes(outName(0)), QByteArray("older"));
    EXPECT_EQ(fileBytes(outName(1)), QByteArray("new"));
    EXPECT_EQ(engine.status().EditNumber, 2);

    // 999 is still filed and moves EditNumber to 1000. The next filing is then refused and no
    // four-digit name appears.
    engine.status().EditNumber = 999;
    ASSERT_TRUE(FileQueuedBytes(engine, "last"));
    EXPECT_EQ(fileBytes(outName(999)), QByteArray("last"));
    EXPECT_EQ(engine.status().EditNumber, 1000);
    // Earlier UI lines are cleared so that exactly one error, the refusal, is counted.
    m_ui.lines.clear();
    EXPECT_FALSE(FileQueuedBytes(engine, "refused"));
    EXPECT_EQ(engine.status().EditNumber, 1000);
    EXPECT_FALSE(QFile::exists(QStringLiteral("out/0408q1000")));
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_TRUE(m_ui.lines.first().startsWith(QStringLiteral("error\tVumo/COM\t") + kNumbersUsedUp));
}

// The work file a telegram is written into first has a name of its own each
// time: a link left under a name of the queue's is never written through.
TEST_F(EditorFilingTest, AWorkFileNameTakenByALinkIsNeverWrittenThrough)
{
    // Links are placed both at the fixed-looking name and at a name in the pattern's shape. The
    // telegram still lands in out/0408q000 and "outside" keeps its content.
    VumoEngine& engine = startAnsi(true);
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("outside"), "outside"));
    const QString outside = QFileInfo(QStringLiteral("outside")).absoluteFilePath();
    ASSERT_TRUE(QFile::link(outside, QStringLiteral("out/.0408q000.new")));
    ASSERT_TRUE(QFile::link(outside, QStringLiteral("out/.0408q000.newAAAAAA")));
    ASSERT_TRUE(FileQueuedBytes(engine, "telegram"));
    EXPECT_EQ(fileBytes(outName(0)), QByteArray("telegram"));
    EXPECT_EQ(fileBytes(QStringLiteral("outside")), QByteArray("outside"));
    // The queued file gets read permission for others, unlike the owner-only mode of the held work
    // file.
    EXPECT_EQ(QFileInfo(outName(0)).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
}

TEST_F(EditorFilingTest, WriteFailureIsReportedAndKeepsTheNumber)
{
    // EditNumber 4 is set so the error can be checked to name 0408q004 and to leave the counter at
    // 4.
    VumoEngine& engine = startAnsi(true);
    engine.status().EditNumber = 4;
    // An outgoing folder that is a file cannot be written into, whoever runs.
    engine.config().pathOut = QStringLiteral("blocked\\");
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("blocked"), "file"));
    EXPECT_FALSE(FileQueuedBytes(engine, "text"));
    EXPECT_EQ(engine.status().EditNumber, 4);
    ASSERT_EQ(m_ui.lines.size(), 1);
    EXPECT_EQ(m_ui.lines.first(),
              QStringLiteral("error\tVumo/COM\t") + kFileWriteError + TelegramFiles::FolderPath("blocked\\")
                  + QStringLiteral("0408q004"));
    EXPECT_TRUE(journalEndsWith(kFileWriteError + TelegramFiles::FolderPath("blocked\\") + QStringLiteral("0408q004")));
}

// The forwarded content runs from "(" up to the end marker "НННН". The category, net and index
// passed in become the first line, "С02 141911".
TEST_F(EditorFilingTest, ForwardTakesTheTelegramFromItsParenthesis)
{
    VumoEngine& engine = startAnsi(true);
    const QByteArray source
        = platform::fromUnicode(QStringLiteral("ЗЦЗЦ 012 П\r\n(12) МОСКВА ТЕКСТ\r\nНННН  \r\n"), platform::CodePage::Cp1251);
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("src"), source));
    EXPECT_TRUE(
        FileForward(engine, QStringLiteral("src"), {QStringLiteral("С"), QStringLiteral("02"), QStringLiteral("141911")}, {}));
    EXPECT_EQ(fileBytes(outName(0)),
              platform::fromUnicode(QStringLiteral("С02 141911\r\n(12) МОСКВА ТЕКСТ\r\n"), platform::CodePage::Cp1251));

    // The parenthesis as the first byte: taken from there.
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("src"), "(1) X НННН  "));
    // The end marker is looked for in 1251, so this latin text has none and nothing is returned.
    const auto missing = ForwardAnsiContent(QStringLiteral("src"), QStringLiteral("П141911"));
    EXPECT_FALSE(missing) << "the end marker is in 1251, so the latin text above has none";
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("src"),
                                       "(1) X " + platform::fromUnicode(QStringLiteral("НННН  "), platform::CodePage::Cp1251)));
    // The header passed in is put in front of the text in 1251. The end marker and everything
    // after it are left out.
    EXPECT_EQ(ForwardAnsiContent(QStringLiteral("src"), QStringLiteral("П1")), QByteArray("\xCF\x31(1) X "));
    EXPECT_FALSE(ForwardAnsiContent(QStringLiteral("nofile"), QStringLiteral("П1")));
    ASSERT_TRUE(testsupport::writeFile(QStringLiteral("big"), QByteArray(5000, '(')));
    // A 5000-byte source is refused even though it starts with "(".
    EXPECT_FALSE(ForwardAnsiContent(QStringLiteral("big"), QStringLiteral("П1")));
    // Only the first FileForward filed anything, so the counter stands at 1.
    EXPECT_EQ(engine.status().EditNumber, 1);

    engine.config().saveTlgAnsi = false;
    // With a memo text given, the missing source file does not matter. In the Unicode form the
    // memo's line feed becomes CR LF inside the second line.
    EXPECT_TRUE(FileForward(engine, QStringLiteral("nofile"),
                            {QStringLiteral("П"), QStringLiteral("01"), QStringLiteral("680000")}, QStringLiteral("(1) A\nB")));
    EXPECT_EQ(fileBytes(outName(1)), UnicodeFileBytes({QStringLiteral("П680000"), QStringLiteral("(1) A\r\nB")}));
}

// A forwarded text the line cannot carry (a day file edited by hand) is named,
// not queued to go as "?".
TEST_F(EditorFilingTest, ForwardRefusesACharacterTheLineCannotCarry)
{
    // "«" fits code page 1251 but not the line. Nothing is filed and EditNumber stays at 0.
    VumoEngine& engine = startAnsi(true);
    ASSERT_TRUE(testsupport::writeFile(
        QStringLiteral("src"),
        platform::fromUnicode(QStringLiteral("ЗЦЗЦ 012 П\r\n(12) МОСКВА\r\n«ТЕКСТ»\r\nНННН  \r\n"), platform::CodePage::Cp1251)));
    EXPECT_FALSE(
        FileForward(engine, QStringLiteral("src"), {QStringLiteral("С"), QStringLiteral("02"), QStringLiteral("141911")}, {}));
    EXPECT_FALSE(QFile::exists(outName(0)));
    EXPECT_EQ(engine.status().EditNumber, 0);
    // The journal is in code page 866, where the character is named by its number.
    EXPECT_TRUE(journalEndsWith(kTelegramUnfit + QStringLiteral("знак \"\\u00ab\" в строке 3 не имеет места в кодировке 866")));
    ASSERT_FALSE(m_ui.lines.isEmpty());
    // The UI line shows the character itself, while the journal entry above names it by its
    // number.
    EXPECT_TRUE(m_ui.lines.last().endsWith(QStringLiteral("знак \"«\" в строке 3 не имеет места в кодировке 866")));
}

// Without "(" the result is nothing at all. With "(" but without the end marker, the result is an
// empty string rather than nothing.
TEST(ForwardMemoTextTest, NeedsAParenthesis)
{
    EXPECT_FALSE(ForwardMemoText(QStringLiteral("ЗЦЗЦ БЕЗ СКОБКИ НННН  ")));
    EXPECT_EQ(ForwardMemoText(QStringLiteral("ЗЦЗЦ 1 (2) ТЕКСТ НННН  ")), QStringLiteral("(2) ТЕКСТ "));
    EXPECT_EQ(ForwardMemoText(QStringLiteral("ЗЦЗЦ 1 (2) ТЕКСТ")), QString());
}

TEST_F(EditorFilingTest, QueueListsFailedFilesDeletesAndRetries)
{
    VumoEngine& engine = startAnsi(true);
    const QString out = TelegramFiles::FolderPath(QStringLiteral("out\\"));
    // Only the two digit-led names with a failure extension are listed. "0523q009" has no
    // extension, "x.b01" does not start with a digit, and ".0523q010.new" is a dot-name the
    // program does not own.
    for (const char* name : {"0523q007.b01", "0523q008.brk", "0523q009", "x.b01", ".0523q010.new"})
        ASSERT_TRUE(testsupport::writeFile(out + QString::fromLatin1(name), "t"));
    EXPECT_EQ(QueueFileNames(out), (QStringList{QStringLiteral("0523q007.b01"), QStringLiteral("0523q008.brk")}));
    EXPECT_FALSE(QueueEntryActionable(QStringLiteral("0523q009")));

    // The journal shows the target with a trailing dot, while the file itself appears without one.
    EXPECT_TRUE(RetryQueueFile(engine.journal(), out, QStringLiteral("0523q007.b01"), QStringLiteral("0523")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("0523q007")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("0523q007.b01")));
    EXPECT_TRUE(journalEndsWith(QStringLiteral("ПЕРЕИМЕНОВАНИЕ ОПЕРАТОРОМ: ") + out + QStringLiteral("0523q007.b01 -> ") + out
                                + QStringLiteral("0523q007.")));

    // "0523q009" already exists, so this retry fails and the file's content "t" stays as it was.
    ASSERT_TRUE(testsupport::writeFile(out + QStringLiteral("0523q009.b02"), "again"));
    EXPECT_FALSE(RetryQueueFile(engine.journal(), out, QStringLiteral("0523q009.b02"), QStringLiteral("0523")));
    EXPECT_EQ(testsupport::readFile(out + QStringLiteral("0523q009")), QByteArray("t")) << "never replaced";

    DeleteQueueFile(engine.journal(), out, QStringLiteral("0523q008.brk"));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("0523q008.brk")));
    EXPECT_TRUE(journalEndsWith(QStringLiteral("УДАЛЕНИЕ ОПЕРАТОРОМ: ") + out + QStringLiteral("0523q008.brk")));
}

// The telegrams the centre did not count wait in a day folder for sending again;
// a counted one whose move failed is only ever moved, never queued again.
TEST_F(EditorFilingTest, QueueListsUncountedAndUnmovedTelegrams)
{
    // A day-folder ".b" name is listed as uncounted, and a marker made through renameToMarker is
    // listed as sent. Entries left out: "0522q012.004" lacks the ".b", "ARC…" does not start with
    // a digit, ".0523q015" has no extension, and ".0523q016.007" was written directly rather than
    // made a marker.
    VumoEngine& engine = startAnsi(true);
    const QString out = TelegramFiles::FolderPath(QStringLiteral("out\\"));
    // The user's own dot-name in a marker's shape is none of the program's.
    for (const char* name :
         {"0522/0522q011.b004", "0522/0522q012.004", "0522/ARC0522q013.005", ".0523q014.006~", ".0523q015", ".0523q016.007"})
        ASSERT_TRUE(testsupport::writeFile(out + QString::fromLatin1(name), "t"));
    ASSERT_TRUE(platform::renameToMarker(out + QStringLiteral(".0523q014.006~"), out + QStringLiteral(".0523q014.006")).ok());
    EXPECT_EQ(QueueFileNames(out), (QStringList{QStringLiteral(".0523q014.006"), QStringLiteral("0522/0522q011.b004")}));
    EXPECT_TRUE(QueueEntryIsSent(QStringLiteral(".0523q014.006")));
    EXPECT_FALSE(QueueEntryIsSent(QStringLiteral("0522/0522q011.b004")));

    // The uncounted telegram leaves its day folder and returns to the outgoing folder without its
    // extension.
    EXPECT_TRUE(RetryQueueFile(engine.journal(), out, QStringLiteral("0522/0522q011.b004"), QStringLiteral("0523")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("0522q011"))) << "queued again";

    // The sent marker moves into the working day's folder "0523" and is never turned back into a
    // queued name.
    EXPECT_TRUE(RetryQueueFile(engine.journal(), out, QStringLiteral(".0523q014.006"), QStringLiteral("0523")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("0523/0523q014.006")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("0523q014"))) << "never queued again";
    // Both entries have now been handled, and the user's own dot-file stays where it was.
    EXPECT_TRUE(QueueFileNames(out).isEmpty());
    EXPECT_TRUE(QFile::exists(out + QStringLiteral(".0523q016.007")));
}

} // namespace
} // namespace enginetest
