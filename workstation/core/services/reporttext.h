#pragma once

#include <QString>

namespace workstation {

// The one text of the last printable report of the program: the operator report
// of the shift report window writes it, and so does the telegraph statistics
// window for its own sheet. Lines end in CR LF; the text is shown, saved and
// printed as it stands.
class ReportText {
public:
    void Clear() { m_text.clear(); }
    void Append(const QString& piece) { m_text += piece; }
    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }

private:
    QString m_text;
};

} // namespace workstation
