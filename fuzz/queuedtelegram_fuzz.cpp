// A queued outgoing telegram as the link program takes it from its folder: any
// bytes, read as an 8-bit file or as a list of lines.
#include "fuzz/fuzzinput.h"
#include "fuzz/scratchfile.h"
#include "link/channel/telegramfiles.h"

using namespace vorlink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFile queued(QStringLiteral("1213q001"));
    fuzz::Input input(data, size);
    const bool ansi = input.flag();
    queued.write(input.rest());

    QByteArray oemText("stale");
    if (ReadQueuedTelegram(queued.path(), ansi, oemText)) {
        FUZZ_CHECK(!oemText.isEmpty());
        FUZZ_CHECK(oemText.size() < kMaxQueuedText);
    } else {
        FUZZ_CHECK(oemText.isEmpty());
    }
    return 0;
}
