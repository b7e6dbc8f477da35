// What the day folder files as sent, beside what went on the line; the re-checks of
// a queued file; the program's own markers where the folder keeps no attributes
// and its record cannot be written.
#include "link/channel/queuesettle.h"
#include "link/channel/tests/linefixture.h"
#include "link/channel/tests/runapart.h"
#include "platform/crashpoint.h"
#include "platform/markledger.h"
#include "platform/singleinstance.h"

#include <QMap>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

using linetest::LineTest;
using linetest::runApart;
using linetest::writeBytes;

namespace sentcopy {

const QString kQueue = QStringLiteral("????q???.");

class SentCopyTest : public LineTest {
protected:
    void SetUp() override
    {
        LineTest::SetUp();
        m_status.ChannelState = 1;
    }
};

// Whatever a writer does to the file once its text is on the line, the day
// folder's copy holds exactly the bytes that went out, now and later.
TEST_F(SentCopyTest, TheFiledCopyIsWhatWentOutWhateverTheWriterDoes)
{
    const QByteArray first = "MOSKVA PETROVU=\r\n";
    struct Writer {
        int fd = -1; // the writer's own descriptor, opened before the text was taken
    };
    const struct {
        const char* name;
        std::function<void(const QString& marker, Writer&)> beforeCount;
        std::function<void(Writer&)> afterFiling;
        bool restartBeforeCount = false;
    } cases[] = {
        // The writer's own file, open since before the take (the marker is the program's copy).
        {"rewritten in place, same size",
         [](const QString&, Writer& w) { ASSERT_EQ(::pwrite(w.fd, "KIEV SIDOROVU =\r\n", 17, 0), 17); }, nullptr},
        {"cut and written shorter",
         [](const QString&, Writer& w) {
             ASSERT_EQ(::ftruncate(w.fd, 0), 0);
             ASSERT_EQ(::pwrite(w.fd, "KIEV=\r\n", 7, 0), 7);
         },
         nullptr},
        {"grown by 100 KiB",
         [](const QString&, Writer& w) {
             const QByteArray more(100 * 1024, 'Z');
             ASSERT_EQ(::write(w.fd, more.constData(), size_t(more.size())), more.size());
         },
         nullptr},
        {"a redirect that goes on after the filing",
         [](const QString&, Writer& w) { ASSERT_EQ(::write(w.fd, "ZHDU=\r\n", 7), 7); },
         [](Writer& w) { ASSERT_EQ(::write(w.fd, "IVANOV\r\n", 8), 8); }},
        {"grown, the program started again before the count",
         [](const QString&, Writer& w) { ASSERT_EQ(::write(w.fd, "ZHDU=\r\n", 7), 7); }, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        startSendingAfresh();
        // A shell redirect: the file open for writing the whole time, paused past the settle interval.
        Writer writer;
        writer.fd
            = ::open(QFile::encodeName(path(QStringLiteral("out/1213q008"))).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(writer.fd, 0);
        ASSERT_EQ(::write(writer.fd, first.constData(), size_t(first.size())), first.size());
        settle(path(QStringLiteral("out/1213q008")));
        ASSERT_TRUE(m_line->ScanOutgoingFolder(kQueue));
        m_channel->buffer.clear();
        m_line->OnLineSent(m_channel->sent);
        ASSERT_TRUE(m_channel->sent.contains(first));
        c.beforeCount(path(QStringLiteral("out/.1213q008.line001")), writer);
        if (c.restartBeforeCount) {
            m_line = std::make_unique<vorlink::LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services,
                                                             m_host);
            m_status.SendingFile.clear();
            m_line->RecoverInterruptedWork(true);
            ASSERT_EQ(m_status.SendingFile, QStringLiteral("1213q008"));
        }
        m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
        if (c.afterFiling)
            c.afterFiling(writer);
        ::close(writer.fd);
        EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q008.001")), first) << journalText().toStdString();
    }
}

// The copy on the line looks otherwise when it is counted (its time touched; a
// folder that renumbers its files would do the same) but holds what went: filed
// as it is, nothing set aside as added.
TEST_F(SentCopyTest, ACopyThatOnlyLooksOtherwiseHasNothingSetAside)
{
    const QByteArray text = "MOSKVA PETROVU=\r\n";
    writeFile(QStringLiteral("out/1213q008"), text);
    ASSERT_TRUE(m_line->ScanOutgoingFolder(kQueue));
    m_channel->buffer.clear();
    m_line->OnLineSent(m_channel->sent);
    QFile copy(path(QStringLiteral("out/.1213q008.line001")));
    ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
    ASSERT_TRUE(copy.setFileTime(m_clock.now().addSecs(-60), QFileDevice::FileModificationTime));
    copy.close();
    m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
    EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q008.001")), text);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/1213q008.brd"))));
    EXPECT_FALSE(journalHas(QStringLiteral("ТЛГ ДОПИСАНА ПОСЛЕ ОТПРАВКИ"))) << journalText().toStdString();
}

