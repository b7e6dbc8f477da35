/*
 * Cuts SQL text into tokens and builds three readers on them: one splits an editor's lines into
 * single-line statements, one names a script's kind from each statement's first words, and one
 * finds the names a query gives its derived tables and WITH queries. TBasicParser keeps the text,
 * the scan position and one token that each NextToken call overwrites and returns. Its syntax
 * lists are independent of the text, so SetText may come before or after SetStandardSyntax.
 * NextToken skips blanks, then tries each kind in a fixed order, and the first match decides the
 * token.
 */
#include "mysqlaccess/parser/mysqlparser.h"

#include "mysqlaccess/names/mysqlnames.h"
#include "mysqlaccess/parser/charclasses.h"

#include <QRegularExpression>

#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr char16_t kLineFeed = u'\n';
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kBlank = u' ';

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// "$" carries the dataset's macro words such as $MODIFIED$FIELDS&VALUES.
bool isWordStart(QChar c)
{
    return isAsciiLetter(c) || c == u'$' || c == u'&' || c == u'|' || c == u'_';
}

bool isWordChar(QChar c)
{
    // Word characters include & and |, so once a word has begun they stay in it: a&b or x||y is
    // one word, whereas at a token's start the standard operators & and | are matched first.
    return isWordStart(c) || isAsciiDigit(c);
}

QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code from 0 to 32 counts as blank here, NUL included, unlike IsBlankOrControl.
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

const QStringList& standardOperators()
{
    // Tried in this order with the first match winning, so each two-character operator stands
    // before its one-character prefix: "<>" and "<<" before "<", "||" before "|", "&&" before "&".
    static const QStringList operators = QStringLiteral("+,-,*,/,=,||,&&,&,<>,|,<<,>>,>,<,~,!,%").split(u',');
    return operators;
}

// Both routines read a script as the statement runner sends it, so a quoted value
// may span lines there.
TBasicParser standardParser(const QString& text)
{
    TBasicParser parser;
    parser.SetStandardSyntax();
    parser.SetMultiLineStrings(true);
    parser.SetText(text);
    return parser;
}

// The lines as the editor split them, at its line feeds: a quoted value that spans
// lines reaches the server with the line breaks that were typed.
QString joinedLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TBasicParser::TBasicParser(const QString& text)
{
    SetText(text);
}

void TBasicParser::SetStandardSyntax()
{
    m_operators = standardOperators();
    m_hexPrefix = QStringLiteral("0x");
    m_lineComments = QStringList{QStringLiteral("-- "), QStringLiteral("#")};
    m_blockCommentStarts = QStringList{QStringLiteral("/*")};
    m_blockCommentEnds = QStringList{QStringLiteral("*/")};
    m_macroStarts = QStringList{QStringLiteral("[")};
    m_macroEnds = QStringList{QStringLiteral("]")};
}

void TBasicParser::SetText(const QString& text)
{
    m_text = text;
    // Scanning stops at the first NUL, so "a\0b" gives the word a and then the end.
    const qsizetype zero = m_text.indexOf(QChar(0));
    m_end = zero < 0 ? m_text.size() : zero;
    m_pos = 0;
    m_tokenStart = 0;
    m_lineNo = 0;
    m_token = TTokenProps{};
}

bool TBasicParser::matches(const QString& s) const
{
    // An empty pattern never matches, so an empty closing string from value() past a list's end
    // lets a comment or macro run to the text's end.
    return !s.isEmpty() && m_pos + s.size() <= m_end && QStringView(m_text).mid(m_pos, s.size()) == s;
}

void TBasicParser::SkipBlanks(bool skipLineBreaks)
{
    while (m_pos < m_end) {
        const QChar c = m_text[m_pos];
        // A line feed stops the skip when breaks are wanted as tokens and is counted in m_lineNo
        // only when skipped; CR and the other codes 1 to 32 are skipped either way, so "\r\n"
        // yields one line-break token.
        if (c == kLineFeed) {
            if (!skipLineBreaks)
                return;
            ++m_lineNo;
        } else if (!IsBlankOrControl(c)) {
            return;
        }
        ++m_pos;
    }
}

QString TBasicParser::TokenString() const
{
    return m_text.mid(m_tokenStart, m_pos - m_tokenStart);
}

