#include "linefixture.h"

#include "link/channel/telegramfiles.h"
#include "platform/crashpoint.h"

#include <QThread>

#include <algorithm>
#include <csignal>
#include <functional>
#include <tuple>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vorlink;
using namespace linetest;

namespace {

using RecoveryTest = LineTest;

constexpr unsigned long kFileTimeTickMs = 20;

const QString kLeftBase = QStringLiteral("inp/1213/1213u205.002");
const QByteArray kLeftTelegram = ansi(QStringLiteral("ЗЦЗЦ 002 ПР12 131205 1205\r\nТЕКСТ\r\n"));
const QByteArray kLeftReceipt = ansi(QStringLiteral("НННН  1205 13.12 0002"));
const QByteArray kLeftRaw = cp866(QStringLiteral("002 ПР12 131205 1205\r\nТЕКСТ\r\n"));

// What a crash leaves of a received telegram at each step, and what the next
// start makes of it: the telegram under its final name once, the counter
// moved where it had not moved yet.
TEST_F(RecoveryTest, ReceivedTelegramsLeftByACrashAreFinishedAndCountedOnce)
{
    const struct {
        const char* name;
        int numberInput;
        QList<QPair<QString, QByteArray>> left;
        QByteArray final;
        int numberInputAfter;
    } cases[] = {
        {"filed, not yet counted", 1, {{kLeftBase + ".rcv", kLeftTelegram}, {kLeftBase + ".rcvtlg", kLeftRaw}}, kLeftTelegram, 2},
        {"counted, waiting for the receipt",
         2,
         {{kLeftBase + ".rcv", kLeftTelegram}, {kLeftBase + ".rcvtlg", kLeftRaw}},
         kLeftTelegram,
         2},
        {"receipt joined, not yet renamed",
         2,
         {{kLeftBase + ".rcv", kLeftTelegram + kLeftReceipt}},
         kLeftTelegram + kLeftReceipt,
         2},
        // A repetition appended to the telegram before it; the ".rcv" not yet removed.
        {"appended, not yet removed",
         2,
         {{kLeftBase, kLeftTelegram + kLeftTelegram + kLeftReceipt}, {kLeftBase + ".rcv", kLeftTelegram + kLeftReceipt}},
         kLeftTelegram + kLeftTelegram + kLeftReceipt,
         2},
        {"out of sequence", 5, {{kLeftBase + ".rcv", kLeftTelegram}}, kLeftTelegram, 5},
        {"a write cut short", 1, {{"inp/1213/.1213u205.002.rcv.XXXXXX", "ЗЦЗЦ 0"}}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("inp"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("inp/1213")));
        for (const auto& [name, bytes] : c.left) {
            if (name.endsWith(QStringLiteral("XXXXXX")))
                leavePartial(name, bytes);
            else
                writeFile(name, bytes);
        }
        m_status.NumberInput = c.numberInput;

        m_line->RecoverInterruptedWork(true);
        const bool rawCopy
            = std::any_of(c.left.begin(), c.left.end(), [](const auto& file) { return file.first.endsWith(".rcvtlg"); });
        QStringList expected;
        if (!c.final.isEmpty())
            expected << QStringLiteral("1213u205.002");
        if (rawCopy)
            expected << QStringLiteral("1213u205.002.tlg");
        EXPECT_EQ(QDir(path(QStringLiteral("inp/1213"))).entryList(QDir::Files | QDir::Hidden), expected);
        EXPECT_EQ(fileBytes(kLeftBase), c.final);
        if (rawCopy) {
            EXPECT_EQ(fileBytes(kLeftBase + QStringLiteral(".tlg")), kLeftRaw);
        }
        EXPECT_EQ(m_status.NumberInput, c.numberInputAfter);
        if (!c.final.isEmpty()) {
            EXPECT_TRUE(journalHas(QStringLiteral("ТЛГ БЕЗ РАСПИСКИ СОХРАНЕНА ПОСЛЕ ОСТАНОВА ") + path(kLeftBase)));
        }
    }
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=2\r\n"));

    // Another working day's telegram is finished; today's counter is not its own.
    QDir(path(QStringLiteral("inp/1213"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("inp/1212")));
    writeFile(QStringLiteral("inp/1212/1212u205.002.rcv"), kLeftTelegram);
    m_status.NumberInput = 1;
    m_line->RecoverInterruptedWork(false);
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("inp/1212/1212u205.002"))));
    EXPECT_EQ(m_status.NumberInput, 1);
}

