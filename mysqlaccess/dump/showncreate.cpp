/*
 * Picks apart the shown text of a CREATE TABLE or CREATE SEQUENCE and the heads of stored
 * definitions so they can be rewritten for a copy. SplitShownCreate tokenizes the statement into
 * words, quoted texts, whole parenthesized groups, equals signs and comments, then splits it into
 * the column group, the table options and a trailing partitioning clause. Further helpers turn
 * quoted defaults into exact literals, find ENUM or SET byte columns shown with "?", split text
 * into lines outside quotes and comments, and replace pattern matches outside literals. For
 * definitions held as bytes, the DEFINER clause is found or dropped through a Latin-1 view, and
 * HeadReader walks the head to put its names into another database.
 */
#include "mysqlaccess/dump/showncreate.h"

#include "common/hexliteral/hexliteral.h"
#include "mysqlaccess/model/createtabletext.h"
#include "mysqlaccess/names/mysqlnames.h"

#include <QRegularExpression>

#include <cctype>
#include <vector>

namespace mysqlaccess {
namespace {

// Group spans a whole balanced parenthesis pair, quotes and comments inside included; Other is one
// stray character.
enum class Kind { Word, Quoted, Group, Equals, Comment, Other };

// start and end are offsets into the tokenized text; end is exclusive.
struct Token {
    Kind kind;
    qsizetype start;
    qsizetype end;
};

bool startsComment(const QString& text, qsizetype i)
{
    // i must lie inside the text; the bounds check covers only the second character.
    return text.at(i) == u'/' && i + 1 < text.size() && text.at(i + 1) == u'*';
}

qsizetype afterComment(const QString& text, qsizetype i)
{
    const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
    // An unclosed comment runs to the end of the text.
    return end < 0 ? text.size() : end + 2;
}

// After the parenthesis that closes the one at i.
qsizetype afterGroup(const QString& text, qsizetype i)
{
    // Quotes and comments are skipped whole, so a parenthesis inside them never counts. Example:
    // for "(a,(b))" depth goes 1, 2, 1, 0 and the offset past the last ')' is returned; an
    // unbalanced group runs to the end.
    int depth = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (IsQuote(c)) {
            i = SkipQuoted(text, i);
            continue;
        }
        if (startsComment(text, i)) {
            i = afterComment(text, i);
            continue;
        }
        ++i;
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return i;
    }
    return text.size();
}

bool isWordCharacter(QChar c)
{
    static const QString kStops = QStringLiteral("'\"`()=,;");
    return !c.isSpace() && !kStops.contains(c);
}

std::vector<Token> tokens(const QString& text)
{
    std::vector<Token> out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const qsizetype start = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Kind kind = Kind::Other;
        // A '(' takes its whole group as one token, so column definitions are never cut into
        // tokens.
        if (IsQuote(c)) {
            kind = Kind::Quoted;
            i = SkipQuoted(text, i);
        } else if (c == u'(') {
            kind = Kind::Group;
            i = afterGroup(text, i);
        } else if (c == u'=') {
            kind = Kind::Equals;
            ++i;
        } else if (startsComment(text, i)) {
            kind = Kind::Comment;
            i = afterComment(text, i);
        } else if (isWordCharacter(c)) {
            kind = Kind::Word;
            while (i < text.size() && isWordCharacter(text.at(i)) && !startsComment(text, i))
                ++i;
        } else {
            // Only ')', ',' and ';' reach here, each becoming a one-character Other token.
            ++i;
        }
        out.push_back({kind, start, i});
    }
    return out;
}

QString upperWord(const QString& text, const Token& token)
{
    // Any token that is not a word gives an empty string, so it never equals a keyword.
    return token.kind == Kind::Word ? text.mid(token.start, token.end - token.start).toUpper() : QString();
}

} // namespace

