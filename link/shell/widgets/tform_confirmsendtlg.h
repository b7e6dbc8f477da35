#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QPlainTextEdit;

namespace platform {
class UiService;
}

namespace vorlink {

// Shows a telegram read-only before it is sent or printed: "Выполнить" (OK) or
// "Отмена". The caller sets the caption.
class TForm_ConfirmSendTlg : public QDialog {
public:
    explicit TForm_ConfirmSendTlg(platform::UiService& ui, QWidget* parent = nullptr);
    // True when the operator chose "Выполнить". Without a display (UI_LOG) the
    // question goes through the UI service.
    bool Confirm(const QString& caption, const QString& text);

private:
    platform::UiService& m_ui;
    QPlainTextEdit* m_memo;
};

// The window's one confirmation dialog, made at its first use.
using ConfirmFormSource = std::function<TForm_ConfirmSendTlg&()>;

} // namespace vorlink
