// The hub's receive side: bytes from a module program, cut into reads at any
// points, through the receive buffer and the frame decoder into module packets.
#include "common/hubframe/framecodec.h"
#include "common/hubframe/modulepacket.h"
#include "fuzz/fuzzinput.h"

#include <cstring>
#include <vector>

using namespace common;
using namespace common::hubframe;

namespace {

// Small buffers reach the over-long and full-buffer paths with short inputs.
constexpr int kSmallReceive = 64;
constexpr int kSmallPacket = 32;

void checkPacket(const FrameReceiver& receiver)
{
    const int length = receiver.packetLength();
    FUZZ_CHECK(length > 0 && length <= maxPacketLength(receiver.packetCapacity()));
    // What came out frames and decodes back to itself.
    std::vector<unsigned char> frame(static_cast<std::size_t>(2 * length + 4));
    const int frameLength = Frame(receiver.packet(), length, frame.data(), static_cast<int>(frame.size()));
    FUZZ_CHECK(frameLength > 0);
    static std::vector<unsigned char> back(kPacketBufferSize);
    FUZZ_CHECK(Unframe(frame.data(), frameLength, back.data(), receiver.packetCapacity()) == length);
    FUZZ_CHECK(std::memcmp(back.data(), receiver.packet(), static_cast<std::size_t>(length)) == 0);

    const ModulePacket packet = ModulePacket::fromBytes(receiver.packet(), length);
    FUZZ_CHECK(packet.length() == length);
    if (length >= hubpacket::kHeaderWords)
        FUZZ_CHECK(packet.command() == hubpacket::readInt32(receiver.packet(), hubpacket::kCommandOffset));
    (void)packet.source();
    (void)packet.target();
}

// Feeds `stream` in reads whose sizes come from `cuts`, taking packets out the
// way the workstation's client does. Returns the packets.
std::vector<QByteArray> receive(FrameReceiver& receiver, QByteArrayView stream, fuzz::Input& cuts)
{
    std::vector<QByteArray> packets;
    qsizetype at = 0;
    int idle = 0;
    while (at < stream.size() && idle < 4) {
        if (receiver.freeSpace() == 0 && !receiver.holdsEndMark())
            receiver.clear(); // a full buffer without an end mark can never complete
        const int room = receiver.freeSpace();
        int count = 1 + cuts.below(64);
        if (count > room)
            count = room;
        if (count > stream.size() - at)
            count = static_cast<int>(stream.size() - at);
        idle = count == 0 ? idle + 1 : 0;
        std::memcpy(receiver.writePosition(), stream.data() + at, static_cast<std::size_t>(count));
        receiver.commit(count);
        at += count;
        FUZZ_CHECK(receiver.fill() >= 0 && receiver.fill() <= receiver.receiveCapacity());
        for (;;) {
            const auto next = receiver.NextPacket();
            if (next == FrameReceiver::Next::None)
                break;
            if (next == FrameReceiver::Next::CloseMark) {
                FUZZ_CHECK(receiver.fill() == 0);
                break;
            }
            checkPacket(receiver);
            packets.emplace_back(reinterpret_cast<const char*>(receiver.packet()), receiver.packetLength());
        }
    }
    return packets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool small = input.flag();
    const QByteArray cutBytes = input.bytes(32);
    const QByteArray stream = input.rest();

    // Any stream: packets stay within their bounds and decode consistently.
    {
        // Kept between inputs: buffers of this size cost more to allocate than to fill.
        static FrameReceiver smallReceiver(kSmallReceive, kSmallPacket);
        static FrameReceiver fullReceiver;
        FrameReceiver& receiver = small ? smallReceiver : fullReceiver;
        receiver.clear();
        fuzz::Input cuts(reinterpret_cast<const std::uint8_t*>(cutBytes.data()), static_cast<std::size_t>(cutBytes.size()));
        receive(receiver, stream, cuts);

        static std::vector<unsigned char> packet(kPacketBufferSize);
        const int length = Unframe(reinterpret_cast<const unsigned char*>(stream.data()), static_cast<int>(stream.size()),
                                   packet.data(), static_cast<int>(packet.size()));
        FUZZ_CHECK(length >= 0 && length <= maxPacketLength(kPacketBufferSize));
    }

    // The stream as one packet: framed after some noise without escape bytes and
    // received in pieces, it arrives whole and alone.
    const int packetCapacity = small ? kSmallPacket : kPacketBufferSize;
    const QByteArray payload = stream.left(maxPacketLength(packetCapacity));
    if (payload.isEmpty())
        return 0;
    std::vector<unsigned char> frame(static_cast<std::size_t>(2 * payload.size() + 4));
    const int frameLength = Frame(reinterpret_cast<const unsigned char*>(payload.data()), static_cast<int>(payload.size()),
                                  frame.data(), static_cast<int>(frame.size()));
    FUZZ_CHECK(frameLength >= payload.size() + 4 && frameLength <= static_cast<int>(frame.size()));
    QByteArray wire = cutBytes;
    wire.replace('\xFF', '\x01');
    wire.append(reinterpret_cast<const char*>(frame.data()), frameLength);
    static FrameReceiver smallPackets(kReceiveBufferSize, kSmallPacket);
    static FrameReceiver fullPackets;
    FrameReceiver& receiver = small ? smallPackets : fullPackets;
    receiver.clear();
    fuzz::Input cuts(reinterpret_cast<const std::uint8_t*>(cutBytes.data()), static_cast<std::size_t>(cutBytes.size()));
    const auto packets = receive(receiver, wire, cuts);
    FUZZ_CHECK(packets.size() == 1);
    FUZZ_CHECK(packets.front() == payload);
    return 0;
}
