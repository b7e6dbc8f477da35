#include "link/shell/engine/tests/testhub.h"
#include "platform/codepage.h"
#include "tests/vorlinkcentre.h"
#include "testsupport/codepage.h"
#include "testsupport/fakecentre.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/programrun.h"
#include "testsupport/wait.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using testsupport::cp866;
using testsupport::waitUntil;
using vorlinkrun::kCentrePatienceMs;

// The program as the operator runs it, against a centre that opens the link and
// sends one telegram.
TEST(VorlinkCentreTest, ReachesOpenStateAndFilesTheCentresTelegram)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());

    vorlinkrun::Run run;
    ASSERT_TRUE(run.start(centre.port()));
    const testsupport::TempFolder& dir = run.dir;
    testsupport::ProgramRun& program = run.program;

    const QString day = vorlinkrun::today();
    const QString received = QStringLiteral("inp/") + day + u'/' + day + QStringLiteral("u205.001");
    EXPECT_TRUE(centre.waitForText(QStringLiteral("ЗЦЗЦ КС ВАШ 000=000 НННН  "), std::chrono::milliseconds(kCentrePatienceMs)));
    EXPECT_TRUE(
        waitUntil([&] { return dir.exists(received) && dir.exists(received + QStringLiteral(".tlg")); }, kCentrePatienceMs))
        << program.errorOutput().toStdString();
    const QByteArray journal = dir.read(QStringLiteral("prt/") + day + QStringLiteral(".prt"));
    EXPECT_TRUE(journal.contains(cp866("СОСТОЯНИЕ: РБ")));
    EXPECT_TRUE(journal.contains(cp866("ТЕЛЕГРАММА СОХРАНЕНА ")));
    EXPECT_TRUE(dir.read(received).startsWith(
        platform::fromUnicode(QStringLiteral("ЗЦЗЦ 001 ПР12 131205 1205"), platform::CodePage::Cp1251)));

    program.terminate();
    ASSERT_TRUE(program.waitEnded());
    EXPECT_EQ(program.exitCode(), 0);
    // The counter of the received telegram survives the run.
    EXPECT_TRUE(dir.read("vorlink.ini").contains("NumberInput=1\r\n"));
}

// The centre's state file: its counters of the day, from the program and to it.
bool writeCentreCounts(const testsupport::TempFolder& dir, int fromProgram, int toProgram)
{
    return dir.write(QStringLiteral("centre.state"),
                     vorlinkrun::today().toLatin1() + ' ' + QByteArray::number(fromProgram) + ' ' + QByteArray::number(toProgram)
                         + '\n');
}

