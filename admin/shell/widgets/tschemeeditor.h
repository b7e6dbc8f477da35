#pragma once

#include "admin/shell/syntaxschemeedit.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace quarim {

// A small colour-scheme editor: the keyword groups of a copy of the scheme, each
// with its style text and its words (comma separated); Apply and Save as
// SyntaxSchemeEdit does them.
class TSchemeEditor : public QWidget {
    Q_OBJECT
public:
    explicit TSchemeEditor(QWidget* parent = nullptr);

    SyntaxSchemeEdit& Edit() { return m_edit; }
    // Shows the copy of scheme that the editor works on.
    void SetScheme(TSyntaxScheme& scheme);
    void Apply();
    // Asks for a file name when there is none; says so when the file cannot be written.
    void Save();
    // After Apply: the scheme given has changed.
    std::function<void()> OnApplied;

private:
    void showGroup(int row);
    TKeywordGroup* group(int row);

    SyntaxSchemeEdit m_edit;
    QListWidget* lstGroups = nullptr;
    QLineEdit* edtStyle = nullptr;
    QPlainTextEdit* mmoWords = nullptr;
    bool m_showing = false;
};

} // namespace quarim
