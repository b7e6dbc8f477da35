#pragma once

#include <QByteArray>
#include <QByteArrayView>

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

    Sink m_sink;
    State m_state = State::Code;
    QByteArray m_rest;
    QByteArray m_statement;
    // A line break (or comment) was passed since the last code byte.
    bool m_pendingBlank = false;
    QByteArray m_delimiter = QByteArrayLiteral(";");
};

} // namespace mysqlaccess
