/*
 * Reads and writes the membership of a SET column's comma text for a tri-state check box. Both
 * functions turn each text into a member list through memberList, which splits it with the common
 * comma-text helper and then normalizes it. SetMemberWrite joins the result back with the matching
 * helper, so every text it writes comes out sorted without case and without duplicates.
 */
#include "admin/shell/setmembers.h"

#include "common/commatext/commatext.h"

#include <algorithm>

namespace quarim {

namespace {

// Sorted without regard to case, duplicates and empty items dropped.
QStringList normalized(QStringList members)
{
    members.removeAll(QString());
    std::sort(members.begin(), members.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // std::unique only drops neighbours, which is why the sort comes first; the sort is not
    // stable, so which spelling of "ABC" and "abc" survives is not fixed.
    members.erase(std::unique(members.begin(), members.end(),
                              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                  members.end());
    return members;
}

QStringList memberList(const QString& text)
{
    return normalized(common::splitCommaText(text));
}

QString commaText(const QStringList& members)
{
    return common::joinCommaText(members);
}

} // namespace

TSetBoxState SetMemberState(bool isNull, const QString& fieldText, const QString& valueChecked)
{
    if (isNull)
        return TSetBoxState::Grayed;
    const QStringList members = memberList(fieldText);
    const QStringList checkedMembers = memberList(valueChecked);
    if (members.isEmpty() || checkedMembers.isEmpty())
        return TSetBoxState::Unchecked;
    // Example: field "a,B,c" and checked members "b,a" give Checked; "a,d" gives Unchecked because
    // d is missing.
    for (const QString& member : checkedMembers)
        if (!members.contains(member, Qt::CaseInsensitive))
            return TSetBoxState::Unchecked;
    return TSetBoxState::Checked;
}

std::optional<QVariant> SetMemberWrite(TSetBoxState state, const QString& fieldText, const QString& valueChecked,
                                       const QString& valueUnchecked)
{
    if (state == TSetBoxState::Grayed)
        return QVariant();
    QStringList members = memberList(fieldText);
    if (state == TSetBoxState::Checked) {
        members = normalized(members + memberList(valueChecked));
        return QVariant(commaText(members));
    }
    const QStringList removed = memberList(valueUnchecked);
    // Example: field "a,b,c" with unchecked members "B" writes "a,c"; an empty field or list
    // yields nullopt instead.
    if (members.isEmpty() || removed.isEmpty())
        return std::nullopt;
    members.removeIf([&removed](const QString& member) { return removed.contains(member, Qt::CaseInsensitive); });
    return QVariant(commaText(members));
}

} // namespace quarim
