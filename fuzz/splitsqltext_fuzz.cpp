// The workstation's statement splitter: its pieces and the ';' between them give
// back the text exactly.
#include "fuzz/fuzzinput.h"
#include "workstation/core/db/dbshell.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = QString::fromLatin1(bytes);
    const workstation::SqlPieces pieces = workstation::splitSqlText(text);

    QString joined;
    for (const QString& piece : pieces.ended)
        joined += piece + QLatin1Char(';');
    if (pieces.tail)
        joined += *pieces.tail;
    FUZZ_CHECK(joined == text);
    FUZZ_CHECK(pieces.tail.has_value() || (!pieces.ended.empty() && text.endsWith(QLatin1Char(';'))));
    return 0;
}
