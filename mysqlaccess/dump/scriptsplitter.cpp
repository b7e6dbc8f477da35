/*
 * Splits an SQL script that arrives in pieces of any size into statements handed to m_sink. It
 * tracks quotes, comments, the client's "delimiter" command and the sql_mode settings that change
 * how quotes and backslashes read. Feed runs the scanner over what it has and keeps in m_rest the
 * bytes it could not yet decide; Finish runs that rest with atEnd set and flushes. With the ";"
 * delimiter, comments are dropped and line breaks fold into one blank; with any other delimiter
 * the text is kept as written. m_state and m_statement carry over between pieces, so a quote or
 * comment may span them.
 */
#include "mysqlaccess/dump/scriptsplitter.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace mysqlaccess {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// "--" starts a comment only when a blank or control character follows.
bool endsDashes(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// The bytes that end a run of plain code: line breaks, and what may start a
// comment, a quote or the statement's end. Blanks inside a line go with the run.
const std::array<bool, 256>& specialInCode()
{
    static const std::array<bool, 256> table = [] {
        std::array<bool, 256> t{};
        for (const char c : std::string_view("\n\r#-/;'\"`"))
            t[static_cast<unsigned char>(c)] = true;
        return t;
    }();
    return table;
}

// The next quote or (in strings) backslash from p on; end when there is none.
const char* nextStop(const char* p, const char* end, char quote, bool escapes)
{
    // The backslash is looked for only before the quote. In a\'b' scanned from after the opening
    // quote, the backslash comes first and is returned, so the escaped quote is passed over rather
    // than taken as the end.
    const auto* q = static_cast<const char*>(std::memchr(p, quote, size_t(end - p)));
    if (!escapes)
        return q ? q : end;
    const auto* b = static_cast<const char*>(std::memchr(p, '\\', size_t((q ? q : end) - p)));
    return b ? b : q ? q : end;
}

} // namespace

void ScriptSplitter::Feed(QByteArrayView text)
{
    if (m_rest.isEmpty()) {
        // Most pieces are taken whole; only an unfinished end is kept.
        const qsizetype used = run(text, false);
        m_rest = text.sliced(used).toByteArray();
        return;
    }
    // Otherwise the kept tail and the new piece are scanned together from the tail's start, and
    // only the decided bytes are removed.
    m_rest.append(text.data(), text.size());
    const qsizetype used = run(m_rest, false);
    m_rest.remove(0, used);
}

void ScriptSplitter::Finish()
{
    // m_rest is emptied before the final run, and the sql_mode tracking is reset afterwards.
    const QByteArray rest = std::exchange(m_rest, QByteArray());
    run(rest, true);
    emitStatement(); // a last statement without its ";", or an open quote the server will refuse
    m_state = State::Code;
    m_mode = {};
    m_savedModes.clear();
}

void ScriptSplitter::emitStatement()
{
    while (!m_statement.isEmpty() && isBlank(m_statement.back()))
        m_statement.chop(1);
    m_pendingBlank = false;
    // A lone ";", as the second of ";;" leaves, counts as empty and is dropped.
    if (m_statement.isEmpty() || m_statement == ";") {
        m_statement.clear();
        return;
    }
    m_sink(m_statement);
    // The mode is read only after the sink has the statement, so it governs the statements that
    // follow.
    followSqlMode(m_statement);
    m_statement.clear();
}

