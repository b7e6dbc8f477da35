#pragma once

#include "link/shell/editor/editorfiling.h"
#include "link/shell/editor/operatoralerts.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace platform {
class UiService;
}

namespace vorlink {

class TProtocol;
class OtherModalProbe;
class SoundPlayer;

// "Подтверждение приема Р": the operator (or the clock) confirms a receipt to the centre.
class TForm_RaketaConfirm : public QDialog {
public:
    // send puts the confirmation on the line, unnumbered; second is the countdown's step.
    TForm_RaketaConfirm(platform::UiService& ui, SoundPlayer& sound, const OtherModalProbe& otherModal,
                        std::function<void(const QByteArray&)> send, std::chrono::milliseconds second, QWidget* parent = nullptr);
    ~TForm_RaketaConfirm() override;

    // Opens (or refreshes) the dialog, non-modal.
    void Open(const QString& message, int numberInput, const QString& operatorName, bool operatorListVisible, int rAutoConfirm,
              bool rAutoClose, int soundType, const QString& soundFile);

    QLabel* Message() const { return m_message; }
    QLineEdit* Number() const { return m_number; }
    QLineEdit* Name() const { return m_name; }
    QPushButton* ConfirmButton() const { return m_confirm; }
    QTimer* Timer() const { return m_timer; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // False, with the conversion error shown, when the number is no integer.
    [[nodiscard]] bool SendConfirmation();
    void ConfirmClick();
    void TimerTick();
    void stop();

    platform::UiService& m_ui;
    SoundPlayer& m_sound;
    const OtherModalProbe& m_otherModal;
    std::function<void(const QByteArray&)> m_send;
    std::unique_ptr<ReceiptConfirmClock> m_clock;
    QLabel* m_message;
    QLineEdit* m_number;
    QLineEdit* m_name;
    QPushButton* m_confirm;
    QTimer* m_timer;
};

// The alert for a category telegram, with its sound.
class TForm_Info : public QDialog {
public:
    // second is the step of the alert's sound.
    TForm_Info(SoundPlayer& sound, const OtherModalProbe& otherModal, TProtocol& journal, std::chrono::milliseconds second,
               QWidget* parent = nullptr);
    ~TForm_Info() override;
    void ShowAlert(int soundType, const QString& soundFile);
    void CloseAlert();
    QTimer* Timer() const { return m_timer; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    SoundPlayer& m_sound;
    const OtherModalProbe& m_otherModal;
    TProtocol& m_journal;
    std::unique_ptr<CategoryAlertSound> m_alert;
    QTimer* m_timer;
};

// "Vumo/COM [Message]": a centre's message until the operator closes it.
class TForm_Message : public QDialog {
public:
    TForm_Message(TProtocol& journal, const OtherModalProbe& otherModal, QWidget* parent = nullptr);
    void ShowMessageText(const QString& text);
    QLabel* Label() const { return m_label; }

private:
    void CloseClick();

    TProtocol& m_journal;
    const OtherModalProbe& m_otherModal;
    QLabel* m_label;
};

// "Переслать": category, net and index for a received telegram passed on.
class TForm_Forward : public QDialog {
public:
    explicit TForm_Forward(QWidget* parent = nullptr);
    // Nothing when cancelled; without a display the prepared values are taken.
    std::optional<ForwardTarget> Ask(const QStringList& categories, const QString& memoText);
    QComboBox* Category() const { return m_category; }
    QLineEdit* Index() const { return m_index; }
    QLineEdit* Net() const { return m_net; }
    QPushButton* ForwardButton() const { return m_forward; }

private:
    void UpdateEnabling();

    QComboBox* m_category;
    QLineEdit* m_net;
    QLineEdit* m_index;
    QPlainTextEdit* m_memo;
    QPushButton* m_forward;
};

} // namespace vorlink
