// Lines of the workstation's daily journal files on their way into the day
// tables: any line parses without harm, its SQL keeps the text inside quotes, and
// a line the workstation wrote parses back to what it wrote.
#include "fuzz/fuzzinput.h"
#include "platform/codepage.h"
#include "platform/journaltext.h"
#include "workstation/core/journal/journalline.h"

#include <algorithm>

using namespace workstation;

namespace {

// A real moment from the input: each field brought into its range.
QString stamp(fuzz::Input& input)
{
    return QStringLiteral("%1-%2-%3 %4:%5:%6.%7")
        .arg(1 + input.below(9999), 4, 10, QLatin1Char('0'))
        .arg(1 + input.below(12), 2, 10, QLatin1Char('0'))
        .arg(1 + input.below(28), 2, 10, QLatin1Char('0'))
        .arg(input.below(24), 2, 10, QLatin1Char('0'))
        .arg(input.below(60), 2, 10, QLatin1Char('0'))
        .arg(input.below(60), 2, 10, QLatin1Char('0'))
        .arg(input.below(1000), 3, 10, QLatin1Char('0'));
}

// Quotes and backslashes escaped the way the server wants.
QString escape(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return out;
}

// Whether every quote opened in the SQL closes, with escapes honoured.
bool quotesBalanced(const QString& sql)
{
    bool inside = false;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        if (inside && sql[i] == u'\\')
            ++i;
        else if (sql[i] == u'\'')
            inside = !inside;
    }
    return !inside;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int type = input.below(10);
    const QString utc = stamp(input);
    const QString local = stamp(input);
    const QByteArray bytes = input.rest();

    // The bytes as a line of a file.
    const QString line = platform::toUnicode(bytes, platform::CodePage::Cp1251);
    const ParsedJournalLine parsed = parseJournalLine(line);
    if (parsed.uploadable()) {
        FUZZ_CHECK(isValidStamp(parsed.utcTime + QLatin1Char('.') + parsed.utcMs));
        FUZZ_CHECK(isValidStamp(parsed.localTime + QLatin1Char('.') + parsed.localMs));
        const QString table = dayTableOfUtcTime(parsed.utcTime);
        FUZZ_CHECK(table.size() == 17);
        const QString sql = journalInsertSql(table, parsed, 7, escape);
        FUZZ_CHECK(quotesBalanced(sql));
    }
    (void)markJournalLine(line, parsed.reason);

    // The bytes as the text of a new entry.
    if (type == 7)
        return 0;
    const QString text = platform::toUnicode(bytes, platform::CodePage::Cp1251);
    const QByteArray written = formatJournalLine(type, utc, local, text).bytes();
    FUZZ_CHECK(written.endsWith('\n') && written.count('\n') == 1);
    const ParsedJournalLine back = parseJournalLine(platform::toUnicode(written.chopped(1), platform::CodePage::Cp1251));
    FUZZ_CHECK(back.uploadable());
    FUZZ_CHECK(back.type == type);
    FUZZ_CHECK(back.utcTime + QLatin1Char('.') + back.utcMs == utc);
    FUZZ_CHECK(back.localTime + QLatin1Char('.') + back.localMs == local);
    // Whatever the text holds, the line has no control byte but its end.
    FUZZ_CHECK(std::none_of(written.begin(), written.end() - 1, [](char c) { return static_cast<unsigned char>(c) < 0x20; }));
    FUZZ_CHECK(back.content == platform::journalLineText(text));
    return 0;
}
