#include "platform/termination.h"

#include "platform/processstate.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace platform {
namespace {

WINZELK_PROCESS_STATE("the signal handler reaches only a global") int signalPipe[2] = {-1, -1};
// The one notifier that hands the signals to the loop, found again by its name.
constexpr char kNotifierName[] = "winzelk-termination-signals";

void onSignal(int signal)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// The handler is given the last of the signals that came meanwhile. A later call
// replaces the handler: one made for an owner that is gone is never called.
void onTerminationSignal(std::function<void(int)> handler)
{
    QCoreApplication* app = QCoreApplication::instance();
    auto* notifier = app->findChild<QSocketNotifier*>(QLatin1StringView(kNotifierName), Qt::FindDirectChildrenOnly);
    if (notifier) {
        QObject::disconnect(notifier, nullptr, nullptr, nullptr);
    } else {
        if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, app);
        notifier->setObjectName(QLatin1StringView(kNotifierName));
    }
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char buffer[16];
        int signal = 0;
        for (ssize_t got; (got = ::read(signalPipe[0], buffer, sizeof buffer)) > 0;)
            signal = static_cast<unsigned char>(buffer[got - 1]);
        handler(signal);
    });
    // Again each time: an earlier owner's end gave the signals back their default.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

bool terminationSignalPending()
{
    if (signalPipe[0] < 0)
        return false;
    pollfd readable{signalPipe[0], POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0;
}

void onTerminationRequest(std::function<void()> handler)
{
    onTerminationSignal([handler = std::move(handler)](int) { handler(); });
}

struct TerminationRequests::State {
    // The signal of the request taken last.
    int signal = 0;
    std::function<void()> beforeReady;
    std::function<void()> endSession;
    bool requested = false;
    // A request that comes while the session is ending (its end may serve the event
    // loop while it waits for a thread) or after the main loop has ended (the window
    // is being taken down) has nothing left to end.
    bool ending = false;
    bool loopEnded = false;

    // Without a signal: a request kept from before ready().
    void request(int from = 0)
    {
        if (loopEnded || ending)
            return;
        if (from != 0)
            signal = from;
        ending = true;
        const auto ended = qScopeGuard([this] { ending = false; });
        if (!endSession) {
            requested = true;
            if (beforeReady) {
                const std::function<void()> meanwhile = beforeReady;
                meanwhile();
            }
            return;
        }
        // A copy: the session's end may replace what ends it.
        const std::function<void()> end = endSession;
        end();
    }
};

TerminationRequests::TerminationRequests()
    : m_state(std::make_shared<State>())
{
    // A file-size limit (ulimit -f) must not end the program unheard with a file half
    // written: the write then fails with EFBIG, which every writer reports as it does
    // a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    onTerminationSignal([state = m_state](int signal) { state->request(signal); });
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     [state = m_state] { state->loopEnded = true; });
}

TerminationRequests::~TerminationRequests()
{
    m_state->beforeReady = nullptr;
    m_state->endSession = nullptr;
    m_state->requested = false;
    // Past the session (an error box may still be up) a signal ends the process as it
    // would without a handler.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
    // A request not yet taken has nothing left to end; it must not read as pending.
    if (signalPipe[0] >= 0) {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {}
    }
}

QString TerminationRequests::signalName() const
{
    switch (m_state->signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return {};
    }
}

void TerminationRequests::meanwhile(std::function<void()> beforeReady)
{
    m_state->beforeReady = std::move(beforeReady);
}

void TerminationRequests::ready(std::function<void()> endSession)
{
    m_state->beforeReady = nullptr;
    m_state->endSession = std::move(endSession);
    if (m_state->requested) {
        m_state->requested = false;
        QTimer::singleShot(0, [state = m_state] { state->request(); });
    }
}

} // namespace platform
