// Header and service-message matching: any format against any text, with
// outputs of the sizes callers give.
#include "fuzz/fuzzinput.h"
#include "link/channel/scantext.h"

using namespace vorlink;

namespace {

// The largest width a format can give ("%99A").
constexpr int kMaxWidth = 99;

// Whether some field of the format has a width ("%5A", "%.12A", "%05d").
bool hasWidth(const QByteArray& format)
{
    for (qsizetype i = 0; i + 1 < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        const char next = format[i + 1];
        if (next == '%') {
            ++i;
            continue;
        }
        if (next == '.' || (next >= '0' && next <= '9'))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int capacity = 1 + input.below(16);
    const QByteArray format = input.untilZero();
    const QByteArray text = input.rest();

    int numbers[3] = {-1, -1, -1};
    QByteArray texts[3];
    const int stored = ScanText(format, text,
                                {ScanOut(&texts[0], capacity), ScanOut(&numbers[0]), ScanOut(&texts[1]), ScanOut(&numbers[1]),
                                 ScanOut(&texts[2], capacity), ScanOut(&numbers[2])});
    FUZZ_CHECK(stored >= 0 && stored <= 6);
    const qsizetype textEnd = text.indexOf('\0') >= 0 ? text.indexOf('\0') : text.size();
    for (const QByteArray& field : texts) {
        FUZZ_CHECK(field.size() <= kMaxWidth);
        FUZZ_CHECK(!field.contains('\0'));
        FUZZ_CHECK(field.isEmpty() || text.left(textEnd).contains(field));
    }
    // Without a width a field takes no more than its output holds.
    if (!hasWidth(format)) {
        FUZZ_CHECK(texts[0].size() <= capacity);
        FUZZ_CHECK(texts[2].size() <= capacity);
        FUZZ_CHECK(texts[1].size() <= ScanOut::kDefaultCapacity);
    }
    for (const int number : numbers)
        FUZZ_CHECK(number >= -1);
    return 0;
}
