// Report template files: any bytes are read or refused as a whole; what is read
// writes back to a text that reads as the same template.
#include "admin/shell/reports/reporttemplate.h"
#include "fuzz/fuzzinput.h"

using quarim::TReportTemplate;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    TReportTemplate first;
    first.Title = QStringLiteral("untouched");
    if (!first.FromText(text)) {
        FUZZ_CHECK(first.Title == QStringLiteral("untouched") && first.SQL.isEmpty() && first.Columns.empty());
        return 0;
    }
    TReportTemplate second;
    FUZZ_CHECK(second.FromText(first.ToText()));
    FUZZ_CHECK(second.Title == first.Title);
    FUZZ_CHECK(second.SQL == first.SQL);
    FUZZ_CHECK(second.Columns == first.Columns);
    return 0;
}
