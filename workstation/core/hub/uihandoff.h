#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace workstation {

// Work the hub thread hands to the UI thread without waiting for it: run there
// in the order handed, one piece at a time, so a message box that one piece
// opens holds back the next instead of stacking another on it (as when the hub
// waited for each). What is still pending when the owner goes is dropped.
class UiHandOff {
public:
    // Posts a function to the UI thread; the platform's post unless given.
    using Post = std::function<void(std::function<void()>)>;
    // Work that comes from no one peer (a module coming or going, a merged state).
    static constexpr int kNoSender = 0;

    explicit UiHandOff(Post post = {}, std::size_t limit = kDefaultLimit);
    ~UiHandOff();
    UiHandOff(const UiHandOff&) = delete;
    UiHandOff& operator=(const UiHandOff&) = delete;

    // While the UI thread is held up the pending work is bounded: beyond the
    // limit further work is dropped (false) and counted.
    static constexpr std::size_t kDefaultLimit = 4096;
    // The last sixteenth of the limit is kept for work no peer can flood.
    static constexpr std::size_t kReservedPart = 16;
    // One sender's work takes at most a sixteenth of the limit: nine modules bursting
    // at once fill no more than they may, and a module's burst behind a box the
    // window keeps open holds back that module alone.
    static constexpr std::size_t kSenderPart = 16;
    // A sender held back is read again once its work is down to half its share, or
    // all of the work to half the limit.
    static constexpr std::size_t kResumePart = 2;
    // `sender` is the registered module the work comes from, or kNoSender.
    bool hand(std::function<void()> work, int sender = kNoSender);
    // On the UI thread: runs what is pending now (nothing when called from
    // inside a piece of this hand-off).
    void runPending();
    // From the event loop the work runs in slices of about this long, and the
    // window's own events come between two: a flood of work never starves them.
    static constexpr std::chrono::milliseconds kSlice{5};
    // How much work was dropped since the last call.
    std::size_t takeDropped();
    // Hub thread: whether the work of more of this sender's packets still fits: its
    // share is not taken, nor all but the reserve. When it says no, `onRoom` runs on
    // the UI thread once the window has taken enough work, so the hub goes on reading.
    bool hasRoom(int sender);
    void setOnRoom(std::function<void()> onRoom);

private:
    enum class Until { Empty, SliceEnds };
    struct Piece {
        std::function<void()> work;
        int sender;
    };
    void run(Until until);
    // True when work is left for another slice.
    bool runUntil(Until until);
    void post();
    std::size_t senderShare() const { return m_limit / kSenderPart; }

    Post m_post;
    std::size_t m_limit;
    std::mutex m_lock;
    std::deque<Piece> m_work;
    std::map<int, std::size_t> m_pendingOf; // each sender's pieces in m_work
    bool m_posted = false;
    bool m_running = false; // UI thread only
    std::size_t m_dropped = 0;
    // Told no: the senders over their share, and whether all were (the limit was reached).
    std::set<int> m_heldSenders;
    bool m_heldAll = false;
    std::function<void()> m_onRoom;
    std::shared_ptr<UiHandOff*> m_alive;
};

} // namespace workstation
