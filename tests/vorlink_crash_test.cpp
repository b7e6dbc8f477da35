// The link program killed (kill -9) at each step of receiving and of sending,
// then started again against the same centre: every telegram the centre sent is
// filed once, and the centre counts every telegram of ours once. So also with a
// full disk under the program folder, the day folder of received telegrams or
// the journal folder, filled at any moment of a burst.
#include "platform/codepage.h"
#include "platform/crashpoint.h"
#include "tests/vorlinkcentre.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

using testsupport::waitUntil;
using vorlinkrun::kCentrePatienceMs;

QByteArray lineText(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

struct CrashStep {
    const char* name;
    const char* crashAt; // the program kills itself there; nullptr: killed from outside
};

class VorlinkCrashTest : public ::testing::Test {
protected:
    // An empty program folder and a new centre, for each step.
    void fresh()
    {
        testsupport::FakeCentreOptions options;
        options.automatic = true;
        m_centre = std::make_unique<testsupport::FakeCentre>(0, options);
        ASSERT_TRUE(m_centre->isListening());
        ASSERT_TRUE(m_dir.clear());
        ASSERT_TRUE(
            m_dir.write("vorlink.ini",
                        vorlinkrun::settings(m_dir.path(), m_centre->port(), QStringLiteral("[STATUS]\r\nAutomatic=1\r\n"),
                                             QStringLiteral("timeout=2\r\n"))));
    }
    // A run of the program; with a crash point it kills itself there.
    std::unique_ptr<testsupport::ProgramRun> run(const char* crashAt = nullptr)
    {
        auto program = std::make_unique<testsupport::ProgramRun>(m_dir.path());
        if (crashAt)
            program->setEnvironment(QString::fromLatin1(platform::kCrashAtVariable), QString::fromLatin1(crashAt));
        EXPECT_TRUE(vorlinkrun::start(*program, m_dir.path()));
        return program;
    }
    bool killedItself(testsupport::ProgramRun& program)
    {
        return program.waitEnded(kCentrePatienceMs) && program.exitStatus() == QProcess::CrashExit;
    }
    QByteArray journal() const { return m_dir.read(QStringLiteral("prt/") + m_day + QStringLiteral(".prt")); }

    const QString m_day = vorlinkrun::today();
    std::unique_ptr<testsupport::FakeCentre> m_centre;
    testsupport::TempFolder m_dir;
};

TEST_F(VorlinkCrashTest, EveryTelegramTheCentreSentIsFiledOnce)
{
    const CrashStep steps[] = {
        {"text half in", nullptr},
        {"filed, not yet counted", "received-filed"},
        {"counted, the settings' old file marked for its swap", "held-file-old-marked"},
        {"counted, receipt not joined", "received-counted"},
        {"receipt joined, not renamed", "receipt-joined"},
        {"renamed", nullptr},
    };
    for (const CrashStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(fresh());
        {
            auto program = run(step.crashAt);
            if (step.crashAt) {
                ASSERT_TRUE(killedItself(*program));
            } else {
                ASSERT_TRUE(waitUntil([&] { return vorlinkrun::filedOnce(m_dir, m_day, 1); }, kCentrePatienceMs));
                if (QByteArray(step.name) == "text half in") {
                    // The second telegram breaks off once the program has half of it.
                    m_centre->sendTelegrams(1, 40);
                    ASSERT_TRUE(waitUntil([&] { return journal().contains(lineText(QStringLiteral("ЗЦЗЦ 002 ПР12"))); },
                                          kCentrePatienceMs));
                }
                program->kill();
            }
        }
        auto again = run();
        EXPECT_TRUE(waitUntil(
            [&] {
                const int sent = m_centre->outCount();
                return sent >= 2 && vorlinkrun::numberInput(m_dir) == sent && vorlinkrun::filedOnce(m_dir, m_day, sent);
            },
            kCentrePatienceMs))
            << "the centre sent " << m_centre->outCount() << ", counted " << vorlinkrun::numberInput(m_dir);
        EXPECT_FALSE(journal().contains(lineText(QStringLiteral("РАСХОЖДЕНИЕ СЧЕТЧИКОВ"))));
        again->terminate();
        ASSERT_TRUE(again->waitEnded());
    }
}

TEST_F(VorlinkCrashTest, TelegramThatLeftTheLineIsCountedOnce)
{
    const CrashStep steps[] = {
        {"marked, nothing out", "telegram-marked"},
        {"out whole, our count not saved", "telegram-left"},
        {"out whole, the centre's count held back", nullptr},
    };
    const QString text = QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ");
    const QString name = m_day + QStringLiteral("q001");
    for (const CrashStep& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_NO_FATAL_FAILURE(fresh());
        ASSERT_TRUE(m_dir.write(QStringLiteral("out/") + name, platform::fromUnicode(text, platform::CodePage::Cp1251)));
        {
            // Queued a minute ago: settled, so the first scan takes it.
            QFile queued(m_dir.filePath(QStringLiteral("out/") + name));
            ASSERT_TRUE(queued.open(QIODevice::ReadOnly));
            ASSERT_TRUE(queued.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        }
        {
            if (!step.crashAt)
                m_centre->holdCounts(true);
            auto program = run(step.crashAt);
            if (step.crashAt) {
                ASSERT_TRUE(killedItself(*program));
            } else {
                ASSERT_TRUE(waitUntil(
                    [&] { return m_centre->inCount() == 1 && m_dir.read("vorlink.ini").contains("NumberOutput=1\r\n"); },
                    kCentrePatienceMs));
                program->kill();
            }
            m_centre->holdCounts(false);
        }
        auto again = run();
        const QString filed = QStringLiteral("out/") + m_day + u'/' + name + QStringLiteral(".001");
        EXPECT_TRUE(waitUntil([&] { return m_dir.exists(filed); }, kCentrePatienceMs));
        const auto ours = [&] {
            int times = 0;
            for (const QByteArray& telegram : m_centre->telegramsReceived())
                times += telegram.contains(lineText(text)) ? 1 : 0;
            return times;
        };
        EXPECT_EQ(ours(), 1);
        EXPECT_EQ(m_centre->inCount(), 1);
        // Nothing but the queue's lock.
        EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral(".vorlink.lock")});
        again->terminate();
        ASSERT_TRUE(again->waitEnded());
    }
}

