/*
 * Gives the null seam its one visible behaviour, which tells the operator that choosing another
 * shift is not installed. Also builds the check-print request packet.
 */
#include "workstation/core/ports/payinseam.h"

#include "platform/uiservice.h"
#include "workstation/core/services/applicationtitle.h"

#include <QtEndian>

namespace workstation {

namespace {

constexpr int kCheckRequestSize = 56;
constexpr qint32 kWorkstationModule = 1;
constexpr qint32 kCashModule = 2;
constexpr qint32 kCheckRequestCommand = 204;
constexpr int kCountOffset = 20;
constexpr int kFirstIdOffset = 24;

// Writes the 32-bit value little-endian at the offset. Callers keep offset plus four within the 56
// bytes.
void putInt(QByteArray& bytes, int offset, qint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

} // namespace

std::optional<PayInSeam::OtherShift> PayInSeam::SelectOtherSmena(platform::UiService& ui, bool tlgFlag, bool autoChoice)
{
    (void)tlgFlag, (void)autoChoice;
    ui.messageBox(kApplicationTitle, QStringLiteral("Эта функция в данной версии программы не установлена"),
                  platform::MsgIcon::None, platform::MsgOk);
    return std::nullopt;
}

QByteArray CheckRequestPacket(int paymentId)
{
    // The packet starts zero-filled, so the unused fields and the seven spare id slots stay 0.
    // Eight four-byte slots from 24 end exactly at 56. For example, id 0x01020304 lands as bytes
    // 04 03 02 01 at offset 24.
    QByteArray p(kCheckRequestSize, '\0');
    putInt(p, 0, kWorkstationModule);
    putInt(p, 4, kCashModule);
    putInt(p, 8, kCheckRequestCommand);
    putInt(p, kCountOffset, 1);
    putInt(p, kFirstIdOffset, paymentId);
    return p;
}

} // namespace workstation