// The re-check after the read and after the marker's rename: a look that differs
// from the one the file settled with (another file renamed over it, text added
// with an old time set on it) is a file that changed a moment ago, never settled.
TEST(QueueSettleTest, ALookThatJustChangedIsNotSettledWhateverItsTime)
{
    const QDateTime now(QDate(2025, 12, 13), QTime(12, 0));
    const qint64 hourAgoNs = (now.toMSecsSinceEpoch() - 3600 * 1000) * 1000000;
    const vorlink::QueuedFileLook settledLook{1, 100, 17, hourAgoNs};
    const struct {
        const char* name;
        vorlink::QueuedFileLook next;
    } cases[] = {
        {"another file renamed over it, written long ago", {1, 200, 17, hourAgoNs}},
        {"grown, its time set back (touch -d)", {1, 100, 31, hourAgoNs}},
        {"rewritten, its time set back", {1, 100, 17, hourAgoNs - 1000000000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorlink::QueueSettle settle;
        ASSERT_TRUE(settle.settled(QStringLiteral("1213q008"), settledLook, now, 0));
        EXPECT_FALSE(settle.settled(QStringLiteral("1213q008"), c.next, now.addSecs(1), 1000));
    }
}

// The settle interval is time that passed, never a step of the wall clock: a file
// being written with a pause is not taken because the clock jumped in the pause,
// whether the scan first saw it before the jump or after one. A file as old as
// its time says, with no step seen, is taken at once.
TEST(QueueSettleTest, AStepOfTheWallClockNeverSettlesAFile)
{
    const QDateTime written(QDate(2025, 12, 13), QTime(12, 0));
    const qint64 writtenNs = written.toMSecsSinceEpoch() * 1000000;
    const vorlink::QueuedFileLook head{1, 100, 17, writtenNs};
    const vorlink::QueuedFileLook other{1, 101, 5, writtenNs};
    constexpr qint64 kStep = 5 * 60 * 1000;
    constexpr qint64 kSettle = qint64(vorlink::QueueSettle::kSettleSeconds) * 1000;
    const struct {
        const char* name;
        // Wall offset after the writer's write, in ms, and monotonic ms, at each look at the file.
        QList<std::pair<qint64, qint64>> looks;
        bool settledAtLast;
    } cases[] = {
        {"seen before a step forward, looked at after it", {{1000, 1000}, {kStep + 3000, 3000}}, false},
        {"seen before a step forward, unchanged for the interval",
         {{1000, 1000}, {kStep + 1000 + kSettle, 1000 + kSettle}},
         true},
        {"first seen after a step forward another look noticed", {{kStep + 3000, 3000}}, false},
        {"first seen after the step, unchanged for the interval",
         {{kStep + 3000, 3000}, {kStep + 3000 + kSettle, 3000 + kSettle}},
         true},
        {"a step back while it waits", {{1000, 1000}, {-kStep, 3000}, {-kStep + 20000, 23000}}, false},
        {"old by its time, no step seen", {{kStep + 1000, kStep + 1000}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorlink::QueueSettle settle;
        // Another file looked at from the start notices a step where one comes.
        std::ignore = settle.settled(QStringLiteral("1213q001"), other, written, 0);
        std::ignore = settle.settled(QStringLiteral("1213q001"), other,
                                     written.addMSecs(c.looks.first().first - c.looks.first().second + 1000), 1000);
        bool settled = false;
        for (const auto& [wallMs, monotonicMs] : c.looks)
            settled = settle.settled(QStringLiteral("1213q008"), head, written.addMSecs(wallMs), monotonicMs);
        EXPECT_EQ(settled, c.settledAtLast);
    }
}

// A clock that does something at its n-th reading: the scan reads it once per look
// at a queued file, so the step comes between two of its looks.
class SteppingClock final : public platform::Clock {
public:
    explicit SteppingClock(const platform::Clock& base)
        : m_base(base)
    {
    }
    QDateTime now() const override
    {
        if (++readings == at && step)
            step();
        return m_base.now();
    }
    qint64 monotonicMs() const override { return m_base.monotonicMs(); }
    mutable int readings = 0;
    int at = 0;
    std::function<void()> step;

private:
    const platform::Clock& m_base;
};

// Another finished file renamed over the queued one (mv, an editor's save) at each
// moment of the scan: whatever went out is what the marker holds and what is filed.
TEST_F(SentCopyTest, AFileRenamedOverTheQueuedOneNeverGoesOutUnderTheOthersText)
{
    const QByteArray first = "MOSKVA PETROVU=\r\n";
    const QByteArray other = "KIEV SIDOROVU=\r\n";
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE(at);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        startSendingAfresh();
        writeFile(QStringLiteral("out/1213q008"), first);
        writeFile(QStringLiteral("out/other.txt"), other);
        auto clock = std::make_shared<SteppingClock>(m_clock);
        clock->at = at;
        clock->step = [this] {
            ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("out/other.txt"))).constData(),
                               QFile::encodeName(path(QStringLiteral("out/1213q008"))).constData()),
                      0);
        };
        m_services.clock = clock;
        std::ignore = m_line->ScanOutgoingFolder(kQueue);
        m_services.clock = m_clock.borrowed();
        if (m_status.SendingFile.isEmpty())
            continue;
        m_channel->buffer.clear();
        m_line->OnLineSent(m_channel->sent);
        const bool sentFirst = m_channel->sent.contains(first);
        m_line->OnLineReceive(message(QStringLiteral("ВАШ 001 НАШ 000 ПОСЛЕДНИЕ СВЯЗЬ РБ")));
        EXPECT_EQ(fileBytes(QStringLiteral("out/1213/1213q008.001")), sentFirst ? first : other)
            << "sent: " << m_channel->sent.toStdString() << "\nreadings: " << clock->readings;
        // The text that did not go is kept for the operator, never removed with the file taken.
        const QByteArray unsent = sentFirst ? other : first;
        EXPECT_TRUE(fileBytes(QStringLiteral("out/1213q008")) == unsent
                    || fileBytes(QStringLiteral("out/1213q008.brd")) == unsent)
            << journalText().toStdString();
    }
}