// The program's folders on small memory file systems of a mount namespace of
// the run's own (unshare: no root needed), one of them filled at a moment of a
// burst; the disk gets room again before or after the program is killed, and
// the program started again. A shell in the namespace starts the program each
// time a "go" file appears in a control folder outside the mounts; the test
// looks at the mounted folders through /proc/<shell>/root.
class VorlinkFullDiskTest : public ::testing::Test {
protected:
    enum class Disk { ProgramFolder, DayFolder, JournalFolder };

    void SetUp() override
    {
        options.automatic = true;
        m_centre = std::make_unique<testsupport::FakeCentre>(0, options);
        ASSERT_TRUE(m_centre->isListening());
        ASSERT_TRUE(QDir().mkpath(m_control.filePath(QStringLiteral("program"))));
        ASSERT_TRUE(testsupport::writeFile(programFolder() + QStringLiteral("/vorlink.ini"),
                                           vorlinkrun::settings(programFolder(), m_centre->port(),
                                                                QStringLiteral("[STATUS]\r\nAutomatic=1\r\n"),
                                                                QStringLiteral("timeout=2\r\n"))));
        const QString script = QStringLiteral(
            "set -e; d=$1; c=$2; cp \"$d/vorlink.ini\" \"$c/seed.ini\"; "
            "mount -t tmpfs -o size=4m tmpfs \"$d\"; cp \"$c/seed.ini\" \"$d/vorlink.ini\"; "
            "mkdir -p \"$d/inp/$3\" \"$d/prt\" \"$d/out\"; "
            "mount -t tmpfs -o size=4m tmpfs \"$d/inp/$3\"; mount -t tmpfs -o size=4m tmpfs \"$d/prt\"; "
            "cd \"$d\"; touch \"$c/mounted\"; set +e; "
            "while [ ! -e \"$c/stop\" ]; do "
            "if [ -e \"$c/go\" ]; then rm \"$c/go\"; \"$4\" -i \"$d/vorlink.ini\" -n \"$5\"; fi; sleep 0.1; done");
        m_shell = std::make_unique<testsupport::ProgramRun>(m_control.path(), m_control.filePath(QStringLiteral("ui.log")));
        ASSERT_TRUE(
            m_shell->start(QStringLiteral("unshare"),
                           {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
                            programFolder(), m_control.path(), m_day, QStringLiteral(VORLINK_EXE), QStringLiteral("fulldisk")}));
        ASSERT_TRUE(
            waitUntil([&] { return m_control.exists(QStringLiteral("mounted")) || !m_shell->isRunning(); }, kCentrePatienceMs));
        ASSERT_TRUE(m_control.exists(QStringLiteral("mounted")))
            << "small memory file systems in a mount namespace of the run's own: " << m_shell->errorOutput().constData();
    }
    void TearDown() override
    {
        if (!m_shell)
            return;
        m_control.write(QStringLiteral("stop"), {});
        if (const qint64 pid = programPid(); pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        m_shell->waitEnded();
    }

    QString programFolder() const { return m_control.filePath(QStringLiteral("program")); }
    // The program folder as the program sees it, mounts included.
    QString seen() const { return QStringLiteral("/proc/%1/root").arg(m_shell->processId()) + programFolder(); }
    QString diskPath(Disk disk) const
    {
        switch (disk) {
        case Disk::ProgramFolder:
            return seen();
        case Disk::DayFolder:
            return seen() + QStringLiteral("/inp/") + m_day;
        case Disk::JournalFolder:
            return seen() + QStringLiteral("/prt");
        }
        return {};
    }
    // The program among the shell's children, never the shell's "sleep" between runs.
    qint64 programPid() const
    {
        const qint64 shell = m_shell->processId();
        const QByteArray children = testsupport::readFile(QStringLiteral("/proc/%1/task/%1/children").arg(shell)).trimmed();
        // The kernel keeps fifteen characters of a program's name.
        const QByteArray name = QFileInfo(QStringLiteral(VORLINK_EXE)).fileName().toLocal8Bit().left(15);
        for (const QByteArray& child : children.split(' '))
            if (!child.isEmpty()
                && testsupport::readFile(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(child))).trimmed() == name)
                return child.toLongLong();
        return 0;
    }
    bool startProgram()
    {
        return m_control.write(QStringLiteral("go"), {}) && waitUntil([&] { return programPid() > 0; }, kCentrePatienceMs);
    }
    void killProgram()
    {
        const qint64 pid = programPid();
        ASSERT_GT(pid, 0);
        ::kill(pid_t(pid), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return programPid() == 0; }, kCentrePatienceMs));
    }
    static QString fillerPath(const QString& disk) { return disk + QStringLiteral("/.filler"); }
    static bool fill(const QString& disk)
    {
        QFile filler(fillerPath(disk));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {}
        return true;
    }
    static bool makeRoom(const QString& disk) { return QFile::remove(fillerPath(disk)); }

    // Every telegram the centre sent filed once under its final name, its raw copy
    // once, counted, and nothing left waiting for its receipt.
    bool allFiledOnce() const
    {
        const int sent = m_centre->outCount();
        if (vorlinkrun::numberInput(seen()) != sent || !vorlinkrun::filedOnce(seen(), m_day, sent))
            return false;
        for (int n = 1; n <= sent; ++n) {
            const QString raw = seen() + QStringLiteral("/inp/%1/%1u205.%2.tlg").arg(m_day).arg(n, 3, 10, QChar(u'0'));
            if (testsupport::readFile(raw).count(lineText(QStringLiteral(" ПР12 "))) != 1)
                return false;
        }
        return QDir(diskPath(Disk::DayFolder)).entryList({QStringLiteral("*.rcv*")}, QDir::Files).isEmpty();
    }

    testsupport::FakeCentreOptions options;
    const QString m_day = vorlinkrun::today();
    std::unique_ptr<testsupport::FakeCentre> m_centre;
    testsupport::TempFolder m_control;
    std::unique_ptr<testsupport::ProgramRun> m_shell;
};