std::optional<ShownCreate> SplitShownCreate(const QString& text)
{
    const std::vector<Token> all = tokens(text);
    const auto size = qsizetype(all.size());
    // Both lambdas also answer past the last token: an empty word, or false.
    const auto word = [&](qsizetype i) { return i < size ? upperWord(text, all[size_t(i)]) : QString(); };
    const auto is = [&](qsizetype i, Kind kind) { return i < size && all[size_t(i)].kind == kind; };
    if (word(0) != QLatin1String("CREATE"))
        return std::nullopt;
    // These words may stand between CREATE and the name in any order and number; unless TABLE or
    // SEQUENCE is among them (a view, say), nullopt is returned.
    static const QStringList kHead = {QStringLiteral("OR"), QStringLiteral("REPLACE"), QStringLiteral("TEMPORARY"),
                                      QStringLiteral("TABLE"), QStringLiteral("SEQUENCE")};
    qsizetype i = 1;
    bool named = false; // a table or a sequence, not a view
    for (; kHead.contains(word(i)); ++i)
        named = named || word(i) == QLatin1String("TABLE") || word(i) == QLatin1String("SEQUENCE");
    // The name is a single quoted or bare token; a bare db.t is one word since '.' does not end a
    // word.
    if (!named || (!is(i, Kind::Quoted) && !is(i, Kind::Word)))
        return std::nullopt;
    ++i;
    ShownCreate shown;
    // When no group follows the name, columns is left untouched.
    if (is(i, Kind::Group)) {
        const Token& group = all[size_t(i)];
        shown.columns = text.mid(group.start, group.end - group.start);
        ++i;
    }
    static const QRegularExpression versionedPartitioning(QStringLiteral("^/\\*!\\d*\\s*PARTITION\\b"),
                                                          QRegularExpression::CaseInsensitiveOption);
    // Text from the start of token from to the end of token to, both inclusive, with the spacing
    // between kept.
    const auto piece = [&](qsizetype from, qsizetype to) {
        return text.mid(all[size_t(from)].start, all[size_t(to)].end - all[size_t(from)].start);
    };
    while (i < size) {
        const Token& token = all[size_t(i)];
        // Partitioning, bare or in a version comment, ends the options: everything from it on is
        // kept as one trimmed piece.
        if (word(i) == QLatin1String("PARTITION")
            || (token.kind == Kind::Comment
                && versionedPartitioning.match(text.mid(token.start, token.end - token.start)).hasMatch())) {
            shown.partitioning = text.mid(token.start).trimmed();
            break;
        }
        // WITH SYSTEM VERSIONING has no '=', so its three words are joined into one option instead
        // of three.
        if (word(i) == QLatin1String("WITH") && word(i + 1) == QLatin1String("SYSTEM")
            && word(i + 2) == QLatin1String("VERSIONING")) {
            shown.options << piece(i, i + 2);
            i += 3;
            continue;
        }
        // An option's name is one word, or two or three: DEFAULT CHARSET, CHARACTER
        // SET, DEFAULT CHARACTER SET, DATA DIRECTORY, INDEX DIRECTORY.
        qsizetype nameWords = 0;
        // Example: DEFAULT CHARSET=utf8mb4 gives the tokens DEFAULT, CHARSET, =, utf8mb4; '='
        // stands at i+2 and DEFAULT is listed, so nameWords is 2 and value is i+3.
        if (is(i + 1, Kind::Equals))
            nameWords = 1;
        else if (is(i + 2, Kind::Equals) && QStringList({"DEFAULT", "CHARACTER", "DATA", "INDEX"}).contains(word(i)))
            nameWords = 2;
        else if (is(i + 3, Kind::Equals) && word(i) == QLatin1String("DEFAULT") && word(i + 1) == QLatin1String("CHARACTER"))
            nameWords = 3;
        const qsizetype value = i + nameWords + 1;
        // An option spans its name, the '=' and one value token; the '=' is a token of its own, so
        // blanks around it make no difference. A trailing '=' with no value falls through.
        if (nameWords > 0 && value < size) {
            shown.options << piece(i, value);
            i = value + 1;
            continue;
        }
        // Anything else, such as a bare word, a comma or a comment, becomes an option of one
        // token.
        shown.options << piece(i, i);
        ++i;
    }
    return shown;
}