int TBasicParser::readString(QChar quote)
{
    // Starts after the opening quote; a backslash takes the next character along, so \' does not
    // close. A doubled quote closes at its first half: 'it''s' reads as 'it' and then a second
    // string 's'. Without multi-line strings a line end stops the string unclosed, before the
    // break; otherwise an unclosed string runs to m_end.
    qsizetype i = m_pos + 1;
    const auto endsLine = [&](QChar c) { return !m_multiLineStrings && (c == kLineFeed || c == kCarriageReturn); };
    while (i < m_end) {
        const QChar c = m_text[i];
        if (endsLine(c))
            break;
        if (c == u'\\') {
            i += (i + 1 < m_end && !endsLine(m_text[i + 1])) ? 2 : 1;
            continue;
        }
        ++i;
        if (c == quote)
            break;
    }
    m_pos = i;
    return tkString;
}

int TBasicParser::readNumber()
{
    // Digits alone give an integer ("12-3" is 12 and then an operator); a dot or E makes a float
    // that takes digits, dots, E and one sign at most: "1.5e-3" is one float, while "1e+5-2" stops
    // before the second sign.
    while (isAsciiDigit(at(m_pos)))
        ++m_pos;
    const QChar next = at(m_pos);
    if (next != u'.' && next != u'E' && next != u'e')
        return tkInteger;
    bool signSeen = false;
    for (;;) {
        const QChar c = at(m_pos);
        if (c == u'+' || c == u'-') {
            if (signSeen)
                break;
            signSeen = true;
        } else if (!(isAsciiDigit(c) || c == u'.' || c == u'E' || c == u'e')) {
            break;
        }
        ++m_pos;
    }
    const QChar suffix = at(m_pos);
    if (QStringView(u"CDScds").contains(suffix) && suffix != QChar(0)) {
        m_floatSuffix = suffix;
        ++m_pos;
    } else {
        // The suffix is set only on the float path, so after an integer FloatSuffix still shows
        // the last float's.
        m_floatSuffix = QChar(0);
    }
    return tkFloat;
}

const TTokenProps& TBasicParser::NextToken(bool skipLineBreaks)
{
    SkipBlanks(skipLineBreaks);
    m_tokenStart = m_pos;
    // The order of the tests settles overlaps: the hex prefix before digits, comments before
    // operators ("-- x" is a comment, "--x" two minus operators and a word), and strings, words
    // and numbers only where no operator starts.
    const int kind = [&]() -> int {
        const QChar c = at(m_pos);
        if (c == kLineFeed) {
            ++m_pos;
            return tkLineBreak;
        }
        if (c == u';') {
            ++m_pos;
            return tkSemicolon;
        }
        // A two-character prefix is matched whole and a one-character one by its character; the
        // digits may be none, so "0xg" gives the hex token "0x" and then the word g.
        if ((m_hexPrefix.size() == 2 && matches(m_hexPrefix)) || (m_hexPrefix.size() == 1 && c == m_hexPrefix[0])) {
            m_pos += m_hexPrefix.size();
            while (IsAsciiHexDigit(at(m_pos)))
                ++m_pos;
            return tkHex;
        }
        for (const QString& start : std::as_const(m_lineComments)) {
            if (matches(start)) {
                m_pos += start.size();
                // Stops before the line end, so when breaks are tokens the break after the comment
                // still arrives.
                while (m_pos < m_end && m_text[m_pos] != kLineFeed && m_text[m_pos] != kCarriageReturn)
                    ++m_pos;
                return tkLineComment;
            }
        }
        for (qsizetype k = 0; k < m_blockCommentStarts.size(); ++k) {
            if (matches(m_blockCommentStarts[k])) {
                m_pos += m_blockCommentStarts[k].size();
                const QString end = m_blockCommentEnds.value(k);
                // An unclosed comment runs to the text's end.
                while (m_pos < m_end && !matches(end))
                    ++m_pos;
                if (m_pos < m_end)
                    m_pos += end.size();
                return tkBlockComment;
            }
        }
        for (const QString& end : std::as_const(m_blockCommentEnds)) {
            if (matches(end)) {
                m_pos += end.size();
                return tkBlockCommentEnd;
            }
        }
        for (qsizetype k = 0; k < m_macroStarts.size(); ++k) {
            if (matches(m_macroStarts[k])) {
                m_pos += m_macroStarts[k].size();
                const QString end = m_macroEnds.value(k);
                // "[name]" is one token; in "[a b]" the blank is taken as the close, giving "[a ",
                // then the word b, then "]" as a macro token of its own from the loop below.
                while (m_pos < m_end && !matches(end) && m_text[m_pos] != kBlank)
                    ++m_pos;
                // the closing bracket, or the blank that stopped the scan
                if (m_pos < m_end)
                    m_pos = std::min(m_end, m_pos + std::max<qsizetype>(1, end.size()));
                return tkMacro;
            }
        }
        for (const QString& end : std::as_const(m_macroEnds)) {
            if (matches(end)) {
                m_pos += end.size();
                return tkMacro;
            }
        }
        for (const QString& op : std::as_const(m_operators)) {
            if (matches(op)) {
                m_pos += op.size();
                return tkOperator;
            }
        }
        if (c == u'\'' || c == u'"')
            return readString(c);
        if (isWordStart(c)) {
            while (isWordChar(at(m_pos)))
                ++m_pos;
            return tkWord;
        }
        if (isAsciiDigit(c))
            return readNumber();
        if (c == u'`') {
            // One name, `a``b` too; a name the text ends in runs to its end.
            const qsizetype close = mysqlaccess::QuotedNameEnd(QStringView(m_text).left(m_end), m_pos);
            m_pos = close < 0 ? m_end : close;
            return tkWord;
        }
        // at() gives NUL past m_end and no earlier test matches NUL, so the end is decided only
        // here; any other character becomes a token whose kind is its code, "(" 40 or "é" 233.
        // Codes 1 to 32 were skipped, so these kinds never collide with the named kinds 0 to 13.
        if (m_pos >= m_end)
            return tkEnd;
        ++m_pos;
        return c.unicode();
    }();
    m_token.Kind = kind;
    m_token.Pos = TokenPos();
    m_token.Text = kind == tkLineBreak ? QStringLiteral(" ") : TokenString();
    return m_token;
}

