#include "workstation/core/forms/formregistry.h"

#include <algorithm>

namespace workstation {

void FormRegistry::add(Member* member)
{
    m_members.push_back(member);
}

void FormRegistry::remove(Member* member)
{
    const auto it = std::find(m_members.begin(), m_members.end(), member);
    if (it != m_members.end())
        *it = nullptr;
}

void FormRegistry::setFormsFont(const SharedFont& font, bool apply)
{
    if (!m_fontSet || apply) {
        m_font = font;
        m_fontSet = true;
    }
    if (!apply)
        return;
    // A form may create another while taking the font; index so growth is safe.
    for (size_t i = 0; i < m_members.size(); ++i)
        if (Member* member = m_members[i])
            member->applySharedFont(m_font);
}

} // namespace workstation