// The counters across 999 -> 000. On connect, holding 999 while the centre has
// sent 000 and 001, the program asks for them and files them. The centre's "ask
// the service desk for 000-002" at 999 moves the counter to 002 and stores it:
// after a kill -9 the program asks for what follows 002 and counts it.
TEST(VorlinkCentreTest, CountersHoldAcrossTheWrap)
{
    const QString day = vorlinkrun::today();
    const auto filed = [&day](const testsupport::TempFolder& dir, int number) {
        return dir.exists(QStringLiteral("inp/%1/%1u205.%2").arg(day).arg(number, 3, 10, QChar(u'0')));
    };
    const QString status = QStringLiteral("[STATUS]\r\nAutomatic=1\r\nMMDD=%1\r\nNumberOutput=0\r\nNumberInput=%2\r\n");
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    {
        vorlinkrun::Run run;
        ASSERT_TRUE(writeCentreCounts(run.dir, 0, 1));
        options.stateFile = run.dir.filePath(QStringLiteral("centre.state"));
        testsupport::FakeCentre centre(0, options);
        ASSERT_TRUE(run.start(centre.port(), status.arg(day).arg(999)));
        EXPECT_TRUE(
            centre.waitForText(QStringLiteral("ЗЦЗЦ КС ВАШ 999=999 НННН  "), std::chrono::milliseconds(kCentrePatienceMs)));
        EXPECT_TRUE(waitUntil([&] { return filed(run.dir, 0) && filed(run.dir, 1) && vorlinkrun::numberInput(run.dir) >= 1; },
                              kCentrePatienceMs))
            << run.program.errorOutput().toStdString();
        EXPECT_FALSE(run.dir.read(QStringLiteral("prt/") + day + QStringLiteral(".prt")).contains(cp866("РАСХОЖДЕНИЕ")));
        run.program.terminate();
        ASSERT_TRUE(run.program.waitEnded());
    }

    vorlinkrun::Run run;
    options.stateFile = run.dir.filePath(QStringLiteral("centre.state"));
    std::uint16_t port = 0;
    {
        ASSERT_TRUE(writeCentreCounts(run.dir, 0, 998));
        testsupport::FakeCentre centre(0, options);
        port = centre.port();
        ASSERT_TRUE(run.start(port, status.arg(day).arg(998)));
        ASSERT_TRUE(waitUntil([&] { return filed(run.dir, 999) && vorlinkrun::numberInput(run.dir) == 999; }, kCentrePatienceMs))
            << run.program.errorOutput().toStdString();
        centre.send866(QStringLiteral("\r\nЗЦЗЦ ОБРАЩАЙТЕСЬ В КСС ЗА 000-002\r\nНННН  \r\n"));
        EXPECT_TRUE(waitUntil([&] { return vorlinkrun::numberInput(run.dir) == 2; }, kCentrePatienceMs));
        run.program.kill();
        ASSERT_TRUE(run.program.waitEnded());
    }
    // The centre sent 000 to 002 to the service desk meanwhile.
    ASSERT_TRUE(writeCentreCounts(run.dir, 0, 2));
    testsupport::FakeCentre centre(port, options);
    ASSERT_TRUE(centre.isListening());
    ASSERT_TRUE(vorlinkrun::start(run.program, run.dir.path()));
    EXPECT_TRUE(centre.waitForText(QStringLiteral("ЗЦЗЦ КС ВАШ 002=002 НННН  "), std::chrono::milliseconds(kCentrePatienceMs)));
    EXPECT_TRUE(waitUntil([&] { return filed(run.dir, 3) && vorlinkrun::numberInput(run.dir) == 3; }, kCentrePatienceMs))
        << run.program.errorOutput().toStdString();
    for (const int number : {0, 1, 2})
        EXPECT_FALSE(filed(run.dir, number)) << number;
    run.program.terminate();
    ASSERT_TRUE(run.program.waitEnded());
}

// A centre that sends its telegrams in one write and drops the line right
// after: every one is filed, counted by name and by the counter.
TEST(VorlinkCentreTest, BurstIsFiledWholeWhenTheLineDropsRightAfter)
{
    for (const int burst : {20, 300}) {
        SCOPED_TRACE(burst);
        testsupport::FakeCentreOptions options;
        options.automatic = true;
        options.burst = burst;
        options.closeAfterBurst = true;
        testsupport::FakeCentre centre(0, options);
        ASSERT_TRUE(centre.isListening());
        vorlinkrun::Run run;
        ASSERT_TRUE(run.start(centre.port()));
        const testsupport::TempFolder& dir = run.dir;

        // Once reconnected the centre may send a burst more; the first is what counts.
        const QString day = vorlinkrun::today();
        EXPECT_TRUE(waitUntil([&] { return vorlinkrun::numberInput(dir) >= burst && vorlinkrun::filedOnce(dir, day, burst); },
                              kCentrePatienceMs))
            << "counted " << vorlinkrun::numberInput(dir) << " of " << burst;
        run.program.terminate();
        ASSERT_TRUE(run.program.waitEnded());
    }
}