void SplitSQLStatements(QStringList& list)
{
    // Scans with line breaks as tokens and turns each, like each comment, into one blank; every
    // other token is copied as written. Example: "select 1 -- x", then ";" on the next line, gives
    // "select 1 ;". An empty statement, as between ";;", is dropped.
    const QString text = joinedLines(list);
    TBasicParser parser = standardParser(text);
    list.clear();
    QString buffer;
    // Whatever stood between two tokens (blanks, tabs, line breaks, comments) becomes
    // one blank, so neighbouring words never run together.
    const auto separate = [&buffer] {
        if (!buffer.isEmpty() && !buffer.endsWith(kBlank))
            buffer += kBlank;
    };
    for (;;) {
        const TTokenProps& token = parser.NextToken(false);
        switch (token.Kind) {
        case tkLineComment:
        case tkBlockComment:
        case tkBlockCommentEnd:
        case tkLineBreak:
            separate();
            break;
        default:
            buffer += token.Text;
            // A blank follows a token only when one followed it in the text; tokens that touched
            // stay touching, so 'it''s', read as two strings, comes out unchanged.
            if (parser.Position() < text.size() && IsBlankOrControl(text[parser.Position()]))
                separate();
            break;
        }
        if (token.Kind == tkSemicolon || token.Kind == tkEnd) {
            const QString statement = trimBlanks(buffer);
            if (!statement.isEmpty())
                list.append(statement);
            buffer.clear();
        }
        if (token.Kind == tkEnd)
            break;
    }
}

QString GetSQLType(const QStringList& lines)
{
    TBasicParser parser = standardParser(joinedLines(lines));
    // Only word tokens count, so a leading "(" is passed over: "(SELECT 1)" gives SELECT. Once the
    // result is set, the first word of any later statement returns SCRIPT: "USE db; SELECT 1"
    // gives SELECT, "SELECT 1; USE db" gives SCRIPT.
    QString result = QStringLiteral("NONE");
    for (;;) {
        // NextToken returns the parser's one token by reference, so this pointer shows each newly
        // read token in turn.
        const TTokenProps* token = &parser.NextToken(false);
        while (token->Kind != tkWord && token->Kind != tkEnd)
            token = &parser.NextToken(false);
        if (token->Kind == tkEnd)
            return result;
        if (result != QStringLiteral("NONE"))
            return QStringLiteral("SCRIPT");
        const QString word = token->Text.toUpper();
        static const QStringList ownKinds{QStringLiteral("SELECT"),  QStringLiteral("DELETE"), QStringLiteral("INSERT"),
                                          QStringLiteral("REPLACE"), QStringLiteral("LOAD"),   QStringLiteral("UPDATE")};
        static const QStringList scriptWords{QStringLiteral("SET"), QStringLiteral("CREATE"), QStringLiteral("DROP")};
        if (ownKinds.contains(word))
            result = word;
        else if (scriptWords.contains(word))
            result = QStringLiteral("SCRIPT");
        while (token->Kind != tkSemicolon && token->Kind != tkEnd)
            token = &parser.NextToken(false);
        if (token->Kind == tkEnd)
            return result;
    }
}

