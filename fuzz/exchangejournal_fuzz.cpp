// The exchange journal's day files as read back from disk, and the view's
// reading of their kind segments.
#include "fuzz/fuzzinput.h"
#include "link/channel/exchangejournal.h"
#include "link/channel/prtviewlogic.h"

using namespace vorlink;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // Kinds run from 1 to 7, so a zero kind never reaches the view.
    const char kind = static_cast<char>(1 + input.below(7));
    const int rows = input.below(40);
    const bool registers = input.flag();
    const int lineSeed = input.below(65536);
    const QByteArray file = input.rest();

    // Split lines drop their separators, so their bytes together can never exceed the file's, and
    // none may keep a CR, LF or NUL.
    const QList<QByteArray> lines = TProtocol::SplitLines(file);
    qsizetype total = 0;
    for (const QByteArray& line : lines) {
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n') && !line.contains('\0'));
        total += line.size();
    }
    FUZZ_CHECK(total <= file.size());
    // What is written reads back the same.
    FUZZ_CHECK(TProtocol::SplitLines(TProtocol::JoinLines(lines)) == lines);

    const QList<QByteArray> withoutInfo = PrtViewLogic::WithoutInfoEntries(lines);
    for (const QByteArray& line : withoutInfo)
        FUZZ_CHECK(!line.contains(char(kJournalInfo)));

    const int lastLine = lines.isEmpty() ? 0 : lineSeed % static_cast<int>(lines.size());
    const QList<QByteArray> paneRows = PrtViewLogic::SplitPaneRows(lines, lastLine, kind, rows, registers);
    // With rows at zero, the pane must come back empty; each row must also fit the split width.
    FUZZ_CHECK(paneRows.size() <= rows);
    for (const QByteArray& row : paneRows)
        FUZZ_CHECK(row.size() <= PrtViewLogic::kSplitRowWidth);
    return 0;
}
