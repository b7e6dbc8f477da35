#pragma once

#include "workstation/core/forms/widgets/tbaseform.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace workstation {

// The non-modal message window: the message, an optional recommendation under it and
// one button "Закрыть" (Esc and the window's own close button close it too). It
// stays on top and frees itself when closed.
class TMsgForm : public QDialog, public TBaseForm {
    Q_OBJECT
public:
    TMsgForm(FormServices& forms, const QString& message, const QString& caption, const QString& recommendation,
             QWidget* owner = nullptr);

    QLabel* messageLabel() const { return m_messageLabel; }
    QLabel* recommendationLabel() const { return m_recommendationLabel; }
    QFrame* recommendationPanel() const { return m_recommendationPanel; }
    QPushButton* closeButton() const { return m_closeButton; }
    // Beside the window (right, left, above or below) where the screen has room,
    // so it covers none of the window's fields.
    void PlaceBeside(const QWidget& window);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOut();

    QFrame* m_messagePanel;
    QLabel* m_messageLabel;
    QFrame* m_recommendationPanel;
    QLabel* m_recommendationLabel;
    QFrame* m_buttonPanel;
    QPushButton* m_closeButton;
};

// Shows a message without waiting: creates a TMsgForm and returns at once. Without
// dialogs (UI_LOG, tests; the program's entry decides) the message and the
// recommendation go to the UI service.
void ShowMsg(FormServices& forms, const QString& message, const QString& caption, const QString& recommendation, bool dialogs);

} // namespace workstation
