#pragma once

#include "admin/shell/codetemplates.h"
#include "admin/shell/syntaxscheme.h"
#include "admin/shell/widgets/sqlhighlighter.h"

#include <QPlainTextEdit>

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

class TAdminSettings;

// The SQL editor of the SQL windows: the settings' colouring, tab stops, word wrap
// and block indent; Ctrl+J expands the code template named by the word before the
// caret; Ctrl+Shift+I / Ctrl+Shift+U indent and unindent the selected lines.
class TSQLMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    // ui: where Find and Replace ask.
    explicit TSQLMemo(platform::UiService& ui, QWidget* parent = nullptr);

    void ApplySettings(const TAdminSettings& settings);
    int BlockIndent() const { return m_blockIndent; }
    // Replaces the word before the caret by its template's code, as one change.
    bool ExpandTemplate();
    void IndentBlock(bool indent);
    // The search and replace dialogs; the last search goes on from the caret.
    void Find();
    void Replace();
    bool FindNext(const QString& text);
    int ReplaceAll(const QString& text, const QString& with);
    bool Modified() const { return document()->isModified(); }
    void SetModified(bool value) { document()->setModified(value); }
    QStringList Lines() const;
    void SetLines(const QStringList& lines);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::UiService& m_ui;
    SqlHighlighter* m_highlighter;
    TCodeTemplates m_templates;
    int m_blockIndent = 2;
    QString m_lastFind;
};

// The block indent setting read as a number; 2 when it is not one.
int BlockIndentFrom(const QString& text);
// The tab stops setting: the first number, in characters; 8 when there is none.
int TabStopFrom(const QString& text);

} // namespace quarim
