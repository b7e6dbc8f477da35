#include "link/channel/comport.h"
#include "link/channel/mtk2.h"
#include "link/channel/tests/waitstatus.h"
#include "link/channel/tlgclient.h"

#include "testsupport/fakelineadapter.h"
#include "testsupport/wait.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace vorlink;
using namespace std::chrono_literals;

namespace {

constexpr auto kSerialBound = 10s;

class SerialRecorder final : public ChannelEvents {
public:
    void OnLineReceive(const QByteArray& text) override { received += text; }
    void OnLineSent(const QByteArray& text) override { sent << text; }
    void OnLineStatus(const QString& text) override { statuses << text; }
    QByteArray received;
    QList<QByteArray> sent;
    QStringList statuses;
};

class SerialChannelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_adapter.isOpen()); }

    std::unique_ptr<CTlgClient> client()
    {
        CTlgClient::Timing timing;
        timing.second = 10ms;
        const QString device = m_adapter.slavePath();
        auto c = std::make_unique<CTlgClient>(CTlgClient::VpnFactory(), timing, [device](const QString& name) {
            return name == QStringLiteral("COM1") ? device : QStringLiteral("/nonexistent/tty");
        });
        c->SetEvents(&m_events);
        return c;
    }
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
    // Whatever the channel thread was to do with what it had so far is done once a
    // code written now, and then another, have come back as text: each is read in a
    // pass of its loop, and a pass ends with the send step. A space code leaves the
    // registers as they are.
    bool channelSettled()
    {
        for (int pass = 0; pass < 2; ++pass) {
            const qsizetype before = m_events.received.size();
            m_adapter.write(QByteArray(1, kSpaceCode));
            if (!testsupport::waitUntil([&] { return m_events.received.size() > before; }))
                return false;
        }
        return true;
    }

    static constexpr char kSpaceCode = 0x04;

    testsupport::FakeLineAdapter m_adapter;
    SerialRecorder m_events;
};

QByteArray lineCodes(const QByteArray& text)
{
    std::array<unsigned char, 64> out{};
    unsigned char reg = kMtk2Latin;
    const int n = EncodeMtk2(out, text, reg);
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

TEST_F(SerialChannelTest, CreditPacesTheCodesAndSignalsGateTheLink)
{
    auto c = client();
    c->Send("ABCDEFGHIJ");
    c->SetSerial(QStringLiteral("COM1"), 100, 1);
    ASSERT_TRUE(statusSeen(QStringLiteral("MTK2: COM1:100 ПОРТ ОТКРЫТ")));
    // The speed byte, then as many characters as the opening credit of 4.
    ASSERT_TRUE(adapterGot("f" + lineCodes("ABCD")));
    EXPECT_TRUE(c->IsConnected());
    ASSERT_TRUE(channelSettled());
    EXPECT_EQ(m_adapter.received(), "f" + lineCodes("ABCD"));
    EXPECT_EQ(m_events.sent, QList<QByteArray>{"ABCD"});

    // Codes and adapter messages mixed: 0x2A is a credit of 10, the speed byte follows.
    m_adapter.clearReceived();
    m_events.received.clear();
    m_adapter.write(QByteArray("\x05\x2A\x12", 3));
    unsigned char reg = kMtk2Latin;
    const QByteArray expected = DecodeMtk2(QByteArray("\x05\x12", 2), reg);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.received == expected; }));
    ASSERT_TRUE(adapterGot("f" + lineCodes("EFGHIJ")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() == 2; }));
    EXPECT_EQ(m_events.sent, (QList<QByteArray>{"ABCD", "EFGHIJ"}));

    // "^": no input signal; the link counts as down until a credit above 0.
    m_adapter.write("^");
    ASSERT_TRUE(statusSeen(QStringLiteral("Нет входного сигнала")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !c->IsConnected(); }));
    m_adapter.write(QByteArray("\x20", 1));
    ASSERT_TRUE(channelSettled());
    EXPECT_FALSE(c->IsConnected());
    m_adapter.write(QByteArray("\x23", 1));
    ASSERT_TRUE(testsupport::waitUntil([&] { return c->IsConnected(); }));

    // Leaving the serial mode writes the stop byte before the port closes.
    c.reset();
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_adapter.received().endsWith('\x60'); }));
}

TEST_F(SerialChannelTest, CodesBeyondOneCreditWaitForTheNext)
{
    auto c = client();
    c->SetSerial(QStringLiteral("COM1"), 300, 1);
    ASSERT_TRUE(adapterGot("d")); // a speed outside 50, 100, 200
    // Every character changes the register: 15 characters need more than 16 lineCodes.
    const QByteArray text = "A1B2C3D4E5F6G7H";
    c->Send(text);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() == 1; }));
    const QByteArray first = m_events.sent[0];
    EXPECT_TRUE(text.startsWith(first));
    // The speed byte and the first credit's lineCodes have all reached the adapter.
    ASSERT_TRUE(m_adapter.waitForBytes(1 + lineCodes(first).size(), kSerialBound));
    ASSERT_TRUE(channelSettled());
    EXPECT_EQ(m_adapter.received().size(), 1 + lineCodes(first).size());
    EXPECT_EQ(m_events.sent.size(), 1);
    m_adapter.clearReceived();
    m_adapter.write(QByteArray("\x2F", 1)); // a credit of 15
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() == 2; }));
    ASSERT_TRUE(m_adapter.waitForBytes(17, kSerialBound));
    EXPECT_EQ(m_adapter.received().size(), 17); // the speed byte and 16 lineCodes
    const QByteArray second = m_events.sent[1];
    EXPECT_LT(first.size() + second.size(), text.size());
    EXPECT_TRUE(text.mid(first.size()).startsWith(second));
    EXPECT_TRUE(c->HasDataToSend());
}