namespace {

// The column's type word, at `from` past its name, in lower case.
QString declaredType(const QString& columns, qsizetype from)
{
    // Example: " varchar(10)" gives "varchar", " int unsigned" gives "int".
    while (from < columns.size() && columns.at(from).isSpace())
        ++from;
    qsizetype end = from;
    while (end < columns.size() && columns.at(end).isLetter())
        ++end;
    return columns.mid(from, end - from).toLower();
}

QString quotedHex(QByteArrayView bytes)
{
    // The bytes go out as a quoted hex literal with upper-case digits, whatever the column's
    // character set.
    QByteArray hex;
    common::appendHexLiteral(hex, bytes, common::HexDigits::Upper, common::HexForm::Quoted);
    return QString::fromLatin1(hex);
}

// The literal that makes one default again; none where the one shown does.
std::optional<QString> exactLiteral(const QString& shown, const std::optional<DefaultRead>& read, const QString& type)
{
    const std::optional<QString> written = ServerLiteralValue(shown);
    // Without a read, only binary and varbinary columns are rewritten, and only from a nonempty
    // literal the shown text yields; its characters are taken one byte each.
    if (!read) {
        // Unread: a bytes column's default is the bytes shown, any other stays as shown.
        if ((type != QLatin1String("binary") && type != QLatin1String("varbinary")) || !written || written->isEmpty())
            return std::nullopt;
        return quotedHex(written->toLatin1());
    }
    // No bytes, or a character set name that is not plain, keeps the shown default; the name is
    // written bare into an introducer below.
    if (read->bytes.isEmpty() || !IsPlainName(read->charset))
        return std::nullopt;
    if (read->charset == QLatin1String("binary")) {
        // An ENUM or SET of bytes is shown with "?" for a member no text holds: its
        // default stays as shown, and where that is no text the run fails by name.
        if (type == QLatin1String("enum") || type == QLatin1String("set"))
            return std::nullopt;
        return quotedHex(read->bytes);
    }
    // The script's texts are UTF-8, and a column's own set takes them as the text.
    if (written && read->utf8 && written->toLatin1() == *read->utf8)
        return std::nullopt;
    return QLatin1Char('_') + read->charset + QLatin1Char(' ') + quotedHex(read->bytes);
}

} // namespace

