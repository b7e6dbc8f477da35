// A switching centre on the loopback interface for the link program's demo:
//   fake_centre [--port N] [--state FILE] [--events SECONDS] [--scripted] [--close-on-accept]
//               [--burst N [--close-after-burst]] [--silent-to-zz]
// Once the link is open it asks to confirm reception, and later sends a category
// telegram: each once, 40 seconds apart (--events SECONDS; 0 never); SIGUSR1 plays
// them again. With --burst it sends N
// numbered telegrams in one write once the link is open (and closes the
// connection right after them with --close-after-burst).
// With --close-on-accept it closes every connection at once instead (a peer for
// measuring reconnect storms) and prints the number of connections when stopped.
// With --silent-to-zz it never answers "ЗЗ", so a sent telegram stays uncounted.
// Prints "port N" once it listens and serves until it is stopped.
#include "testsupport/fakecentre.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::uint16_t port = 0;
    testsupport::FakeCentre::Options options;
    options.automatic = true;
    constexpr int kDemoEventSeconds = 40;
    options.eventsEvery = std::chrono::seconds(kDemoEventSeconds);
    // A demo that pops a box at the operator for ever is one nobody can work with.
    options.eventCount = 2;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--port") && i + 1 < args.size())
            port = std::uint16_t(args[++i].toUInt());
        else if (args[i] == QStringLiteral("--state") && i + 1 < args.size())
            options.stateFile = args[++i];
        else if (args[i] == QStringLiteral("--events") && i + 1 < args.size())
            options.eventsEvery = std::chrono::seconds(args[++i].toInt());
        else if (args[i] == QStringLiteral("--scripted"))
            options.automatic = false;
        else if (args[i] == QStringLiteral("--close-on-accept"))
            options.closeOnAccept = true;
        else if (args[i] == QStringLiteral("--burst") && i + 1 < args.size())
            options.burst = std::max(1, args[++i].toInt());
        else if (args[i] == QStringLiteral("--close-after-burst"))
            options.closeAfterBurst = true;
        else if (args[i] == QStringLiteral("--silent-to-zz"))
            options.silentToZZ = true;
    }
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    testsupport::FakeCentre centre(port, options);
    if (!centre.isListening()) {
        std::fprintf(stderr, "fake_centre: cannot listen on 127.0.0.1:%u\n", unsigned(port));
        return 1;
    }
    std::printf("port %u\n", unsigned(centre.port()));
    std::fflush(stdout);
    int signal = 0;
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1)
        centre.replayEvents();
    if (options.closeOnAccept)
        std::printf("connections %d\n", centre.connectionCount());
    return 0;
}
