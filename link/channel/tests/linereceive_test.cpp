#include "linefixture.h"

#include "link/channel/telegramfiles.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/wait.h"

#include <algorithm>

#include <sys/stat.h>

using namespace vorlink;
using namespace linetest;

namespace {

using ReceptionTest = LineTest;

const QString kTelegram = QStringLiteral("001 ПР12 131205 1205\r\nМОСКВА=\r\nТЕКСТ=\r\nПЕТРОВ-\r\n");

const QString kReceipt = QStringLiteral("1205 13.12 0001\r\n");

// The centre's numbered telegram n as it comes from the line (file 1213u205.<n>).
QString numberedText(int n)
{
    return QStringLiteral("%1 ПР12 131205 1205\r\nМОСКВА=\r\nТЕКСТ=\r\nПЕТРОВ-\r\n").arg(n % 1000, 3, 10, QChar(u'0'));
}
QByteArray numbered(int n, const QString& trailer = kReceipt)
{
    return cp866(QStringLiteral("\r\nЗЦЗЦ ") + numberedText(n) + QStringLiteral("НННН  ") + trailer);
}

TEST_F(ReceptionTest, NumberedTelegramInPiecesIsFiledWithItsReceipt)
{
    const QByteArray line = cp866(QStringLiteral("ЖДУ\r\nЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001\r\n"));
    m_line->OnLineReceive(line.left(20));
    EXPECT_TRUE(QDir(path(QStringLiteral("inp/1213"))).isEmpty());
    m_line->OnLineReceive(line.mid(20));

    EXPECT_EQ(m_status.NumberInput, 1);
    EXPECT_EQ(m_status.CentreOutCount, 1);
    EXPECT_EQ(m_status.RxBytes, line.size());
    EXPECT_EQ(m_line->ReceiptWait(), 0);
    EXPECT_EQ(m_status.LastReceivedBase, path(QStringLiteral("inp/1213/1213u205.001")));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001")),
              ansi(QStringLiteral("ЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001")));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001.tlg")), cp866(kTelegram));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("inp/1213/1213u205.001.rcv"))));
    EXPECT_TRUE(journalHas(QStringLiteral("ТЕЛЕГРАММА СОХРАНЕНА ") + path(QStringLiteral("inp/1213/1213u205.001.rcv"))));
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=1\r\n"));
    EXPECT_TRUE(m_channel->sent.isEmpty());
    EXPECT_TRUE(m_window.tail.contains(QStringLiteral("0001<>"))) << m_window.tail.toStdString();
}

TEST_F(ReceptionTest, HeaderFormsGiveTheFileNames)
{
    const struct {
        QString body;
        int ccm;
        QString name;
        bool stop;
    } cases[] = {
        {QStringLiteral("001 ПР12 131205 1205\r\nТ"), 0, QStringLiteral("1213u205.001"), false},
        {QStringLiteral("001 КТ12 131205 1205\r\nТ"), 0, QStringLiteral("1213q205.001"), false},
        {QStringLiteral("001 П123 456 1205\r\nТ"), 0, QStringLiteral("1213u456.001"), false},
        {QStringLiteral("001 Б123=123 12 131777 1205\r\nТ"), 0, QStringLiteral("1213u777.001"), false},
        {QStringLiteral("001 Б123=123 12\r\nТ"), 0, QStringLiteral("1213u000.001"), false},
        {QStringLiteral("001 Б123=124 12 131777 1205\r\nТ"), 0, QStringLiteral("1213u777.001"), true},
        {QStringLiteral("001 12345678 123456/654321\r\nТ"), 1, QStringLiteral("1213u.001"), false},
        {QStringLiteral("001 12345678 123456/654321\r\nТ"), 0, QStringLiteral("1213u.001"), true},
        {QStringLiteral("#001 ПР12 131205 1205\r\nТ"), 0, QStringLiteral("1213u205.001"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        m_config.CCM = c.ccm;
        m_status.NumberInput = 0;
        m_channel->sent.clear();
        ASSERT_TRUE(m_line->HandleNumberedTelegram(cp866(c.body)));
        EXPECT_EQ(m_status.LastReceivedBase, path(QStringLiteral("inp/1213/") + c.name));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("inp/1213/") + c.name + QStringLiteral(".rcv"))));
        EXPECT_EQ(m_channel->sent.contains(cp866(QStringLiteral("КС СТОП"))), c.stop);
        QFile::remove(path(QStringLiteral("inp/1213/") + c.name + QStringLiteral(".rcv")));
    }
    // Too short to be a telegram: answered "КС СТОП", nothing filed.
    m_channel->sent.clear();
    EXPECT_FALSE(m_line->HandleNumberedTelegram(cp866(QStringLiteral("001 "))));
    EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
}

