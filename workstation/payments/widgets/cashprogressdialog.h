#pragma once

#include "workstation/core/forms/widgets/tprogressform.h"
#include "workstation/payments/tcash.h"

#include <QPointer>

namespace workstation {

// The X report's progress window: TProgressForm, modal until the answer or its
// time-out. `tickMs` 0 keeps the window's own tick.
class CashProgressDialog : public CashProgressWindow {
public:
    explicit CashProgressDialog(platform::UiService& ui, int tickMs = 0)
        : m_ui(ui)
        , m_tickMs(tickMs)
    {
    }
    void Show(const QString& caption, int wait, IProgressExchange& exchange) override;
    void Close() override;
    int TickMs() const override { return m_tickMs > 0 ? m_tickMs : CashProgressWindow::TickMs(); }

private:
    platform::UiService& m_ui;
    int m_tickMs;
    QPointer<TProgressForm> m_form; // the window shown last
};

} // namespace workstation
