#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace workstation {

class AccessProgressWait;

// How a progress wait ended. Cancel: the failure answer, the time-out or the
// window's close box; Abort: "Отменить", Esc, or a newer wait that took over.
enum class AccessResult { None, Ok, Cancel, Abort };

// The window of one wait: modal until End is called; events keep flowing meanwhile.
class AccessProgressView {
public:
    virtual ~AccessProgressView() = default;
    virtual void SetProgress(std::int64_t position, std::int64_t maximum) = 0;
    // Returns once End was called (at once when it already was).
    virtual void RunModal() = 0;
    virtual void End() = 0;
};

// What the script runner shows.
class AccessProgressUi {
public:
    virtual ~AccessProgressUi() = default;
    // A window for the wait; its button, Esc and close box call back into the wait.
    virtual std::unique_ptr<AccessProgressView> CreateView(AccessProgressWait& wait, const QString& caption) = 0;
    // A message with the application title and no recommendation.
    virtual void ShowMessage(const QString& text) = 0;
};

// The state of one "PROGRESS" wait: its codes and error text, the bar and the tick
// timer (100 ms by default; tests make it faster).
class AccessProgressWait : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;

    AccessProgressWait(int timeout, int successCode, int failureCode, QString errorText, int tickMs = kTickMs);
    ~AccessProgressWait() override;

    int Timeout() const { return m_timeout; }
    int SuccessCode() const { return m_successCode; }
    int FailureCode() const { return m_failureCode; }
    const QString& ErrorText() const { return m_errorText; }
    std::int64_t Maximum() const { return m_maximum; }
    std::int64_t Position() const { return m_position; }
    AccessResult Result() const { return m_result; }
    bool Finished() const { return m_result != AccessResult::None; }

    // Shows the view modally until the wait ends; returns the result.
    AccessResult Run(std::unique_ptr<AccessProgressView> view);

    // One timer step: the bar advances; at its maximum the wait fails.
    void Tick();
    // An answer with the success or failure code ends the wait: true when it did.
    bool Answer(int command);
    void Abort() { Finish(AccessResult::Abort); } // "Отменить", Esc
    void CloseBox() { Finish(AccessResult::Cancel); }
    void Finish(AccessResult result);

private:
    int m_timeout;
    int m_successCode;
    int m_failureCode;
    QString m_errorText;
    std::int64_t m_maximum;
    std::int64_t m_position = 0;
    AccessResult m_result = AccessResult::None;
    QTimer m_timer;
    std::unique_ptr<AccessProgressView> m_view;
};

} // namespace workstation