// A folder without RENAME_NOREPLACE (the rename a link and an unlink) or one that
// numbers its files by path gives the queued file set aside a new inode number:
// where only that differs, its bytes decide. Played here by another file of the
// same time put in its place after its last look.
TEST_F(SentCopyTest, ATakenFileWhoseIdentityAloneChangedIsNotSetAsideAsChanged)
{
    const QByteArray first = "MOSKVA PETROVU=\r\n";
    const struct {
        const char* name;
        QByteArray replacement;
        bool setAside;
    } cases[] = {
        {"the same bytes", first, false},
        {"other bytes of the same size", "KIEV SIDOROVU =\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral("out"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("out")));
        m_line->MakeWorkDayFolders(m_status.workingDay);
        m_status.SendingFile.clear();
        m_status.NumberOutput = 0;
        m_channel->sent.clear();
        m_channel->buffer.clear();
        writeFile(QStringLiteral("out/1213q008"), first);
        const QDateTime written = QFileInfo(path(QStringLiteral("out/1213q008"))).lastModified();
        auto clock = std::make_shared<SteppingClock>(m_clock);
        // After the look that found it unchanged since the read.
        clock->at = 2;
        clock->step = [&] {
            writeFile(QStringLiteral("out/other"), c.replacement);
            QFile other(path(QStringLiteral("out/other")));
            ASSERT_TRUE(other.open(QIODevice::ReadWrite));
            ASSERT_TRUE(other.setFileTime(written, QFileDevice::FileModificationTime));
            ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("out/other"))).constData(),
                               QFile::encodeName(path(QStringLiteral("out/1213q008"))).constData()),
                      0);
        };
        m_services.clock = clock;
        ASSERT_TRUE(m_line->ScanOutgoingFolder(kQueue));
        m_services.clock = m_clock.borrowed();
        EXPECT_EQ(m_channel->sent.count(first), 1);
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("out/1213q008.brd"))), c.setAside);
        EXPECT_EQ(journalHas(QStringLiteral("ФАЙЛ ТЛГ ИЗМЕНЕН ПРИ ОТПРАВКЕ")), c.setAside) << journalText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out/1213q008"))));
    }
}