namespace {

QString unquotedName(const QString& word)
{
    // Unquoted only when the word starts with a backtick and is one quoted name to its end; any
    // other word is returned as it is.
    if (mysqlaccess::QuotedNameEnd(word, 0) == word.size() && word.startsWith(u'`'))
        return mysqlaccess::UnquotedName(word, 0, word.size());
    return word;
}

// The tokens the server reads: comments dropped, a versioned comment's text read
// as the statement it is.
void collectTokens(const QString& text, std::vector<TTokenProps>& tokens)
{
    static const QRegularExpression versioned(QStringLiteral("^/\\*M?!\\d*(.*)\\*/$"),
                                              QRegularExpression::DotMatchesEverythingOption);
    TBasicParser parser = standardParser(text);
    for (;;) {
        const TTokenProps& token = parser.NextToken(true);
        if (token.Kind == tkEnd)
            return;
        if (token.Kind == tkBlockComment) {
            if (const QRegularExpressionMatch inner = versioned.match(token.Text); inner.hasMatch())
                collectTokens(inner.captured(1), tokens);
            continue;
        }
        if (token.Kind == tkLineComment)
            continue;
        tokens.push_back(token);
    }
}

bool isWordToken(const TTokenProps& token, const char* word)
{
    return token.Kind == tkWord && token.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Words that may follow a bracketed query and are no name unless quoted.
bool isReservedAfterQuery(const QString& word)
{
    static const QStringList reserved = QStringLiteral("and,as,asc,between,cross,desc,else,end,except,fetch,for,from,group,"
                                                       "having,in,inner,intersect,into,is,join,left,like,limit,lock,natural,"
                                                       "not,offset,on,or,order,procedure,returning,right,select,"
                                                       "straight_join,then,union,using,when,where,window,with,xor")
                                            .split(u',');
    // Compared in lower case, so FROM and from are both reserved.
    return reserved.contains(word.toLower());
}

} // namespace

QStringList DerivedTableNames(const QString& statement)
{
    std::vector<TTokenProps> tokens;
    collectTokens(statement, tokens);
    const auto at = [&](size_t i) -> const TTokenProps* { return i < tokens.size() ? &tokens[i] : nullptr; };
    // The name a token gives, "*" for one the tokenizer cuts apart (a character past
    // ASCII), none for a token that is no name.
    const auto nameAt = [&](size_t i) -> std::optional<QString> {
        const TTokenProps* token = at(i);
        if (!token)
            return std::nullopt;
        if (token->Kind == tkWord)
            return token->Text.startsWith(u'`') || !isReservedAfterQuery(token->Text)
                ? std::optional<QString>(unquotedName(token->Text))
                : std::nullopt;
        if (token->Kind >= 128)
            return QStringLiteral("*");
        return std::nullopt;
    };
    QStringList names;
    // A bracket opens a query when the next token is select, with, values, table or another "(",
    // so in "((select 1)) x" the outer bracket is a query and yields the name x.
    std::vector<std::pair<size_t, bool>> open; // an open bracket, and whether a query starts in it
    constexpr size_t kUnmatched = std::numeric_limits<size_t>::max();
    // For each ")" the index of its "(", kept so that a WITH name written with a column list can
    // be found before that list.
    std::vector<size_t> openerOf(tokens.size(), kUnmatched);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TTokenProps& token = tokens[i];
        if (token.Kind == u'(') {
            const TTokenProps* next = at(i + 1);
            const bool query = next
                && (isWordToken(*next, "select") || isWordToken(*next, "with") || isWordToken(*next, "values")
                    || isWordToken(*next, "table") || next->Kind == u'(');
            open.emplace_back(i, query);
        } else if (token.Kind == u')' && !open.empty()) {
            const auto [opener, query] = open.back();
            open.pop_back();
            openerOf[i] = opener;
            // "(select …) [as] name": a derived table.
            if (query) {
                // "(select 1) as t" and "(select 1) t" both give t; in "with t as (select 1)
                // select * from t" the word after ")" is select, reserved, so that bracket adds no
                // name.
                const size_t alias = at(i + 1) && isWordToken(*at(i + 1), "as") ? i + 2 : i + 1;
                if (const std::optional<QString> name = nameAt(alias))
                    names << *name;
            }
        } else if (isWordToken(token, "as") && at(i + 1) && at(i + 1)->Kind == u'(' && i > 0) {
            // "with name [(columns)] as (…)": a query named for the statement.
            size_t named = i - 1;
            // In "with t(a, b) as (…)" the token before "as" is ")", so the name is read before
            // its "("; an unmatched ")" or one opened at the first token has no name before it.
            if (tokens[named].Kind == u')') {
                if (openerOf[named] == kUnmatched || openerOf[named] == 0)
                    continue;
                named = openerOf[named] - 1;
            }
            if (const std::optional<QString> name = nameAt(named))
                names << *name;
        }
    }
    // Keeps the first occurrence of each name, in the order found.
    names.removeDuplicates();
    return names;
}
