#pragma once

#include "workstation/core/forms/progressticker.h"

#include <QDialog>

class QProgressBar;
class QTimer;

namespace platform {
class UiService;
}

namespace workstation {

// The progress window that waits for an answer of the cash module. The caller creates
// it, sets the tick limit, the caption and its exchange, and shows it modally; the
// exchange closes it with FinishExchange (the modal loop then ends with Rejected). After
// the tick limit it tells the exchange that it timed out, closes and says so in a box.
// It frees itself when it closes.
class TProgressForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgressForm(platform::UiService& ui, QWidget* owner = nullptr);
    ~TProgressForm() override;

    void SetTickLimit(int limit) { m_ticker.setLimit(limit); }
    void SetExchange(IProgressExchange* exchange) { m_exchange = exchange; }
    // Until it is done (answered, timed out or closed).
    bool IsOpen() const { return m_open; }

    // Stops the timer and ends the window; safe to call from inside a tick.
    void FinishExchange();

    const ProgressTicker& ticker() const { return m_ticker; }
    QProgressBar* bar() const { return m_bar; }
    QTimer* timer() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    void done(int result) override;

private:
    // One step of the timer (every 100 ms while the timer runs).
    void OnTimer();

    platform::UiService& m_ui;
    ProgressTicker m_ticker;
    IProgressExchange* m_exchange = nullptr;
    bool m_finished = false;
    bool m_open = true;
    QProgressBar* m_bar;
    QTimer* m_timer;
};

} // namespace workstation
