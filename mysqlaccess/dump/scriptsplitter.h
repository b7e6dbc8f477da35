#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <functional>

namespace mysqlaccess {

// Cuts a dump script into the statements the command-line client would send: a
// statement ends at a ";" outside quotes, backticks and comments; "#", "-- " and
// "/* */" comments are left out, "/*! */" ones are sent as they stand. A line
// break outside quotes, with the blanks around it, becomes one blank; quoted text
// is kept byte for byte, so a name holding a line break or ";" stays one name.
// A "delimiter" line changes the end mark as the client's command does; under any
// other mark than ";" (stored programs) the text goes byte for byte, line breaks
// and comments too, and the mark itself is left out.
// Quotes are read as the server reads them in the script's sql_mode: a backslash
// escapes nothing under NO_BACKSLASH_ESCAPES, nor in a name in double quotes under
// ANSI_QUOTES. A stored program made in such a mode keeps its body as written
// ('C:\' is a whole string there), and read the other way the rest of its body would
// be cut into statements of their own. The mode is followed through the script's
// own "set" statements: sql_mode = '<mode>', a user variable saved from @@sql_mode
// and sql_mode set back from it.
// Text may come in pieces of any size; a statement is whole when it is given out.
class ScriptSplitter {
public:
    using Sink = std::function<void(const QByteArray& statement)>;

    explicit ScriptSplitter(Sink sink)
        : m_sink(std::move(sink))
    {
    }

    void Feed(QByteArrayView text);
    // A last statement without its ";" goes out too.
    void Finish();

private:
    enum class State { Code, SingleQuote, DoubleQuote, Backtick, LineComment, BlockComment };

    // Consumes what can be told apart without the text that follows and returns
    // how much; the rest waits in m_rest. At the end everything is consumed.
    qsizetype run(QByteArrayView text, bool atEnd);
    void emitStatement();
    // Follows the sql_mode a "set" statement gives the session.
    void followSqlMode(const QByteArray& statement);

    Sink m_sink;
    State m_state = State::Code;
    QByteArray m_rest;
    QByteArray m_statement;
    // A line break (or comment) was passed since the last code byte.
    bool m_pendingBlank = false;
    QByteArray m_delimiter = QByteArrayLiteral(";");
    // What of the session's sql_mode tells how quotes are read.
    struct QuoteMode {
        bool backslashEscapes = true;
        bool ansiQuotes = false;
    };
    QuoteMode m_mode;
    // User variables holding a saved sql_mode, by their lower-case name.
    QHash<QByteArray, QuoteMode> m_savedModes;
};

} // namespace mysqlaccess