// A centre's text saved with a UTF-8 byte order mark: the header after it still
// names the file and counts the telegram; the mark, no text of the line, is not filed.
TEST_F(ReceptionTest, AHeaderAfterAByteOrderMarkIsRead)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const QList<QByteArray> messages = {
        cp866(QStringLiteral("ЗЦЗЦ ")) + mark + cp866(QStringLiteral("001 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n")),
        cp866(QStringLiteral("ЗЦЗЦ 002 ")) + mark + cp866(QStringLiteral("ПР12 131206 1205\r\nТ\r\nНННН  1205 13.12 0002\r\n")),
    };
    for (const QByteArray& message : messages)
        m_line->OnLineReceive(message);
    EXPECT_EQ(m_status.NumberInput, 2);
    EXPECT_FALSE(m_channel->sent.contains(cp866(QStringLiteral("КС СТОП"))));
    // Filed (in code page 1251, as every received telegram here) without the mark.
    for (const char* name : {"inp/1213/1213u205.001", "inp/1213/1213u206.002"}) {
        const QByteArray filed = fileBytes(QString::fromLatin1(name));
        EXPECT_TRUE(filed.startsWith(linetest::ansi(QStringLiteral("ЗЦЗЦ 00")))) << filed.toHex(' ').toStdString();
        EXPECT_FALSE(filed.contains('?')) << filed.toHex(' ').toStdString();
    }
}

TEST_F(ReceptionTest, OutOfSequenceTelegramIsKeptAndStopsTheCentre)
{
    m_status.NumberInput = 5;
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 009 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n")));
    EXPECT_EQ(m_status.NumberInput, 5);
    EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("inp/1213/1213u205.009"))));

    // 999 is followed by 000.
    m_status.NumberInput = 999;
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 000 ПР12 131206 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n")));
    EXPECT_EQ(m_status.NumberInput, 0);
}

TEST_F(ReceptionTest, RepeatedTelegramNeverOverwritesAFile)
{
    const QByteArray line = cp866(QStringLiteral("ЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001\r\n"));
    const QString final = QStringLiteral("inp/1213/1213u205.001");
    for (const bool append : {false, true}) {
        SCOPED_TRACE(append);
        QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("inp/1213")));
        m_config.outputInAppendMode = append;
        m_status.NumberInput = 0;
        m_line->OnLineReceive(line);
        m_status.NumberInput = 0;
        m_line->OnLineReceive(line);
        const QByteArray one = ansi(QStringLiteral("ЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001"));
        if (append) {
            EXPECT_EQ(fileBytes(final), one + one);
            EXPECT_EQ(fileBytes(final + QStringLiteral(".tlg")), cp866(kTelegram) + cp866(kTelegram));
        } else {
            EXPECT_EQ(fileBytes(final), one);
            EXPECT_EQ(fileBytes(final + QStringLiteral(".0")), one);
            EXPECT_EQ(fileBytes(final + QStringLiteral(".0.tlg")), cp866(kTelegram));
        }
    }
}

// A link, FIFO, device, folder or huge file under one of a received telegram's
// names is never written through nor read: the telegram takes another name, even
// where repeats are appended, and the entry stays as it was.
TEST_F(ReceptionTest, ATelegramNeverGoesIntoAnEntryOfAnotherKind)
{
    const QByteArray line = cp866(QStringLiteral("ЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001\r\n"));
    const QByteArray one = ansi(QStringLiteral("ЗЦЗЦ ") + kTelegram + QStringLiteral("НННН  1205 13.12 0001"));
    const QString outside = path(QStringLiteral("outside"));
    const QString base = path(QStringLiteral("inp/1213/1213u205.001"));
    for (const QString& taken : {base, base + QStringLiteral(".rcvtlg"), base + QStringLiteral(".tlg")}) {
        for (const testsupport::HostileFile kind : testsupport::kHostileFiles) {
            for (const bool append : {false, true}) {
                if (kind == testsupport::HostileFile::Empty)
                    continue; // a file of the program's own
                SCOPED_TRACE(QStringLiteral("%1 %2 append %3")
                                 .arg(taken, QString::fromLatin1(testsupport::hostileFileName(kind)))
                                 .arg(append)
                                 .toStdString());
                QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
                QDir().mkpath(path(QStringLiteral("inp/1213")));
                ASSERT_TRUE(testsupport::writeFile(outside, "outside"));
                ASSERT_TRUE(testsupport::makeHostileFile(taken, kind, outside));
                const QByteArray before = testsupport::entryFingerprint(taken);
                m_config.outputInAppendMode = append;
                m_status.NumberInput = 0;
                m_status.AutomaticMode = true;
                m_channel->sent.clear();

                m_line->OnLineReceive(line);
                EXPECT_EQ(testsupport::entryFingerprint(taken), before);
                EXPECT_EQ(testsupport::readFile(outside), "outside");
                EXPECT_NE(m_status.LastReceivedBase, base);
                EXPECT_EQ(testsupport::readFile(m_status.LastReceivedBase), one);
                EXPECT_EQ(m_status.NumberInput, 1);
            }
        }
    }
}

