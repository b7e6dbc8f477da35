#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace workstation {

// Work the hub thread hands to the UI thread without waiting for it: run there
// in the order handed, one piece at a time, so a message box that one piece
// opens holds back the next instead of stacking another on it (as when the hub
// waited for each). What is still pending when the owner goes is dropped.
class UiHandOff {
public:
    // Posts a function to the UI thread; the platform's post unless given.
    using Post = std::function<void(std::function<void()>)>;

    explicit UiHandOff(Post post = {}, std::size_t limit = kDefaultLimit);
    ~UiHandOff();
    UiHandOff(const UiHandOff&) = delete;
    UiHandOff& operator=(const UiHandOff&) = delete;

    // While the UI thread is held up the pending work is bounded: beyond the
    // limit further work is dropped (false) and counted.
    static constexpr std::size_t kDefaultLimit = 4096;
    bool hand(std::function<void()> work);
    // On the UI thread: runs what is pending now (nothing when called from
    // inside a piece of this hand-off).
    void runPending();
    // From the event loop the work runs in slices of about this long, and the
    // window's own events come between two: a flood of work never starves them.
    static constexpr std::chrono::milliseconds kSlice{5};
    // How much work was dropped since the last call.
    std::size_t takeDropped();
    // Hub thread: whether the work of more packets still fits. The last
    // sixteenth of the limit is kept for work no peer can flood (a module coming
    // or going). When it says no, `onRoom` runs on the UI thread once the window
    // has taken half of the limit's work, so the hub goes on reading.
    bool hasRoom();
    void setOnRoom(std::function<void()> onRoom);

private:
    enum class Until { Empty, SliceEnds };
    void run(Until until);
    // True when work is left for another slice.
    bool runUntil(Until until);
    void post();

    Post m_post;
    std::size_t m_limit;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_work;
    bool m_posted = false;
    bool m_running = false; // UI thread only
    std::size_t m_dropped = 0;
    bool m_roomWanted = false;
    std::function<void()> m_onRoom;
    std::shared_ptr<UiHandOff*> m_alive;
};

} // namespace workstation
