/*
 * Finds the file name that a LOAD DATA or LOAD XML ... LOCAL INFILE statement gives, by moving a
 * small cursor over the statement's bytes. localInfileNames drives Reader past leading comments
 * and through the words LOAD, DATA or XML, an optional LOW_PRIORITY or CONCURRENT, then LOCAL and
 * INFILE, and then the quoted literal. Any other word in any of these places ends the search with
 * no names. The literal is read twice, with backslash escapes and without them, and both readings
 * are returned when they differ.
 */
#include "mysqlaccess/guard/localinfilename.h"

#include <algorithm>
#include <cctype>

namespace mysqlguard {
namespace {

// A forward-only cursor: each call starts at m_pos where the previous one stopped and leaves m_pos
// past what it read.
class Reader {
public:
    explicit Reader(QByteArrayView text)
        : m_text(text)
    {
    }

    // Blanks and comments before the statement's first word.
    void skipLeadingComments()
    {
        for (;;) {
            skipBlanks();
            // "--" opens a comment only with a blank after it, while "#" always does. The comment
            // runs to the newline, which the next skipBlanks passes.
            if (startsWith("-- ") || startsWith("--\t") || startsWith("--\n") || startsWith("#")) {
                while (m_pos < m_text.size() && m_text[m_pos] != '\n')
                    ++m_pos;
            } else if (startsWith("/*") && !startsWith("/*!") && !startsWith("/*M!")) {
                const qsizetype end = QByteArrayView(m_text).indexOf("*/", m_pos + 2);
                if (end < 0)
                    return;
                m_pos = end + 2;
            } else {
                return;
            }
        }
    }

    // The next word, upper case; empty when none stands there.
    QByteArray word()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        // Letters, digits and '_' only, so a quote or an introducer's sign ends the word. For
        // example, _binary'x' reads as the word "_BINARY".
        while (m_pos < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        return m_text.sliced(start, m_pos - start).toByteArray().toUpper();
    }

    // The quoted literal that stands here: its text read with and without backslash escapes.
    bool literal(QByteArray& escaped, QByteArray& plain)
    {
        skipBlanks();
        if (m_pos >= m_text.size() || (m_text[m_pos] != '\'' && m_text[m_pos] != '"'))
            return false;
        const char quote = m_text[m_pos];
        const qsizetype start = m_pos + 1;
        // Read without escapes: only a doubled quote stands for one.
        bool plainEnded = false;
        // Reading without escapes: 'it''s' gives it's, and the reading ends at the first single
        // quote.
        for (qsizetype i = start; i < m_text.size(); ++i) {
            if (m_text[i] == quote) {
                if (i + 1 < m_text.size() && m_text[i + 1] == quote) {
                    plain += quote;
                    ++i;
                    continue;
                }
                plainEnded = true;
                break;
            }
            plain += m_text[i];
        }
        // Read with escapes, as the server does by default.
        bool escapedEnded = false;
        for (qsizetype i = start; i < m_text.size(); ++i) {
            const char c = m_text[i];
            // A backslash with nothing after it is taken as itself. That reading then finds no
            // closing quote and is cleared.
            if (c == '\\' && i + 1 < m_text.size()) {
                escaped += unescaped(m_text[++i]);
                continue;
            }
            if (c == quote) {
                if (i + 1 < m_text.size() && m_text[i + 1] == quote) {
                    escaped += quote;
                    ++i;
                    continue;
                }
                escapedEnded = true;
                break;
            }
            escaped += c;
        }
        if (!plainEnded)
            plain.clear();
        if (!escapedEnded)
            escaped.clear();
        // The cursor is not moved past the literal, and nothing reads after it.
        return plainEnded || escapedEnded;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }
    bool startsWith(const char* what) const { return m_text.sliced(m_pos).startsWith(QByteArrayView(what)); }

    // The server's escapes within a literal; \% and \_ keep their backslash.
    static QByteArray unescaped(char c)
    {
        switch (c) {
        case '0':
            return QByteArray(1, '\0');
        case 'b':
            return "\b";
        case 'n':
            return "\n";
        case 'r':
            return "\r";
        case 't':
            return "\t";
        case 'Z':
            return "\x1a";
        case '%':
            return "\\%";
        case '_':
            return "\\_";
        default:
            return QByteArray(1, c);
        }
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::vector<QByteArray> localInfileNames(QByteArrayView statement)
{
    Reader reader(statement);
    reader.skipLeadingComments();
    // The words must come in this order. Each comparison is on the upper-cased word, so any case
    // matches.
    if (reader.word() != "LOAD")
        return {};
    const QByteArray what = reader.word();
    if (what != "DATA" && what != "XML")
        return {};
    QByteArray next = reader.word();
    if (next == "LOW_PRIORITY" || next == "CONCURRENT")
        next = reader.word();
    if (next != "LOCAL" || reader.word() != "INFILE")
        return {};
    QByteArray escaped, plain;
    if (!reader.literal(escaped, plain))
        return {};
    std::vector<QByteArray> names;
    // The escaped reading comes first. An empty name, or one equal to the escaped reading, is
    // dropped, so 'x' gives one name and '' gives none.
    for (const QByteArray& name : {escaped, plain}) {
        if (!name.isEmpty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

} // namespace mysqlguard
