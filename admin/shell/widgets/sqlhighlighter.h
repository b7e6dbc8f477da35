#pragma once

#include "admin/shell/syntaxscheme.h"

#include <QHash>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace quarim {

// Colours the words of the scheme's keyword groups, without regard to case. A
// group's style text may name "bold", "italic" and a colour ("blue", "clBlue",
// "#0000ff"); without one the words are bold and blue. Words in comments and in
// quoted texts are left alone.
class SqlHighlighter : public QSyntaxHighlighter {
public:
    explicit SqlHighlighter(QTextDocument* document);
    void SetScheme(const TSyntaxScheme& scheme);

protected:
    void highlightBlock(const QString& text) override;

private:
    // Where a line ends: in the statement, in a block comment or in a quoted text.
    enum State : int { kCode = 0, kComment, kSingleQuoted, kDoubleQuoted, kBackquoted };
    QHash<QString, QTextCharFormat> m_formats;
};

} // namespace quarim
