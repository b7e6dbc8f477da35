#pragma once

#include "admin/shell/syntaxschemeedit.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace platform {
class UiService;
} // namespace platform

namespace quarim {

// A small colour-scheme editor: the keyword groups of a copy of the scheme, each
// with its style text and its words (comma separated); Apply and Save as
// SyntaxSchemeEdit does them.
class TSchemeEditor : public QWidget {
    Q_OBJECT
public:
    explicit TSchemeEditor(platform::UiService& ui, QWidget* parent = nullptr);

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

    platform::UiService& m_ui;
    SyntaxSchemeEdit m_edit;
    QListWidget* lstGroups = nullptr;
    QLineEdit* edtStyle = nullptr;
    QPlainTextEdit* mmoWords = nullptr;
    bool m_showing = false;
};

} // namespace quarim