QString BytesMemberShownAsQuestionMark(const QString& columns)
{
    // A name in backticks, then the members' quoted literals (a quote doubled or
    // escaped inside), then the character set the server names for bytes.
    static const QRegularExpression bytesMembers(
        QStringLiteral("^\\s*`(?:[^`]|``)*`\\s+(?:enum|set)\\(((?:'(?:[^'\\\\]|''|\\\\.)*'|,)*)\\)\\s+CHARACTER SET binary\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // A member that is exactly '?', with a comma or an end on both sides: "'a','?'" matches,
    // "'a?'" does not.
    static const QRegularExpression questionMember(QStringLiteral("(?:^|,)'\\?'(?=,|$)"));
    // Lines are split outside quotes and comments, so a member holding a line break stays in its
    // line; the first matching line is returned trimmed, empty when none matches.
    for (const QString& line : CodeLines(columns)) {
        const QRegularExpressionMatch match = bytesMembers.match(line);
        if (match.hasMatch() && questionMember.match(match.captured(1)).hasMatch())
            return line.trimmed();
    }
    return {};
}

QString WithExactDefaults(const QString& columns, const QList<QuotedDefault>& defaults,
                          const QList<std::optional<DefaultRead>>& reads)
{
    QString out = columns;
    // Defaults are replaced from last to first, so each replacement leaves earlier offsets valid;
    // shown text and type are read from the untouched columns, and a default with no read entry
    // counts as unread.
    for (qsizetype k = defaults.size() - 1; k >= 0; --k) {
        const QuotedDefault& quoted = defaults[k];
        const std::optional<QString> literal
            = exactLiteral(columns.mid(quoted.From, quoted.End - quoted.From), k < reads.size() ? reads[k] : std::nullopt,
                           declaredType(columns, quoted.TypeFrom));
        if (literal)
            out.replace(quoted.From, quoted.End - quoted.From, *literal);
    }
    return out;
}

bool CarriesMeaning(const QString& option)
{
    // An option with no '=' (a bare word, WITH SYSTEM VERSIONING, a comment) always carries
    // meaning; one with '=' only when its name, blanks folded and upper-cased, is listed, so
    // "default  charset = x" matches DEFAULT CHARSET.
    const qsizetype equals = option.indexOf(u'=');
    if (equals < 0)
        return true;
    static const QStringList kKept = {QStringLiteral("AUTO_INCREMENT"),        QStringLiteral("CHARSET"),
                                      QStringLiteral("DEFAULT CHARSET"),       QStringLiteral("CHARACTER SET"),
                                      QStringLiteral("DEFAULT CHARACTER SET"), QStringLiteral("COLLATE"),
                                      QStringLiteral("DEFAULT COLLATE"),       QStringLiteral("SEQUENCE")};
    return kKept.contains(option.left(equals).simplified().toUpper());
}

QStringList CodeLines(const QString& text)
{
    // A line break inside quotes or a comment stays in its line. The last piece is always added,
    // so empty text gives one empty line and a final line break a trailing empty one.
    QStringList lines;
    qsizetype lineStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (IsQuote(c)) {
            i = SkipQuoted(text, i);
        } else if (startsComment(text, i)) {
            i = afterComment(text, i);
        } else {
            if (c == u'\n') {
                lines << text.mid(lineStart, i - lineStart);
                lineStart = i + 1;
            }
            ++i;
        }
    }
    lines << text.mid(lineStart);
    return lines;
}

namespace {

// The DEFINER clause of a definition's head, on its bytes one character each (so a
// body in any character set is matched and given back as it was): the head before
// it in group 1, the account's name and host (quoted as written) in 2 and 3.
QRegularExpressionMatch ownDefinerClause(const QByteArray& definition)
{
    // Names in backticks or double quotes only, the host optional. Example: "CREATE
    // ALGORITHM=UNDEFINED DEFINER=`u`@`%` VIEW" gives group 1 "CREATE ALGORITHM=UNDEFINED ", 2
    // "`u`" and 3 "`%`".
    static const QRegularExpression head(
        QStringLiteral("^(CREATE\\s+(?:ALGORITHM\\s*=\\s*[A-Z]+\\s+)?)DEFINER\\s*=\\s*(`(?:[^`]|``)*`|\"(?:[^\"]|\"\")*\")"
                       "(?:@(`(?:[^`]|``)*`|\"(?:[^\"]|\"\")*\"))?\\s+"),
        QRegularExpression::CaseInsensitiveOption);
    // fromLatin1 maps each byte to one character, so the match's offsets are byte offsets into
    // definition.
    return head.match(QString::fromLatin1(definition));
}

// A name as its quotes hold it: without them, a doubled quote inside one.
QString unquoted(const QString& quoted)
{
    const QChar quote = quoted.front();
    // Example: `a``b` gives a`b; quoted must hold at least its two quotes.
    return quoted.mid(1, quoted.size() - 2).replace(QString(2, quote), QString(quote));
}

} // namespace

QByteArray WithoutOwnDefiner(const QByteArray& definition)
{
    const QRegularExpressionMatch found = ownDefinerClause(definition);
    if (!found.hasMatch())
        return definition;
    // Keeps the head before DEFINER and all after the clause, whose trailing blanks go with it.
    return definition.left(found.capturedLength(1)) + definition.mid(found.capturedEnd());
}

QString OwnDefiner(const QByteArray& definition)
{
    const QRegularExpressionMatch found = ownDefinerClause(definition);
    if (!found.hasMatch())
        return {};
    // The account's name is UTF-8 whatever the definition's character set.
    const auto text = [&](int group) { return QString::fromUtf8(found.captured(group).toLatin1()); };
    const QString user = unquoted(text(2));
    // Example: `u`@`%` gives u@%; without a host, only the user.
    return found.capturedLength(3) > 0 ? user + u'@' + unquoted(text(3)) : user;
}

// Single- and double-quoted texts and comments are copied unchanged and cut the code into separate
// stretches, so a match never spans one; the pattern is applied to each stretch on its own.
QString ReplacedOutsideLiterals(const QString& text, const QRegularExpression& pattern,
                                const std::function<QString(const QRegularExpressionMatch&)>& replacement)
{
    QString out;
    const auto code = [&](qsizetype start, qsizetype end) {
        const QString piece = text.mid(start, end - start);
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = pattern.globalMatch(piece); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            out += piece.mid(from, match.capturedStart() - from);
            out += replacement(match);
            from = match.capturedEnd();
        }
        out += piece.mid(from);
    };
    qsizetype codeStart = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        // A backtick name is skipped but stays inside the current stretch, so the pattern can
        // still match across or into it.
        if (c == u'`') {
            i = SkipQuoted(text, i);
            continue;
        }
        if (c != u'\'' && c != u'"' && !startsComment(text, i)) {
            ++i;
            continue;
        }
        code(codeStart, i);
        // c is '/' only when a comment starts here.
        const qsizetype end = c == u'/' ? afterComment(text, i) : SkipQuoted(text, i);
        out += QStringView(text).mid(i, end - i);
        codeStart = i = end;
    }
    code(codeStart, text.size());
    return out;
}

