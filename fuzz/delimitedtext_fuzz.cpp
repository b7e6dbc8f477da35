// Grid rows as delimited text: any text parses, and values written by the grid
// come back exactly, delimiters, quotes and line breaks included.
#include "admin/grid/delimitedtext.h"
#include "fuzz/fuzzinput.h"

using namespace quarim;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const Delimiters d = Delimiters::of(input.flag() ? TextFormat::Csv : TextFormat::Tab);

    // Values from the input, split at zero bytes; a row of one empty value writes
    // a blank line, which reads back as that row only with its line break.
    QStringList values;
    for (int i = 0; i < 4 && input.left() > 0; ++i)
        values << QString::fromUtf8(input.untilZero());
    const ParsedText parsed = ParseRecords(QString::fromUtf8(input.rest()), d);
    for (const QStringList& record : parsed.records)
        FUZZ_CHECK(!record.isEmpty());

    if (values.isEmpty())
        return 0;
    const std::vector<QStringList> back = ParseRecords(BuildLine(values, d) + QStringLiteral("\r\n"), d).records;
    FUZZ_CHECK(back.size() == 1 && back.front() == values);
    return 0;
}
