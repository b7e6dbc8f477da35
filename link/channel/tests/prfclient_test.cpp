#include "link/channel/mtk2.h"
#include "link/channel/prfclient.h"
#include "link/channel/tests/waitstatus.h"

#include "testsupport/fakelineadapter.h"
#include "testsupport/wait.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

const QString kOpenFailed = QStringLiteral("PRF: COM9 ОШИБКА ОТКРЫТИЯ. /nonexistent/tty: No such file or directory.");

class TapeRecorder final : public PerforatorEvents {
public:
    void OnPerforatorStatus() override { statuses << client->GetStatusText(); }
    void OnPerforatorReceive(const QByteArray& text) override { received += text; }
    void OnPerforatorSent(const QByteArray& text) override { sent << text; }
    void OnPerforatorEndOfTape() override { ++endsOfTape; }
    CPrfClient* client = nullptr;
    QStringList statuses;
    QByteArray received;
    QList<QByteArray> sent;
    int endsOfTape = 0;
};

QByteArray tapeCodes(const QByteArray& text, unsigned char& reg)
{
    std::array<unsigned char, 64> out{};
    const int n = EncodeMtk2(out, text, reg);
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

QByteArray tapeCodes(const QByteArray& text)
{
    unsigned char reg = kMtk2Latin;
    return tapeCodes(text, reg);
}

// The tape adapter is a pseudo-terminal: the test writes its bytes and reads
// what the program sent it.
class PerforatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_adapter.isOpen());
        CPrfClient::Timing timing;
        timing.second = 10ms;
        timing.idlePass = 2ms;
        const QString device = m_adapter.slavePath();
        m_client = std::make_unique<CPrfClient>(timing, [device](const QString& name) {
            return name == QStringLiteral("COM2") ? device : QStringLiteral("/nonexistent/tty");
        });
        m_events.client = m_client.get();
        m_client->SetEvents(&m_events);
    }
    void TearDown() override { m_client.reset(); }
    bool statusSeen(const QString& status)
    {
        return testsupport::waitUntil([&] { return m_events.statuses.contains(status); });
    }
    bool waitSeen(const QString& text, int seconds, int shorter = 0)
    {
        return testsupport::waitUntil([&] { return vorlink::test::anyAnnouncesWait(m_events.statuses, text, seconds, shorter); });
    }
    bool adapterGot(const QByteArray& bytes)
    {
        return testsupport::waitUntil([&] { return m_adapter.received() == bytes; });
    }

    testsupport::FakeLineAdapter m_adapter;
    TapeRecorder m_events;
    std::unique_ptr<CPrfClient> m_client;
};

TEST(PerforatorSpeedTest, SpeedByteOfEachIndex)
{
    EXPECT_EQ(CPrfClient::SpeedByte(0), 'a');
    EXPECT_EQ(CPrfClient::SpeedByte(1), 'b');
    EXPECT_EQ(CPrfClient::SpeedByte(2), 'c');
    // Outside the list the first speed is taken.
    EXPECT_EQ(CPrfClient::SpeedByte(3), 'a');
    EXPECT_EQ(CPrfClient::SpeedByte(-1), 'a');
}

TEST_F(PerforatorTest, PunchesUnderTheAdaptersCredit)
{
    m_client->Send("ABCDEFGH");
    m_client->SetPort(QStringLiteral("COM2"), 2, 1, false);
    ASSERT_TRUE(statusSeen(QStringLiteral("PRF: COM2 ПОРТ ОТКРЫТ")));
    EXPECT_EQ(m_client->LinkName(), "PRF: COM2");
    // The speed byte, then the opening credit of four characters.
    ASSERT_TRUE(adapterGot("c" + tapeCodes("ABCD")));
    EXPECT_TRUE(m_client->IsOpen());

    // 0x20 is a tape code, not a credit: nothing more is punched.
    m_adapter.write(QByteArray(1, '\x20'));
    ASSERT_TRUE(statusSeen(QStringLiteral("PRF: COM2 АКТИВЕН ")));
    EXPECT_TRUE(m_client->IsActive());
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.received.size() == 1; }));

    // 0x21 gives one character, 0x3F up to 31; each message brings the speed byte
    // again. The line holds exactly that after the 0x20: had it given credit, more
    // would have been punched before.
    m_adapter.write("\x21");
    ASSERT_TRUE(adapterGot("c" + tapeCodes("ABCD") + "c" + tapeCodes("E")));
    m_adapter.write("\x3F");
    ASSERT_TRUE(adapterGot("c" + tapeCodes("ABCD") + "c" + tapeCodes("E") + "c" + tapeCodes("FGH")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() == 3; }));
    EXPECT_EQ(m_events.sent, (QList<QByteArray>{"ABCD", "E", "FGH"}));
}