// A transmission dropped mid-way (the line cut, the adapter stalled) leaves the
// receiver in a register no one knows: the next text starts with its shift.
TEST_F(SerialChannelTest, TheTextAfterADroppedOneStartsWithItsShift)
{
    auto c = client();
    c->SetSerial(QStringLiteral("COM1"), 50, 1);
    ASSERT_TRUE(adapterGot("e"));
    const QByteArray cyrillic = "\x86\x86\x86\x86\x86\x86\x86\x86"; // Ж in code page 866
    c->Send(cyrillic);
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_events.sent.size() == 1; }));
    ASSERT_TRUE(channelSettled());
    c->ClearSendBuffer();
    EXPECT_FALSE(c->HasDataToSend());
    m_adapter.clearReceived();
    c->Send(cyrillic.left(2));
    m_adapter.write(QByteArray("\x2F", 1)); // a credit of 15
    std::array<unsigned char, 8> codes{};
    unsigned char reg = kMtk2Unknown;
    const int n = EncodeMtk2(codes, cyrillic.left(2), reg);
    ASSERT_EQ(n, 3);
    EXPECT_TRUE(adapterGot("e" + QByteArray(reinterpret_cast<const char*>(codes.data()), n)))
        << m_adapter.received().toHex().toStdString();
}

TEST_F(SerialChannelTest, FailuresCloseOrWait)
{
    auto c = client();
    c->SetSerial(QStringLiteral("COM9"), 50, 1);
    ASSERT_TRUE(waitSeen(QStringLiteral("MTK2: COM9:50 ОШИБКА ОТКРЫТИЯ. /nonexistent/tty: No such file or directory."), 60));

    // An adapter silent for more than 30 seconds is given up and reopened.
    c->SetSerial(QStringLiteral("COM1"), 50, 1);
    ASSERT_TRUE(statusSeen(QStringLiteral("MTK2: COM1:50 ПОРТ ОТКРЫТ")));
    ASSERT_TRUE(adapterGot("e"));
    for (int second = 0; second <= CTlgClient::kAdapterSilenceLimit; ++second)
        c->CountIdleSecond();
    ASSERT_TRUE(statusSeen(QStringLiteral("Адаптер не отвечает")));
    ASSERT_TRUE(statusSeen(QStringLiteral("MTK2: ПОРТ ЗАКРЫТ ")));
}

TEST_F(SerialChannelTest, PortIsExclusiveAndReadsTimeOut)
{
    COM_Port first;
    ASSERT_TRUE(first.Open(m_adapter.slavePath(), platform::SerialLine{9600, 8, 0, 0}, 10));
    COM_Port second;
    EXPECT_FALSE(second.Open(m_adapter.slavePath(), platform::SerialLine{9600, 8, 0, 0}, 10));
    // The failure names the device and why.
    EXPECT_TRUE(second.OpenFailure().startsWith(m_adapter.slavePath() + QStringLiteral(": ")))
        << second.OpenFailure().toStdString();
    EXPECT_GT(second.OpenFailure().size(), m_adapter.slavePath().size() + 2);
    EXPECT_TRUE(first.OpenFailure().isEmpty());
    char buffer[8];
    EXPECT_EQ(first.Read(buffer, sizeof buffer), 0);
    m_adapter.write("xy");
    // Each read gives up after its 10 ms; the bytes come in one read or two.
    QByteArray read;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const int got = first.Read(buffer, sizeof buffer);
        read.append(buffer, std::max(got, 0));
        return read.size() >= 2;
    }));
    EXPECT_EQ(read, "xy");
    EXPECT_EQ(first.Write("abc", 3), 3);
    EXPECT_EQ(first.Write("", 0), 0);
    ASSERT_TRUE(m_adapter.waitForBytes(3, kSerialBound));
    EXPECT_EQ(m_adapter.received(), "abc");
}

TEST(ResolveComPort, SettingsFirstThenTheSerialDevices)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vorlink.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[PORTS]\r\nCOM3=/dev/pts/77\r\n");
    file.close();
    const struct {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM3", "/dev/pts/77"},
        {"COM1", "/dev/ttyS0"},
        {"COM12", "/dev/ttyS11"},
        {"COM123", "/dev/ttyS122"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"LPT1", ""},
        {"COM0", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveComPort(QString::fromLatin1(c.name), ini), QString::fromLatin1(c.device)) << c.name;
}

// A port moved in the file while the program runs is opened where it now is.
TEST(ResolveComPort, AKeptResolverSeesTheFileChange)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("vorlink.ini"));
    const ComPortResolver resolve(ini);
    EXPECT_EQ(resolve(QStringLiteral("COM3")), QStringLiteral("/dev/ttyS2"));
    platform::IniFile file(ini);
    ASSERT_TRUE(file.writeString(QStringLiteral("PORTS"), QStringLiteral("COM3"), QStringLiteral("/dev/pts/77")));
    EXPECT_EQ(resolve(QStringLiteral("COM3")), QStringLiteral("/dev/pts/77"));
    ASSERT_TRUE(file.writeString(QStringLiteral("PORTS"), QStringLiteral("COM3"), QStringLiteral("/dev/pts/78")));
    EXPECT_EQ(resolve(QStringLiteral("COM3")), QStringLiteral("/dev/pts/78"));
}

} // namespace