// Received files are written whole under the day folder's record too: another
// account's file in the record's place there is told once (journal and box) with
// its owner, as in the queue.
TEST_F(SentCopyTest, AnotherAccountsRecordInTheReceivedFolderIsToldOnce)
{
    const QByteArray record
        = QFile::encodeName(path(QStringLiteral("inp/1213/"))) + platform::kMarkLedgerName + '.' + QByteArray::number(::getuid());
    const uid_t stranger = ::getuid() + 4242;
    {
        const platform::OwnedFd fd(::open(record.constData(), O_RDWR | O_CREAT | O_EXCL, 0644));
        ASSERT_GE(fd.get(), 0);
        if (::fchown(fd.get(), stranger, ::getgid()) != 0)
            GTEST_SKIP() << "only root can give a file to another account";
    }
    m_line->MakeWorkDayFolders(m_status.workingDay);
    m_line->MakeWorkDayFolders(m_status.workingDay);
    const QString told = QStringLiteral("ЧУЖОЙ ФАЙЛ УЧЕТА НЕ УЧИТЫВАЕТСЯ: ");
    const QString owner = QStringLiteral(" (") + platform::HoldingProcess{0, stranger, true}.russianText() + u')';
    EXPECT_EQ(journalText().count(testsupport::cp866(told)), 1) << journalText().toStdString();
    EXPECT_TRUE(journalText().contains(testsupport::cp866(QStringLiteral(".winzelk.marks.%1").arg(::getuid()) + owner)));
    EXPECT_EQ(m_ui.lines.filter(told).size(), 1) << m_ui.lines.join(u'\n').toStdString();
}

class MarkRecordTest : public SentCopyTest {
protected:
    QMap<QString, QString> runOnRamfs();
    void emptyQueue()
    {
        for (const QFileInfo& entry : QDir(path(QStringLiteral("out")))
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink())
                QDir(entry.filePath()).removeRecursively();
            else
                QFile::remove(entry.filePath());
        }
        m_line->MakeWorkDayFolders(m_status.workingDay);
        m_status.SendingFile.clear();
    }
};

