#include "mysqlaccess/dump/scriptsplitter.h"

#include <algorithm>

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

} // namespace

void TScriptSplitter::Feed(QByteArrayView text)
{
    m_rest.append(text.data(), text.size());
    run(false);
}

void TScriptSplitter::Finish()
{
    run(true);
    if (m_state == State::Code || m_state == State::LineComment || m_state == State::BlockComment)
        emitStatement();
    else if (!m_statement.isEmpty())
        emitStatement(); // an open quote at the end: the server will say what is wrong
    m_state = State::Code;
}

void TScriptSplitter::emitStatement()
{
    while (!m_statement.isEmpty() && isBlank(m_statement.back()))
        m_statement.chop(1);
    m_pendingBlank = false;
    if (m_statement.isEmpty() || m_statement == ";") {
        m_statement.clear();
        return;
    }
    m_sink(m_statement);
    m_statement.clear();
}

void TScriptSplitter::run(bool atEnd)
{
    const char* const begin = m_rest.constData();
    const char* const end = begin + m_rest.size();
    const char* p = begin;
    // How many bytes after p are there to look at.
    const auto have = [&](qsizetype n) { return end - p > n; };
    const auto code = [&](const char* from, qsizetype n) {
        if (m_pendingBlank && !m_statement.isEmpty())
            m_statement += ' ';
        m_pendingBlank = false;
        m_statement.append(from, n);
    };
    while (p < end) {
        switch (m_state) {
        case State::Code: {
            const char c = *p;
            if (isLineBreak(c)) {
                while (!m_statement.isEmpty() && isBlank(m_statement.back()))
                    m_statement.chop(1);
                m_pendingBlank = true;
                ++p;
            } else if (isBlank(c)) {
                if (!m_pendingBlank && !m_statement.isEmpty())
                    m_statement += c;
                ++p;
            } else if (c == '#') {
                m_state = State::LineComment;
                ++p;
            } else if (c == '-' || c == '/') {
                if (!have(2) && !atEnd)
                    goto wait;
                const char next = have(1) ? p[1] : 0;
                const char after = have(2) ? p[2] : 0;
                if (c == '-' && next == '-' && (!have(2) || endsDashes(after))) {
                    m_state = State::LineComment;
                    p += 2;
                } else if (c == '/' && next == '*' && after != '!' && after != 'M') {
                    m_state = State::BlockComment;
                    p += 2;
                } else {
                    code(p, 1);
                    ++p;
                }
            } else if (c == ';') {
                code(p, 1);
                ++p;
                emitStatement();
            } else {
                if (c == '\'')
                    m_state = State::SingleQuote;
                else if (c == '"')
                    m_state = State::DoubleQuote;
                else if (c == '`')
                    m_state = State::Backtick;
                // A run of plain code bytes goes at once.
                const char* q = p + 1;
                if (m_state == State::Code)
                    while (q < end && !isLineBreak(*q) && !isBlank(*q)
                           && std::string_view("#-/;'\"`").find(*q) == std::string_view::npos)
                        ++q;
                code(p, q - p);
                p = q;
            }
            break;
        }
        case State::SingleQuote:
        case State::DoubleQuote:
        case State::Backtick: {
            const char quote = m_state == State::SingleQuote ? '\'' : m_state == State::DoubleQuote ? '"' : '`';
            const bool escapes = m_state != State::Backtick;
            const char* q = p;
            while (q < end && *q != quote && !(escapes && *q == '\\'))
                ++q;
            m_statement.append(p, q - p);
            p = q;
            if (p == end)
                break;
            if (*p == quote) {
                m_statement += quote;
                m_state = State::Code;
                ++p;
            } else {
                // A backslash and the byte it escapes stay together.
                if (!have(1)) {
                    if (!atEnd)
                        goto wait;
                    m_statement += *p++;
                    break;
                }
                m_statement.append(p, 2);
                p += 2;
            }
            break;
        }
        case State::LineComment: {
            const char* q = std::find(p, end, '\n');
            p = q;
            if (p < end) {
                m_state = State::Code;
                m_pendingBlank = true;
                ++p;
            }
            break;
        }
        case State::BlockComment: {
            while (p < end && *p != '*')
                ++p;
            if (p == end)
                break;
            if (!have(1)) {
                if (!atEnd)
                    goto wait;
                ++p;
                break;
            }
            if (p[1] == '/') {
                m_state = State::Code;
                m_pendingBlank = true;
                p += 2;
            } else {
                ++p;
            }
            break;
        }
        }
    }
wait:
    m_rest.remove(0, p - begin);
}

} // namespace mysqlaccess