namespace {

// Reads the head of a definition byte by byte: names, words and the blanks and
// comments between them.
class HeadReader {
public:
    // Holds a pointer to the text, which must outlive the reader; a copy shares the text and keeps
    // its own position, which lets a read ahead be tried and kept only on success.
    explicit HeadReader(const QByteArray& text)
        : m_text(&text)
    {
    }

    qsizetype at() const { return m_at; }
    // Past blanks and comments; false at a version comment, whose text is code.
    bool skipBlanks()
    {
        while (m_at < m_text->size()) {
            const char c = m_text->at(m_at);
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++m_at;
            } else if (m_text->mid(m_at, 3) == "/*!") {
                return false;
            } else if (m_text->mid(m_at, 2) == "/*") {
                const qsizetype end = m_text->indexOf("*/", m_at + 2);
                m_at = end < 0 ? m_text->size() : end + 2;
            } else if (c == '#' || (m_text->mid(m_at, 2) == "--" && m_at + 2 < m_text->size() && isBlank(m_text->at(m_at + 2)))) {
                const qsizetype end = m_text->indexOf('\n', m_at);
                m_at = end < 0 ? m_text->size() : end + 1;
            } else {
                return true;
            }
        }
        return true;
    }
    // A bare word here, upper case; empty where none stands.
    QByteArray word()
    {
        const qsizetype start = m_at;
        while (m_at < m_text->size() && isWordByte(m_text->at(m_at)))
            ++m_at;
        return m_text->mid(start, m_at - start).toUpper();
    }
    // One name, bare or quoted (backticks, or double quotes under ANSI_QUOTES);
    // false where none stands.
    bool name()
    {
        // At the end, or where a bare word is empty, false; a quoted name that QuotedNameEnd finds
        // unclosed gives false with the position unchanged.
        if (m_at >= m_text->size())
            return false;
        const char quote = m_text->at(m_at);
        if (quote != '`' && quote != '"')
            return !word().isEmpty();
        const qsizetype end = QuotedNameEnd(QByteArrayView(*m_text), m_at);
        if (end < 0)
            return false;
        m_at = end;
        return true;
    }
    // Past anything that is no bare word: a quoted text or a single character.
    void skipToken()
    {
        const char c = m_text->at(m_at);
        if (c == '`' || c == '"' || c == '\'') {
            const qsizetype start = m_at;
            // An unclosed quote is stepped over as one character.
            if (c != '\'' ? name() : quotedText())
                return;
            m_at = start + 1;
            return;
        }
        ++m_at;
    }
    bool atEnd() const { return m_at >= m_text->size(); }

private:
    static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    static bool isWordByte(char c)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up count as word bytes, so bytes of non-ASCII characters stay inside a
        // word.
        return std::isalnum(byte) || c == '_' || c == '$' || byte >= 0x80;
    }
    bool quotedText()
    {
        // A backslash skips the next byte and a doubled quote stays inside the text; false where
        // no closing quote follows.
        for (qsizetype i = m_at + 1; i < m_text->size(); ++i) {
            if (m_text->at(i) == '\\') {
                ++i;
            } else if (m_text->at(i) == '\'') {
                if (i + 1 < m_text->size() && m_text->at(i + 1) == '\'') {
                    ++i;
                    continue;
                }
                m_at = i + 1;
                return true;
            }
        }
        return false;
    }

    const QByteArray* m_text;
    qsizetype m_at = 0;
};