QMap<QString, QString> MarkRecordTest::runOnRamfs()
{
    QMap<QString, QString> seen;
    const QString out = path(QStringLiteral("out/"));
    if (!testsupport::enterOwnMountNamespace() || ::mount("ramfs", QFile::encodeName(out).constData(), "ramfs", 0, nullptr) != 0)
        return {{QStringLiteral("mounted"), QStringLiteral("no")}};
    seen[QStringLiteral("mounted")] = QStringLiteral("yes");
    // Killed once the telegram carries its on-line marker, whatever stood in the record's way:
    // the next start takes it up as on the line.
    const struct {
        const char* name;
        QString queued;
        std::function<void()> prepare;
    } cases[] = {
        {"plain", QStringLiteral("1213q001"), [] {}},
        {"a line break in the name", QStringLiteral("121\nq001"), [] {}},
        {"the record's work name a dangling link", QStringLiteral("1213q001"),
         [&out] { ::symlink("/nonexistent", QFile::encodeName(out + QStringLiteral(".winzelk.marks.new")).constData()); }},
        {"the record's name a folder", QStringLiteral("1213q001"),
         [&out] { QDir().mkdir(out + QStringLiteral(".winzelk.marks")); }},
    };
    for (const auto& c : cases) {
        emptyQueue();
        c.prepare();
        writeFile(QStringLiteral("out/") + c.queued, "FIRST");
        const int signal = runApart("telegram-marked", 20, [this] { std::ignore = m_line->ScanOutgoingFolder(kQueue); });
        m_line->RecoverInterruptedWork(true);
        seen[QString::fromLatin1(c.name)] = (signal == SIGKILL ? QStringLiteral("killed, ") : QStringLiteral("not killed, "))
            + QStringLiteral("taken up: ") + m_status.SendingFile;
    }
    // Another account (or anyone) put something in the place of the record's lock
    // in the shared folder before the program came: it is no lock of the account's,
    // the telegram is taken as ever, and the operator hears whose it is.
    const QByteArray record = QFile::encodeName(out) + ".winzelk.marks." + QByteArray::number(::getuid());
    const QByteArray strangerLock = record + ".lock";
    const uid_t stranger = ::getuid() + 4242;
    const struct {
        const char* name;
        std::function<bool()> prepare;
        uid_t owner;
        bool atRecord = false;
    } foreignLocks[] = {
        {"the lock another account's file",
         [&] {
             const platform::OwnedFd fd(::open(strangerLock.constData(), O_RDWR | O_CREAT | O_EXCL, 0644));
             return fd.get() >= 0 && ::fchown(fd.get(), stranger, ::getgid()) == 0;
         },
         stranger},
        {"the lock another account's owner-only file, locked",
         [&] {
             const platform::OwnedFd fd(::open(strangerLock.constData(), O_RDWR | O_CREAT | O_EXCL, 0600));
             return fd.get() >= 0 && ::fchown(fd.get(), stranger, ::getgid()) == 0;
         },
         stranger},
        {"the lock the account's file others may open",
         [&] {
             const platform::OwnedFd fd(::open(strangerLock.constData(), O_RDWR | O_CREAT | O_EXCL, 0600));
             return fd.get() >= 0 && ::fchmod(fd.get(), 0666) == 0;
         },
         ::getuid()},
        {"the lock a FIFO", [&] { return ::mkfifo(strangerLock.constData(), 0666) == 0; }, ::getuid()},
        {"the lock a dangling link", [&] { return ::symlink("/nonexistent", strangerLock.constData()) == 0; }, ::getuid()},
        // The record itself in the way: written under a fresh name beside it.
        {"the record another account's file",
         [&] {
             const platform::OwnedFd fd(::open(record.constData(), O_RDWR | O_CREAT | O_EXCL, 0644));
             return fd.get() >= 0 && ::fchown(fd.get(), stranger, ::getgid()) == 0;
         },
         stranger, true},
        {"the record a folder", [&] { return ::mkdir(record.constData(), 0700) == 0; }, ::getuid(), true},
    };
    for (const auto& c : foreignLocks) {
        emptyQueue();
        m_status.AutomaticMode = true;
        const bool prepared = c.prepare();
        // A stranger's process holding its own file locked changes nothing.
        const platform::OwnedFd strangersHold(
            QByteArray(c.name).endsWith("locked") ? ::open(strangerLock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK) : -1);
        if (strangersHold.get() >= 0)
            ::flock(strangersHold.get(), LOCK_EX);
        writeFile(QStringLiteral("out/1213q001"), "FIRST");
        const int signal = runApart("telegram-marked", 10, [this] { std::ignore = m_line->ScanOutgoingFolder(kQueue); });
        m_line = std::make_unique<vorlink::LineProtocol>(m_config, m_status, m_journal, m_settings, m_window, m_services, m_host);
        m_status.SendingFile.clear();
        m_line->RecoverInterruptedWork(true);
        std::ignore = m_line->ScanOutgoingFolder(kQueue);
        const QString told = (c.atRecord ? QStringLiteral("ЧУЖОЙ ФАЙЛ УЧЕТА НЕ УЧИТЫВАЕТСЯ: ")
                                         : QStringLiteral("ЧУЖОЙ ФАЙЛ БЛОКИРОВКИ НЕ УЧИТЫВАЕТСЯ: "))
            + QFile::decodeName(c.atRecord ? record : strangerLock) + QStringLiteral(" (")
            + platform::HoldingProcess{0, c.owner, true}.russianText() + u')';
        seen[QString::fromLatin1(c.name)] = !prepared
            ? QStringLiteral("?")
            : QStringLiteral("%1, taken up: %2, told: %3, shown: %4")
                  .arg(signal == SIGKILL ? QStringLiteral("killed") : QStringLiteral("not killed"), m_status.SendingFile,
                       journalHas(told) ? QStringLiteral("y") : QStringLiteral("n"),
                       m_ui.lines.join(u'\n').contains(told) ? QStringLiteral("y") : QStringLiteral("n"));
        m_ui.lines.clear();
    }
    // Where neither the mark nor the account's record can tell the marker, the
    // telegram stays queued and the link waits for the operator: the record's lock
    // held past the bounded wait (bounded by the alarm).
    const struct {
        const char* name;
        std::function<void()> prepare;
    } refusals[] = {
        {"the account's lock held", [] {}},
    };
    for (const auto& c : refusals) {
        emptyQueue();
        m_status.AutomaticMode = true;
        c.prepare();
        writeFile(QStringLiteral("out/1213q001"), "FIRST");
        const platform::OwnedFd holder(::open((record + ".lock").constData(), O_RDWR | O_CREAT, 0600));
        if (QByteArray(c.name).endsWith("held") && (holder.get() < 0 || ::flock(holder.get(), LOCK_EX) != 0))
            seen[QString::fromLatin1(c.name)] = QStringLiteral("?");
        const int signal = runApart(nullptr, 10, [this] {
            std::ignore = m_line->ScanOutgoingFolder(kQueue);
            ::_exit(m_status.SendingFile.isEmpty() && !m_status.AutomaticMode
                            && journalHas(QStringLiteral("ОШИБКА ПЕРЕИМЕНОВАНИЯ: ") + path(QStringLiteral("out/1213q001")))
                        ? 0
                        : 1);
        });
        const bool queued = QFileInfo::exists(path(QStringLiteral("out/1213q001")));
        seen[QString::fromLatin1(c.name)] = signal == SIGALRM
            ? QStringLiteral("scan hung")
            : QStringLiteral("refused: %1, queued: %2")
                  .arg(signal == 0 ? QStringLiteral("y") : QString::number(signal),
                       queued ? QStringLiteral("y") : QStringLiteral("n"));
    }
    // Another account's record, naming a user's dot-file as a marker: never read.
    emptyQueue();
    m_status.SendingFile.clear();
    writeFile(QStringLiteral("out/.1213q001.line001"), "THE USER'S");
    struct stat userFile {};
    ::stat(QFile::encodeName(path(QStringLiteral("out/.1213q001.line001"))).constData(), &userFile);
    std::ignore = writeBytes(QString::fromLocal8Bit(record),
                             "M " + QByteArray::number(quint64(userFile.st_dev)) + ' '
                                 + QByteArray::number(quint64(userFile.st_ino)) + " .1213q001.line001\n");
    const bool chowned = ::chown(record.constData(), ::getuid() + 4242, ::getgid()) == 0;
    m_line->RecoverInterruptedWork(true);
    seen[QStringLiteral("another account's record")]
        = chowned ? QStringLiteral("taken up: ") + m_status.SendingFile : QStringLiteral("taken up: ");
    m_status.SendingFile.clear();
    ::unlink(record.constData());
    // Anyone who may read the folder locks it (flock): the scan must not wait for good.
    emptyQueue();
    writeFile(QStringLiteral("out/1213q001"), "FIRST");
    const platform::OwnedFd locker(::open(QFile::encodeName(out).constData(), O_RDONLY | O_DIRECTORY));
    const bool locked = locker.get() >= 0 && ::flock(locker.get(), LOCK_EX) == 0;
    const int signal = runApart(nullptr, 5, [this] { std::ignore = m_line->ScanOutgoingFolder(kQueue); });
    seen[QStringLiteral("folder locked by another")]
        = locked ? (signal == SIGALRM ? QStringLiteral("scan hung") : QStringLiteral("scan returned")) : QStringLiteral("?");
    return seen;
}

