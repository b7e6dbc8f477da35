/*
 * Queues work from the hub thread under m_lock and drains it on the UI thread in the order it was
 * handed. hand posts one drain callback only when none is outstanding (m_posted). That callback
 * holds a weak pointer to m_alive, so a drain that arrives after the object is gone does nothing.
 * run refuses re-entry from inside a piece, and runUntil pops one piece at a time, running it
 * outside the lock. hasRoom marks held senders, or the whole queue, so runUntil can call onRoom
 * once enough work has drained.
 */
#include "workstation/core/hub/uihandoff.h"

#include "platform/uithread.h"

namespace workstation {

UiHandOff::UiHandOff(Post post, std::size_t limit)
    : m_post(post ? std::move(post) : Post(&platform::postToUiThread))
    , m_limit(limit)
    , m_alive(std::make_shared<UiHandOff*>(this))
{
}

UiHandOff::~UiHandOff() = default;

bool UiHandOff::hand(std::function<void()> work, int sender)
{
    {
        std::lock_guard lock(m_lock);
        if (m_work.size() >= m_limit) {
            ++m_dropped;
            return false;
        }
        m_work.push_back({std::move(work), sender});
        ++m_pendingOf[sender];
        // A drain is already posted and has not emptied the queue, so it will reach this piece;
        // only the first piece after an empty queue posts.
        if (m_posted)
            return true;
        m_posted = true;
    }
    // Posted after the lock is released: a post that runs the callback at once locks m_lock again
    // in runUntil, and std::mutex would deadlock.
    post();
    return true;
}

void UiHandOff::post()
{
    m_post([alive = std::weak_ptr<UiHandOff*>(m_alive)] {
        if (const auto self = alive.lock())
            (*self)->run(Until::SliceEnds);
    });
}

void UiHandOff::runPending()
{
    run(Until::Empty);
}

void UiHandOff::run(Until until)
{
    if (m_running)
        return; // the piece that is running takes the rest when it is done
    bool more = false;
    {
        m_running = true;
        // Resets m_running even when a piece throws, so later drains are not skipped forever.
        struct Done {
            bool& running;
            ~Done() { running = false; }
        } done{m_running};
        more = runUntil(until);
    }
    // Posted once this run is over, so a post that runs at once runs the rest.
    if (more)
        post();
}

bool UiHandOff::runUntil(Until until)
{
    const auto sliceEnd = std::chrono::steady_clock::now() + kSlice;
    for (;;) {
        std::function<void()> work;
        std::function<void()> onRoom;
        {
            std::lock_guard lock(m_lock);
            if (m_work.empty()) {
                m_posted = false;
                return false;
            }
            if (until == Until::SliceEnds && std::chrono::steady_clock::now() >= sliceEnd)
                return true; // still posted: the rest follows after the window's events
            Piece piece = std::move(m_work.front());
            m_work.pop_front();
            work = std::move(piece.work);
            // Kept at 0: the senders are the handful of module ids.
            const std::size_t left = --m_pendingOf[piece.sender];
            // With the default limit of 4096, the share is 256 and a held sender resumes at 128
            // pending. The erase makes onRoom fire once per hold.
            const bool senderResumes = left <= senderShare() / kResumePart && m_heldSenders.erase(piece.sender) > 0;
            const bool allResume = m_heldAll && m_work.size() <= m_limit / kResumePart;
            if (allResume)
                m_heldAll = false;
            if (senderResumes || allResume)
                onRoom = m_onRoom;
        }
        // Called outside the lock so it can call hand or hasRoom without deadlocking.
        if (onRoom)
            onRoom();
        work();
    }
}

bool UiHandOff::hasRoom(int sender)
{
    std::lock_guard lock(m_lock);
    const auto pending = m_pendingOf.find(sender);
    // With a limit of 4096 the reserve is 256, so this says no at 3840 pending while hand still
    // accepts up to 4096.
    if (m_work.size() + m_limit / kReservedPart >= m_limit) {
        m_heldAll = true;
        return false;
    }
    if (sender != kNoSender && pending != m_pendingOf.end() && pending->second >= senderShare()) {
        m_heldSenders.insert(sender);
        return false;
    }
    return true;
}

void UiHandOff::setOnRoom(std::function<void()> onRoom)
{
    std::lock_guard lock(m_lock);
    m_onRoom = std::move(onRoom);
}

std::size_t UiHandOff::takeDropped()
{
    std::lock_guard lock(m_lock);
    const std::size_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

} // namespace workstation
