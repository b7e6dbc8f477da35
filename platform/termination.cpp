#include "platform/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // The interrupted code may be about to read errno.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void onTerminationRequest(std::function<void()> handler)
{
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [handler = std::move(handler)] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {}
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

struct TerminationRequests::State {
    std::function<void()> endSession;
    bool requested = false;
};

TerminationRequests::TerminationRequests()
    : m_state(std::make_shared<State>())
{
    onTerminationRequest([state = m_state] {
        if (state->endSession)
            state->endSession();
        else
            state->requested = true;
    });
}

TerminationRequests::~TerminationRequests()
{
    m_state->endSession = nullptr;
    m_state->requested = false;
    // Past the session (an error box may still be up) a signal ends the process as it
    // would without a handler.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
}

void TerminationRequests::ready(std::function<void()> endSession)
{
    m_state->endSession = std::move(endSession);
    if (m_state->requested)
        QTimer::singleShot(0, [state = m_state] {
            if (state->endSession)
                state->endSession();
        });
}

} // namespace platform
