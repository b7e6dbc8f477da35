/*
 * Tests the fake centre over a real loopback TCP connection. A bare Line socket plays the
 * program's side, sending and reading bytes in code page 866, and each test polls the bytes
 * gathered so far, or the centre's recorded confirmations, with waitUntil. The cases cover the
 * confirmation exchange, how often events are played and replayed, and how the message counters
 * wrap past 999.
 */
#include "testsupport/fakecentre.h"

#include "platform/codepage.h"
#include "testsupport/wait.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Encodes text as the line carries it, in code page 866, so byte searches in the received data can
// match.
QByteArray oem(const QString& text)
{
    return platform::fromUnicode(text, platform::CodePage::Cp866);
}

// The program's side of the line, bare.
class Line {
public:
    explicit Line(std::uint16_t port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The keep-alive bytes among the rest, to count them.
        const int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Line() { ::close(m_socket); }
    bool connected() const { return m_connected; }
    void send(const QByteArray& bytes) { ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // Everything received so far.
    const QByteArray& read()
    {
        char buffer[4096];
        // MSG_DONTWAIT makes recv return -1 once nothing is pending, which ends the loop, so
        // read() can be polled from waitUntil and always returns the whole history, not only new
        // bytes.
        for (ssize_t got; (got = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            m_received.append(buffer, got);
        return m_received;
    }

private:
    int m_socket = -1;
    bool m_connected = false;
    QByteArray m_received;
};

TEST(FakeCentreTest, AsksForConfirmationsAndSendsCategoryTelegramsByTurns)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    options.eventsEvery = 100ms;
    // The test takes the port from port() rather than fixing one.
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    Line line(centre.port());
    ASSERT_TRUE(line.connected());
    line.send(oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 000=000 НННН  ")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().contains(oem(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 001"))); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().contains(oem(QStringLiteral("ЗЦЗЦ 002 ВН12 "))); }));

    // Remembers the offset so the check below looks only at bytes the centre sent after the
    // confirmation.
    const qsizetype before = line.read().size();
    line.send(oem(QStringLiteral("ЗЦЗЦ КС Р002 ПРИН ИВАНОВ НННН  ")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !centre.confirmations().isEmpty(); }));
    EXPECT_EQ(centre.confirmations(), QList<QByteArray>{oem(QStringLiteral("КС Р002 ПРИН ИВАНОВ"))});
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().mid(before).contains(oem(QStringLiteral("СВЯЗЬ РБ"))); }))
        << "the line open again after the confirmation";
}

// Told to play its two events once, the centre plays them and then only keeps the
// line alive, until asked to play them again.
TEST(FakeCentreTest, PlaysItsEventsAsOftenAsToldAndAgainWhenAsked)
{
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    options.eventsEvery = 20ms;
    options.eventCount = 2;
    options.keepAliveEvery = 200ms;
    options.keepAliveByte = 0x7f;
    testsupport::FakeCentre centre(0, options);
    Line line(centre.port());
    ASSERT_TRUE(line.connected());
    line.send(oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 000=000 НННН  ")));
    const QByteArray request = oem(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ"));
    const QByteArray alert = oem(QStringLiteral(" ВН12 "));
    ASSERT_TRUE(testsupport::waitUntil([&] { return line.read().contains(alert); }));
    // Two keep-alives after the alert lie an event period and more past it.
    const qsizetype afterAlert = line.read().indexOf(alert);
    // Two keep-alive bytes at 200ms each take at least 400ms, far past the 20ms event period, so
    // any third event would already have been due before the counts below.
    ASSERT_TRUE(testsupport::waitUntil([&] { return line.read().mid(afterAlert).count(char(0x7f)) >= 2; }));
    EXPECT_EQ(line.read().count(request), 1);
    EXPECT_EQ(line.read().count(alert), 1);

    // After the replay, the alert and the request each appear a second time.
    centre.replayEvents();
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().count(alert) == 2; }));
    EXPECT_EQ(line.read().count(request), 2);
}

// The counters wrap as the centre's do: 998 -> 999 -> 000 -> 001 both ways,
// 000 counted like any other, and a repeat asked for from 999 starts at 000.
TEST(FakeCentreTest, CountsRoundTheWrap)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stateFile = folder.filePath(QStringLiteral("centre.state"));
    {
        QFile state(stateFile);
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        // Today's date as MMdd, then the two counters, both at 998.
        state.write(QDate::currentDate().toString(QStringLiteral("MMdd")).toLatin1() + " 998 998\n");
    }
    testsupport::FakeCentreOptions options;
    options.automatic = true;
    options.stateFile = stateFile;
    // With burst 3 and the out counter at 998, the centre sends 999, 000 and 001, so outCount()
    // ends at 1.
    options.burst = 3;
    testsupport::FakeCentre centre(0, options);
    Line line(centre.port());
    ASSERT_TRUE(line.connected());
    line.send(oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 998=998 НННН  ")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return line.read().contains(oem(QStringLiteral("ЗЦЗЦ 001 "))); }));
    EXPECT_TRUE(line.read().contains(oem(QStringLiteral("ЗЦЗЦ 999 "))));
    EXPECT_TRUE(line.read().contains(oem(QStringLiteral("ЗЦЗЦ 000 "))));
    EXPECT_EQ(centre.outCount(), 1);

    // Three inbound telegrams numbered across the wrap: 999, 000, 001, so inCount() ends at 1 and
    // the second received starts with 000.
    for (const QString& number : {QStringLiteral("999"), QStringLiteral("000"), QStringLiteral("001")})
        line.send(oem(QStringLiteral("ЗЦЗЦ ") + number + QStringLiteral(" ПР12 ТЕКСТ=\r\nНННН  ")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return centre.telegramsReceived().size() == 3; }));
    EXPECT_EQ(centre.inCount(), 1);
    EXPECT_TRUE(centre.telegramsReceived()[1].startsWith("000 "));

    const qsizetype before = line.read().size();
    // The repeat is checked only in the bytes after `before`: 999 must be absent, and 000 must
    // come before 001.
    line.send(oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 999=999 НННН  ")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return line.read().mid(before).contains(oem(QStringLiteral("ПОВТОР ОКОНЧЕН"))); }));
    const QByteArray repeated = line.read().mid(before);
    EXPECT_FALSE(repeated.contains(oem(QStringLiteral("ЗЦЗЦ 999 "))));
    EXPECT_LT(repeated.indexOf(oem(QStringLiteral("ЗЦЗЦ 000 "))), repeated.indexOf(oem(QStringLiteral("ЗЦЗЦ 001 "))));
    // indexOf returns -1 for a missing telegram, so without this check the ordering test above
    // would pass with 000 absent.
    EXPECT_GE(repeated.indexOf(oem(QStringLiteral("ЗЦЗЦ 000 "))), 0);
}

} // namespace
