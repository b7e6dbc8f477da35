// The wave file reader over any bytes: either a reason or whole frames of a
// format the sound device takes, never a read past the input.
#include "fuzz/fuzzinput.h"
#include "platform/sound/wavefile.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const WaveRead read = parseWave(bytes);
    if (!read.ok()) {
        FUZZ_CHECK(read.sound.frames.isEmpty());
        return 0;
    }
    const WaveSound& sound = read.sound;
    FUZZ_CHECK(sound.channels == 1 || sound.channels == 2);
    FUZZ_CHECK(sound.bitsPerSample == 8 || sound.bitsPerSample == 16);
    FUZZ_CHECK(sound.sampleRate > 0);
    FUZZ_CHECK(!sound.frames.isEmpty() && sound.frames.size() % sound.frameBytes() == 0);
    FUZZ_CHECK(bytes.indexOf(sound.frames) >= 0);
    return 0;
}
