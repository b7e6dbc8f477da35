#include "admin/shell/syntaxschemeedit.h"

namespace quarim {

void SyntaxSchemeEdit::SetScheme(TSyntaxScheme& scheme)
{
    m_scheme = &scheme;
    m_working = scheme;
}

void SyntaxSchemeEdit::Apply()
{
    if (m_scheme)
        *m_scheme = m_working;
}

bool SyntaxSchemeEdit::Save() const
{
    return !FileName.isEmpty() && m_working.saveToFile(FileName);
}

} // namespace quarim
