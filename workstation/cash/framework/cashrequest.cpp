/*
 * Ties requests to buffers and waits for their answers. A request attaches itself to its buffer on
 * construction, replacing and detaching any earlier one, and each side forgets the other when it
 * is destroyed. A CBufferDovrant sits on the registry stack for its lifetime and hands each
 * offered packet and module change to its request. CRun2Sync sends a request, then waits up to its
 * number of ticks through WaitTicks, and gives the request up when no tick ended with it done.
 */
#include "workstation/cash/framework/cashrequest.h"

#include "workstation/core/journal/cashlogger.h"
#include "workstation/core/services/mainwindowservice.h"
#include "workstation/core/services/workjournal.h"

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace workstation {

namespace {
// How often a waiting tick looks whether its request is done.
constexpr int kDonePollMs = 10;
} // namespace

CRequest3Entity::CRequest3Entity(IBuffer* buffer)
    : m_buffer(buffer)
{
    if (m_buffer)
        m_buffer->SetRequest(this);
}

CRequest3Entity::~CRequest3Entity()
{
    // The buffer's pointer is cleared only while it still points here, so destroying an older,
    // replaced request cannot unhook the newer one.
    if (auto* entity = dynamic_cast<CBufferEntity*>(m_buffer); entity && entity->Request() == this)
        entity->SetRequest(nullptr);
}

void CRequest3Entity::SetResult(unsigned char code, const QString& text)
{
    m_code = code;
    m_text = text;
}

void CRequest3Entity::GetResult(unsigned char& code, QString& text) const
{
    code = m_code;
    text = m_text;
}

void CRequest3Entity::SetHandled(bool handled)
{
    if (m_buffer)
        m_buffer->SetHandled(handled);
}

void CBufferEntity::SetRequest(IRequest3* request)
{
    // The request it replaces no longer answers for this buffer.
    if (auto* previous = dynamic_cast<CRequest3Entity*>(m_request); previous && previous != request)
        previous->Detach();
    m_request = request;
}

CBufferDovrant::CBufferDovrant(CashRequestRegistry& registry)
    : m_registry(registry)
{
    m_registry.Register(this);
}

CBufferDovrant::~CBufferDovrant()
{
    // The request is detached first, so its own later destruction does not touch this freed
    // buffer.
    if (auto* request = dynamic_cast<CRequest3Entity*>(Request()))
        request->Detach();
    m_registry.Unregister(this);
}

int CBufferDovrant::OnPacket(const unsigned char* packet, int length)
{
    if (IRequest3* request = Request())
        return request->OnAnswer(packet, length);
    return 0;
}

void CBufferDovrant::ModulesChanged()
{
    if (IRequest3* request = Request())
        request->ModulesChanged();
}

void CashRequestRegistry::ModulesChanged()
{
    // The loop runs over a copy, so a buffer registered or unregistered while the requests react
    // does not disturb the iteration.
    for (IBuffer* buffer : std::vector<IBuffer*>(m_buffers))
        buffer->ModulesChanged();
}

void EventLoopTicks::WaitTick(const std::function<bool()>& done)
{
    // An already done request returns at once, without starting a nested loop.
    if (done())
        return;
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    // The poll quits within about 10 ms of done. Example: with a 1000 ms tick and an answer after
    // 230 ms, the wait ends near 240 ms rather than at 1000.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(m_tickMs);
    poll.start(kDonePollMs);
    loop.exec();
}

CRun2Sync::CRun2Sync(int tries, WaitTicks& ticks, MainWindowService* window)
    : m_tries(tries)
    , m_ticks(ticks)
    , m_window(window)
{
}

int CRun2Sync::Run(IRequest3& request)
{
    // The block lives until Run returns, so input stays blocked through every tick.
    std::optional<UserInputBlock> block;
    if (m_window)
        block.emplace(*m_window);
    m_ticks.BeforeRequest();
    request.Send();
    // Example: tries 5 and no answer give five ticks, with the countdown passed 5 down to 1, then
    // GiveUp and result 1. With tries 0 the request is sent and checked once, without waiting.
    for (int i = 0; i < m_tries && !request.IsDone(); ++i) {
        if (m_countdown)
            m_countdown->Left(m_what, m_tries - i);
        m_ticks.WaitTick([&request] { return request.IsDone(); });
    }
    if (m_countdown)
        m_countdown->Over();
    if (request.IsDone())
        return 0;
    request.GiveUp();
    return 1;
}

} // namespace workstation