// Counters the settings file fell behind (it could not be written) are settled
// at the start from what was filed since they were last stored: the next number
// and those after it without a gap, received or counted by the centre.
TEST_F(RecoveryTest, CountersAreSettledFromWhatWasFiledSinceTheyWereStored)
{
    const struct {
        const char* name;
        QStringList before; // filed before the counters were stored (0 and 0)
        QStringList after;  // filed since
        int numberInput;
        int numberOutput;
        QStringList emptied = {}; // named, its data never on the disk (a power cut)
    } cases[] = {
        {"received, counted in memory only",
         {},
         {"inp/1213/1213u205.001", "inp/1213/1213u205.002", "inp/1213/1213q101.003.rcv"},
         3,
         0},
        {"a gap stops the count", {}, {"inp/1213/1213u205.001", "inp/1213/1213u205.003"}, 1, 0},
        {"a repetition and the raw copies", {}, {"inp/1213/1213u205.001.0", "inp/1213/1213u205.001.tlg"}, 1, 0},
        {"damaged, never counted", {}, {"inp/1213/1213u205.001.brk"}, 0, 0},
        {"emptied by a power cut: the centre sends it again",
         {},
         {"inp/1213/1213u205.001", "inp/1213/1213u205.003"},
         1,
         0,
         {"inp/1213/1213u205.002", "inp/1213/1213q101.002.rcv"}},
        {"an earlier numbering of the day", {"inp/1213/1213u205.001", "out/1213/1213q001.001"}, {}, 0, 0},
        {"sent and counted by the centre, one still in the outgoing folder",
         {},
         {"out/1213/1213q001.001", "out/.1213q002.002", "out/1213/1213q003.b003"},
         0,
         2},
        {"another working day", {}, {"inp/1212/1212u205.001", "out/1212/1212q001.001"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* folder : {"inp", "out"})
            QDir(path(QString::fromLatin1(folder))).removeRecursively();
        for (const char* folder : {"inp/1213", "inp/1212", "out/1213", "out/1212"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        for (const QString& name : c.before)
            writeFile(name, "T");
        // File times move by the kernel's tick: the store comes one later.
        if (!c.before.isEmpty())
            QThread::msleep(kFileTimeTickMs);
        m_status.NumberInput = 0;
        m_status.NumberOutput = 0;
        m_line->SaveCounters();
        ASSERT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberInput=0\r\nNumberOutput=0\r\n"))
            << fileBytes(QStringLiteral("vorlink.ini")).constData();
        for (const QString& name : c.after) {
            if (name.contains(QStringLiteral("/.")))
                writeMarker(name, "T");
            else
                writeFile(name, "T");
        }
        for (const QString& name : c.emptied)
            writeFile(name, "");

        m_line->RecoverInterruptedWork(true);
        EXPECT_EQ(m_status.NumberInput, c.numberInput);
        EXPECT_EQ(m_status.NumberOutput, c.numberOutput);
        const QByteArray stored = fileBytes(QStringLiteral("vorlink.ini"));
        EXPECT_TRUE(stored.contains("NumberInput=" + QByteArray::number(c.numberInput) + "\r\n")) << stored.constData();
        EXPECT_TRUE(stored.contains("NumberOutput=" + QByteArray::number(c.numberOutput) + "\r\n")) << stored.constData();
    }
}

// A telegram the program was sending when it stopped waits for the centre's
// counters: counted, it goes to its day folder; never arrived, it is queued
// again; where the counters cannot tell, it goes to the operator.
TEST_F(RecoveryTest, TelegramOnTheLineIsSettledByTheCentresCount)
{
    const QString name = QStringLiteral("1213q007");
    const struct {
        const char* name;
        int numberOutput; // as saved before the stop
        int marked;       // the number it went out with
        QString vash;     // the centre's count of ours
        QString fileAfter;
        int numberOutputAfter;
        bool automaticAfter;
    } cases[] = {
        {"counted, our count saved", 5, 5, QStringLiteral("005"), QStringLiteral("out/1213/1213q007.005"), 5, true},
        {"counted, our count not yet saved", 4, 5, QStringLiteral("005"), QStringLiteral("out/1213/1213q007.005"), 5, true},
        {"never left", 4, 5, QStringLiteral("004"), QStringLiteral("out/1213q007"), 4, true},
        {"left, not counted", 5, 5, QStringLiteral("004"), QStringLiteral("out/1213/1213q007.b005"), 5, false},
        {"counts that fit neither", 4, 5, QStringLiteral("009"), QStringLiteral("out/1213/1213q007.b005"), 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out/1213")));
        writeMarker(QStringLiteral("out/") + LineMarkerName(name, c.marked), "T");
        m_status.SendingFile.clear();
        m_status.NumberOutput = c.numberOutput;
        m_status.NumberInput = 0;
        m_status.AutomaticMode = true;
        m_status.ChannelState = 1;

        m_line->RecoverInterruptedWork(true);
        EXPECT_EQ(m_status.SendingFile, name);
        m_channel->sent.clear();
        EXPECT_FALSE(m_line->ScanOutgoingFolder(QStringLiteral("????q???."))) << "nothing is taken while it waits";
        m_line->OnLineReceive(message(QStringLiteral("ВАШ ") + c.vash + QStringLiteral(" НАШ 000")));
        EXPECT_TRUE(QFile::exists(path(c.fileAfter)));
        EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList({QStringLiteral(".*line*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_TRUE(m_status.SendingFile.isEmpty());
        EXPECT_EQ(m_status.NumberOutput, c.numberOutputAfter);
        EXPECT_EQ(m_status.AutomaticMode, c.automaticAfter);
        EXPECT_TRUE(m_channel->sent.isEmpty()) << "nothing goes out again by itself";
    }
    EXPECT_TRUE(fileBytes(QStringLiteral("vorlink.ini")).contains("NumberOutput=5\r\n"));

    // A marker from another working day: today's counters cannot tell.
    QDir(path(QStringLiteral("out"))).removeRecursively();
    QDir().mkpath(path(QStringLiteral("out")));
    writeMarker(QStringLiteral("out/") + LineMarkerName(name, 5), "T");
    m_status.SendingFile.clear();
    m_status.AutomaticMode = true;
    m_line->RecoverInterruptedWork(false);
    EXPECT_TRUE(m_status.SendingFile.isEmpty());
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("out/1213/1213q007.b005"))));
    EXPECT_FALSE(m_status.AutomaticMode);
}

// A channel that also appends what is sent to a file: what a killed run sent is still known.
class LoggedChannel final : public vorlink::ChannelThread {
public:
    explicit LoggedChannel(const QString& log)
        : m_log(log)
    {
    }
    void Send(const QByteArray& text) override
    {
        QFile file(m_log);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(text);
        m_buffer += text;
    }
    bool IsConnected() const override { return true; }
    bool HasDataToSend() const override { return !m_buffer.isEmpty(); }
    QByteArray SendBufferHead(qsizetype count) const override { return m_buffer.left(count); }
    void ClearSendBuffer() override { m_buffer.clear(); }

private:
    QString m_log;
    QByteArray m_buffer;
};

// The signal that ended step, run in a process of its own killed at the crash
// point (SIGKILL, as kill -9) or by the alarm after its bound.
int signalAfterRunKilledAt(const char* point, const std::function<void()>& step)
{
    constexpr unsigned kBoundSeconds = 10;
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv(platform::kCrashAtVariable, point, 1);
        ::alarm(kBoundSeconds);
        step();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

// Killed at each step of taking a queued telegram, the program started again
// sends it once in all, whatever the step: the queued file a crash left beside
// its copy (or set aside as .brd) is never sent beside it, and the centre's
// counters decide about the copy.
TEST_F(RecoveryTest, ATelegramKilledAtEachStepOfItsTakingGoesOutOnce)
{
    const QByteArray text = "MOSKVA PETROVU=\r\n";
    const QString queue = QStringLiteral("????q???.");
    const QString log = path(QStringLiteral("sent.log"));
    const char* const points[]
        = {"held-file-named", "telegram-copied", "queued-file-set-aside", "telegram-marked", "telegram-left"};
    for (const char* point : points) {
        SCOPED_TRACE(point);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out/1213")));
        QFile::remove(log);
        writeFile(QStringLiteral("out/1213q007"), text);
        m_status.SendingFile.clear();
        m_status.NumberOutput = 4;
        m_status.NumberInput = 0;
        m_status.AutomaticMode = true;
        m_status.ChannelState = 1;
        m_services.channel = std::make_unique<LoggedChannel>(log);
        const auto sendOnce = [this, &queue] {
            if (!m_line->ScanOutgoingFolder(queue))
                return false;
            m_services.channel->ClearSendBuffer();
            m_line->OnLineSent(QByteArray());
            return true;
        };
        ASSERT_EQ(signalAfterRunKilledAt(point, [&sendOnce] { std::ignore = sendOnce(); }), SIGKILL) << "killed at the point";
        const qsizetype sentBefore = fileBytes(QStringLiteral("sent.log")).count(text);

        m_line = std::make_unique<LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services, m_host);
        m_line->RecoverInterruptedWork(true);
        // The centre counts what reached it.
        m_line->OnLineReceive(message(QStringLiteral("ВАШ 00%1 НАШ 000").arg(4 + sentBefore)));
        // What went back to the queue goes now (settled, as it long was).
        settle(path(QStringLiteral("out/1213q007")));
        if (sendOnce())
            m_line->OnLineReceive(message(QStringLiteral("ВАШ 005 НАШ 000")));

        EXPECT_EQ(fileBytes(QStringLiteral("sent.log")).count(text), 1) << journalText().toStdString();
        EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q007.005")), text);
        EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList(QDir::Files), QStringList()) << "nothing queued or set aside";
        EXPECT_EQ(QDir(path(QStringLiteral("out"))).entryList({QStringLiteral(".*.line???")}, QDir::Files | QDir::Hidden),
                  QStringList());
        EXPECT_TRUE(m_status.AutomaticMode);
    }
}

// A queued file a crash left beside its copy that differs from it (written to
// after the copy was made): what was never taken is set aside for the operator
// and told, never sent by itself; the copy goes as the counters decide.
TEST_F(RecoveryTest, AQueuedFileThatDiffersFromItsCopyWaitsForTheOperator)
{
    QDir().mkpath(path(QStringLiteral("out/1213")));
    writeMarker(QStringLiteral("out/") + LineMarkerName(QStringLiteral("1213q007"), 5), "MOSKVA=\r\n");
    writeFile(QStringLiteral("out/1213q007"), "MOSKVA PETROVU=\r\n");
    m_status.NumberOutput = 4;
    m_status.ChannelState = 1;
    m_line->RecoverInterruptedWork(true);
    EXPECT_EQ(m_status.SendingFile, QStringLiteral("1213q007"));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213q007.brd")), "MOSKVA PETROVU=\r\n");
    EXPECT_TRUE(journalHas(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПРИ ОТПРАВКЕ, НЕ ПЕРЕДАННОЕ ОТЛОЖЕНО: ")
                           + path(QStringLiteral("out/1213q007")) + QStringLiteral(" -> ")
                           + path(QStringLiteral("out/1213q007.brd"))))
        << journalText().toStdString();
    m_channel->sent.clear();
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 004 НАШ 000")));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213q007")), "MOSKVA=\r\n") << "the copy back in the queue";
    EXPECT_TRUE(m_channel->sent.isEmpty());
}

} // namespace

