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

bool UiHandOff::hand(std::function<void()> work)
{
    {
        std::lock_guard lock(m_lock);
        if (m_work.size() >= m_limit) {
            ++m_dropped;
            return false;
        }
        m_work.push_back(std::move(work));
        if (m_posted)
            return true;
        m_posted = true;
    }
    m_post([alive = std::weak_ptr<UiHandOff*>(m_alive)] {
        if (const auto self = alive.lock())
            (*self)->runPending();
    });
    return true;
}

void UiHandOff::runPending()
{
    if (m_running)
        return; // the piece that is running takes the rest when it is done
    m_running = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_lock);
            if (m_work.empty()) {
                m_posted = false;
                break;
            }
            work = std::move(m_work.front());
            m_work.pop_front();
        }
        work();
    }
}

std::size_t UiHandOff::takeDropped()
{
    std::lock_guard lock(m_lock);
    const std::size_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

} // namespace workstation
