/*
 * SetScheme must come first: it keeps a pointer to the caller's scheme, which must outlive this
 * object, plus a copy; without it Apply does nothing.
 */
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

platform::Outcome SyntaxSchemeEdit::Save() const
{
    if (FileName.isEmpty())
        return platform::Outcome::failed(QStringLiteral("No file name"));
    return m_working.saveToFile(FileName);
}

} // namespace quarim
