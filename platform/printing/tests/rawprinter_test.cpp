#include "platform/printing/rawprinter.h"

#include "testsupport/boundedio.h"
#include "testsupport/files.h"
#include "testsupport/hostilefiles.h"

#include <QFile>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace platform {
namespace {

using Kind = RawPrinterTarget::Kind;

TEST(RawPrinter, SettingTexts)
{
    const struct {
        const char* setting;
        Kind kind;
        const char* name;
        quint16 port;
    } cases[] = {
        {"", Kind::None, "", 0},
        {"PRN", Kind::None, "", 0},
        {"/dev/usb/lp0", Kind::Device, "/dev/usb/lp0", 0},
        {"cups:kassa", Kind::Cups, "kassa", 0},
        {"cups:", Kind::Cups, "", 0},      // the default queue
        {"cups:-oraw", Kind::None, "", 0}, // would read as an option of lp
        {"tcp:192.168.1.20:9100", Kind::Tcp, "192.168.1.20", 9100},
        {"tcp:printer", Kind::None, "", 0},
        {"tcp:printer:70000", Kind::None, "", 0},
        {"file:/tmp/out.prn", Kind::File, "/tmp/out.prn", 0},
    };
    for (const auto& c : cases) {
        const RawPrinterTarget t = ParseRawPrinterTarget(QString::fromUtf8(c.setting));
        EXPECT_EQ(t.kind, c.kind) << c.setting;
        EXPECT_EQ(t.name, QString::fromUtf8(c.name)) << c.setting;
        EXPECT_EQ(t.port, c.port) << c.setting;
    }
}

TEST(RawPrinter, FileTargetReceivesEachJobWhole)
{
    testsupport::TempFolder folder;
    const QString path = folder.filePath(QStringLiteral("job.prn"));
    const RawPrinterSink sink(QStringLiteral("file:") + path);
    ASSERT_TRUE(sink.Write(QByteArray("first job")).ok());
    ASSERT_TRUE(sink.Write(QByteArray("\x1b@second", 8)).ok());
    EXPECT_EQ(folder.read(QStringLiteral("job.prn")), QByteArray("\x1b@second", 8));
}

// A file target someone made a link or a FIFO is refused with its reason: no job
// goes through the link, none waits on the FIFO, and both stay as they were.
TEST(RawPrinter, AFileTargetOfAnotherKindIsRefused)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("outside"), "outside"));
    for (const testsupport::HostileFile kind : {testsupport::HostileFile::LinkOutside, testsupport::HostileFile::LinkToDevice,
                                                testsupport::HostileFile::Fifo, testsupport::HostileFile::Folder}) {
        SCOPED_TRACE(testsupport::hostileFileName(kind));
        const QString path = folder.filePath(QStringLiteral("job%1.prn").arg(int(kind)));
        ASSERT_TRUE(testsupport::makeHostileFile(path, kind, folder.filePath(QStringLiteral("outside"))));
        const QByteArray before = testsupport::entryFingerprint(path);
        const Outcome refused = RawPrinterSink(QStringLiteral("file:") + path).Write("job");
        EXPECT_FALSE(refused.ok());
        EXPECT_TRUE(refused.reason().startsWith(path + QStringLiteral(": it is"))) << refused.reason().toStdString();
        EXPECT_EQ(testsupport::entryFingerprint(path), before);
    }
    EXPECT_EQ(folder.read(QStringLiteral("outside")), "outside");
}

TEST(RawPrinter, RegularFileOrMissingDeviceIsRefused)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("notes.txt"), "keep me"));
    const QString notes = folder.filePath(QStringLiteral("notes.txt"));
    EXPECT_EQ(RawPrinterSink(notes).Write("x").reason(), notes + QStringLiteral(": not a printer device"));
    EXPECT_EQ(folder.read(QStringLiteral("notes.txt")), QByteArray("keep me"));
    EXPECT_FALSE(RawPrinterSink(folder.filePath(QStringLiteral("lp9"))).Write("x").ok());
    EXPECT_EQ(RawPrinterSink(QString()).Write("x").reason(), QStringLiteral("no printer"));
    EXPECT_TRUE(RawPrinterSink(QStringLiteral("/dev/null")).Write("x").ok()); // a character device
}

TEST(RawPrinter, TheDefaultQueueIsAskedForWithoutAName)
{
    // A stand-in `lp` first on the path keeps its arguments and the job.
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.write(QStringLiteral("lp"),
                             "#!/bin/sh\necho \"$*\" > \"$(dirname \"$0\")/args\"\ncat > \"$(dirname \"$0\")/job\"\n"));
    QFile::setPermissions(folder.filePath(QStringLiteral("lp")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
    const bool written = RawPrinterSink(QStringLiteral("cups:")).Write("raw job").ok();
    const QByteArray defaultArgs = folder.read(QStringLiteral("args"));
    const QByteArray defaultJob = folder.read(QStringLiteral("job"));
    const bool named = RawPrinterSink(QStringLiteral("cups:kassa")).Write("second").ok();
    qputenv("PATH", path);
    ASSERT_TRUE(written);
    ASSERT_TRUE(named);
    EXPECT_EQ(defaultArgs, QByteArray("-o raw\n"));
    EXPECT_EQ(defaultJob, QByteArray("raw job"));
    EXPECT_EQ(folder.read(QStringLiteral("args")), QByteArray("-d kassa -o raw\n"));
}

// A network printer's port: a job larger than the socket buffers arrives whole and
// the connection is closed after it; a port nobody listens on is an error that
// names the place. The port is the test's own from the start (bound, and listened
// on only for the second half): a port found free and bound later may be taken
// meanwhile by any connection of the machine.
TEST(RawPrinter, NetworkTargetReceivesTheJobWholeOrSaysWhy)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);
    const QString setting = QStringLiteral("tcp:127.0.0.1:%1").arg(port);
    const Outcome refused = RawPrinterSink(setting).Write("job");
    EXPECT_FALSE(refused.ok());
    EXPECT_TRUE(refused.reason().startsWith(QStringLiteral("127.0.0.1:%1: ").arg(port))) << refused.reason().toStdString();

    ASSERT_EQ(::listen(listener, 1), 0);
    QByteArray received;
    bool ended = false;
    std::thread printer([&] {
        const int connection = testsupport::acceptWithin(listener);
        if (connection < 0)
            return;
        ended = testsupport::readToEndWithin(connection, received);
        ::close(connection);
    });
    QByteArray job(16 << 20, '\0'); // more than the socket buffers hold
    for (qsizetype i = 0; i < job.size(); ++i)
        job[i] = char(i * 7 % 251);
    const Outcome written = RawPrinterSink(setting).Write(job);
    printer.join();
    ::close(listener);
    EXPECT_TRUE(written.ok()) << written.reason().toStdString();
    EXPECT_TRUE(ended) << "the sink never closed its connection";
    EXPECT_EQ(received, job); // read to the end: the connection was closed
}

} // namespace
} // namespace platform