// With the workstation's hub: the program registers as the link module, and the
// hub's "scan now" sends a telegram queued long before the next timed scan; the
// centre's counters then file it in the day folder under its channel number.
TEST(VorlinkCentreTest, HubsScanNowSendsTheQueuedTelegram)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    testhub::Hub hub;
    ASSERT_GT(hub.port(), 0);

    vorlinkrun::Run run;
    ASSERT_TRUE(run.start(centre.port(),
                          QStringLiteral("[STATUS]\r\nAutomatic=1\r\n[WINZELK]\r\nHost=127.0.0.1\r\nPort=%1\r\n").arg(hub.port()),
                          QStringLiteral("timeout=300\r\n")));
    const testsupport::TempFolder& dir = run.dir;
    testsupport::ProgramRun& program = run.program;
    ASSERT_TRUE(waitUntil([&] { return hub.linkConnected(); }, kCentrePatienceMs)) << program.errorOutput().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hub.journal.has(QStringLiteral("Подключился клиент с ID=7 TLG   с адреса 127.0.0.1")); }));
    ASSERT_TRUE(centre.waitForText(QStringLiteral("ЗЦЗЦ КС ВАШ 000=000 НННН  "), std::chrono::milliseconds(kCentrePatienceMs)));

    // Queued as the workstation does: written under a dot-name, renamed into place.
    const QString day = vorlinkrun::today();
    const QString name = day + QStringLiteral("q001");
    ASSERT_TRUE(dir.write(QStringLiteral("out/.") + name,
                          platform::fromUnicode(QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ"), platform::CodePage::Cp1251)));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("out/.") + name), dir.filePath(QStringLiteral("out/") + name)));
    ASSERT_TRUE(hub.send(703));
    EXPECT_TRUE(centre.waitForText(QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ"), std::chrono::milliseconds(kCentrePatienceMs)));
    const QString filed = QStringLiteral("out/") + day + u'/' + name + QStringLiteral(".001");
    EXPECT_TRUE(waitUntil([&] { return dir.exists(filed); }, kCentrePatienceMs)) << program.errorOutput().toStdString();
    EXPECT_FALSE(dir.exists(QStringLiteral("out/") + name));

    program.terminate();
    ASSERT_TRUE(program.waitEnded());
}

// The queue as an attacker with write access to it leaves it: a link to a secret
// file, a link to a device, a FIFO, a device and a folder under telegram names,
// before a good telegram. Only the good one reaches the centre; the secret is in
// neither the line nor the exchange journal, nothing hangs, and every entry is as
// it was after the program ends.
TEST(VorlinkCentreTest, OnlyRegularFilesInTheQueueReachTheCentre)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    testsupport::TempFolder outside;
    ASSERT_TRUE(outside.write(QStringLiteral("shadow"), "root:SECRET-HASH:19000:0:99999:7:::\n"));

    vorlinkrun::Run run;
    const testsupport::TempFolder& dir = run.dir;
    const QString day = vorlinkrun::today();
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    QStringList hostile;
    for (const testsupport::HostileFile kind :
         {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::LinkToDevice, testsupport::HostileFile::Fifo,
          testsupport::HostileFile::Device, testsupport::HostileFile::Folder}) {
        hostile << dir.filePath(QStringLiteral("out/%1q%2").arg(day).arg(int(kind) + 1, 3, 10, QChar(u'0')));
        ASSERT_TRUE(testsupport::makeHostileFile(hostile.back(), kind, outside.filePath(QStringLiteral("shadow"))));
    }
    QList<QByteArray> before;
    for (const QString& path : hostile)
        before << testsupport::entryFingerprint(path);
    ASSERT_TRUE(dir.write(QStringLiteral("out/") + day + QStringLiteral("q009"),
                          platform::fromUnicode(QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ"), platform::CodePage::Cp1251)));
    ASSERT_TRUE(run.start(centre.port(), QStringLiteral("[STATUS]\r\nAutomatic=1\r\n"), QStringLiteral("timeout=1\r\n")));

    EXPECT_TRUE(centre.waitForText(QStringLiteral("МОСКВА ПЕТРОВУ= ЖДУ= ИВАНОВ"), std::chrono::milliseconds(kCentrePatienceMs)))
        << run.program.errorOutput().toStdString();
    const QString journalPath = QStringLiteral("prt/") + day + QStringLiteral(".prt");
    EXPECT_TRUE(waitUntil([&] { return dir.read(journalPath).count(cp866("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ")) == hostile.size(); },
                          kCentrePatienceMs));
    run.program.terminate();
    ASSERT_TRUE(run.program.waitEnded());
    EXPECT_EQ(run.program.exitCode(), 0);

    EXPECT_FALSE(centre.received().contains("SECRET"));
    EXPECT_FALSE(dir.read(journalPath).contains("SECRET"));
    // Each told once, however many scans passed.
    EXPECT_EQ(dir.read(journalPath).count(cp866("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ")), hostile.size());
    for (qsizetype i = 0; i < hostile.size(); ++i)
        EXPECT_EQ(testsupport::entryFingerprint(hostile[i]), before[i]) << hostile[i].toStdString();
    EXPECT_EQ(outside.read(QStringLiteral("shadow")), "root:SECRET-HASH:19000:0:99999:7:::\n");
}

// Names an attacker with write access to the queue chooses, and bytes the centre
// sends: each stranger is told on one journal line of its own, with what it holds
// shown as escapes, and nothing makes a line that reads as the program's
// ("00:00:00 ТЛГ ПЕРЕДАНА ..." at a line's start, a kind byte of its own).
TEST(VorlinkCentreTest, NamesAndTheCentresTextNeverForgeAJournalLine)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    vorlinkrun::Run run;
    const testsupport::TempFolder& dir = run.dir;
    const QString day = vorlinkrun::today();
    const QByteArray forged = QStringLiteral("00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА").toUtf8();
    const QList<QByteArray> names = {"zz\n" + forged, "cr\r" + forged, "esc\x1b[2J", "kind\x03" + forged, "bad\xff\xfe"};
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("out"))));
    for (const QByteArray& name : names) {
        // A FIFO: never read, always passed over and told.
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("out/"))) + name + ".001";
        ASSERT_EQ(::mkfifo(path.constData(), 0600), 0) << path.constData();
    }
    ASSERT_TRUE(run.start(centre.port(), QStringLiteral("[STATUS]\r\nAutomatic=1\r\n")));
    const QString journalPath = QStringLiteral("prt/") + day + QStringLiteral(".prt");
    const auto journals = [&] { return dir.read(journalPath); };
    const auto told = [&](const QString& entry) { return journals().count(cp866(entry)); };
    EXPECT_TRUE(waitUntil([&] { return told(QStringLiteral("ФАЙЛ ОЧЕРЕДИ ПРОПУЩЕН: ")) == names.size(); }, kCentrePatienceMs))
        << journals().toStdString();
    ASSERT_TRUE(centre.waitForConnection(std::chrono::milliseconds(kCentrePatienceMs)));
    centre.sendBytes("\r\n\x03" + cp866(QStringLiteral("00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА")) + "\x01\x1b[2J\r\n");
    EXPECT_TRUE(waitUntil([&] { return dir.read(journalPath).contains("\\x03" + cp866(QStringLiteral("00:00:00 ТЛГ"))); },
                          kCentrePatienceMs));
    run.program.terminate();
    ASSERT_TRUE(run.program.waitEnded());

    const QByteArray journal = journals();
    EXPECT_FALSE(journal.contains('\x1b'));
    const QByteArray forged866 = cp866(QStringLiteral("00:00:00 ТЛГ ПЕРЕДАНА ПОДДЕЛКА"));
    int strangerLines = 0;
    for (QByteArray line : journal.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A line starts with its kind byte; no other control byte but a kind byte at a segment's start.
        EXPECT_FALSE(line.contains('\r')) << line.toStdString();
        qsizetype text = 0;
        while (text < line.size() && static_cast<unsigned char>(line[text]) < 0x20)
            ++text;
        EXPECT_FALSE(line.mid(text).startsWith(forged866)) << line.toStdString();
        if (line.contains(cp866(QStringLiteral("ПРОПУЩЕН: "))) && line.contains(".001"))
            ++strangerLines;
    }
    // Each stranger on one line; the bytes of the name that is no UTF-8 shown as
    // their escapes, never as a '?' a name may hold itself nor as a stand-in that
    // another name's bytes would show alike.
    EXPECT_EQ(strangerLines, names.size());
    EXPECT_TRUE(journal.contains("zz\\n" + forged866));
    EXPECT_TRUE(journal.contains("cr\\r" + forged866));
    EXPECT_TRUE(journal.contains("esc\\x1b[2J.001"));
    EXPECT_TRUE(journal.contains("kind\\x03" + forged866));
    EXPECT_TRUE(journal.contains("bad\\xff\\xfe.001")) << journal.toStdString();
}

} // namespace