// A received day folder someone made a link to a folder elsewhere is never
// written through: the telegram is not filed there, the line stops, and the
// folder the link names stays empty.
TEST_F(ReceptionTest, ATelegramNeverGoesThroughADayFolderThatIsALink)
{
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir(path(QStringLiteral("inp/1213"))).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("inp/1213"))));
    m_status.AutomaticMode = true;
    m_line->OnLineReceive(numbered(1));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("inp/1213"))).isSymLink());
    EXPECT_TRUE(journalHas(QStringLiteral("ОШИБКА СОХРАНЕНИЯ ТЛГ"))) << journalText().toStdString();
    EXPECT_EQ(m_status.NumberInput, 0);
}

TEST_F(ReceptionTest, UnicodeFilesCarryAByteOrderMark)
{
    m_config.saveTlgAnsi = false;
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n")));
    const QString expected = QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n");
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2);
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001")), bytes);
}

TEST_F(ReceptionTest, ReceiptBlocksOfTheCentreTypes)
{
    m_config.checkTlgNotes = true;
    const QString receipt = QStringLiteral("------------- Р А С П И С К А 12 ------------- ");
    // CCM 0: the block between the two dash lines is the receipt.
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n") + receipt));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001")),
              ansi(QStringLiteral(
                  "ЗЦЗЦ 001 ПР12 131205 1205\r\nТ\r\nНННН  1205 13.12 0001\r\n------------- Р А С П И С К А 12 ------------- ")));

    // A new telegram before the closing dashes: the trailer is the receipt.
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 002 ПР12 131206 1205\r\nТ\r\nНННН  1206 13.12 0002\r\n"
                                               "------------- Р А С П И С К А ЗЦЗЦ 003 ПР12 131207 1205\r\nТ\r\n"
                                               "------------- ")));
    EXPECT_TRUE(journalHas(QStringLiteral("РАСПИСКА НЕ РАСПОЗНАНА")));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u206.002")),
              ansi(QStringLiteral("ЗЦЗЦ 002 ПР12 131206 1205\r\nТ\r\nНННН  1206 13.12 0002")));

    // CCM 1: "РАСПИСКА" up to the marked end and the character after it.
    m_config.CCM = 1;
    m_line->OnLineReceive(cp866(QStringLiteral("НННН  \r\nРАСПИСКА 1234567890 .....|МИН.X")));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u207.003")),
              ansi(QStringLiteral("ЗЦЗЦ 003 ПР12 131207 1205\r\nТ\r\n------------- НННН  \r\n"
                                  "РАСПИСКА 1234567890 .....МИН.")));
    EXPECT_EQ(m_status.NumberInput, 3);
}

TEST_F(ReceptionTest, WithoutNotesAShortTrailerWaits)
{
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\nТ\r\nНННН  1")));
    EXPECT_GT(m_line->ReceiptWait(), 0);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("inp/1213/1213u205.001.rcv"))));
    m_line->OnLineReceive(cp866(QStringLiteral("X5 13.12 0001\r\n")));
    EXPECT_EQ(m_line->ReceiptWait(), 0);
    // The 8th character is no digit: the trailer is the first seven.
    EXPECT_TRUE(fileBytes(QStringLiteral("inp/1213/1213u205.001")).endsWith(ansi(QStringLiteral("НННН  1"))));
}

