#pragma once

#include "workstation/core/modulescripts/accessprogress.h"

#include <QDialog>

class QProgressBar;
class QWidget;

namespace workstation {

struct FormServices;

// The window of a "PROGRESS" wait: a tool window with a smooth bar and "Отменить".
// The button and Esc abort the wait, the close box cancels it; the wait closes it.
class TAccessProgressForm : public QDialog, public AccessProgressView {
    Q_OBJECT
public:
    TAccessProgressForm(AccessProgressWait& wait, const QString& caption, QWidget* owner);

    void SetProgress(std::int64_t position, std::int64_t maximum) override;
    void RunModal() override;
    void End() override;

    QProgressBar* Bar() const { return m_bar; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    AccessProgressWait& m_wait;
    QProgressBar* m_bar;
    bool m_ended = false;
};

// The script runner's windows: the progress window over the active window, and
// messages through ShowMsg.
class AccessProgressWidgets : public AccessProgressUi {
public:
    AccessProgressWidgets(QString title, FormServices& forms, bool dialogs)
        : m_title(std::move(title))
        , m_forms(forms)
        , m_dialogs(dialogs)
    {
    }
    std::unique_ptr<AccessProgressView> CreateView(AccessProgressWait& wait, const QString& caption) override;
    void ShowMessage(const QString& text) override;

private:
    QString m_title; // the application's
    FormServices& m_forms;
    bool m_dialogs;
};

} // namespace workstation
