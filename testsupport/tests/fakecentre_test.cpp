#include "testsupport/fakecentre.h"

#include "platform/codepage.h"
#include "testsupport/wait.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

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
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~Line() { ::close(m_socket); }
    bool connected() const { return m_connected; }
    void send(const QByteArray& bytes) { ::send(m_socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // Everything received so far.
    const QByteArray& read()
    {
        char buffer[4096];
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
    testsupport::FakeCentre centre(0, options);
    ASSERT_TRUE(centre.isListening());
    Line line(centre.port());
    ASSERT_TRUE(line.connected());
    line.send(oem(QStringLiteral("|ЗЦЗЦ КС ВАШ 000=000 НННН  ")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().contains(oem(QStringLiteral("ПОДТВЕРДИТЕ ПРИЕМ Р 001"))); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().contains(oem(QStringLiteral("ЗЦЗЦ 002 ВН12 "))); }));

    const qsizetype before = line.read().size();
    line.send(oem(QStringLiteral("ЗЦЗЦ КС Р002 ПРИН ИВАНОВ НННН  ")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !centre.confirmations().isEmpty(); }));
    EXPECT_EQ(centre.confirmations(), QList<QByteArray>{oem(QStringLiteral("КС Р002 ПРИН ИВАНОВ"))});
    EXPECT_TRUE(testsupport::waitUntil([&] { return line.read().mid(before).contains(oem(QStringLiteral("СВЯЗЬ РБ"))); }))
        << "the line open again after the confirmation";
}

} // namespace
