#include "link/channel/adapterio.h"

#include "link/channel/comport.h"
#include "link/channel/mtk2.h"

#include <vector>

namespace vorlink {

AdapterInput readAdapterInput(COM_Port& port, std::span<char> buffer, int got, unsigned char& decodeRegister,
                              const AdapterBatchSplit& split)
{
    AdapterInput input;
    while (got > 0) {
        QByteArray codes;
        input.messages |= split(QByteArray(buffer.data(), got), codes);
        input.text += DecodeMtk2(codes, decodeRegister);
        got = port.Read(buffer.data(), int(buffer.size()));
    }
    input.failed = got < 0;
    return input;
}

QByteArray punchUnderCredit(COM_Port& port, QByteArray& queue, int credit, int maxCodes, unsigned char& encodeRegister)
{
    std::vector<unsigned char> codes(maxCodes);
    qsizetype consumed = 0;
    const int count = EncodeMtk2(codes, queue.left(credit), encodeRegister, &consumed);
    const QByteArray taken = queue.left(consumed);
    queue.remove(0, consumed);
    port.Write(reinterpret_cast<const char*>(codes.data()), count);
    return taken;
}

} // namespace vorlink
