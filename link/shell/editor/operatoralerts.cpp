/*
 * Drives the sound and the timing of two operator alerts and leaves the windows to the caller.
 * Show starts a sound file, once or looped, for the file kinds. For the beeps kind it asks the
 * caller to run a one-second timer whose Tick beeps. ReceiptConfirmClock also counts armed seconds
 * down to an automatic confirmation, while CategoryAlertSound journals when its message is shown
 * and when it is reset. The expected order is Arm (for the clock), then Show, then Tick once a
 * second, then Close.
 */
#include "link/shell/editor/operatoralerts.h"

#include "link/channel/exchangejournal.h"
#include "link/channel/linetext.h"
#include "link/core/ports/soundplayer.h"
#include "platform/codepage.h"

namespace vorlink {
namespace {

const QString kConfirm = QStringLiteral("Подтвердить");

// Only the two file kinds play anything here. For the beeps kind, Tick does the sounding.
void startSound(SoundPlayer& sound, int type, const QString& file)
{
    if (type == kAlertFileOnce || type == kAlertFileLoop)
        sound.PlayFile(file, type == kAlertFileLoop);
}

} // namespace

std::optional<QByteArray> ReceiptConfirmationText(const QString& number, const QString& name, QString& error)
{
    bool ok = false;
    // Surrounding spaces are ignored. For example, " 7 " becomes 7 and is written as "Р007". The
    // width is a minimum, so 1234 keeps all four digits.
    const int value = number.trimmed().toInt(&ok);
    if (!ok) {
        error = QStringLiteral("'") + number + QStringLiteral("' is not a valid integer value");
        return std::nullopt;
    }
    const auto oem = [](const QString& part) { return platform::fromUnicode(part, platform::CodePage::Cp866); };
    return oem(QStringLiteral("ЗЦЗЦ КС Р") + QStringLiteral("%1").arg(value, 3, 10, QChar(u'0')) + QStringLiteral(" ПРИН "))
        + WideToOem(name, false) + oem(QStringLiteral(" НННН  "));
}

ReceiptConfirmClock::ReceiptConfirmClock(SoundPlayer& sound, int soundType, QString soundFile)
    : m_sound(sound)
    , m_soundType(soundType)
    , m_soundFile(std::move(soundFile))
{
}

void ReceiptConfirmClock::Arm(int seconds, bool autoClose)
{
    m_seconds = seconds;
    m_autoClose = autoClose;
}

bool ReceiptConfirmClock::Show()
{
    startSound(m_sound, m_soundType, m_soundFile);
    // The timer is needed for beeping, for counting down, or for both.
    return m_soundType == kAlertBeeps || m_seconds > 0;
}

// With 3 armed seconds, the first two ticks return Nothing and the third returns Send or
// SendAndClose. After that m_seconds stays at 0, so the confirmation goes out only once.
ReceiptConfirmClock::TickResult ReceiptConfirmClock::Tick()
{
    if (m_soundType == kAlertBeeps)
        m_sound.Beep();
    if (m_seconds <= 0)
        return TickResult::Nothing;
    --m_seconds;
    if (m_seconds > 0)
        return TickResult::Nothing;
    return m_autoClose ? TickResult::SendAndClose : TickResult::Send;
}

// Zeroing the seconds stops any later automatic send and removes the count from ButtonText.
void ReceiptConfirmClock::Close()
{
    if (m_soundType == kAlertFileOnce || m_soundType == kAlertFileLoop)
        m_sound.Stop();
    m_seconds = 0;
}

QString ReceiptConfirmClock::ButtonText() const
{
    if (m_seconds > 0)
        return kConfirm + QStringLiteral(" (") + QString::number(m_seconds) + QStringLiteral("сек)");
    return kConfirm;
}

CategoryAlertSound::CategoryAlertSound(SoundPlayer& sound, TProtocol& journal, int soundType, QString soundFile)
    : m_sound(sound)
    , m_journal(journal)
    , m_soundType(soundType)
    , m_soundFile(std::move(soundFile))
{
}

bool CategoryAlertSound::Show()
{
    startSound(m_sound, m_soundType, m_soundFile);
    m_journal.AddText(QStringLiteral("ВЫДАНО СООБЩЕНИЕ: ") + kCategoryAlertText, kJournalInfo);
    // Only the beeps kind needs the timer. A file sound runs without it.
    return m_soundType == kAlertBeeps;
}

void CategoryAlertSound::Tick()
{
    if (m_soundType == kAlertBeeps)
        m_sound.Beep();
}

// Every Close journals the reset, whatever the sound kind.
void CategoryAlertSound::Close()
{
    if (m_soundType == kAlertFileOnce || m_soundType == kAlertFileLoop)
        m_sound.Stop();
    m_journal.AddText(QStringLiteral("СБРОШЕНО СООБЩЕНИЕ: ") + kCategoryAlertText, kJournalInfo);
}

} // namespace vorlink
