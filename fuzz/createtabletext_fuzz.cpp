// The reading of a table's statement as the server gives it ("show create table")
// for the CHECKs the table designer keeps: each CHECK found is a piece of the text,
// and renaming the columns an expression names changes those names and nothing else.
// Its texts rewritten for a session without backslash escapes change only where a
// backslash stands. A default's text, quoted as the server quotes it, reads back as
// that text.
#include "fuzz/fuzzinput.h"
#include "mysqlaccess/model/createtabletext.h"

#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace mysqlaccess;
    fuzz::Input input(data, size);
    const bool wide = input.flag();
    const QByteArray bytes = input.rest();
    const QString text = wide ? fuzz::utf16(bytes) : QString::fromLatin1(bytes);

    const QHash<QString, QString> columnChecks = ColumnChecks(text);
    for (auto check = columnChecks.cbegin(); check != columnChecks.cend(); ++check)
        FUZZ_CHECK(text.contains(check.value()));
    for (const TableCheck& check : TableChecks(text))
        FUZZ_CHECK(text.contains(check.Expression));

    const QStringList names = ExpressionColumns(text);
    FUZZ_CHECK(RenameExpressionColumns(text, {}) == text);
    QHash<QString, QString> toItself;
    QHash<QString, QString> toOne;
    bool oneSpellingEach = true;
    for (const QString& name : names) {
        const QString key = ColumnKey(name);
        oneSpellingEach = oneSpellingEach && toItself.value(key, name) == name;
        toItself.insert(key, name);
        toOne.insert(key, QStringLiteral("n`'\")"));
    }
    if (oneSpellingEach)
        FUZZ_CHECK(RenameExpressionColumns(text, toItself) == text);
    FUZZ_CHECK(ExpressionColumns(RenameExpressionColumns(text, toOne)) == QStringList(names.size(), QStringLiteral("n`'\")")));
    // Only a backslash changes what a session without backslash escapes is sent.
    FUZZ_CHECK(text.contains(u'\\') || WithoutBackslashEscapes(text) == text);

    if (ServerLiteralValue(text))
        FUZZ_CHECK(text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''));
    QString quoted = text;
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("'"), QStringLiteral("''"));
    FUZZ_CHECK(ServerLiteralValue(u'\'' + quoted + u'\'') == text);
    return 0;
}