TEST_F(VorlinkFullDiskTest, NoTelegramIsLostFiledTwiceOrLeftUndeliveredWhateverDiskIsFull)
{
    const struct {
        const char* name;
        Disk disk;
    } disks[] = {
        {"program folder", Disk::ProgramFolder},
        {"day folder of received telegrams", Disk::DayFolder},
        {"journal folder", Disk::JournalFolder},
    };
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitUntil([&] { return allFiledOnce() && m_centre->outCount() >= 1; }, kCentrePatienceMs));
    for (const auto& d : disks) {
        for (const bool roomBeforeTheKill : {true, false}) {
            const int delayMs = QRandomGenerator::global()->bounded(60);
            SCOPED_TRACE(testing::Message() << d.name << (roomBeforeTheKill ? ", room before the kill" : ", killed while full")
                                            << ", filled " << delayMs << " ms into the burst");
            const QString disk = diskPath(d.disk);
            m_centre->sendTelegrams(4);
            QThread::msleep(delayMs);
            ASSERT_TRUE(fill(disk));
            m_centre->sendTelegrams(4);
            // What the program makes of the full disk while it runs.
            QThread::msleep(3000);
            if (roomBeforeTheKill) {
                ASSERT_TRUE(makeRoom(disk));
                // A receipt that could not be joined is joined once there is room.
                EXPECT_TRUE(waitUntil(
                    [&] { return QDir(diskPath(Disk::DayFolder)).entryList({QStringLiteral("*.rcv*")}, QDir::Files).isEmpty(); },
                    kCentrePatienceMs));
                ASSERT_NO_FATAL_FAILURE(killProgram());
            } else {
                ASSERT_NO_FATAL_FAILURE(killProgram());
                ASSERT_TRUE(makeRoom(disk));
            }
            ASSERT_TRUE(startProgram());
            EXPECT_TRUE(waitUntil([&] { return allFiledOnce(); }, kCentrePatienceMs))
                << "the centre sent " << m_centre->outCount() << ", counted " << vorlinkrun::numberInput(seen());
        }
    }
}

