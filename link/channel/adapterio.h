#pragma once

#include <QByteArray>

#include <functional>
#include <span>

namespace platform {
class COM_Port;
} // namespace platform

namespace vorlink {

using platform::COM_Port;

// What one pass over a serial adapter's input gave.
struct AdapterInput {
    QByteArray text;       // the codes, decoded
    bool messages = false; // the adapter sent messages of its own as well
    bool failed = false;   // the last read failed
};

// Puts the codes of one batch of adapter bytes into codes and acts on the
// adapter's own messages; true when the batch held such messages.
using AdapterBatchSplit = std::function<bool(const QByteArray& bytes, QByteArray& codes)>;

// Takes the batch of `got` bytes already in buffer and reads on until the port
// has nothing more: the codes are decoded into text, the rest goes to split.
AdapterInput readAdapterInput(COM_Port& port, std::span<char> buffer, int got, unsigned char& decodeRegister,
                              const AdapterBatchSplit& split);

// Writes codes to the adapter; returns how many went out.
using CodeWriter = std::function<int(const char* codes, int count)>;

// Writes the codes of as much of the queue's front as the adapter's credit of
// `credit` characters allows, at most maxCodes codes, and takes the text whose
// codes went out off the queue; returns it. What does not fit, or what the port
// did not take, stays at the front, and the register is that of the last code
// written, so the next call goes on exactly where the tape stopped.
[[nodiscard]] QByteArray punchUnderCredit(const CodeWriter& writeCodes, QByteArray& queue, int credit, int maxCodes,
                                          unsigned char& encodeRegister);
[[nodiscard]] QByteArray punchUnderCredit(COM_Port& port, QByteArray& queue, int credit, int maxCodes,
                                          unsigned char& encodeRegister);

} // namespace vorlink
