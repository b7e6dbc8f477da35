#pragma once

#include <QString>
#include <QStringList>

// Token kinds. Any kind not listed is a single character whose code is the kind.
enum TTokenKind : int {
    tkEnd = 0,
    tkWord = 1, // also a name quoted with backticks
    tkString = 2,
    tkInteger = 3,
    tkFloat = 4,
    tkHex = 6,
    tkOperator = 7,
    tkLineComment = 8,
    tkBlockComment = 9,
    tkLineBreak = 10,       // text is one blank
    tkBlockCommentEnd = 11, // an end with no start
    tkSemicolon = 12,
    tkMacro = 13,
    tkNone = 99, // nothing read yet
};

struct TTokenProps {
    int Kind = tkNone;
    int Pos = 0; // offset of the token's first character
    QString Text;
};

// A configurable tokenizer: it does not parse SQL, it only cuts text into tokens so
// that statement ends, comments, strings and macros are recognised. Characters of
// code 128 or more end words and are otherwise single-character tokens.
class TBasicParser {
public:
    explicit TBasicParser(const QString& text = {});

    // Operators, "0x", "-- " and "#", "/*" "*/", and "[" "]" as macro brackets.
    void SetStandardSyntax();

    void SetText(const QString& text);
    const TTokenProps& NextToken(bool skipLineBreaks);

    // Steps NextToken is built from.
    void SkipBlanks(bool skipLineBreaks);
    int TokenPos() const { return int(m_tokenStart); }
    QString TokenString() const;

    const TTokenProps& Token() const { return m_token; }
    int LineNo() const { return m_lineNo; }
    QChar FloatSuffix() const { return m_floatSuffix; }
    // Offset of the first character after the current token.
    int Position() const { return int(m_pos); }

    QStringList& Operators() { return m_operators; }
    QString& HexPrefix() { return m_hexPrefix; }
    QStringList& LineComments() { return m_lineComments; }
    QStringList& BlockCommentStarts() { return m_blockCommentStarts; }
    QStringList& BlockCommentEnds() { return m_blockCommentEnds; }
    QStringList& MacroStarts() { return m_macroStarts; }
    QStringList& MacroEnds() { return m_macroEnds; }

    // Off by default, where a string not closed by the line end ends there; the
    // statement splitter switches it on so a quoted value may hold line breaks.
    bool MultiLineStrings() const { return m_multiLineStrings; }
    void SetMultiLineStrings(bool on) { m_multiLineStrings = on; }

private:
    QChar at(qsizetype i) const { return i < m_end ? m_text[i] : QChar(0); }
    bool matches(const QString& s) const;
    int readString(QChar quote);
    int readNumber();

    QString m_text;
    qsizetype m_end = 0; // the text ends here or at its first zero character
    qsizetype m_pos = 0;
    qsizetype m_tokenStart = 0;
    int m_lineNo = 0;
    TTokenProps m_token;
    QChar m_floatSuffix;
    QStringList m_operators;
    QString m_hexPrefix;
    QStringList m_lineComments;
    QStringList m_blockCommentStarts;
    QStringList m_blockCommentEnds;
    QStringList m_macroStarts;
    QStringList m_macroEnds;
    bool m_multiLineStrings = false;
};

// Replaces the list's lines by its statements, one item each on one line, closing
// ';' kept and comments dropped. A ';' inside a string, a comment or a backtick
// name does not split, and a quoted string keeps its line breaks.
void SplitSQLStatements(QStringList& list);

// "NONE", "SELECT", "DELETE", "INSERT", "REPLACE", "LOAD", "UPDATE" or "SCRIPT", by
// the first word of each statement: a statement of unknown kind (USE) lets the next
// decide; two statements of known kinds make a script.
QString GetSQLType(const QStringList& lines);

// The names a SELECT gives the tables it makes itself: derived tables ("(select …)
// as t1") and the queries of its WITH clause. The server may describe their
// columns under such a name as if they came from a table of that name. "*" stands
// for a name it cannot read.
QStringList DerivedTableNames(const QString& statement);
