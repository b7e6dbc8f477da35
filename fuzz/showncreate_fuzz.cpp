// The dump's reading of a definition the server gives ("show create table",
// "show create sequence"): pieces stay inside the text and in its order, and the
// lines put back together are the text.
#include "fuzz/fuzzinput.h"
#include "mysqlaccess/dump/showncreate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool wide = input.flag();
    const QByteArray bytes = input.rest();
    const QString text = wide ? fuzz::utf16(bytes) : QString::fromLatin1(bytes);

    FUZZ_CHECK(mysqlaccess::CodeLines(text).join(QLatin1Char('\n')) == text);
    if (const std::optional<mysqlaccess::ShownCreate> shown = mysqlaccess::SplitShownCreate(text)) {
        qsizetype from = 0;
        const auto inOrder = [&](const QString& piece) {
            if (piece.isEmpty())
                return true;
            const qsizetype at = text.indexOf(piece, from);
            if (at < 0)
                return false;
            from = at + piece.size();
            return true;
        };
        FUZZ_CHECK(inOrder(shown->columns));
        for (const QString& option : shown->options) {
            FUZZ_CHECK(!option.isEmpty());
            FUZZ_CHECK(inOrder(option));
            (void)mysqlaccess::CarriesMeaning(option);
        }
        FUZZ_CHECK(shown->partitioning.isEmpty() || text.trimmed().endsWith(shown->partitioning));
    }
    return 0;
}