// A burst the centre sends into a full day folder: a journal line for each
// telegram, none counted, and one "КС СТОП" for the whole run of failures.
TEST_F(VorlinkFullDiskTest, ABurstIntoAFullDiskStopsTheCentreOnce)
{
    constexpr int kBurst = 40;
    ASSERT_TRUE(startProgram());
    ASSERT_TRUE(waitUntil([&] { return allFiledOnce() && m_centre->outCount() >= 1; }, kCentrePatienceMs));
    const QString disk = diskPath(Disk::DayFolder);
    const QString journal = diskPath(Disk::JournalFolder) + u'/' + m_day + QStringLiteral(".prt");
    const QByteArray failure = lineText(QStringLiteral(" ОШИБКА СОХРАНЕНИЯ ТЛГ В ФАЙЛЕ "));
    const QByteArray stop = lineText(QStringLiteral("КС СТОП"));
    const qsizetype failuresBefore = testsupport::readFile(journal).count(failure);
    ASSERT_TRUE(fill(disk));
    m_centre->sendTelegrams(kBurst);
    EXPECT_TRUE(waitUntil(
        [&] {
            return testsupport::readFile(journal).count(failure) - failuresBefore >= kBurst
                && m_centre->received().count(stop) >= 1;
        },
        kCentrePatienceMs))
        << testsupport::readFile(journal).count(failure) - failuresBefore << " failures told";
    EXPECT_EQ(m_centre->received().count(stop), 1);
    EXPECT_EQ(vorlinkrun::numberInput(seen()), m_centre->outCount() - kBurst);
    ASSERT_TRUE(makeRoom(disk));
}

} // namespace
