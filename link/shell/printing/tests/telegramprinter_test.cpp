/*
 * Runs TelegramPrinter against real endpoints: a pseudo-terminal as the port device, a loopback
 * listener as the network printer, a file through the spooler, and a drawer that only records. The
 * fixture attaches settings with no skip lines. Each test then changes those settings before
 * printing, which the printer sees through the attached pointer. Expected raw bytes repeat the
 * header built at the fixed print time, so any change to the header or job layout shows here.
 */
#include "link/shell/printing/telegramprinter.h"

#include "link/channel/exchangejournal.h"
#include "link/shell/printing/printjob.h"
#include "platform/codepage.h"
#include "testsupport/boundedio.h"
#include "testsupport/hostilefiles.h"
#include "testsupport/manualclock.h"
#include "testsupport/scriptedui.h"

#include <QFile>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace vorlink {
namespace {

const QDateTime kPrintTime(QDate(2026, 3, 7), QTime(9, 5, 3));
const QByteArray kPrintHeader = "\n\n------------------------------------------- VORLINK 07.03.2026 9:05:03\n\n";

// A pseudo-terminal whose slave side stands in for the printer port; the test
// reads what reached it from the master side.
class PrinterPty {
public:
    PrinterPty()
    {
        // If a step fails, the slave name stays empty, and a printer given it finds no device.
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
            return;
        m_slaveName = QString::fromLatin1(::ptsname(m_master));
        // Kept open in raw mode so the printer's bytes pass unchanged.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
        termios mode{};
        ::tcgetattr(m_slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(m_slave, TCSANOW, &mode);
    }
    ~PrinterPty()
    {
        ::close(m_slave);
        ::close(m_master);
    }
    QString slaveName() const { return m_slaveName; }
    // Reads until the master side has been quiet for 200 ms, so a job written just before arrives
    // whole. With nothing written it returns empty after one wait.
    QByteArray read() const
    {
        QByteArray all;
        char buffer[4096];
        pollfd wait{m_master, POLLIN, 0};
        while (::poll(&wait, 1, 200) > 0) {
            const ssize_t got = ::read(m_master, buffer, sizeof buffer);
            if (got <= 0)
                break;
            all.append(buffer, got);
        }
        return all;
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_slaveName;
};

// A network printer on its own loopback address: takes one job up to its end.
// The address comes from the process id, so runs beside each other (other
// clones' suites) never meet on the printer port.
class NetworkPrinter {
public:
    NetworkPrinter()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        const auto pid = static_cast<unsigned>(::getpid());
        for (unsigned attempt = 0; attempt < kAttempts && !m_listening; ++attempt) {
            const unsigned n = pid + attempt * kStride;
            m_address = QStringLiteral("127.%1.%2.23").arg(1 + n % 250).arg(n / 250 % 256);
            sockaddr_in where{};
            where.sin_family = AF_INET;
            where.sin_port = htons(kNetworkPrinterPort);
            ::inet_pton(AF_INET, m_address.toLatin1().constData(), &where.sin_addr);
            m_listening = ::bind(m_socket, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
        }
        // The serving thread starts only after listening succeeded, so a failed setup leaves no
        // thread to join.
        m_listening = m_listening && ::listen(m_socket, 1) == 0;
        if (m_listening)
            m_thread = std::thread([this] { serve(); });
    }
    ~NetworkPrinter()
    {
        // Joins only if job() has not. When nothing connected, this waits for the accept to give
        // up.
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }
    bool listening() const { return m_listening; }
    const QString& address() const { return m_address; }
    // Blocks until the serving thread has taken a job or given up, so call it only after the
    // print.
    QByteArray job()
    {
        m_thread.join();
        return m_job;
    }

private:
    void serve()
    {
        const int peer = testsupport::acceptWithin(m_socket, 5000);
        if (peer < 0)
            return;
        // A job left open counts as what came: the test's comparison tells.
        (void)testsupport::readToEndWithin(peer, m_job);
        ::close(peer);
    }

    static constexpr unsigned kAttempts = 64;
    static constexpr unsigned kStride = 7919;

    int m_socket = -1;
    bool m_listening = false;
    QString m_address;
    std::thread m_thread;
    QByteArray m_job;
};

class RecordingDrawer : public PageDrawer {
public:
    explicit RecordingDrawer(QList<DrawnPrintout>& printouts)
        : m_printouts(printouts)
    {
    }
    DrawResult Draw(const DrawnPrintout& printout) override
    {
        // Keeps a copy of each printout and reports it as printed, so PrintLines returns true on
        // the drawn path.
        m_printouts << printout;
        return {true, {}, {}, 1};
    }

private:
    QList<DrawnPrintout>& m_printouts;
};

class TelegramPrinterTest : public ::testing::Test {
protected:
    // m_printer is declared last, so the journal, clock, UI and recording list exist before it is
    // built over them.
    TelegramPrinterTest()
        : m_clock(kPrintTime)
        , m_printer(m_journal, m_clock, m_ui, std::make_unique<RecordingDrawer>(m_drawn))
    {
        m_config.skipLines = 0;
        m_printer.Attach(m_config, m_controls);
    }

    QString journalText() const
    {
        QString text;
        for (const QByteArray& line : m_journal.CurrentLines())
            text += platform::toUnicode(line, platform::CodePage::Cp866) + u'\n';
        return text;
    }

    testsupport::ManualClock m_clock;
    testsupport::ScriptedUi m_ui;
    TProtocol m_journal;
    QList<DrawnPrintout> m_drawn;
    _tlg_config m_config;
    SettingsControls m_controls;
    TelegramPrinter m_printer;
};

TEST_F(TelegramPrinterTest, PortGetsTheRawJobByteForByte)
{
    PrinterPty pty;
    m_config.printPRN = pty.slaveName();
    // The "|" is dropped, "4" becomes the che byte and the letters turn into code-page bytes;
    // nothing is drawn.
    ASSERT_TRUE(m_printer.PrintLines({QStringLiteral("ТЛГ 4|")}, true));
    EXPECT_EQ(pty.read().toHex(), (kPrintHeader + "\x92\x8b\x83 \x97\r\n" + kPrintHeader).toHex());
    EXPECT_TRUE(m_drawn.isEmpty());

    // A message keeps its own CR LF and gets no header.
    m_printer.PrintMessageText("A4#\r\n");
    EXPECT_EQ(pty.read(), QByteArray("A\x97\r\n"));
}

TEST_F(TelegramPrinterTest, PortInFontModeSendsBitImageRows)
{
    PrinterPty pty;
    m_config.printPRN = pty.slaveName();
    m_config.loadFont = true;
    // The table is already in column form, so this byte is sent as the first column of A, with the
    // other seven zero.
    m_config.PrinterGlyphTable['A' * 8] = 0x42;
    m_printer.PrintMessageText("A\r\n");
    EXPECT_EQ(pty.read().toHex(),
              QByteArray::fromHex("1b401b33241b2a040800"
                                  "4200000000000000"
                                  "0a")
                  .toHex());
}

TEST_F(TelegramPrinterTest, MissingDeviceGivesTheBoxAndTheEntry)
{
    QTemporaryDir dir;
    const QString plainFile = dir.filePath(QStringLiteral("lp0"));
    QFile(plainFile).open(QIODevice::WriteOnly);
    // A FIFO with no reader would hold the printing, and the channel with it, for good.
    const QString fifo = dir.filePath(QStringLiteral("lp1"));
    ASSERT_TRUE(testsupport::makeHostileFile(fifo, testsupport::HostileFile::Fifo, {}));
    // A missing path, a plain file, a FIFO and a COM name each end as no device. The plain file
    // stays empty, so no job went into it.
    for (const QString& port : {dir.filePath(QStringLiteral("none")), plainFile, fifo, QStringLiteral("COM1")}) {
        m_config.printPRN = port;
        EXPECT_FALSE(m_printer.PrintLines({QStringLiteral("x")}, true)) << port.toStdString();
    }
    EXPECT_EQ(m_ui.lines.count(QStringLiteral("show\t\tPrint error (No Device)")), 4);
    EXPECT_EQ(journalText().count(QStringLiteral("ОШИБКА ПЕЧАТИ (НЕТ УСТРОЙСТВА)")), 4);
    EXPECT_EQ(QFile(plainFile).size(), 0);

    // A message gets only the entry.
    m_printer.PrintMessageText("x");
    // A message adds a journal entry but no box, so the UI count stays at 4.
    EXPECT_EQ(m_ui.lines.size(), 4);
    EXPECT_EQ(journalText().count(QStringLiteral("ОШИБКА ПЕЧАТИ (НЕТ УСТРОЙСТВА)")), 5);
}

TEST_F(TelegramPrinterTest, NetworkPrinterGetsExactlyTheJobAndItsEnd)
{
    NetworkPrinter printer;
    ASSERT_TRUE(printer.listening()) << "no loopback address free for port " << kNetworkPrinterPort;
    PrinterPty pty;
    m_config.printIP = printer.address();
    // The port is set as well, to show the network printer takes precedence; the pty must then
    // receive nothing.
    m_config.printPRN = pty.slaveName();
    m_config.skipLines = 2;
    ASSERT_TRUE(m_printer.PrintLines({QStringLiteral("4")}, true));
    // The job is read up to the end marked by the sender's shutdown. skipLines 2 adds two line
    // feeds after the closing header.
    EXPECT_EQ(printer.job(), kPrintHeader + "\x97\r\n" + kPrintHeader + "\n\n");
    EXPECT_TRUE(pty.read().isEmpty());
}

TEST_F(TelegramPrinterTest, NetworkPrinterThatIsNotThereIsAnErrorEntry)
{
    // Nothing in this test listens on this address, so the connection fails and the entry names
    // the address.
    m_config.printIP = QStringLiteral("127.0.0.24");
    EXPECT_FALSE(m_printer.PrintLines({QStringLiteral("x")}, true));
    EXPECT_TRUE(journalText().contains(QStringLiteral("ОШИБКА ПЕЧАТИ НА СЕТЕВОЙ ПРИНТЕР 127.0.0.24")));
}

TEST_F(TelegramPrinterTest, SpoolerGetsTheRawJobOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job.prn"));
    // matrixRAW off with windowsPrinterAsDOS on takes the raw spooler path, and "file:" sends the
    // job to a file. Without a header, the file holds only the lines with their CR LF.
    m_config.matrixRAW = false;
    m_config.windowsPrinterAsDOS = true;
    m_config.windowsPrinterName = QStringLiteral("file:") + job;
    ASSERT_TRUE(m_printer.PrintLines({QStringLiteral("a"), QStringLiteral("b")}, false));
    QFile file(job);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\r\nb\r\n"));

    // A folder that does not exist makes the sink fail, and the entry names the setting with its
    // "file:" prefix.
    m_config.windowsPrinterName = QStringLiteral("file:") + dir.filePath(QStringLiteral("no/folder"));
    EXPECT_FALSE(m_printer.PrintLines({QStringLiteral("a")}, false));
    EXPECT_TRUE(journalText().contains(QStringLiteral("ОШИБКА ПЕЧАТИ (ПРИНТЕР file:")));
}

TEST_F(TelegramPrinterTest, DrawnPrintouts)
{
    m_config.matrixRAW = false;
    m_config.printIP = QStringLiteral("127.0.0.25"); // never used for drawing
    m_config.windowsPrinterN = 2;
    m_config.printPdfFile = QStringLiteral("out.pdf");
    m_controls.printerFont = {QStringLiteral("Courier"), 12, true};
    // "#4" loses its marker and prints as "Ч". The drawn header is set even though withHeader is
    // false.
    ASSERT_TRUE(m_printer.PrintLines({QStringLiteral("#4"), QStringLiteral("b")}, false));
    ASSERT_EQ(m_drawn.size(), 1);
    EXPECT_EQ(m_drawn[0].header, drawnHeader(kPrintTime)); // also without the raw header
    EXPECT_EQ(m_drawn[0].lines, (QStringList{QStringLiteral("Ч"), QStringLiteral("b")}));
    EXPECT_FALSE(m_drawn[0].portrait);
    EXPECT_EQ(m_drawn[0].printerIndex, 2);
    EXPECT_EQ(m_drawn[0].pdfFile, QStringLiteral("out.pdf"));
    EXPECT_EQ(m_drawn[0].font.name, QStringLiteral("Courier"));

    // A message is drawn when the port is off, even with the spooler chosen.
    m_config.windowsPrinterAsDOS = true;
    // The message's CR LF stays inside one drawn line, and the line gets no header.
    m_printer.PrintMessageText("1\r\n4");
    ASSERT_EQ(m_drawn.size(), 2);
    EXPECT_EQ(m_drawn[1].header, std::nullopt);
    EXPECT_TRUE(m_drawn[1].portrait);
    EXPECT_EQ(m_drawn[1].lines, QStringList{QStringLiteral("1\r\nЧ")});
}

TEST_F(TelegramPrinterTest, NothingToPrintDoesNothing)
{
    EXPECT_FALSE(m_printer.PrintLines({}, true));
    m_printer.PrintMessageText({});
    EXPECT_TRUE(m_ui.lines.isEmpty());
    EXPECT_TRUE(m_journal.CurrentLines().isEmpty());
}

TEST_F(TelegramPrinterTest, FontFileThatCannotBeOpenedIsReported)
{
    m_config.loadFontFileName = QStringLiteral("/no/such/font.fnt");
    EXPECT_FALSE(m_printer.LoadPrinterGlyphs().isEmpty());
}

} // namespace
} // namespace vorlink
