/*
 * Runs the serial line adapter pass of the channel thread. RunCom opens the port, writes the speed
 * byte, then loops: it reads adapter input and punches queued codes under the adapter's credit
 * until a stop, a failed read or write, or adapter silence ends the pass, and then sets break and
 * closes the port. takeAdapterBytes splits each batch into line codes and adapter messages,
 * updating m_credit and m_lineFlags for the loop. Received and sent text reach the bound events
 * through callUi, while port warnings are posted.
 */
#include "link/channel/adapterio.h"
#include "link/channel/comport.h"
#include "link/channel/tlgclient.h"
#include "platform/uithread.h"

#include <array>
#include <thread>
#include <tuple>

namespace vorlink {
namespace {

using std::chrono::milliseconds;

constexpr int kOpenFailedWait = 60;
constexpr char kStopByte = 0x60;
constexpr char kNoSignal = '^';
constexpr char kLineSignal = 'O';
// What a line signal "O" leaves in the code stream.
constexpr char kLineSignalCode = 0x20;
constexpr unsigned char kLineCodeLimit = 0x20;
constexpr unsigned char kLineCreditMask = 0x60;
constexpr unsigned char kLineCreditTag = 0x20;
constexpr unsigned char kLineCreditValue = 0x0F;
constexpr int kFlagLineSignal = 1;
constexpr int kFlagNoSignal = 2;
constexpr int kLineStartCredit = 4;
constexpr milliseconds kStopWait{500};
constexpr milliseconds kReadErrorWait{100};
constexpr milliseconds kLineIdleRead{5};

// Maps the configured line rate to the byte written to the adapter: 50, 100 and 200 give 'e', 'f'
// and 'g', and any other rate gives 'd'.
char speedByte(int lineBaud)
{
    switch (lineBaud) {
    case 50:
        return 'e';
    case 100:
        return 'f';
    case 200:
        return 'g';
    default:
        return 'd';
    }
}

} // namespace

bool CTlgClient::takeAdapterBytes(const QByteArray& bytes, QByteArray& codes)
{
    bool messages = false;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes below 0x20 pass through as line codes; every byte from 0x20 up counts as an
        // adapter message, even one that matches none of the cases below.
        if (b < kLineCodeLimit) {
            codes += c;
            continue;
        }
        messages = true;
        // The credit test comes first. 0x25 gives 0x20 under the mask and sets a credit of 5,
        // clearing both flags; 0x30 sets a credit of 0 and leaves the flags. 'O' and '^' both give
        // 0x40 under the mask, so they reach the later branches.
        if ((b & kLineCreditMask) == kLineCreditTag) {
            m_credit = b & kLineCreditValue;
            if (m_credit > 0)
                m_lineFlags = 0;
        } else if (c == kLineSignal) {
            // A line signal both leaves a code in the stream for the decoder and sets its flag;
            // flags build up until a positive credit clears them.
            codes += kLineSignalCode;
            m_lineFlags |= kFlagLineSignal;
        } else if (c == kNoSignal) {
            m_lineFlags |= kFlagNoSignal;
            report(QStringLiteral("Нет входного сигнала"));
        }
    }
    return messages;
}

void CTlgClient::RunCom()
{
    // Read once, so a new set-up takes effect only on the next pass.
    const Config config = snapshot();
    // The warning must not hold up the line: it is posted, not waited for.
    COM_Port port([events = m_events](const QString& text) {
        platform::postToUiThread([events, text] {
            if (*events)
                (*events)->OnLineWarning(text);
        });
    });
    // On failure a countdown of 60 steps of m_timing.second starts, and the report carries the
    // port's own failure text.
    if (!port.Open(m_portResolver(config.comPort), platform::SerialLine{kSerialSpeed, 8, 0, 0}, kSerialReadTimeoutMs)) {
        startCountdown(kOpenFailedWait, m_timing.second);
        report(LinkName() + QStringLiteral(" ОШИБКА ОТКРЫТИЯ. ") + port.OpenFailure() + u'.');
        return;
    }
    port.Escape(COM_Port::kClearBreak);
    pause(m_timing.second);
    m_comOpen = true;
    m_lastStatus = 0;
    report(LinkName() + QStringLiteral(" ПОРТ ОТКРЫТ"));

    const char speed = speedByte(config.lineBaud);
    // Starting with a credit of 4 lets queued codes go before the adapter grants any.
    m_credit = kLineStartCredit;
    m_silentSeconds = 0;
    // A byte the port does not take ends the pass as a failed read does.
    bool failed = port.Write(&speed, 1) != 1;
    std::array<char, kSerialPiece> buffer{};
    while (!failed) {
        if (stopping()) {
            // The break that follows stops the adapter whether this byte went or not.
            std::ignore = port.Write(&kStopByte, 1);
            std::this_thread::sleep_for(std::min(kStopWait, m_timing.second));
            break;
        }
        int got = port.Read(buffer.data(), kSerialPiece);
        if (got < 0) {
            std::this_thread::sleep_for(kReadErrorWait);
            break;
        }
        // An empty read sleeps briefly so the loop does not spin; the send step below still runs.
        if (got == 0) {
            std::this_thread::sleep_for(kLineIdleRead);
        } else {
            m_silentSeconds = 0;
            // Decoding uses m_decodeRegister, which carries over from batch to batch and from pass
            // to pass.
            const AdapterInput input
                = readAdapterInput(port, buffer, got, m_decodeRegister,
                                   [this](const QByteArray& bytes, QByteArray& codes) { return takeAdapterBytes(bytes, codes); });
            if (!input.text.isEmpty())
                callUi([&input](ChannelEvents& events) { events.OnLineReceive(input.text); });
            // Each batch that held adapter messages is answered with the speed byte again; a
            // failed decode or an unwritten byte ends the pass.
            if (input.failed || (input.messages && port.Write(&speed, 1) != 1))
                break;
        }

        QByteArray sent;
        {
            std::lock_guard lock(m_sendLock);
            if (m_silentSeconds > kAdapterSilenceLimit) {
                report(QStringLiteral("Адаптер не отвечает"));
                break;
            }
            // One call punches what the current credit allows, and the credit then drops to zero,
            // so the next piece waits for a fresh credit message.
            if (!m_sendBuffer.isEmpty() && m_credit > 0) {
                sent = punchUnderCredit(port, m_sendBuffer, m_credit, kMaxCodesPerCredit, m_encodeRegister);
                m_credit = 0;
            }
        }
        // Reported after the send lock is released. Capturing sent by reference relies on callUi
        // completing the call before it returns.
        if (!sent.isEmpty())
            callUi([&sent](ChannelEvents& events) { events.OnLineSent(sent); });
    }
    // Every exit from the loop ends here: break is set, and the port is closed after a second's
    // pause.
    port.Escape(COM_Port::kSetBreak);
    pause(m_timing.second);
    port.Close();
    m_comOpen = false;
    report(kAdapterTag + QStringLiteral("ПОРТ ЗАКРЫТ "));
}

} // namespace vorlink
