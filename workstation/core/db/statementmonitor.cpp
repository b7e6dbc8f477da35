/*
 * Records executed statements with password values replaced by '***', keeping a bounded list and
 * passing each one to an optional sink. maskPasswords tokenizes the text once and collects token
 * spans from two passes: name = value assignments, and INSERT-style column lists with their VALUES
 * rows. It then sorts the spans and rebuilds the text with each span replaced. The mask is itself
 * a quoted literal, so the result still reads as SQL.
 */
#include "workstation/core/db/statementmonitor.h"

#include <algorithm>
#include <vector>

namespace workstation {

namespace {

const QString kMask = QStringLiteral("'***'");

enum class TokenKind { Word, Literal, Punct, Space };

struct Token {
    TokenKind kind;
    qsizetype begin;
    qsizetype end; // one past
};

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        const qsizetype start = i;
        if (c.isSpace()) {
            while (i < n && s[i].isSpace())
                ++i;
            tokens.push_back({TokenKind::Space, start, i});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            // A backslash skips the next character except in backquoted names, and a doubled quote
            // character stays inside the token. An unclosed quote runs to the end of the text.
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('\\') && c != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            // Needed because the backslash step moves by two: a text ending in a lone backslash
            // inside quotes would leave i at n + 1.
            i = qMin(i, n);
            // A back-quoted name is a word, the others are values.
            tokens.push_back({c == QLatin1Char('`') ? TokenKind::Word : TokenKind::Literal, start, i});
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@')
                   || c == QLatin1Char('-') || c == QLatin1Char('+')) {
            // Signs join numbers here; a masked value never depends on arithmetic.
            ++i;
            // Only the first character may be a sign, so "-5" is one word while "a-b" splits into
            // "a" and "-b".
            while (
                i < n
                && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('.') || s[i] == QLatin1Char('@')))
                ++i;
            tokens.push_back({TokenKind::Word, start, i});
        } else {
            ++i;
            tokens.push_back({TokenKind::Punct, start, i});
        }
    }
    return tokens;
}

bool isPasswordName(const QString& s, const Token& t)
{
    // Any word containing "password" in any case counts, such as user_password, or `Password`
    // together with its backquotes.
    return t.kind == TokenKind::Word && s.mid(t.begin, t.end - t.begin).contains(QLatin1String("password"), Qt::CaseInsensitive);
}

bool isPunct(const QString& s, const Token& t, char c)
{
    return t.kind == TokenKind::Punct && s[t.begin] == QLatin1Char(c);
}

// Index of the next token that is not blank, or size.
size_t skipSpace(const std::vector<Token>& tokens, size_t i)
{
    while (i < tokens.size() && tokens[i].kind == TokenKind::Space)
        ++i;
    return i;
}

// One value starting at i: a literal, a word, or a word followed by a bracketed
// argument list (a function call). Returns one past its last token.
size_t valueEnd(const QString& s, const std::vector<Token>& tokens, size_t i)
{
    if (i >= tokens.size())
        return i;
    if (tokens[i].kind == TokenKind::Literal)
        return i + 1;
    // Punctuation starts no value: returning i tells callers the value is empty.
    if (tokens[i].kind != TokenKind::Word)
        return i;
    const size_t next = skipSpace(tokens, i + 1);
    if (next < tokens.size() && isPunct(s, tokens[next], '(')) {
        // Brackets inside quotes belong to literal tokens and are not counted, and an unclosed
        // call runs to the last token. For example, PASSWORD('x') is a word, "(", a literal and
        // ")", and the value ends one past the ")".
        int depth = 0;
        for (size_t j = next; j < tokens.size(); ++j) {
            if (isPunct(s, tokens[j], '('))
                ++depth;
            else if (isPunct(s, tokens[j], ')') && --depth == 0)
                return j + 1;
        }
        return tokens.size();
    }
    return i + 1;
}

struct Span {
    size_t first;
    size_t last; // one past
};

void maskAssignments(const QString& s, const std::vector<Token>& tokens, std::vector<Span>& spans)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isPasswordName(s, tokens[i]))
            continue;
        const size_t eq = skipSpace(tokens, i + 1);
        // Only a name followed directly by "=", blanks aside, is taken. So both "password = 'x'"
        // and "password=PASSWORD('x')" have their right-hand side masked.
        if (eq >= tokens.size() || !isPunct(s, tokens[eq], '='))
            continue;
        const size_t value = skipSpace(tokens, eq + 1);
        const size_t end = valueEnd(s, tokens, value);
        if (end > value)
            spans.push_back({value, end});
    }
}

