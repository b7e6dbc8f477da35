#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vorlink {

class SoundPlayer;
class TProtocol;

// How an alert sounds: 1 a beep each second, 2 the file once, 3 the file in a loop.
enum AlertSound : int { kAlertBeeps = 1, kAlertFileOnce = 2, kAlertFileLoop = 3 };

// "ЗЦЗЦ КС Р%03d ПРИН %s НННН  " in code page 866; nothing, with the conversion
// error in error, when the number field holds no integer.
std::optional<QByteArray> ReceiptConfirmationText(const QString& number, const QString& name, QString& error);

// The receipt confirmation's timing without its window: the sound while it is
// shown and the automatic confirmation after a number of seconds.
class ReceiptConfirmClock {
public:
    enum class TickResult { Nothing, Send, SendAndClose };

    ReceiptConfirmClock(SoundPlayer& sound, int soundType, QString soundFile);
    // Seconds until the confirmation goes out by itself (0: never), and whether
    // the dialog then closes.
    void Arm(int seconds, bool autoClose);
    // On show: whether the one-second timer is to run.
    bool Show();
    TickResult Tick();
    void Close();
    // "Подтвердить", with the seconds left while they count.
    QString ButtonText() const;
    int SecondsLeft() const { return m_seconds; }

private:
    SoundPlayer& m_sound;
    int m_soundType;
    QString m_soundFile;
    int m_seconds = 0;
    bool m_autoClose = false;
};

// The category telegram's alert: its sound and its two journal entries.
class CategoryAlertSound {
public:
    CategoryAlertSound(SoundPlayer& sound, TProtocol& journal, int soundType, QString soundFile);
    // Whether the one-second timer (a beep each tick) is to run.
    bool Show();
    void Tick();
    void Close();

private:
    SoundPlayer& m_sound;
    TProtocol& m_journal;
    int m_soundType;
    QString m_soundFile;
};

inline const QString kCategoryAlertText = QStringLiteral("Прием категорийной тлг, обеспечьте прием ");

} // namespace vorlink
