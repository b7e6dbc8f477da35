// The telegram exchange files the link program leaves: their names, and the
// received texts as they are stored and appended to an archived file.
#include "fuzz/fuzzinput.h"
#include "fuzz/scratchfile.h"
#include "workstation/telegrams/exchange/tlgfiles.h"
#include "workstation/telegrams/services/tlgsql.h"

using namespace workstation;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFile arc(QStringLiteral("ARC0101q001.001"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString name = fuzz::utf16(bytes);
    const TlgFileName n = SplitTlgFileName(name);
    FUZZ_CHECK(n.date.size() <= 4);
    FUZZ_CHECK(!n.extension.contains(QLatin1Char('.')));
    if (const auto status = StatusOfOutExtension(n.extension))
        FUZZ_CHECK(*status >= 1);

    const QByteArray stored = ReceivedTextToCp1251(bytes);
    const QString hex = ToSqlHex(stored);
    FUZZ_CHECK(stored.isEmpty() ? hex == QLatin1String("''") : hex.size() == 2 + 2 * stored.size());

    arc.write(bytes);
    FUZZ_CHECK(AppendAsLine(arc.path(), stored));
    return 0;
}