// Every complete telegram is filed as it comes, however many arrive at once,
// and none waits for a piece that never comes because the line dropped.
TEST_F(ReceptionTest, BurstIsFiledWholeWhenTheLineDropsRightAfter)
{
    const struct {
        int count;
        qsizetype piece; // as the channel hands them over; 0: all at once
        QString lastTrailer;
        QString lastEnd; // how the last file ends
        int sliceMs;     // the filing slice; 0: all at once
        int syncBatchMs; // how long files gather for the disk; 0: each piece's at once
    } cases[] = {
        {20, 0, kReceipt, QStringLiteral("НННН  1205 13.12 0001"), 0, 0},
        // The last receipt never comes: the drop gives it its final name, with
        // the end marker and the character after it as its trailer.
        {60, 1024, QStringLiteral("\r\n"), QStringLiteral("НННН  \r"), 0, 0},
        // Filed a slice at a time: the drop files what is still in hand first.
        {60, 0, kReceipt, QStringLiteral("НННН  1205 13.12 0001"), 1, 0},
        // A batch on its way to the disk when the line drops: the drop waits for
        // it, files the rest and stores the counter of all.
        {60, 1024, kReceipt, QStringLiteral("НННН  1205 13.12 0001"), 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        m_line->SetFilingSlice(c.sliceMs);
        m_line->SetSyncBatch(c.syncBatchMs);
        QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("inp/1213")));
        m_status.NumberInput = 0;
        m_channel->connected = true;
        QByteArray line;
        for (int n = 1; n <= c.count; ++n)
            line += numbered(n, n == c.count ? c.lastTrailer : kReceipt);
        const qsizetype piece = c.piece > 0 ? c.piece : line.size();
        for (qsizetype at = 0; at < line.size(); at += piece) {
            m_line->OnLineReceive(line.mid(at, piece));
            // The event loop turns between pieces, so batches go to the disk meanwhile.
            if (c.syncBatchMs > 0)
                testsupport::waitUntil([] { return false; }, 3 * c.syncBatchMs);
        }
        m_channel->connected = false;
        m_line->OnLineStatus(QStringLiteral("Error TCP Read. Disconnect."));

        const QStringList filed = QDir(path(QStringLiteral("inp/1213"))).entryList({QStringLiteral("1213u205.???")}, QDir::Files);
        EXPECT_EQ(filed.size(), c.count);
        EXPECT_TRUE(QDir(path(QStringLiteral("inp/1213"))).entryList({QStringLiteral("*.rcv")}).isEmpty());
        EXPECT_EQ(m_status.NumberInput, c.count);
        EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=" + QByteArray::number(c.count) + "\r\n"));
        EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.%1").arg(c.count, 3, 10, QChar(u'0'))),
                  ansi(QStringLiteral("ЗЦЗЦ ") + numberedText(c.count) + c.lastEnd));
        EXPECT_TRUE(m_line->ReceiveBuffer().isEmpty());
        EXPECT_EQ(m_line->ReceiptWait(), 0);
    }

    // Without a drop, the next turns of the event loop file the rest, and the
    // stored counter follows each batch once its files are on the disk.
    QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("inp/1213")));
    m_status.NumberInput = 0;
    m_channel->connected = true;
    m_line->SetSyncBatch(1);
    QByteArray line;
    for (int n = 1; n <= 30; ++n)
        line += numbered(n);
    m_line->OnLineReceive(line);
    EXPECT_LT(m_status.NumberInput, 30) << "one slice files a part";
    const auto filed
        = [&] { return QDir(path(QStringLiteral("inp/1213"))).entryList({QStringLiteral("1213u205.???")}, QDir::Files).size(); };
    EXPECT_TRUE(testsupport::waitUntil([&] { return filed() == 30; }));
    EXPECT_EQ(m_status.NumberInput, 30);
    EXPECT_TRUE(testsupport::waitUntil([&] { return fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=30\r\n"); }));
}

// The counter says what is on the disk: a batch the system refuses to sync is not
// counted there, whoever stores the counters next (a telegram sent, the next
// batch), until a later sync has put that batch on the disk.
TEST_F(ReceptionTest, ACounterIsStoredOnlyOnceTheBatchItCountsIsOnTheDisk)
{
    m_line->SetSyncBatch(1);
    const QString filed = path(QStringLiteral("inp/1213/1213u205.001"));
    const QByteArray filedBytes = [&] {
        m_line->OnLineReceive(numbered(1));
        return fileBytes(QStringLiteral("inp/1213/1213u205.001"));
    }();
    ASSERT_FALSE(filedBytes.isEmpty());
    // Before the batch goes to the disk, its file becomes one that cannot be synced.
    ASSERT_TRUE(QFile::remove(filed));
    ASSERT_EQ(::mkfifo(QFile::encodeName(filed).constData(), 0600), 0);
    const auto stored = [&](int count) {
        return fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=" + QByteArray::number(count) + "\r\n");
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return journalHas(QStringLiteral("(it is a pipe, not a file)")); }))
        << journalText().toStdString();
    EXPECT_TRUE(journalHas(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ")));
    EXPECT_FALSE(m_status.AutomaticMode);
    EXPECT_EQ(m_status.NumberInput, 1);
    EXPECT_FALSE(stored(1));

    m_line->SaveCounters(); // as a telegram sent meanwhile stores them
    EXPECT_FALSE(stored(1));
    m_line->OnLineReceive(numbered(2));
    ASSERT_TRUE(testsupport::waitForPostedEvents());
    m_line->SaveCounters();
    EXPECT_EQ(m_status.NumberInput, 2);
    EXPECT_FALSE(stored(1) || stored(2)) << fileBytes(QStringLiteral("vorlink.ini")).constData();

    // The file as it was written: the next batch takes the failed ones with it.
    ASSERT_TRUE(QFile::remove(filed));
    writeFile(QStringLiteral("inp/1213/1213u205.001"), filedBytes);
    m_line->OnLineReceive(numbered(3));
    EXPECT_TRUE(testsupport::waitUntil([&] { return stored(3); })) << fileBytes(QStringLiteral("vorlink.ini")).constData();
}

// A centre that starts a message and never ends it: the buffer stays bounded,
// what a file can hold is kept as a damaged telegram, and the line goes on.
TEST_F(ReceptionTest, MessageWithoutEndIsBoundedAndFiledAsDamaged)
{
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\n")));
    qsizetype longest = 0;
    const QByteArray junk(1024, 'x');
    for (int i = 0; i < 1024; ++i) {
        m_line->OnLineReceive(junk);
        longest = std::max(longest, m_line->ReceiveBuffer().size());
    }
    EXPECT_LE(longest, LineProtocol::kMaxMessageLength + junk.size());
    const QString damaged = QStringLiteral("inp/1213/1213u205.001.brk");
    EXPECT_EQ(fileBytes(damaged).size(), TelegramFiles::kMaxStoredText);
    EXPECT_TRUE(fileBytes(damaged).startsWith(ansi(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205\r\nxxx"))));
    EXPECT_EQ(QDir(path(QStringLiteral("inp/1213"))).entryList(QDir::Files).size(), 1);
    EXPECT_TRUE(journalHas(QStringLiteral("ТЛГ БЕЗ ОКОНЧАНИЯ СОХРАНЕНА КАК ИСКАЖЕННАЯ ") + path(damaged)));
    EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  ")));
    EXPECT_EQ(m_status.NumberInput, 0);

    m_line->OnLineReceive(numbered(1));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001")),
              ansi(QStringLiteral("ЗЦЗЦ ") + numberedText(1) + QStringLiteral("НННН  ") + kReceipt.trimmed()));
    EXPECT_EQ(m_status.NumberInput, 1);
}

// The disk fills while a telegram is written: nothing of it is left behind, the
// journal says why, the centre is stopped and the operator told once, without
// waiting for him; the centre's repetition is then filed whole and alone, its raw
// copy once. A receipt that cannot be joined is joined with room again, on the
// next second, while the program runs.
TEST_F(ReceptionTest, FullDiskLeavesNoPartOfATelegram)
{
    const QByteArray whole = ansi(QStringLiteral("ЗЦЗЦ ") + numberedText(1));
    const QByteArray withReceipt = whole + ansi(QStringLiteral("НННН  ") + kReceipt.trimmed());
    const QByteArray raw = cp866(numberedText(1));
    const QString final = QStringLiteral("inp/1213/1213u205.001");
    const struct {
        const char* name;
        bool append;
        qint64 room;     // the most a file may hold
        QByteArray kept; // what the ".rcv" holds afterwards, empty: no such file
        int numberInput; // the count after the failure
        int telegrams;   // sent into the full disk
        QString failed;  // the file the journal names
    } cases[] = {
        // Two failures in a row: one notice, one stop.
        {"telegram in append mode", true, 40, {}, 0, 2, final + QStringLiteral(".rcvtlg")},
        {"telegram in new files", false, 40, {}, 0, 2, final + QStringLiteral(".rcvtlg")},
        {"telegram, its raw copy written", false, raw.size() + 2, {}, 0, 2, final + QStringLiteral(".rcv")},
        {"receipt", true, whole.size() + 5, whole, 1, 1, final},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("inp/1213")));
        m_config.outputInAppendMode = c.append;
        m_status.NumberInput = 0;
        m_status.AutomaticMode = true;
        m_channel->sent.clear();
        m_ui.lines.clear();
        {
            const testsupport::FileSizeLimit full(c.room);
            for (int n = 1; n <= c.telegrams; ++n)
                m_line->OnLineReceive(numbered(n));
            // Still no room: the receipt waits, and nothing more is said.
            m_line->RetryPendingReceipts();
        }
        const QStringList left = QDir(path(QStringLiteral("inp/1213"))).entryList(QDir::Files | QDir::Hidden);
        const QStringList expected = c.kept.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("1213u205.001.rcv"), QStringLiteral("1213u205.001.rcvtlg")};
        EXPECT_EQ(left, expected);
        EXPECT_EQ(fileBytes(final + QStringLiteral(".rcv")), c.kept);
        EXPECT_EQ(m_status.NumberInput, c.numberInput);
        EXPECT_TRUE(
            journalHas(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ ") + path(c.failed) + QStringLiteral(" (File too large)")))
            << journalText().toStdString();
        EXPECT_TRUE(m_channel->sent.startsWith(cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "))));
        EXPECT_EQ(m_channel->sent.count(cp866(QStringLiteral("КС СТОП"))), 1);
        EXPECT_FALSE(m_status.AutomaticMode);
        EXPECT_EQ(m_ui.lines.filter(QStringLiteral("show\tError\u00A0\t")).size(), 1) << m_ui.lines.join(u'\n').toStdString();
        if (c.kept.isEmpty()) {
            // With room again, the centre's repetition: one whole telegram.
            m_line->OnLineReceive(numbered(1));
        } else {
            EXPECT_TRUE(m_line->HasPendingReceipts());
            m_line->RetryPendingReceipts();
            EXPECT_FALSE(m_line->HasPendingReceipts());
            EXPECT_TRUE(journalHas(QStringLiteral("ТЛГ СОХРАНЕНА С РАСПИСКОЙ ") + path(final)));
        }
        EXPECT_EQ(fileBytes(final), withReceipt);
        EXPECT_EQ(fileBytes(final + QStringLiteral(".tlg")), raw);
        EXPECT_EQ(QDir(path(QStringLiteral("inp/1213"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("1213u205.001"), QStringLiteral("1213u205.001.tlg")}));
        EXPECT_EQ(m_status.NumberInput, 1);
    }
}

// A burst that meets a full disk stops the centre once for the whole run of
// failures, as the operator is told once, while each telegram has its journal
// line and none is counted. Filed again, the line goes on without a stop; the
// next failure starts a run of its own and stops the centre again.
TEST_F(ReceptionTest, ARunOfFailuresStopsTheCentreOnce)
{
    const QByteArray stop = cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "));
    const QByteArray failed = cp866(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ "));
    const auto burst = [](int first, int count) {
        QByteArray bytes;
        for (int n = first; n < first + count; ++n)
            bytes += numbered(n);
        return bytes;
    };
    const auto notices = [&] { return m_ui.lines.filter(QStringLiteral("show\tError\u00A0\t")).size(); };
    {
        const testsupport::FileSizeLimit full(40);
        m_line->OnLineReceive(burst(1, 40));
    }
    EXPECT_EQ(m_channel->sent.count(stop), 1);
    EXPECT_EQ(journalText().count(failed), 40);
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(m_status.NumberInput, 0);

    m_channel->sent.clear();
    m_line->OnLineReceive(burst(1, 40));
    EXPECT_EQ(m_status.NumberInput, 40);
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.040")).count(ansi(QStringLiteral("ЗЦЗЦ "))), 1);
    EXPECT_FALSE(m_channel->sent.contains(stop));

    {
        const testsupport::FileSizeLimit full(40);
        m_line->OnLineReceive(burst(41, 3));
    }
    EXPECT_EQ(m_channel->sent.count(stop), 1);
    EXPECT_EQ(notices(), 2);
    EXPECT_EQ(m_status.NumberInput, 40);
}

// Counters that cannot be stored (the program folder full, the telegram folders
// fine) stop the line at the first telegram, and the operator is told once; what
// came is filed and counted in memory, and the next start settles the stored
// counters from the files, so that the centre repeats nothing.
TEST_F(ReceptionTest, CountersThatCannotBeStoredStopTheLineAndTheNextStartSettlesThem)
{
    // A settings file larger than a file may grow in this test, stored once beforehand.
    writeFile(QStringLiteral("vorlink.ini"), "[STATUS]\r\nNumberInput=0\r\n[PAD]\r\nx=" + QByteArray(4000, 'x') + "\r\n");
    {
        const testsupport::FileSizeLimit full(2000);
        for (int n = 1; n <= 5; ++n)
            m_line->OnLineReceive(numbered(n));
    }
    EXPECT_EQ(m_status.NumberInput, 5);
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=0\r\n"));
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(
            fileBytes(QStringLiteral("inp/1213/1213u205.%1").arg(n, 3, 10, QChar(u'0'))).count(ansi(QStringLiteral("ЗЦЗЦ "))), 1);
    EXPECT_TRUE(m_channel->sent.startsWith(cp866(QStringLiteral("|ЗЦЗЦ КС СТОП НННН  "))));
    EXPECT_FALSE(m_status.AutomaticMode);
    EXPECT_TRUE(journalHas(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ СЧЕТЧИКОВ В ФАЙЛЕ vorlink.ini (File too large)")))
        << journalText().toStdString();
    const QStringList shown = m_ui.lines.filter(QStringLiteral("show\t"));
    ASSERT_EQ(shown.size(), 1) << m_ui.lines.join(u'\n').toStdString();
    EXPECT_TRUE(shown.first().contains(QStringLiteral("ОШИБКА СОХРАНЕНИЯ СЧЕТЧИКОВ В ФАЙЛЕ vorlink.ini")));
    EXPECT_TRUE(shown.first().contains(QStringLiteral("ЛИНИЯ ОСТАНОВЛЕНА (КС СТОП)")));

    // The next start reads the stored counters.
    m_status.NumberInput = 0;
    m_line->RecoverInterruptedWork(true);
    EXPECT_EQ(m_status.NumberInput, 5);
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=5\r\n"));
    EXPECT_TRUE(journalHas(QStringLiteral("Корректировка счетчиков 0=>5")));
    m_channel->sent.clear();
    m_line->OnLineReceive(numbered(6));
    EXPECT_EQ(m_status.NumberInput, 6);
    EXPECT_TRUE(m_channel->sent.isEmpty());
}

// A zero byte from the centre is text like any other: the file and the raw copy keep it.
TEST_F(ReceptionTest, ZeroByteFromTheCentreIsKept)
{
    const QString text = QStringLiteral("001 ПР12 131205 1205\r\nМОСКВА=\r\nТЕ") + QChar(0) + QStringLiteral("КСТ=\r\n");
    m_line->OnLineReceive(cp866(QStringLiteral("\r\nЗЦЗЦ ") + text + QStringLiteral("НННН  ") + kReceipt));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001")),
              ansi(QStringLiteral("ЗЦЗЦ ") + text + QStringLiteral("НННН  ") + kReceipt.trimmed()));
    EXPECT_EQ(fileBytes(QStringLiteral("inp/1213/1213u205.001.tlg")), cp866(text));
}

TEST_F(ReceptionTest, TextWithoutStartMarkerStaysBounded)
{
    m_line->OnLineReceive(QByteArray(6000, 'x'));
    EXPECT_EQ(m_line->ReceiveBuffer().size(), LineProtocol::kMaxTextWithoutStart);
    m_line->OnLineReceive(QByteArray(1024, 'y'));
    EXPECT_EQ(m_line->ReceiveBuffer().size(), LineProtocol::kMaxTextWithoutStart);
    EXPECT_TRUE(m_line->ReceiveBuffer().endsWith(QByteArray(1024, 'y')));
}

class RecordingSound final : public SoundPlayer {
public:
    explicit RecordingSound(QStringList& calls)
        : m_calls(calls)
    {
    }
    void Beep() override { m_calls << QStringLiteral("beep"); }
    void PlayFile(const QString& path, bool loop) override { m_calls << path + (loop ? " loop" : " once"); }

private:
    QStringList& m_calls;
};

TEST_F(ReceptionTest, ArrivalSoundOrCategoryAlert)
{
    QStringList sounds;
    m_services.sound = std::make_unique<RecordingSound>(sounds);
    const struct {
        int type;
        QByteArrayList categories;
        QStringList sounds;
        QStringList dialogs;
    } cases[] = {
        {1, {}, {QStringLiteral("beep")}, {}},
        {2, {}, {QStringLiteral("alarm.wav once")}, {}},
        {0, {}, {}, {}},
        {1, {cp866(QStringLiteral("ПР"))}, {}, {QStringLiteral("alert")}},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        sounds.clear();
        m_dialogs->calls.clear();
        m_config.soundOType = c.type;
        m_config.soundCategory = c.categories;
        m_status.NumberInput = number++;
        const QString n = QString::number(number).rightJustified(3, u'0');
        ASSERT_TRUE(m_line->HandleNumberedTelegram(
            cp866(n + QStringLiteral(" ПР12 13120") + QString::number(number) + QStringLiteral(" 1205\r\nТ"))));
        EXPECT_EQ(sounds, c.sounds);
        EXPECT_EQ(m_dialogs->calls, c.dialogs);
    }
}

TEST_F(ReceptionTest, AnswerBackOnEnquiryOnceArmed)
{
    m_config.textAA = QStringLiteral("ПОЧТА");
    m_line->OnLineReceive("\x05");
    EXPECT_TRUE(m_channel->sent.isEmpty());
    m_status.AnswerBackArmed = true;
    m_line->OnLineReceive("\x05");
    EXPECT_EQ(m_channel->sent, cp866(QStringLiteral("ПОЧТА")));
}

TEST(ReformatReceivedTelegram, ThreePartsOnLinesOfTheirOwn)
{
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("ЗЦЗЦ 001 ПР12\r\n(ДОП)\r\n\r\n  МОСКВА= ИВАНОВУ\r\nТЕКСТ=ПРИВЕТ=  ПЕТРОВ-\r\n \r\n"),
         QStringLiteral("ЗЦЗЦ 001 ПР12\r\n(ДОП)\r\n\n\n  МОСКВА=\r\n\nИВАНОВУ\r\nТЕКСТ=\r\n\nПРИВЕТ=\r\nПЕТРОВ-\n\n")},
        // Four "=": unchanged.
        {QStringLiteral("ЗЦЗЦ 1\r\nА=Б=В=Г=Д-\r\n"), QStringLiteral("ЗЦЗЦ 1\r\nА=Б=В=Г=Д-\r\n")},
        // No "-" after the third "=": unchanged.
        {QStringLiteral("ЗЦЗЦ 1\r\nА=Б=В=Г\r\n"), QStringLiteral("ЗЦЗЦ 1\r\nА=Б=В=Г\r\n")},
        // A dash inside the signature does not end it.
        {QStringLiteral("ЗЦЗЦ 1\r\nА=Б=В=ИВАНОВ-ПЕТРОВ-\r\n"),
         QStringLiteral("ЗЦЗЦ 1\r\n\n\nА=\r\n\nБ=\r\n\nВ=\r\nИВАНОВ-ПЕТРОВ-\n\n")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReformatReceivedTelegram(cp866(c.in)), cp866(c.out)) << c.in.toStdString();
}

TEST_F(ReceptionTest, ClockCorrection)
{
    const struct {
        QTime pc;
        bool correctTime;
        QTime after;
        bool errors;
    } cases[] = {
        {QTime(12, 0), true, QTime(12, 5), false}, {QTime(13, 59), true, QTime(12, 5), false},
        {QTime(12, 3), true, QTime(12, 3), false}, {QTime(14, 5), true, QTime(14, 5), false},
        {QTime(14, 6), true, QTime(14, 6), true},  {QTime(12, 0), false, QTime(12, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pc.toString().toStdString());
        m_config.correctTime = c.correctTime;
        m_clock.set(QDateTime(QDate(2025, 12, 13), c.pc));
        const auto count = [this](const QString& text) { return journalText().count(cp866(text)); };
        const qsizetype corrections = count(QStringLiteral("КОРРЕКТИРОВКА ВРЕМЕНИ"));
        const qsizetype refusals = count(QStringLiteral("УСТАНОВИТЕ ПРАВИЛЬНОЕ ВРЕМЯ"));
        m_line->CorrectClock(12, 5);
        EXPECT_EQ(m_clock.now().time(), c.after);
        EXPECT_EQ(count(QStringLiteral("КОРРЕКТИРОВКА ВРЕМЕНИ")) > corrections, c.after != c.pc || c.errors);
        EXPECT_EQ(count(QStringLiteral("УСТАНОВИТЕ ПРАВИЛЬНОЕ ВРЕМЯ")) > refusals, c.errors);
    }
    // The hour wraps with the time zone; values out of range are ignored; a refusal is journalled.
    m_config.correctTime = true;
    m_config.correctTimeTZ = -3;
    m_clock.set(QDateTime(QDate(2025, 12, 13), QTime(22, 0)));
    m_line->CorrectClock(1, 10);
    EXPECT_EQ(m_clock.now().time(), QTime(22, 10));
    m_line->CorrectClock(25, 10);
    m_line->CorrectClock(22, 60);
    EXPECT_EQ(m_clock.now().time(), QTime(22, 10));
    m_clockSetter->refuse = true;
    m_line->CorrectClock(1, 20);
    EXPECT_TRUE(journalHas(QStringLiteral("КОРРЕКТИРОВКА ВРЕМЕНИ: Interactive authentication required.")));

    // The centre's time follows the end marker.
    m_clockSetter->refuse = false;
    m_config.correctTimeTZ = 0;
    m_clock.set(QDateTime(QDate(2025, 12, 13), QTime(12, 0)));
    m_line->OnLineReceive(cp866(QStringLiteral("ЗЦЗЦ ЖДУ СВЯЗИ\r\nНННН  #1205")));
    EXPECT_EQ(m_clock.now().time(), QTime(12, 5));
}

} // namespace