void ScriptSplitter::followSqlMode(const QByteArray& statement)
{
    static const QRegularExpression kSet(QStringLiteral("^\\s*(/\\*!\\d*\\s*)?set\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Each assignment of the statement in turn: a variable saved from the mode, the
    // mode given as text, or the mode set back from a variable.
    static const QRegularExpression kAssignment(
        QStringLiteral("(@@(?:session\\s*\\.\\s*|local\\s*\\.\\s*)?sql_mode|(?<![@\\w$.])@[\\w$.]+|(?<![@\\w$.])sql_mode)"
                       "\\s*:?=\\s*('(?:[^'\\\\]|\\\\.|'')*'|\"[^\"]*\"|@@(?:session\\.)?sql_mode\\b|@[\\w$.]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Only a short "set" statement is read: not the rows of an insert.
    constexpr qsizetype kHead = 32;
    if (!kSet.match(QString::fromLatin1(statement.first(std::min(kHead, statement.size())))).hasMatch())
        return;
    const QString text = QString::fromLatin1(statement);
    for (auto it = kAssignment.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch assignment = it.next();
        const QString target = assignment.captured(1).toLower();
        const QString value = assignment.captured(2);
        // sql_mode and @@sql_mode targets set the mode; a target with a single @ is a user
        // variable.
        const bool toMode = !target.startsWith(u'@') || target.startsWith(QLatin1String("@@"));
        if (!toMode) {
            if (value.startsWith(QLatin1String("@@")))
                m_savedModes.insert(target.toLatin1(), m_mode);
        } else if (value.startsWith(u'\'') || value.startsWith(u'"')) {
            // The combination modes that take double quotes for names.
            static const QStringList kAnsiQuotes{
                QStringLiteral("ANSI_QUOTES"), QStringLiteral("ANSI"),  QStringLiteral("ORACLE"), QStringLiteral("DB2"),
                QStringLiteral("POSTGRESQL"),  QStringLiteral("MSSQL"), QStringLiteral("MAXDB")};
            // A quoted value rebuilds the mode from defaults. For example, "SET
            // @OLD_SQL_MODE=@@SQL_MODE" saves the mode, "SET SQL_MODE='ANSI,NO_BACKSLASH_ESCAPES'"
            // sets ansiQuotes and clears backslashEscapes, and "SET SQL_MODE=@OLD_SQL_MODE"
            // restores the saved mode.
            m_mode = {};
            for (const QString& word : value.mid(1, value.size() - 2).toUpper().split(u',')) {
                const QString flag = word.trimmed();
                if (flag == QLatin1String("NO_BACKSLASH_ESCAPES"))
                    m_mode.backslashEscapes = false;
                else if (kAnsiQuotes.contains(flag))
                    m_mode.ansiQuotes = true;
            }
        } else if (const auto saved = m_savedModes.constFind(value.toLower().toLatin1()); saved != m_savedModes.cend()) {
            // An unknown variable finds nothing saved and leaves the mode as it was.
            m_mode = *saved;
        }
    }
}

// Returns how many bytes of text were decided; the rest is scanned again once more arrives. Each
// goto wait stops before something the bytes so far cannot settle: a delimiter line, a multi-byte
// delimiter, a comment opener, or a backslash or "*" at the piece's end.
qsizetype ScriptSplitter::run(QByteArrayView text, bool atEnd)
{
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    // Bytes from span to p go into the statement as they are; they are copied only
    // where the text changes (a line break, a comment, the statement's end).
    const char* span = p;
    // A pending blank becomes one space only once the statement has text, so no statement starts
    // with a blank.
    const auto copySpan = [&](const char* upto) {
        if (upto > span) {
            if (m_pendingBlank && !m_statement.isEmpty())
                m_statement += ' ';
            m_pendingBlank = false;
            m_statement.append(span, upto - span);
        }
        span = upto;
    };
    // have(n) holds when p[n] lies within the text, so have(2) means p[1] and p[2] can be read.
    const auto have = [&](qsizetype n) { return end - p > n; };
    const bool verbatim = m_delimiter != ";";
    while (p < end) {
        switch (m_state) {
        case State::Code: {
            const char c = *p;
            // Nothing of the next statement has been taken yet, either copied or in the span.
            const bool atStart = span == p && m_statement.isEmpty();
            if (atStart && (c == 'd' || c == 'D')) {
                // "delimiter <mark>" is the client's command, a line of its own.
                static constexpr QByteArrayView kCommand("delimiter");
                const char* lineEnd = std::find(p, end, '\n');
                // The scanner waits for the whole line unless the text has ended or 4096 bytes or
                // more remain without a line break; in those cases the line is judged on what is
                // there.
                if (lineEnd == end && !atEnd && end - p < 4096)
                    goto wait;
                const QByteArrayView line(p, lineEnd - p);
                // The word must be followed by a blank, so "delimiterx" is code, and "DELIMITER
                // //" sets the mark to "//". An empty mark keeps the old one.
                if (line.size() > kCommand.size() && isBlank(line[kCommand.size()])
                    && line.first(kCommand.size()).compare(kCommand, Qt::CaseInsensitive) == 0) {
                    const QByteArray mark = line.sliced(kCommand.size()).trimmed().toByteArray();
                    if (!mark.isEmpty())
                        m_delimiter = mark;
                    p = lineEnd < end ? lineEnd + 1 : end;
                    span = p;
                    // verbatim was fixed by the old delimiter, so the rest is scanned anew under
                    // the new one and both counts are added.
                    return (p - begin) + (p < end ? run(QByteArrayView(p, end - p), atEnd) : 0);
                }
            }
            // In this mode span never moves past code or comments, so everything from the
            // statement's first byte to the delimiter is kept as written. Comments are followed
            // only so that a delimiter or quote inside them is not taken.
            if (verbatim) {
                if (atStart && (isLineBreak(c) || isBlank(c))) {
                    span = ++p;
                } else if (c == m_delimiter.front()) {
                    // With "$$" and a piece that ends in a single "$", this waits so the next
                    // piece can complete the delimiter.
                    if (!have(m_delimiter.size() - 1) && !atEnd)
                        goto wait;
                    if (QByteArrayView(p, std::min<qsizetype>(end - p, m_delimiter.size())) == m_delimiter) {
                        copySpan(p);
                        span = p += m_delimiter.size();
                        emitStatement();
                    } else {
                        ++p;
                    }
                } else if (c == '\'' || c == '"' || c == '`') {
                    m_state = c == '\'' ? State::SingleQuote : c == '"' ? State::DoubleQuote : State::Backtick;
                    ++p;
                } else if (c == '#' || c == '-' || c == '/') {
                    if (!have(2) && !atEnd)
                        goto wait;
                    const char next = have(1) ? p[1] : 0;
                    const char after = have(2) ? p[2] : 0;
                    if (c == '#' || (c == '-' && next == '-' && (!have(2) || endsDashes(after))))
                        m_state = State::LineComment;
                    else if (c == '/' && next == '*')
                        m_state = State::BlockComment;
                    p += c == '#' ? 1 : m_state == State::Code ? 1 : 2;
                } else {
                    ++p;
                }
                break;
            }
            // The break itself is not copied; trailing blanks are dropped and one blank is owed
            // instead, so "select 1\n  from t;" becomes "select 1 from t;".
            if (isLineBreak(c)) {
                copySpan(p);
                while (!m_statement.isEmpty() && isBlank(m_statement.back()))
                    m_statement.chop(1);
                m_pendingBlank = true;
                span = ++p;
            } else if (isBlank(c) && span == p && (m_pendingBlank || m_statement.isEmpty())) {
                span = ++p; // the blanks after a line break become the one blank
            } else if (c == '#') {
                copySpan(p);
                m_state = State::LineComment;
                span = ++p;
            } else if (c == '-' || c == '/') {
                if (!have(2) && !atEnd)
                    goto wait;
                const char next = have(1) ? p[1] : 0;
                const char after = have(2) ? p[2] : 0;
                if (c == '-' && next == '-' && (!have(2) || endsDashes(after))) {
                    copySpan(p);
                    m_state = State::LineComment;
                    span = p += 2;
                } else if (c == '/' && next == '*' && after != '!' && after != 'M') {
                    copySpan(p);
                    m_state = State::BlockComment;
                    span = p += 2;
                } else {
                    ++p;
                }
            } else if (c == ';') {
                // Unlike other delimiters, ";" stays at the statement's end.
                copySpan(++p);
                emitStatement();
            } else {
                if (c == '\'')
                    m_state = State::SingleQuote;
                else if (c == '"')
                    m_state = State::DoubleQuote;
                else if (c == '`')
                    m_state = State::Backtick;
                ++p;
                // A run of plain code bytes (blanks within the line too).
                if (m_state == State::Code)
                    while (p < end && !specialInCode()[static_cast<unsigned char>(*p)])
                        ++p;
            }
            break;
        }
        case State::SingleQuote:
        case State::DoubleQuote:
        case State::Backtick: {
            const char quote = m_state == State::SingleQuote ? '\'' : m_state == State::DoubleQuote ? '"' : '`';
            // Backslashes escape in single quotes unless NO_BACKSLASH_ESCAPES is set, and in
            // double quotes unless that or ANSI_QUOTES is set; they never escape in backticks. A
            // doubled quote closes the string and at once reopens it, as in 'it''s'.
            const bool escapes = m_state == State::SingleQuote
                ? m_mode.backslashEscapes
                : m_state == State::DoubleQuote && m_mode.backslashEscapes && !m_mode.ansiQuotes;
            p = nextStop(p, end, quote, escapes);
            if (p == end)
                break;
            if (*p == quote) {
                m_state = State::Code;
                ++p;
            } else if (have(1)) {
                p += 2; // a backslash and the byte it escapes stay together
            } else if (atEnd) {
                ++p;
            } else {
                goto wait;
            }
            break;
        }
        case State::LineComment:
            p = std::find(p, end, '\n');
            if (p < end) {
                m_state = State::Code;
                // Outside verbatim mode, the comment together with its line break counts as one
                // owed blank.
                m_pendingBlank = !verbatim;
                ++p;
            }
            if (!verbatim)
                span = p;
            break;
        case State::BlockComment:
            while (p < end && *p != '*')
                ++p;
            if (!verbatim)
                span = p;
            if (p < end && !have(1) && !atEnd)
                goto wait;
            if (p < end && have(1) && p[1] == '/') {
                m_state = State::Code;
                m_pendingBlank = !verbatim;
                p += 2;
            } else if (p < end) {
                ++p;
            }
            if (!verbatim)
                span = p;
            break;
        }
    }
wait:
    // Bytes past p are not copied and stay in m_rest for the next scan.
    copySpan(p);
    return p - begin;
}

} // namespace mysqlaccess
