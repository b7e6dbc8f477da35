// The access layer's SQL tokenizer and statement splitter over typed or loaded
// SQL: tokens cover the text in order and stay inside it, and the splitter's
// statements are one line each.
#include "fuzz/fuzzinput.h"
#include "mysqlaccess/parser/mysqlparser.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool standard = input.flag();
    const bool multiLine = input.flag();
    const bool skipBreaks = input.flag();
    const bool wide = input.flag();
    const QByteArray bytes = input.rest();
    const QString text = wide ? fuzz::utf16(bytes) : QString::fromLatin1(bytes);

    TBasicParser parser;
    if (standard)
        parser.SetStandardSyntax();
    parser.SetMultiLineStrings(multiLine);
    parser.SetText(text);
    int lastPos = -1;
    // Every token takes at least one character, so there are never more tokens than characters.
    for (qsizetype count = 0;; ++count) {
        FUZZ_CHECK(count <= text.size() + 1);
        const TTokenProps& token = parser.NextToken(skipBreaks);
        FUZZ_CHECK(token.Pos >= 0 && token.Pos <= text.size());
        FUZZ_CHECK(parser.Position() >= token.Pos && parser.Position() <= text.size());
        if (token.Kind == tkEnd)
            break;
        FUZZ_CHECK(token.Pos > lastPos);
        FUZZ_CHECK(parser.Position() > token.Pos);
        lastPos = token.Pos;
        if (token.Kind != tkLineBreak)
            FUZZ_CHECK(token.Text.size() <= parser.Position() - token.Pos);
    }

    QStringList lines = text.split(QLatin1Char('\n'));
    (void)GetSQLType(lines);
    SplitSQLStatements(lines);
    const QString type = GetSQLType(lines);
    static const QStringList kTypes
        = {QStringLiteral("NONE"),    QStringLiteral("SELECT"), QStringLiteral("DELETE"), QStringLiteral("INSERT"),
           QStringLiteral("REPLACE"), QStringLiteral("LOAD"),   QStringLiteral("UPDATE"), QStringLiteral("SCRIPT")};
    FUZZ_CHECK(kTypes.contains(type));
    return 0;
}
