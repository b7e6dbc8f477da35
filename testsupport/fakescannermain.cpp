// A barcode scanner on a pseudo-terminal for the workstation's demo and tests:
//   fakescanner LINK [INPUT]
// Links LINK to the terminal's device (point [BARCODE] Device at LINK), prints
// "device PATH" and then writes each line it reads to the line, without the line
// end, as a scanner sends one barcode. Lines come from INPUT, a named pipe made
// when missing that any number of writers may open in turn (tools/scan), or from
// the standard input. Ends on SIGTERM or SIGINT, or at the end of the standard
// input, and removes the link.
#include "testsupport/fakelineadapter.h"

#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

constexpr int kPollMs = 100;
volatile std::sig_atomic_t g_stop = 0;

// Opened for writing too, so that a writer closing it leaves no end of file behind.
int openInput(const QString& path)
{
    if (path.isEmpty())
        return STDIN_FILENO;
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 && ::mkfifo(name.constData(), 0600) != 0)
        return -1;
    return ::open(name.constData(), O_RDWR | O_CLOEXEC);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2) {
        std::fprintf(stderr, "usage: fakescanner LINK [INPUT]\n");
        return 2;
    }
    testsupport::FakeLineAdapter scanner;
    if (!scanner.isOpen()) {
        std::fprintf(stderr, "fakescanner: no pseudo-terminal\n");
        return 1;
    }
    const QString link = args[0];
    QFile::remove(link);
    if (!QFile::link(scanner.slavePath(), link)) {
        std::fprintf(stderr, "fakescanner: cannot link %s\n", qPrintable(link));
        return 1;
    }
    const int input = openInput(args.value(1));
    if (input < 0) {
        std::fprintf(stderr, "fakescanner: cannot open %s\n", qPrintable(args.value(1)));
        QFile::remove(link);
        return 1;
    }
    std::printf("device %s\n", scanner.slavePath().toLocal8Bit().constData());
    std::fflush(stdout);
    std::signal(SIGTERM, [](int) { g_stop = 1; });
    std::signal(SIGINT, [](int) { g_stop = 1; });

    QByteArray pending;
    while (!g_stop) {
        pollfd fd{input, POLLIN, 0};
        if (::poll(&fd, 1, kPollMs) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(input, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            scanner.write(line);
        }
    }
    QFile::remove(link);
    return 0;
}
