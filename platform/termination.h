#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Turns SIGTERM, SIGINT and SIGHUP into a call on the UI thread (through the event
// loop), so a program ends its session the same way as when its window is closed.
// Needs a running Q(Core)Application; the handler given last is the one called.
void onTerminationRequest(std::function<void()> handler);

// True while a termination signal waits for the event loop to take it: code that
// waits without serving the loop (a statement on a hung server) gives up at once
// instead of keeping the request from ever being taken.
bool terminationSignalPending();

// The same for a program whose window takes a while to set up while its modules or
// its line already run: made before the window, it keeps a request until ready()
// names what ends the session, which then runs from the main loop. Later requests
// run it at once, except while it runs (Ctrl+C and then SIGTERM while the end waits
// for a thread) and once the main loop has ended: the window is then being taken
// down and must not be ended again. Once this object is gone, a signal ends the
// process outright.
// It also lets a write past a file-size limit fail rather than end the process.
class TerminationRequests {
public:
    TerminationRequests();
    ~TerminationRequests();
    TerminationRequests(const TerminationRequests&) = delete;
    TerminationRequests& operator=(const TerminationRequests&) = delete;

    // What a request before ready() does at once (the set-up's questions closed
    // unanswered, so that it goes on without waiting for anyone); it is still kept.
    void meanwhile(std::function<void()> beforeReady);
    void ready(std::function<void()> endSession);
    // The name of the signal of the last request ("SIGTERM", "SIGINT", "SIGHUP"),
    // for the program's journal; empty before the first.
    QString signalName() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace platform