TEST_F(MarkRecordTest, TheProgramsMarkerIsTakenUpAfterAKillWhateverStandsInTheRecordsWay)
{
    const QMap<QString, QString> seen = linetest::seenApart(path(QStringLiteral("report")), [this] { return runOnRamfs(); });
    ASSERT_EQ(seen.value(QStringLiteral("mounted")), QStringLiteral("yes"));
    QMap<QString, QString> expected = {
        {QStringLiteral("mounted"), QStringLiteral("yes")},
        {QStringLiteral("plain"), QStringLiteral("killed, taken up: 1213q001")},
        {QStringLiteral("a line break in the name"), QStringLiteral("killed, taken up: 121\\nq001")},
        {QStringLiteral("the record's work name a dangling link"), QStringLiteral("killed, taken up: 1213q001")},
        {QStringLiteral("the record's name a folder"), QStringLiteral("killed, taken up: 1213q001")},
        {QStringLiteral("folder locked by another"), QStringLiteral("scan returned")},
        {QStringLiteral("the account's lock held"), QStringLiteral("refused: y, queued: y")},
        {QStringLiteral("another account's record"), QStringLiteral("taken up: ")},
    };
    for (const char* foreign : {"the lock another account's file", "the lock another account's owner-only file, locked",
                                "the lock the account's file others may open", "the lock a FIFO", "the lock a dangling link",
                                "the record another account's file", "the record a folder"})
        expected[QString::fromLatin1(foreign)] = QStringLiteral("killed, taken up: 1213q001, told: y, shown: y");
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(seen.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
}

} // namespace sentcopy