TEST_F(PerforatorTest, ShiftsCountAgainstTheCodesNotTheCredit)
{
    // Figures need a shift code each time the register changes.
    m_client->Send("A1B2");
    m_client->SetPort(QStringLiteral("COM2"), 0, 1, false);
    unsigned char reg = kMtk2Latin;
    const QByteArray expected = tapeCodes("A1B2", reg);
    ASSERT_TRUE(adapterGot("a" + expected));
    EXPECT_GT(expected.size(), 4);
}

TEST_F(PerforatorTest, ReadsTapeUntilItsEnd)
{
    m_client->SetPort(QStringLiteral("COM2"), 1, 1, false);
    ASSERT_TRUE(adapterGot("b"));
    m_client->StartReading();
    ASSERT_TRUE(adapterGot("bQ"));
    m_adapter.write(tapeCodes("HELLO"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.received.contains("HELLO"); }));
    // 0x50 from the adapter ends the tape (from the program it stops reading).
    m_adapter.write("\x50");
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.endsOfTape == 1; }));
    ASSERT_TRUE(adapterGot("bQb"));
    m_client->StopReading();
    ASSERT_TRUE(adapterGot("bQbP"));
}

TEST_F(PerforatorTest, NoBlockGivesThePortUpWhenIdle)
{
    m_client->SetPort(QStringLiteral("COM2"), 0, 1, true);
    // Nothing to punch: the port is not taken at all, over several idle passes.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_client->ReleasedWaits() >= 3; }));
    EXPECT_FALSE(m_client->IsOpen());
    EXPECT_TRUE(m_events.statuses.isEmpty());

    // A request waiting for the port goes out once: a start taken back before
    // the next pass sends only the stop.
    m_client->StartReading();
    m_client->StopReading();
    m_client->Send("AB");
    ASSERT_TRUE(adapterGot("aP" + tapeCodes("AB")));
    // After the idle passes the port is closed, and queued text opens it again.
    ASSERT_TRUE(statusSeen(QStringLiteral(" PRF: ПОРТ ЗАКРЫТ ")));
    EXPECT_FALSE(m_client->IsOpen());
    m_adapter.clearReceived();
    m_client->Send("C");
    ASSERT_TRUE(adapterGot("a" + tapeCodes("C")));
}

TEST_F(PerforatorTest, OpenFailureWaitsBeforeTheNextAttempt)
{
    const struct {
        bool noBlock;
        int seconds;
        int shorter;
    } cases[] = {
        {false, 30, 10},
        {true, 10, 0},
    };
    for (const auto& c : cases) {
        m_events.statuses.clear();
        m_client->HoldPort();
        m_client->SetPort(QStringLiteral("COM9"), 0, 1, c.noBlock);
        m_client->HoldPort(); // try at once, also in NoBlock mode
        ASSERT_TRUE(waitSeen(kOpenFailed, c.seconds, c.shorter)) << m_events.statuses.join(u'|').toStdString();
    }
    m_client->Disable();
    EXPECT_EQ(m_client->LinkName(), QString());
}

// An idle program with a tape port that is not there must not wake every second
// of the wait to count it down: the thread sleeps until the next attempt, and
// the status still tells the seconds left.
TEST_F(PerforatorTest, TheWaitBeforeTheNextAttemptIsOneSleep)
{
    m_client->SetPort(QStringLiteral("COM9"), 0, 1, false);
    ASSERT_TRUE(waitSeen(kOpenFailed, 30, 10));
    const int sleeps = m_client->Pauses();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_client->Countdown() <= 20; }));
    EXPECT_LE(m_client->Pauses() - sleeps, 1);
    const int left = m_client->Countdown();
    EXPECT_GT(left, 0);
    EXPECT_TRUE(m_client->GetStatusText().endsWith(QStringLiteral(" ОЖИДАНИЕ %1 сек").arg(left))
                || m_client->Countdown() != left); // a second may pass between the two reads
    // And the next attempt comes when the wait is over.
    m_events.statuses.clear();
    ASSERT_TRUE(waitSeen(kOpenFailed, 30, 10));
}

} // namespace
