#pragma once

#include "admin/shell/syntaxscheme.h"

#include <QString>

namespace quarim {

// What the options dialog's colour-scheme editor does without its window: it
// edits a copy of the scheme it is given; Apply writes the copy back into that
// scheme, Save writes the copy to its file.
class SyntaxSchemeEdit {
public:
    void SetScheme(TSyntaxScheme& scheme);
    TSyntaxScheme& Working() { return m_working; }
    const TSyntaxScheme& Working() const { return m_working; }
    QString FileName;

    void Apply();
    // Not done when there is no file name or the file cannot be written.
    platform::Outcome Save() const;

private:
    TSyntaxScheme* m_scheme = nullptr;
    TSyntaxScheme m_working;
};

} // namespace quarim