namespace {

// A marker the folder's record names but can no longer prove the program's (a
// record of an earlier version, which kept no bytes, and a remount since): not
// taken up, and told, where a user's file the record never named stays silent.
TEST_F(RecoveryTest, AMarkerTheRecordNamesButCannotProveIsToldNotTaken)
{
    writeFile(QStringLiteral("out/.1213q001.line001"), "FIRST");
    writeFile(QStringLiteral("out/.1213q002.line002"), "THE USER'S");
    struct stat there {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("out/.1213q001.line001"))).constData(), &there), 0);
    // Device and inode as they were before the remount.
    const QByteArray line = "M " + QByteArray::number(quint64(there.st_dev)) + ' ' + QByteArray::number(quint64(there.st_ino) + 1)
        + " .1213q001.line001\n";
    QFile record(path(QStringLiteral("out/.winzelk.marks.") + QString::number(::getuid())));
    ASSERT_TRUE(record.open(QIODevice::WriteOnly));
    ASSERT_EQ(record.write(line), line.size());
    record.close();
    ASSERT_TRUE(record.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    m_status.SendingFile.clear();
    m_line->RecoverInterruptedWork(true);
    EXPECT_TRUE(m_status.SendingFile.isEmpty());
    EXPECT_TRUE(journalHas(QStringLiteral("МЕТКА ТЛГ НЕ ПОДТВЕРЖДЕНА ФАЙЛОМ УЧЕТА, НЕ ВЗЯТА: ")
                           + path(QStringLiteral("out/.1213q001.line001"))))
        << journalText().toStdString();
    EXPECT_FALSE(journalHas(QStringLiteral(".1213q002.line002")));
    EXPECT_EQ(fileBytes(QStringLiteral("out/.1213q001.line001")), "FIRST");
}

} // namespace
