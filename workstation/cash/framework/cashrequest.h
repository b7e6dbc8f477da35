#pragma once

#include "workstation/core/forms/progressticker.h"

#include <QString>

#include <functional>
#include <vector>

namespace workstation {

class IRequest3;
class MainWindowService;

// The packet buffer a request is attached to; the router offers it the packets
// for the workstation before it handles them itself.
class IBuffer {
public:
    virtual ~IBuffer() = default;
    virtual int OnPacket(const unsigned char* packet, int length) = 0;
    // Whether the packet just offered was taken (the router then does nothing more).
    virtual bool IsHandled() const = 0;
    virtual void SetHandled(bool handled) = 0;
    virtual void SetRequest(IRequest3* request) = 0;
    // A module came or went: the request it holds is told.
    virtual void ModulesChanged() {}
};

// A request to the cash-register module: sends itself and recognises its answer.
class IRequest3 {
public:
    virtual ~IRequest3() = default;
    virtual int OnAnswer(const unsigned char* packet, int length) = 0;
    virtual int Send() = 0;
    virtual bool IsDone() const = 0;
    virtual void SetDone(bool done) = 0;
    virtual void SetResult(unsigned char code, const QString& text) = 0;
    virtual void GetResult(unsigned char& code, QString& text) const = 0;
    // A module came or went; a request whose module went ends its wait.
    virtual void ModulesChanged() {}
    // Its wait ran out: whatever the register answers from now on is a late answer,
    // not this request's.
    virtual void GiveUp() {}
};

// Result code 0 with this text: the request succeeded.
inline const QString kRequestSucceeded = QStringLiteral("Запрос успешно выполнен");

// The base of every concrete request: the most recently constructed request on a
// buffer is the one the buffer's packets go to.
class CRequest3Entity : public IRequest3 {
public:
    explicit CRequest3Entity(IBuffer* buffer);
    ~CRequest3Entity() override;
    CRequest3Entity(const CRequest3Entity&) = delete;
    CRequest3Entity& operator=(const CRequest3Entity&) = delete;

    int OnAnswer(const unsigned char*, int) override { return 0; }
    int Send() override { return 0; }
    bool IsDone() const override { return m_done; }
    void SetDone(bool done) override { m_done = done; }
    void SetResult(unsigned char code, const QString& text) override;
    void GetResult(unsigned char& code, QString& text) const override;

    // Forgets the buffer once a later request has replaced this one on it.
    void Detach() { m_buffer = nullptr; }

protected:
    void SetHandled(bool handled);

private:
    unsigned char m_code = 1;
    QString m_text;
    bool m_done = false;
    IBuffer* m_buffer;
};

class CBufferEntity : public IBuffer {
public:
    int OnPacket(const unsigned char*, int) override { return 0; }
    bool IsHandled() const override { return m_handled; }
    void SetHandled(bool handled) override { m_handled = handled; }
    void SetRequest(IRequest3* request) override;
    IRequest3* Request() const { return m_request; }

private:
    IRequest3* m_request = nullptr;
    bool m_handled = false;
};

class CIOWinZelk;

// The buffers registered for the router, and the cash packet queue. Buffers form
// a stack: a new one covers the one before, its end uncovers it again, and packets
// go to the top one only.
class CashRequestRegistry {
public:
    void Register(IBuffer* buffer) { m_buffers.push_back(buffer); }
    void Unregister(IBuffer* buffer) { std::erase(m_buffers, buffer); }
    IBuffer* Current() const { return m_buffers.empty() ? nullptr : m_buffers.back(); }
    int Depth() const { return int(m_buffers.size()); }
    // Every buffer's request is told, not only the top one: each waits on the same register.
    void ModulesChanged();

    void SetQueue(CIOWinZelk* queue) { m_queue = queue; }
    CIOWinZelk* Queue() const { return m_queue; }

private:
    std::vector<IBuffer*> m_buffers;
    CIOWinZelk* m_queue = nullptr;
};

// The buffer of one operation: registered for its lifetime.
class CBufferDovrant : public CBufferEntity {
public:
    explicit CBufferDovrant(CashRequestRegistry& registry);
    ~CBufferDovrant() override;
    CBufferDovrant(const CBufferDovrant&) = delete;
    CBufferDovrant& operator=(const CBufferDovrant&) = delete;

    int OnPacket(const unsigned char* packet, int length) override;
    void ModulesChanged() override;

private:
    CashRequestRegistry& m_registry;
};

// One try of a synchronous wait: processes events for up to one tick, ending
// early once `done` holds.
class WaitTicks {
public:
    virtual ~WaitTicks() = default;
    // A request is about to be sent; the ticks that follow wait for its answer.
    virtual void BeforeRequest() {}
    virtual void WaitTick(const std::function<bool()>& done) = 0;
};

// A nested event loop per try, one second long unless told otherwise.
class EventLoopTicks : public WaitTicks {
public:
    static constexpr int kTickMs = 1000;
    explicit EventLoopTicks(int tickMs = kTickMs)
        : m_tickMs(tickMs)
    {
    }
    void WaitTick(const std::function<bool()>& done) override;

private:
    int m_tickMs;
};

class IRun2 {
public:
    virtual ~IRun2() = default;
    // 0 when the request is done, 1 on time-out.
    virtual int Run(IRequest3& request) = 0;
};

// Sends and does not wait.
class CRun2Async : public IRun2 {
public:
    int Run(IRequest3& request) override { return request.Send(); }
};

// Sends, then waits up to `tries` ticks for the request to be done. The main
// window takes no user input meanwhile.
class CRun2Sync : public CRun2Async {
public:
    CRun2Sync(int tries, WaitTicks& ticks, MainWindowService* window = nullptr);
    // The seconds left are shown as `what` is waited for (a try a second).
    void ShowCountdown(WaitCountdown& countdown, const QString& what)
    {
        m_countdown = &countdown;
        m_what = what;
    }
    int Run(IRequest3& request) override;

private:
    int m_tries;
    WaitTicks& m_ticks;
    MainWindowService* m_window;
    WaitCountdown* m_countdown = nullptr;
    QString m_what;
};

} // namespace workstation