// INSERT/REPLACE ... (a, b_password, c) VALUES (1, 'x', 2), (...)
void maskColumnLists(const QString& s, const std::vector<Token>& tokens, std::vector<Span>& spans)
{
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isPunct(s, tokens[i], '('))
            continue;
        // For INSERT INTO t (id, user_password) VALUES (1, 'x'), (2, md5('y')), masked holds
        // position 1. The spans then cover 'x' and md5('y'), which gives (1, '***'), (2, '***').
        std::vector<size_t> masked;
        size_t column = 0;
        size_t j = i + 1;
        // Anything in the bracket but words, commas and blanks means it is no column list. A list
        // without password columns, or one left unclosed, is skipped as well.
        bool plainList = true;
        for (; j < tokens.size() && !isPunct(s, tokens[j], ')'); ++j) {
            if (tokens[j].kind == TokenKind::Space)
                continue;
            if (isPunct(s, tokens[j], ','))
                ++column;
            else if (tokens[j].kind == TokenKind::Word) {
                if (isPasswordName(s, tokens[j]))
                    masked.push_back(column);
            } else
                plainList = false;
        }
        if (!plainList || masked.empty() || j >= tokens.size())
            continue;
        size_t k = skipSpace(tokens, j + 1);
        if (k >= tokens.size() || tokens[k].kind != TokenKind::Word)
            continue;
        const QString keyword = s.mid(tokens[k].begin, tokens[k].end - tokens[k].begin);
        if (keyword.compare(QLatin1String("values"), Qt::CaseInsensitive) != 0
            && keyword.compare(QLatin1String("value"), Qt::CaseInsensitive) != 0)
            continue;
        k = skipSpace(tokens, k + 1);
        // Each row: the value at a masked position is replaced.
        while (k < tokens.size() && isPunct(s, tokens[k], '(')) {
            size_t position = 0;
            size_t at = skipSpace(tokens, k + 1);
            while (at < tokens.size() && !isPunct(s, tokens[at], ')')) {
                // qMax ensures progress when the token at hand is punctuation, which valueEnd does
                // not consume.
                const size_t end = qMax(valueEnd(s, tokens, at), at + 1);
                if (std::find(masked.begin(), masked.end(), position) != masked.end())
                    spans.push_back({at, end});
                at = skipSpace(tokens, end);
                // Anything up to the next ',' at this depth belongs to the value.
                while (at < tokens.size() && !isPunct(s, tokens[at], ',') && !isPunct(s, tokens[at], ')'))
                    at = skipSpace(tokens, qMax(valueEnd(s, tokens, at), at + 1));
                if (at < tokens.size() && isPunct(s, tokens[at], ',')) {
                    ++position;
                    at = skipSpace(tokens, at + 1);
                }
            }
            k = skipSpace(tokens, at + 1);
            if (k < tokens.size() && isPunct(s, tokens[k], ','))
                k = skipSpace(tokens, k + 1);
            else
                break;
        }
        // Resumes after the last row, so the row brackets are not taken for another column list.
        i = k;
    }
}

} // namespace

QString DbStatementMonitor::maskPasswords(const QString& statement)
{
    const std::vector<Token> tokens = tokenize(statement);
    std::vector<Span> spans;
    maskAssignments(statement, tokens, spans);
    maskColumnLists(statement, tokens, spans);
    if (spans.empty())
        return statement;
    // The spans come in the order of the two passes. Sorting them by first token allows one
    // left-to-right copy, and a span that starts inside text already replaced is dropped.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
    QString out;
    qsizetype copied = 0;
    for (const Span& span : spans) {
        const qsizetype begin = tokens[span.first].begin;
        if (begin < copied)
            continue; // overlapping span already masked
        out += statement.mid(copied, begin - copied);
        out += kMask;
        // copied moves to the end of the span's last token, so the text between spans is copied
        // unchanged.
        copied = tokens[span.last - 1].end;
    }
    out += statement.mid(copied);
    return out;
}

void DbStatementMonitor::trace(const QString& statement)
{
    if (!m_active)
        return;
    // Only the masked text is ever stored or handed to the sink.
    const QString masked = maskPasswords(statement);
    m_entries.push_back(masked);
    // The oldest entries are dropped once there are more than kMaxEntries.
    while (m_entries.size() > size_t(kMaxEntries))
        m_entries.pop_front();
    if (m_sink)
        m_sink(masked);
}

} // namespace workstation
