#include "link/channel/adapterio.h"

#include "link/channel/comport.h"
#include "link/channel/mtk2.h"

#include <algorithm>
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

QByteArray punchUnderCredit(const CodeWriter& writeCodes, QByteArray& queue, int credit, int maxCodes,
                            unsigned char& encodeRegister)
{
    std::vector<unsigned char> codes(maxCodes);
    const QByteArray text = queue.left(credit);
    unsigned char reg = encodeRegister;
    qsizetype consumed = 0;
    const int count = EncodeMtk2(codes, text, reg, &consumed);
    const int written = std::clamp(writeCodes(reinterpret_cast<const char*>(codes.data()), count), 0, count);
    if (written < count) {
        // The same text encoded into only the codes that went out: the characters
        // they finish, and the register after the last of them (a shift written
        // without its character counts, as the tape has it).
        reg = encodeRegister;
        consumed = 0;
        EncodeMtk2(std::span(codes).first(size_t(written)), text, reg, &consumed);
    }
    encodeRegister = reg;
    const QByteArray taken = queue.left(consumed);
    queue.remove(0, consumed);
    return taken;
}

QByteArray punchUnderCredit(COM_Port& port, QByteArray& queue, int credit, int maxCodes, unsigned char& encodeRegister)
{
    return punchUnderCredit([&port](const char* codes, int count) { return port.Write(codes, count); }, queue, credit, maxCodes,
                            encodeRegister);
}

} // namespace vorlink
