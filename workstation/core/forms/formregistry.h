#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

namespace workstation {

// The font every workstation window shows: chosen per workplace and applied to all
// windows at once. The colour is 0xRRGGBB.
struct SharedFont {
    QString name;
    int size = 0;
    quint32 color = 0;
};

// The registry of the workstation's forms, one per program (its FormServices). It only
// grows: a destroyed form's entry is blanked and never reused, so an index stays valid
// for the whole run.
class FormRegistry {
public:
    class Member {
    public:
        virtual ~Member() = default;
        virtual void applySharedFont(const SharedFont& font) = 0;
    };

    void add(Member* member);
    // Blanks the first entry that points to the member.
    void remove(Member* member);
    int size() const { return int(m_members.size()); }
    Member* at(int index) const { return m_members.at(size_t(index)); }

    // SetFormsFont (the operator reading, the workplace settings window): stores the font when none was stored yet or when apply
    // is set; with apply, every registered form that still exists gets it.
    void setFormsFont(const SharedFont& font, bool apply);
    bool fontIsSet() const { return m_fontSet; }
    const SharedFont& font() const { return m_font; }

private:
    std::vector<Member*> m_members;
    SharedFont m_font;
    bool m_fontSet = false;
};

} // namespace workstation