struct HeadEdit {
    qsizetype start, end;
};

} // namespace

// Finds keyword in the head, skips IF NOT EXISTS, and replaces the qualifier of the name after it
// (with onTable, also of the table after ON) by database and a dot; an unqualified name is left as
// it is. Returns nullopt where the head cannot be followed.
std::optional<QByteArray> WithHeadInDatabase(const QByteArray& definition, QByteArrayView keyword, bool onTable,
                                             const QByteArray& database)
{
    HeadReader reader(definition);
    std::vector<HeadEdit> edits;
    // Records the span from the name's start to past the dot and its blanks: in "`a` . `t`" it
    // covers "`a` . ", later replaced by database and '.'.
    const auto qualified = [&]() {
        if (!reader.skipBlanks())
            return false;
        const qsizetype start = reader.at();
        if (!reader.name() || !reader.skipBlanks())
            return false;
        if (reader.atEnd() || definition.at(reader.at()) != '.')
            return true;
        reader.skipToken();
        if (!reader.skipBlanks())
            return false;
        edits.push_back({start, reader.at()});
        return reader.name();
    };
    // To the word itself, past what comes before it (DEFINER=…, ALGORITHM=…).
    const auto findWord = [&](QByteArrayView word, QByteArrayView stop) {
        while (reader.skipBlanks() && !reader.atEnd()) {
            const QByteArray found = reader.word();
            if (found == word)
                return true;
            if (!stop.isEmpty() && found == stop)
                return false;
            if (found.isEmpty())
                reader.skipToken();
        }
        return false;
    };
    // AS as the stop keeps the search out of a view's body, and FOR below keeps a trigger's ON
    // search within its head.
    if (!findWord(keyword, "AS"))
        return std::nullopt;
    // IF NOT EXISTS is read on a copy, so a partial match leaves reader where it was.
    HeadReader ifNotExists = reader;
    if (ifNotExists.skipBlanks() && ifNotExists.word() == "IF" && ifNotExists.skipBlanks() && ifNotExists.word() == "NOT"
        && ifNotExists.skipBlanks() && ifNotExists.word() == "EXISTS")
        reader = ifNotExists;
    if (!qualified())
        return std::nullopt;
    if (onTable && (!findWord("ON", "FOR") || !qualified()))
        return std::nullopt;
    QByteArray text = definition;
    // Edits run from last to first so earlier offsets stay valid.
    for (auto edit = edits.crbegin(); edit != edits.crend(); ++edit)
        text.replace(edit->start, edit->end - edit->start, database + '.');
    return text;
}

bool IsPlainName(const QString& name)
{
    // One to 64 ASCII letters, digits or underscores; empty text gives false.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return plain.match(name).hasMatch();
}

} // namespace mysqlaccess
