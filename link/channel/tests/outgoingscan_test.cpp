#include "link/channel/tests/linefixture.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/otheraccount.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using linetest::cp866;
using linetest::LineTest;

namespace {

const QString kQueue = QStringLiteral("????q???.");

TEST(QueuePatternTest, MatchesQueuedNamesOnly)
{
    const struct {
        const char* pattern;
        const char* name;
        bool matches;
    } cases[] = {
        {"????q???.", "1213q001", true},      {"????q???.", "1213Q001", true}, {"????q???.", "1213u001", false},
        {"????q???.", "1213q001.brd", false}, {"????q???.", "1213q01", false}, {"????q???.", ".213q001", false},
        {"1213q???.", "1212q001", false},     {"1213u???.", "1213U999", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vorlink::MatchesQueuePattern(QString::fromLatin1(c.pattern), QString::fromLatin1(c.name)), c.matches)
            << c.pattern << ' ' << c.name;
}

// Only names the program makes of a queued telegram's name read as its markers:
// a user's dot-files of a marker's look, and names of the right ending around
// another name, are none of them.
TEST(MarkerNameTest, OnlyAQueuedNamesMarkersAreMarkers)
{
    const struct {
        const char* name;
        const char* lineOf; // the queued name an on-line marker stands for, nullptr for none
        int number;
        bool sentMarker;
    } cases[] = {
        {".1213q001.line001", "1213q001", 1, false},
        {".1213U999.lineSSS", "1213U999", -1, false},
        {".1213q001.001", nullptr, 0, true},
        {".1213u001.SSS", nullptr, 0, true},
        // A user's dot-files.
        {".2.txt.line001", nullptr, 0, false},
        {".2.txt.001", nullptr, 0, false},
        {".notes.line123", nullptr, 0, false},
        {".bashrc", nullptr, 0, false},
        {".vorlink.lock", nullptr, 0, false},
        // Names of nearly the shape.
        {".1213x001.line001", nullptr, 0, false},
        {".1213x001.001", nullptr, 0, false},
        {".1213q0012.line001", nullptr, 0, false},
        {".213q001.001", nullptr, 0, false},
        {"..1213q001.line001", nullptr, 0, false},
        {".1213q001.line01", nullptr, 0, false},
        {".1213q001.line0a1", nullptr, 0, false},
        {".1213q001.linesss", nullptr, 0, false},
        {".1213q001.01", nullptr, 0, false},
        {".1213q001.0011", nullptr, 0, false},
        {".1213q001.line001.001", nullptr, 0, false},
        {"1213q001.line001", nullptr, 0, false},
        {"1213q001.001", nullptr, 0, false},
        {".line001", nullptr, 0, false},
        {".", nullptr, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = QStringLiteral("unchanged");
        int number = 7;
        const QString marker = QString::fromLatin1(c.name);
        EXPECT_EQ(vorlink::ParseLineMarker(marker, name, number), c.lineOf != nullptr);
        if (c.lineOf) {
            EXPECT_EQ(name, QString::fromLatin1(c.lineOf));
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(vorlink::LineMarkerName(name, number), marker);
        }
        EXPECT_EQ(vorlink::IsSentMarkerName(marker), c.sentMarker);
    }
}

class ScanTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        m_status.ChannelState = 1;
    }
    QByteArray utf16(const QString& text) const
    {
        return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
};

TEST_F(ScanTest, AcceptsOrRefusesEachFile)
{
    const QByteArray ansi = platform::fromUnicode(QStringLiteral("ТЕКСТ"), platform::CodePage::Cp1251);
    const struct {
        const char* name;
        QByteArray bytes;
        bool ansiMode;
        bool sent;
        QByteArray queued; // the text taken, when sent
    } cases[] = {
        {"empty", "", true, false, {}},
        {"one byte", "A", true, true, "A"},
        {"4999 bytes", QByteArray(4999, 'A'), true, true, QByteArray(4999, 'A')},
        {"5000 bytes", QByteArray(5000, 'A'), true, false, {}},
        {"first byte FF",
         "\xFF"
         "ABC",
         true,
         false,
         {}},
        {"second byte FE",
         "A\xFE"
         "BC",
         true,
         false,
         {}},
        {"1251 text", ansi, true, true, cp866(QStringLiteral("ТЕКСТ"))},
        {"UTF-16 in 8-bit mode", utf16(QStringLiteral("ТЕКСТ")), true, false, {}},
        {"UTF-16 in Unicode mode", utf16(QStringLiteral("ТЕКСТ\r\nДВА")), false, true, cp866(QStringLiteral("ТЕКСТ\r\nДВА\r\n"))},
        {"1251 in Unicode mode", ansi, false, true, cp866(QStringLiteral("ТЕКСТ\r\n"))},
        {"empty in Unicode mode", "", false, false, {}},
        {"4999 UTF-16 characters", utf16(QString(4997, u'А') + QStringLiteral("\r\n")), false, true,
         QByteArray(4997, '\x80') + "\r\n"},
        {"5000 UTF-16 characters", utf16(QString(4998, u'А') + QStringLiteral("\r\n")), false, false, {}},
        {"large in Unicode mode", QByteArray(3 * 1024 * 1024, 'A'), false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.saveTlgAnsi = c.ansiMode;
        m_status.SendingFile.clear();
        m_status.QueuedText.clear();
        m_status.OutCount = 0;
        m_channel->sent.clear();
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        writeFile(QStringLiteral("out/1213q001"), c.bytes);

        EXPECT_EQ(m_line->ScanOutgoingFolder(kQueue), c.sent);
        EXPECT_EQ(m_status.OutCount, 1);
        if (c.sent) {
            EXPECT_EQ(m_status.SendingFile, "1213q001");
            EXPECT_TRUE(m_channel->sent.contains(c.queued));
            // Out of the queue before its first byte went to the line.
            EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/.1213q001.line001"))));
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/1213q001"))));
        } else {
            EXPECT_TRUE(m_status.SendingFile.isEmpty());
            EXPECT_TRUE(m_status.QueuedText.isEmpty());
            EXPECT_TRUE(m_channel->sent.isEmpty());
            EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/1213q001.brd"))));
            const QString queued = path(QStringLiteral("out/1213q001"));
            EXPECT_TRUE(journalHas(QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ") + queued));
            EXPECT_TRUE(journalHas(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + queued + QStringLiteral(" -> ") + queued
                                   + QStringLiteral(".brd")));
        }
    }
}

// Only a regular file in the queue is sent: a link to a secret never reaches the
// centre nor the journal, a FIFO never holds the scan, and the good telegram
// behind them leaves. What is no file stays as it was and is told once; a file of
// the wrong size is set aside, its bytes kept.
TEST_F(ScanTest, OnlyARegularFileInTheQueueIsSent)
{
    const QString secretPath = path(QStringLiteral("secret"));
    const QByteArray secret = "root:SECRET-HASH:19000:0:99999:7:::";
    writeFile(QStringLiteral("secret"), secret);
    int row = 0;
    for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        ++row;
        const QString hostile = path(QStringLiteral("out/1213q%1").arg(row * 10, 3, 10, QChar(u'0')));
        const QString good = QStringLiteral("1213q%1").arg(row * 10 + 1, 3, 10, QChar(u'0'));
        m_status.SendingFile.clear();
        m_channel->sent.clear();
        ASSERT_TRUE(testsupport::makeHostileFile(hostile, kind, secretPath));
        settle(hostile);
        writeFile(QStringLiteral("out/") + good, "GOOD");
        const QByteArray before = testsupport::entryFingerprint(hostile);

        EXPECT_TRUE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(m_status.SendingFile, good);
        EXPECT_TRUE(m_channel->sent.contains("GOOD"));
        EXPECT_FALSE(m_channel->sent.contains("SECRET"));
        const bool setAside = kind == testsupport::HostileFile::Huge || kind == testsupport::HostileFile::Empty;
        EXPECT_EQ(testsupport::entryFingerprint(setAside ? hostile + QStringLiteral(".brd") : hostile), before);
        EXPECT_TRUE(journalHas(setAside ? QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ") + hostile
                                        : QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ") + hostile + QStringLiteral(" - ")));
        // Told once while it stays, however often the queue is scanned.
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("out/.") + good + QStringLiteral(".line001")),
                                  path(QStringLiteral("out/1213/") + good)));
        m_status.SendingFile.clear();
        const QByteArray told = journalText();
        EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(journalText(), told);
    }
    EXPECT_FALSE(journalText().contains("SECRET"));
    EXPECT_FALSE(fileBytes(QStringLiteral("prt/") + m_journal.FileName()).contains("SECRET"));
    EXPECT_EQ(fileBytes(QStringLiteral("secret")), secret);
    EXPECT_TRUE(journalHas(QStringLiteral(" - это канал (FIFO), а не файл")));
    EXPECT_TRUE(journalHas(QStringLiteral(" - это символическая ссылка, а не файл")));
}

// A queued name that is not UTF-8 can be neither opened nor renamed by the name it
// decodes to: it is passed over with one line while it stays, never counted,
// never renamed, and the telegram behind it leaves.
TEST_F(ScanTest, AQueuedNameThatIsNotUtf8IsPassedOverOnce)
{
    const QByteArray raw = QFile::encodeName(path(QStringLiteral("out/")))
        + "1213q\xff"
          "01";
    {
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "TEXT", 4), 4);
        ::close(fd);
    }
    writeFile(QStringLiteral("out/1213q002"), "GOOD");
    m_status.OutCount = 0;
    EXPECT_TRUE(m_line->ScanOutgoingFolder(kQueue));
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q002"));
    EXPECT_EQ(m_status.OutCount, 1);
    const QByteArray told = journalText();
    EXPECT_EQ(told.count(cp866(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: "))), 1);
    EXPECT_TRUE(journalHas(QStringLiteral(" - имя файла не в кодировке UTF-8")));
    m_status.SendingFile.clear();
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("out/.1213q002.line001")), path(QStringLiteral("out/1213/1213q002"))));
    for (int scan = 0; scan < 3; ++scan) {
        m_status.OutCount = 0;
        EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(m_status.OutCount, 0);
    }
    EXPECT_EQ(journalText(), told);
    EXPECT_EQ(m_line->QueuedFileCount({kQueue}), 0);
    struct stat st {};
    EXPECT_EQ(::lstat(raw.constData(), &st), 0);
}

// A telegram a shell redirect or a slow copy writes in place under its queued
// name: no scan takes it while it changes, and once it has stood still for the
// settle interval it goes out whole, and the marker filed as sent holds exactly
// what went on the line. Each step writes at the test's clock, so its time is the
// file's; a file from a clock ahead waits the interval from its first scan.
TEST_F(ScanTest, ATelegramWrittenInPlaceIsTakenOnlyOnceItHasSettled)
{
    constexpr int kSettle = vorlink::QueueSettle::kSettleSeconds;
    struct Step {
        int afterSeconds;
        QByteArray bytes;
    };
    const QByteArray first = "MOSKVA PETROVU=\r\n";
    const QByteArray rest = "ZHDU= IVANOV\r\n";
    const struct {
        const char* name;
        QList<Step> steps;
        bool clockAhead;
    } cases[] = {
        {"empty for 14 s, then the text", {{0, ""}, {14, first + rest}}, false},
        {"the first line, the rest 18 s later", {{0, first}, {18, rest}}, false},
        {"a byte a second", {{0, "M"}, {1, "O"}, {1, "S"}, {1, "K"}}, false},
        {"whole, from a clock ahead", {{0, first + rest}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_status.SendingFile.clear();
        m_status.OutCount = 0;
        m_channel->sent.clear();
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        QByteArray whole;
        for (const Step& step : c.steps) {
            m_clock.advance(qint64(step.afterSeconds) * 1000);
            whole += step.bytes;
            QFile file(path(QStringLiteral("out/1213q008")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
            ASSERT_EQ(file.write(step.bytes), step.bytes.size());
            ASSERT_TRUE(file.flush());
            if (!c.clockAhead) {
                ASSERT_TRUE(file.setFileTime(m_clock.now(), QFileDevice::FileModificationTime));
            }
            file.close();
            EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
            EXPECT_EQ(m_status.OutCount, 1);
            EXPECT_EQ(m_line->SecondsUntilQueueSettles(), kSettle);
            m_status.OutCount = 0;
        }
        m_clock.advance((kSettle - 1) * 1000);
        EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(m_line->SecondsUntilQueueSettles(), 1);
        EXPECT_TRUE(m_channel->sent.isEmpty());
        m_clock.advance(1000);
        EXPECT_TRUE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(m_line->SecondsUntilQueueSettles(), -1);
        EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q008"));
        EXPECT_TRUE(m_channel->sent.contains(whole)) << m_channel->sent.toStdString();
        EXPECT_EQ(fileBytes(QStringLiteral("out/.1213q008.line001")), whole);
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/1213q008.brd"))));
        EXPECT_FALSE(journalHas(QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ")));
    }
}

// A writer that goes on after a pause longer than the settle interval, once the
// text is on the line: the file filed as sent holds exactly what went, and what
// was added waits beside the queue for the operator, whole.
TEST_F(ScanTest, WhatIsWrittenAfterTheTextWentOutIsNotFiledAsSent)
{
    writeFile(QStringLiteral("out/1213q008"), "MOSKVA PETROVU=\r\n");
    ASSERT_TRUE(m_line->ScanOutgoingFolder(kQueue));
    m_channel->buffer.clear();
    m_line->OnLineSent(m_channel->sent);
    ASSERT_EQ(m_status.NumberOutput, 1);
    {
        QFile file(path(QStringLiteral("out/.1213q008.line001")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write("ZHDU= IVANOV\r\n"), 14);
    }
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q008.001")), "MOSKVA PETROVU=\r\n");
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213q008.brd")), "ZHDU= IVANOV\r\n");
    EXPECT_TRUE(journalHas(QStringLiteral("ТЛГ ДОПИСАНА ПОСЛЕ ОТПРАВКИ, ДОПИСАННОЕ НЕ ПЕРЕДАНО: ")
                           + path(QStringLiteral("out/.1213q008.line001")) + QStringLiteral(" -> ")
                           + path(QStringLiteral("out/1213q008.brd"))))
        << journalText().toStdString();
    EXPECT_FALSE(m_channel->sent.contains("ZHDU"));
}

// Under umask 077 a queued telegram is its owner's alone, and so is every copy the
// program makes of it on the way: the file on the line and the one filed as sent
// keep the queued file's mode.
TEST_F(ScanTest, AFiledTelegramGetsNoMoreThanItsQueuedFile)
{
    const testsupport::ScopedUmask ownerOnly(077);
    writeFile(QStringLiteral("out/1213q008"), "MOSKVA PETROVU=\r\n");
    ASSERT_EQ(testsupport::fileMode(path(QStringLiteral("out/1213q008"))), 0600);
    ASSERT_TRUE(m_line->ScanOutgoingFolder(kQueue));
    EXPECT_EQ(testsupport::fileMode(path(QStringLiteral("out/.1213q008.line001"))), 0600);
    m_channel->buffer.clear();
    m_line->OnLineSent(m_channel->sent);
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
    ASSERT_EQ(fileBytes(QStringLiteral("out/1213/1213q008.001")), "MOSKVA PETROVU=\r\n");
    EXPECT_EQ(testsupport::fileMode(path(QStringLiteral("out/1213/1213q008.001"))), 0600);
}

// A telegram saved with a byte-order mark goes as the text it holds, or is set
// aside with the reason on its journal line: never as the characters a code page
// makes of the mark and the bytes after it.
TEST_F(ScanTest, ATelegramWithAByteOrderMarkGoesAsItsTextOrIsSetAside)
{
    const QString text = QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ №5= ИВАНОВ");
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    QByteArray utf16be("\xFE\xFF", 2);
    for (const QChar c : QStringLiteral("МОСКВА\r\n"))
        utf16be += char(c.unicode() >> 8), utf16be += char(c.unicode() & 0xFF);
    const struct {
        const char* name;
        QByteArray bytes;
        bool ansiMode;
        QByteArray sent; // the line text, empty when set aside
        const char* why; // what the journal line says then
    } cases[] = {
        {"UTF-8 in 8-bit mode", utf8Bom + text.toUtf8(), true, cp866(text), nullptr},
        {"UTF-8 in Unicode mode", utf8Bom + QStringLiteral("ЖДУ= ИВАНОВ").toUtf8(), false,
         cp866(QStringLiteral("ЖДУ= ИВАНОВ\r\n")), nullptr},
        {"big-endian UTF-16 in Unicode mode", utf16be, false, cp866(QStringLiteral("МОСКВА\r\n")), nullptr},
        {"big-endian UTF-16 in 8-bit mode", utf16be, true, {}, nullptr},
        {"broken UTF-8", utf8Bom + "\xD0\x9C\xD0", true, {}, "в строке 1 (смещение 5) не текст UTF-8"},
        {"broken UTF-8 in Unicode mode", utf8Bom + "AB\xFF", false, {}, "в строке 1 (смещение 5) не текст UTF-8"},
        {"no place in 1251", utf8Bom + QStringLiteral("ЖДУ ☺").toUtf8(), true, {}, "знак \"\\u263a\" в строке 1"},
        // In 1251, not in the line's 866: never sent as '?' while the filed copy holds the character.
        {"no place on the line",
         utf8Bom + QStringLiteral("ЖДУ\r\n«ВЕГ»").toUtf8(),
         true,
         {},
         "знак \"\\u00ab\" в строке 2 не имеет места в кодировке 866"},
        {"no place on the line, plain 1251",
         platform::fromUnicode(QStringLiteral("СУММА 5 €"), platform::CodePage::Cp1251),
         true,
         {},
         "знак \"\\u20ac\" в строке 1"},
        {"a byte 1251 leaves undefined", "ABC\x98", true, {}, "знак \"\\x98\" в строке 1"},
        {"a question mark goes as it is", "KTO?", true, "KTO?", nullptr},
        {"no place on the line in Unicode mode",
         utf8Bom + QStringLiteral("ЖДУ — ИВАНОВ").toUtf8(),
         false,
         {},
         "знак \"\\u2014\" в строке 1"},
        {"the mark alone", utf8Bom, true, {}, nullptr},
        // Sized before it is decoded: a head cut in a character is no reason to name.
        {"too large, a character at the limit",
         utf8Bom + "A" + QStringLiteral("Ж").repeated(8000).toUtf8(),
         true,
         {},
         "файл больше 15003 байт"},
        {"5000 characters in Unicode mode",
         utf8Bom + QStringLiteral("Ж").repeated(5000).toUtf8(),
         false,
         {},
         "текст не короче 5000 знаков"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.saveTlgAnsi = c.ansiMode;
        m_status.SendingFile.clear();
        m_channel->sent.clear();
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        writeFile(QStringLiteral("out/1213q001"), c.bytes);
        const QString queued = path(QStringLiteral("out/1213q001"));

        EXPECT_EQ(m_line->ScanOutgoingFolder(kQueue), !c.sent.isEmpty());
        if (!c.sent.isEmpty()) {
            EXPECT_TRUE(m_channel->sent.contains(c.sent)) << m_channel->sent.toHex(' ').toStdString();
            continue;
        }
        EXPECT_TRUE(m_channel->sent.isEmpty());
        EXPECT_EQ(fileBytes(QStringLiteral("out/1213q001.brd")), c.bytes);
        const QString line = QStringLiteral("ОШИБКА ЧТЕНИЯ ФАЙЛА ДЛЯ ОТПРАВКИ ТЛГ: ") + queued;
        EXPECT_TRUE(journalHas(c.why ? line + QStringLiteral(" (") + QString::fromUtf8(c.why) : line))
            << journalText().toStdString();
    }
}

// Two queued names that differ only in bytes that are no UTF-8 each get a journal
// line of their own that gives back the name's bytes.
TEST_F(ScanTest, TheJournalGivesBackTheBytesOfANameThatIsNotUtf8)
{
    const QByteArray folder = QFile::encodeName(path(QStringLiteral("out/")));
    const QList<QByteArray> names = {"1213q\xff"
                                     "01",
                                     "1213q\xfe"
                                     "01",
                                     "1213q\xd0"
                                     "01",
                                     "1213\xc3\xbf\xff"
                                     "001"};
    for (const QByteArray& name : names) {
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    EXPECT_FALSE(m_line->ScanOutgoingFolder(QStringList{kQueue, QStringLiteral("????????.")}));
    const QList<QByteArray> lines = {"1213q\\xff01", "1213q\\xfe01", "1213q\\xd001", "1213\\u00ff\\xff001"};
    const QByteArray told = journalText();
    for (const QByteArray& line : lines) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(told.count(cp866(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ")) + folder + line
                             + cp866(QStringLiteral(" - имя файла не в кодировке UTF-8"))),
                  1)
            << told.toStdString();
    }
}

TEST_F(ScanTest, RefusedFileNeverReplacesAnEarlierRefusal)
{
    writeFile(QStringLiteral("out/1213q001"), "");
    writeFile(QStringLiteral("out/1213q001.brd"), "an earlier refusal");
    EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/1213q001.brd.0"))));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213q001.brd")), "an earlier refusal");
}

// A file one pattern refused is renamed; a later pattern of the same scan that
// would match its old name neither counts it nor refuses it again.
TEST_F(ScanTest, ALaterPatternSkipsWhatAnEarlierOneRenamed)
{
    writeFile(QStringLiteral("out/1213q001"), "");
    EXPECT_FALSE(m_line->ScanOutgoingFolder(QStringList{kQueue, QStringLiteral("????????.")}));
    EXPECT_EQ(m_status.OutCount, 1);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("out/1213q001.brd"))));
    EXPECT_FALSE(journalHas(QStringLiteral("ПЕРЕИМЕНОВАНИЕ: ") + path(QStringLiteral("out/1213q001")) + QStringLiteral(" -> ")
                            + path(QStringLiteral("out/1213q001.brd.0"))));
    EXPECT_EQ(m_line->QueuedFileCount({kQueue}), 0);
}

TEST_F(ScanTest, TakesOneFileAndCountsTheRest)
{
    writeFile(QStringLiteral("out/1213u001"), "URGENT?");
    writeFile(QStringLiteral("out/1213q002"), "SECOND");
    writeFile(QStringLiteral("out/1213q001"), "FIRST");
    writeFile(QStringLiteral("out/.1213q003"), "still being written");
    writeFile(QStringLiteral("out/1213q004.brd"), "refused before");
    // The tick's scan: the urgent queue first, then the ordinary one, over one listing.
    EXPECT_TRUE(m_line->ScanOutgoingFolder(QStringList{kQueue, QStringLiteral("????u???.")}));
    EXPECT_EQ(m_status.SendingFile, "1213q001");
    EXPECT_EQ(m_status.OutCount, 3);
    EXPECT_EQ(m_channel->sent.count("FIRST"), 1);
    EXPECT_FALSE(m_channel->sent.contains("SECOND"));
    EXPECT_FALSE(m_channel->sent.contains("URGENT"));

    // While a telegram is in transmission, or out of automatic mode or an open
    // line, the queue is only counted.
    const struct {
        const char* name;
        std::function<void()> set;
    } holds[] = {
        {"sending", [] {}},
        // Settled and queued again, the first telegram waits with the second.
        {"manual",
         [this] {
             m_status.SendingFile.clear(), m_status.AutomaticMode = false;
             QFile::rename(path(QStringLiteral("out/.1213q001.line001")), path(QStringLiteral("out/1213q001")));
         }},
        {"line not open", [this] { m_status.AutomaticMode = true, m_status.ChannelState = 2; }},
    };
    for (const auto& h : holds) {
        SCOPED_TRACE(h.name);
        h.set();
        m_channel->sent.clear();
        m_status.OutCount = 0;
        EXPECT_FALSE(m_line->ScanOutgoingFolder(kQueue));
        EXPECT_EQ(m_status.OutCount, 2);
        EXPECT_TRUE(m_channel->sent.isEmpty());
    }
}

} // namespace

// The program takes only the markers it made: a user's dot-names of every shape in
// the outgoing and the received folders stay where they are, as they are, and the
// journal says nothing of them; the program's own markers beside them are taken, a
// sent one moved and the one of a telegram on the line at a stop taken up again.
TEST_F(ScanTest, AUsersDotNamesAreNeverTakenForTheProgramsMarkers)
{
    const QStringList names = {
        QStringLiteral(".2.txt.001"),           QStringLiteral(".1.234"),         QStringLiteral(".1213q002.001"),
        QStringLiteral(".1213q002.SSS"),        QStringLiteral(".1213Q002.001"),  QStringLiteral(".1213q002.line001"),
        QStringLiteral(".1213q002.lineSSS"),    QStringLiteral(".1213q002..012"), QStringLiteral(".1.abcdef"),
        QStringLiteral(".1213u205.001.Ab12Cd"), QStringLiteral(".profile"),       QStringLiteral(".1213q002.newAb12Cd"),
    };
    for (const QString& folder : {QStringLiteral("out/"), QStringLiteral("inp/1213/")}) {
        for (const QString& name : names)
            writeFile(folder + name, "the user's " + name.toUtf8());
    }
    writeMarker(QStringLiteral("out/.1213q001.001"), "sent");
    writeFile(QStringLiteral("out/1213q003"), "TEXT");
    m_status.SendingFile.clear();

    EXPECT_TRUE(m_line->ScanOutgoingFolder(kQueue));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q001.001")), "sent") << "the program's own marker";
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q003"));
    // Stopped while it went out: the next start takes up its marker, and only that.
    m_status.SendingFile.clear();
    m_line->RecoverInterruptedWork(true);
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q003"));
    EXPECT_TRUE(m_status.SendingUnsure);
    for (const QString& folder : {QStringLiteral("out/"), QStringLiteral("inp/1213/")}) {
        for (const QString& name : names) {
            SCOPED_TRACE((folder + name).toStdString());
            EXPECT_EQ(fileBytes(folder + name), "the user's " + name.toUtf8());
            EXPECT_FALSE(journalHas(name)) << journalText().toStdString();
        }
    }
    EXPECT_EQ(QDir(path(QStringLiteral("out/1213"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("1213q001.001")});
}
